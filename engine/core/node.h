#pragma once
// The scene graph: nodes, layers and scenes.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"

namespace engine {

class Action;
class DrawContext;  // the renderer's per-draw state (engine/media)
class PhysicsBody;
class PhysicsWorld;

class Node : public Ref {
public:
    static Node* create();
    Node();
    ~Node() override;

    // Short kind name used in node dumps ("node", "layer", "sprite", ...).
    virtual const char* kind() const { return "node"; }

    const std::string& getName() const { return name_; }
    void setName(const std::string& n) { name_ = n; }
    // The scene file this node's tree was loaded from (set on the tree's root by the loader).
    const std::string& getSourceFile() const { return sourceFile_; }
    void setSourceFile(const std::string& f) { sourceFile_ = f; }
    int getTag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

    // Geometry. Rotation is in degrees, clockwise as seen on screen.
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    void setPositionX(float x) { position_.x = x; }
    void setPositionY(float y) { position_.y = y; }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    Vec2 getAnchorPoint() const { return anchor_; }
    Vec2 anchorInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }
    // Layers and scenes place their bottom-left corner at the position; the anchor stays the pivot.
    void setPlacedByCorner(bool v) { ignoreAnchor_ = v; }
    bool isPlacedByCorner() const { return ignoreAnchor_; }
    virtual void setContentSize(const Size& s) { size_ = s; }
    const Size& getContentSize() const { return size_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
    }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setRotation(float deg) { rotation_ = deg; }
    float getRotation() const { return rotation_; }

    // Appearance. Opacity cascades: a node is drawn with its own opacity times its parents'.
    virtual void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // Visible itself and through every ancestor.
    bool isVisibleInTree() const;
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    uint8_t shownOpacity() const;
    virtual void setColor(const Rgb& c) { color_ = c; }
    const Rgb& getColor() const { return color_; }

    // Drawing order: children by local z-order, then insertion order; global z-order above all.
    void setZOrder(int z);
    int zOrder() const { return localZ_; }
    void setDrawLayer(float z) { globalZ_ = z; }
    float drawLayer() const { return globalZ_; }

    // Tree.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    void removeChild(Node* child, bool cleanup = true);
    void removeAllChildren();
    void detachAllChildren(bool cleanup);
    void detachFromParent(bool cleanup);
    Node* getParent() const { return parent_; }
    const std::vector<RefPtr<Node>>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    // Direct child of that name, or null.
    Node* childNamed(const std::string& name) const;
    Node* childWithTag(int tag) const;
    // Children in drawing order (local z-order, then insertion order).
    std::vector<Node*> sortedChildren() const;
    // The first node of that name below this one, depth first in child order, or null.
    Node* findDescendant(const std::string& name) const;

    // Transforms.
    AffineTransform toParentTransform() const;
    AffineTransform fromParentTransform() const { return toParentTransform().inverse(); }
    AffineTransform toWorldTransform() const;
    AffineTransform fromWorldTransform() const { return toWorldTransform().inverse(); }
    Vec2 worldToLocal(Vec2 world) const { return fromWorldTransform().apply(world); }
    Vec2 localToWorld(Vec2 local) const { return toWorldTransform().apply(local); }
    // The content rectangle through the node-to-parent transform (empty when scaled to 0).
    Rect getBoundingBox() const;

    // Actions (run by the stage's action runner).
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    size_t runningActionCount() const;
    // Those of them that end by themselves (all but the repeat-forever ones).
    size_t endingActionCount() const;

    // Per-frame update for engine nodes that animate themselves (particles).
    void startUpdates();
    void stopUpdates();
    virtual void update(float dt) { (void)dt; }

    // Lifecycle, propagated to children.
    virtual void onEnter();
    virtual void onEntered();
    virtual void onLeaving();
    virtual void onExit();
    // Stops actions, schedules and event listeners of this node and its children.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // Physics body (edge boxes only; no simulation).
    void setPhysicsBody(PhysicsBody* body);
    PhysicsBody* getPhysicsBody() const { return body_.get(); }

    // Drawing: the renderer calls draw() on every visible node in drawing order.
    virtual void draw(DrawContext& ctx, const AffineTransform& toWorld, uint8_t opacity) {
        (void)ctx;
        (void)toWorld;
        (void)opacity;
    }

    // How many nodes exist right now (leak checks in tests).
    static long liveNodes();

protected:
    std::string name_;
    std::string sourceFile_;
    int tag_ = -1;
    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    bool visible_ = true;
    bool ignoreAnchor_ = false;
    uint8_t opacity_ = 255;
    Rgb color_;
    int localZ_ = 0;
    float globalZ_ = 0;
    unsigned orderOfArrival_ = 0;
    Node* parent_ = nullptr;
    std::vector<RefPtr<Node>> children_;
    bool running_ = false;
    bool updateScheduled_ = false;
    RefPtr<PhysicsBody> body_;
};

// A full-screen node of the design size; screens of the game are layers.
class Layer : public Node {
public:
    static Layer* create();
    Layer();
    const char* kind() const override { return "layer"; }
    virtual bool init() { return true; }
};

// The root of what the stage runs; may own a physics world.
class Scene : public Node {
public:
    static Scene* create();
    static Scene* withPhysics();
    Scene();
    ~Scene() override;
    const char* kind() const override { return "scene"; }
    PhysicsWorld* getPhysicsWorld() const { return world_; }
    // Name of the screen this scene shows, for the trace: the class name of its first layer
    // (a layer of class Menu: "Menu"), or "Scene" when it has none.
    std::string screenName() const;
    // Scenes alive in this process (the stage's running and incoming ones, and any other holder's).
    static int liveCount();

private:
    PhysicsWorld* world_ = nullptr;
};

// Physics: the game only creates an edge box on a node and registers a contact listener.
struct PhysicsMaterial {
    float density = 0.1f, restitution = 0.5f, friction = 0.5f;
};
inline constexpr PhysicsMaterial kDefaultMaterial{};

class PhysicsBody : public Ref {
public:
    static PhysicsBody* createEdgeBox(const Size& size, const PhysicsMaterial& material = kDefaultMaterial,
                                      float border = 1, Vec2 offset = {});
    const Size& boxSize() const { return size_; }
    const PhysicsMaterial& material() const { return material_; }
    float border() const { return border_; }
    Vec2 offset() const { return offset_; }
    Node* getNode() const { return node_; }

private:
    friend class Node;
    Size size_;
    PhysicsMaterial material_;
    float border_ = 1;
    Vec2 offset_;
    Node* node_ = nullptr;
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(Scene* s) : scene_(s) {}
    Scene* getScene() const { return scene_; }

private:
    Scene* scene_;
};

}  // namespace engine
