#pragma once
// The frame every story scene is built on: a layer on a scene with a physics world, with the exit
// dialog, the home, next and sound buttons, the burst particle, the touch sparkle that follows the
// finger, eyes that follow the finger, the ambience loop, the black band above the design area and
// the finish with the level-up overlay.
//
// A story class states its row (StoryRow) and its story (the hooks below) and nothing of the frame
// again:
//
//   GamePlayScenceZoo::GamePlayScenceZoo() : StoryScene(kRow) {}
//   engine::Scene* GamePlayScenceZoo::createScene() { return storyScene<GamePlayScenceZoo>(); }
#include <string>
#include <vector>

#include "ads/loadAd.h"

namespace engine {
class Event;
class ParticleSystem;
class PhysicsContact;
class PhysicsWorld;
class Sprite;
class Timeline;
class Touch;
struct Acceleration;
}  // namespace engine
class exitMenu;
class LevelUp;

// What a story scene says about itself; every other part of the frame is the same in all scenes.
struct StoryRow {
    const char* sceneFile = "";
    const char* startPrompt = "";  // played when the entry transition has finished
    double promptDelay = 0;        // ... this long after it (0: at once)
    const char* nextScene = "";    // where the next button leads (a screen name)
    int level = 0;                 // the level-up overlay's number at the finish (0: no overlay)
    const char* burst = "particles/explosion.plist";
    const char* ambience = "ex_";  // every 10 s: ambience + 1..ambienceCount + ".mp3"; null: none
    int ambienceCount = 10;
    engine::Vec2 nextPlace{210, 900};
    engine::Vec2 soundPlace{580, 900};
    bool nextSound = false;      // the next button plays "selection.mp3" first
    bool stopsEffects = true;    // the initialisation stops the sound effects still playing (not the
                                 // click of the tap that built the scene)
    bool homeLeaves = true;      // false: the home button only closes the touch gate
    bool sparkleFirst = false;   // the sparkle moves to the touch before the scene's own tests
    bool openingAtLoad = false;  // the opening starts from LoadButton, not when the entry has finished
};

class StoryScene : public loadAd {
public:
    explicit StoryScene(const StoryRow& row);
    ~StoryScene() override;

    // The initialisation: listeners, the scene file, the story's nodes, the ambience, the buttons
    // and the black band. False only when the layer cannot be initialised.
    using loadAd::init;
    bool init(engine::PhysicsWorld* world);
    // Stores the world and puts an edge box of the visible size on a node of the layer.
    void setPhyWorld(engine::PhysicsWorld* world);
    // The next, home and sound buttons, the three particle systems and the ad cover.
    void LoadButton();

    void onEnter() override;    // adds the exit dialog
    void onEntered() override;  // the start prompt and the opening
    // Leaving: the loops the scene started stop with it. The next button lets pending steps and
    // sounds go on through the fade, so a step due then may start a loop the next scene never stops.
    void onExit() override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); }
    void onAcceleration(engine::Acceleration*, engine::Event*) {}
    bool onContactBegin(engine::PhysicsContact&) { return false; }
    bool onContactPreSolve(engine::PhysicsContact&) { return false; }
    void onContactPostSolve(engine::PhysicsContact&) {}

    // The finish, when the story's last step is done: congratulation and praise, the home and next
    // buttons scaled to 0, the burst and the level-up overlay with the row's level. A row without a
    // level has no finish: the call is refused with a log line.
    void finish();

protected:
    // A scene of the class: physics world, layer, added as a plain child. A layer whose
    // initialisation fails is dropped and the scene stays empty.
    template <class T>
    static engine::Scene* storyScene();

    // The story's part. build: its nodes, timelines and eye lenses (after the scene file is loaded);
    // leadingButtons: what its LoadButton adds ahead of the next and home buttons; moreButtons: what
    // its LoadButton adds after the particles (before the ad cover); opening: the sequence after the
    // start prompt; storyTouchBegan: its own tests on the touch point, answering whether the touch
    // is claimed; storyTouchMoved / storyTouchEnded: its drag and release rules.
    //
    // The home and next buttons are tested first, and a tap on either ends the touch handling at
    // once: storyTouchBegan never sees it, and no sparkle follows. So a story target lying under a
    // button's box (the home button at (60, 900), the next button at the row's place) cannot be
    // tapped there; the part of it outside the button's box still answers.
    //
    // Every story sequence runs on the layer, `Steps(this)`, so that home's stop cancels it.
    virtual void build() {}
    virtual void leadingButtons() {}
    virtual void moreButtons() {}
    virtual void opening() {}
    virtual bool storyTouchBegan(engine::Vec2) { return true; }
    virtual void storyTouchMoved(engine::Vec2) {}
    virtual void storyTouchEnded(engine::Vec2) {}

    // Records an eye lens and its rest position (its position now); the frame moves it toward the
    // finger and puts it back when the finger lifts.
    void addEyeLens(engine::Node* lens);
    // The touch in the layer's coordinates.
    engine::Vec2 touchPoint(engine::Touch* touch) const;
    // Moves the touch sparkle to p and restarts it.
    void sparkleAt(engine::Vec2 p);
    // Answer of storyTouchBegan for a touch that picks an item up: claimed, no sparkle. (Or set
    // quietClaim and answer true.)
    bool claimQuietly() {
        quietClaim = true;
        return true;
    }

    engine::PhysicsWorld* world = nullptr;
    exitMenu* exitDialog = nullptr;
    engine::Sprite* homeButton = nullptr;
    engine::Sprite* nextButton = nullptr;
    engine::Node* sceneRoot = nullptr;
    engine::Timeline* sceneTimeline = nullptr;
    engine::ParticleSystem* burstParticle = nullptr;
    engine::ParticleSystem* touchSparkle = nullptr;
    engine::ParticleSystem* dressSparkle = nullptr;
    struct EyeLens {
        engine::Node* node = nullptr;
        engine::Vec2 rest;
    };
    std::vector<EyeLens> eyeLenses;
    LevelUp* levelUp = nullptr;

    // Leaves for a new scene of the named screen: every listener removed, then the common fade. Also
    // for a scene that hands over by itself; during a fade the switch is dropped (showScreen).
    void leaveTo(const char* screen);

private:
    StoryRow row;

protected:
    // Set by storyTouchBegan to claim the touch without the sparkle (a finger that holds an item);
    // cleared before every touch.
    bool quietClaim = false;
};

// A name of a numbered series: word + number (+ suffix), "btn" + 1 = "btn1".
inline std::string numbered(const char* word, int n, const char* suffix = "") {
    return word + std::to_string(n) + suffix;
}
// Whether p lies in the node's bounding box (in the coordinates of the node's parent).
inline bool hit(const engine::Node* node, engine::Vec2 p) {
    return node->getBoundingBox().containsPoint(p);
}

template <class T>
engine::Scene* StoryScene::storyScene() {
    engine::Scene* scene = engine::Scene::withPhysics();
    if (T* layer = createScreen<T>(scene->getPhysicsWorld())) scene->addChild(layer);
    return scene;
}
