#pragma once
// Drawing a node tree onto an SDL renderer: textured quads under full 2-D affine transforms.
//
// Nodes draw in design coordinates (origin bottom left). A target maps them to its pixels
// through one transform: for the screen the exact-fit mapping x*sx, (designH - y)*sy with
// s = pixel size / design size on each axis; for a texture canvas 1:1 with y flipped.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/media/sprite.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Renderer;
class TurnedCopies;

// A corner of a quad: node-space position, texture position in texels (origin top left) and
// a straight-alpha colour that multiplies the texel.
struct DrawVertex {
    Vec2 pos;
    Vec2 uv;
    Rgba color{255, 255, 255, 255};
};

// What a node's draw() gets: the place to queue its quads. Quads are drawn after the whole tree
// has been visited, stably sorted by the global z-order of the node that queued them.
class DrawContext {
public:
    // Corners in order bottom left, bottom right, top left, top right. A null texture draws the
    // colour alone. Solid mode draws every covered texel in the corner colour, alpha from the texel.
    void drawQuad(Texture* tex, const DrawVertex (&corners)[4], const AffineTransform& toWorld,
                  BlendMode blend, bool solid = false);

    // A whole texture rectangle (texels, origin top left) over a node-space rectangle, one colour.
    void drawRect(Texture* tex, const Rect& texels, const Rect& local, const AffineTransform& toWorld,
                  Rgba color, BlendMode blend, bool solid = false);

    // A queued corner, laid out as SDL_Vertex: target pixels, colour, normalised texture position.
    struct Vertex {
        float x, y;
        Rgba color;
        float u, v;
    };

private:
    friend class Renderer;
    struct Draw {
        Texture* tex;
        BlendMode blend;
        bool solid;
        float z;
        size_t first;  // the quad's two triangles: 6 vertices in verts_ from here
    };
    AffineTransform worldToTarget_;
    float z_ = 0;
    std::vector<Draw> draws_;
    std::vector<Vertex> verts_;
};

class Renderer {
public:
    // Draws onto the target; the SDL renderer stays the caller's. A lasting renderer (a canvas's,
    // not one made for a single drawing) lets go of the pixels of the file pictures it has copied:
    // its copies stand in for them.
    enum class Lifetime { OneDrawing, Lasting };
    explicit Renderer(SDL_Renderer* target, Lifetime lifetime = Lifetime::OneDrawing);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    SDL_Renderer* target() const { return r_; }

    // Design coordinates to the pixels of a target of that size (exact fit, each axis on its own).
    static AffineTransform exactFit(Size design, int widthPx, int heightPx);

    // Draws root and its subtree. parentToWorld and parentOpacity (0..1) are what the root's
    // parent contributes; invisible nodes are skipped with their subtrees.
    void drawTree(Node* root, const AffineTransform& worldToTarget, const AffineTransform& parentToWorld = {},
                  float parentOpacity = 1);
    // A whole frame: cleared to black, the scene through the exact-fit mapping of the stage's
    // design size, then black over everything at `blackness` (0..1, the fade).
    void drawScene(Scene* scene, float blackness);

    // The renderer's own copy of a picture, uploaded again when its version changes; the solid
    // variant is white with the picture's alpha. Null for an empty or unloadable picture.
    SDL_Texture* textureFor(Texture* tex, bool solid);
    // Drops the copies of pictures that no longer exist, and of those that only the texture store
    // keeps aside with their pixels (one whose pixels are let go of is kept aside as its copy).
    void sweep();
    // Drops the copies of the pictures kept aside, the screen left's among them (made again, from
    // their pixels decoded again if need be, if they are drawn again), but for the shared ones.
    void dropCopiesKeptAside();
    size_t cachedTextures() const { return copies_.size(); }
    // The turned copies kept for turned pictures (software renderer only; see TurnedCopies).
    const TurnedCopies* turnedCopies() const { return turned_.get(); }

private:
    static void visit(DrawContext& ctx, Node* node, const AffineTransform& parentToWorld,
                      float parentOpacity);
    void flush(DrawContext& ctx);
    void destroy(SDL_Texture* t);
    struct Copy;
    void drop(Copy& c);
    struct Copy {
        WeakRef<Texture> tex;
        unsigned version = 0;
        SDL_Texture* normal = nullptr;
        SDL_Texture* white = nullptr;
        bool failed = false;  // not uploaded again until the picture changes
    };
    SDL_Renderer* r_ = nullptr;
    bool software_ = true;
    bool lasting_ = false;
    bool takesRgba_ = false;  // the renderer takes RGBA byte order as it is
    std::unordered_map<Texture*, Copy> copies_;
    std::vector<DrawContext::Vertex> batch_;
    std::unique_ptr<TurnedCopies> turned_;  // software renderer only
};

}  // namespace engine
