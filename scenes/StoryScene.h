#pragma once
// The story base every story scene is built on: a layer on a scene with a physics world, with the exit
// dialog, the home, next and sound buttons, the burst particle, the touch sparkle that follows the
// finger, eyes that follow the finger, the ambience loop, the black band above the design area and
// the finish with the level-up overlay.
//
// A story class states its StoryRow and its story (the hooks below) and nothing of the base again;
// its scene file, next screen and level come from the story table (Stories.h):
//
//   GamePlayScenceZoo::GamePlayScenceZoo() : StoryScene("GamePlayScenceZoo", kRow) {}
//   engine::Scene* GamePlayScenceZoo::createScene() { return storyScene<GamePlayScenceZoo>(); }
#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "ads/loadAd.h"
#include "engine/platform/targets.h"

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
class IdleHint;
class LevelUp;
struct StoryEntry;

// What the child is expected to do with an armed target.
enum class Gesture { Tap, Drag, Rub };

// A target the story offers the child right now.
struct ArmedTarget {
    engine::Node* node = nullptr;  // what the child touches: tapped, dragged, rubbed over
    Gesture gesture = Gesture::Tap;
    engine::Rect place;  // Drag: where the item goes (the layer's = design coordinates)
    engine::Rect area;   // Rub: the area where rubbing counts (design coordinates)
    int moves = 0;       // Rub: the counted moves the step needs
    // The hit box at the moment of arming (design coordinates). A target armed with a box of its
    // own (ownBox) is tested against that box; any other against its node's box at the touch.
    engine::Rect box;
    bool ownBox = false;
    bool* on = nullptr;  // the scene's own flag for the target, set exactly while it is armed
};

// The bone chains from a skeleton node down to its eye lens, one for each skeleton of the family.
using BoneChain = std::array<const char*, 4>;
inline constexpr BoneChain kMotherEye{"body_Bone", "head_Bone", "eye_Bone", "lenz"};  // and the girl's
inline constexpr BoneChain kFatherEye{"main_bone", "head_bone", "eye_bone", "lenz"};
inline constexpr BoneChain kBabyEye{"babyBody_Bone", "babyHead_Bone", "BabyLenz_Bone", "babyLenz"};
inline constexpr BoneChain kCallingGirlEye{"MainCenterBone", "faceBone", "eyelensBone", "eyelens"};

// The engine's word for the gesture (the driver's dump, the monkey, the names "tap", "drag", "rub").
inline engine::TargetGesture targetGesture(Gesture g) {
    return g == Gesture::Drag ? engine::TargetGesture::Drag
           : g == Gesture::Rub ? engine::TargetGesture::Rub
                               : engine::TargetGesture::Tap;
}

// What a story scene says about itself; every other part of the story base is the same in all scenes.
// Its scene file, its next button's screen and its level come from the story table (Stories.h).
struct StoryRow {
    const char* startPrompt = "";  // played when the entry transition has finished
    double promptDelay = 0;        // ... this long after it (0: at once)
    const char* burst = "particles/explosion.plist";
    const char* ambience = "ex_";  // every 10 s: ambience + 1..ambienceCount + ".mp3"; null: none
    int ambienceCount = 10;
    engine::Vec2 nextPlace{210, 900};
    engine::Vec2 soundPlace{580, 900};
    bool nextSound = false;      // the next button plays "selection.mp3" first
    bool stopsEffects = true;    // the initialisation stops the sound effects still playing (not the
                                 // click of the tap that built the scene)
    bool sparkleFirst = false;   // the sparkle moves to the touch before the scene's own tests
    bool openingAtLoad = false;  // the opening starts from LoadButton, not when the entry has finished
};

class StoryScene : public loadAd, public engine::Expectations {
public:
    // The story of that class in the story table, with the class's row.
    StoryScene(const char* className, const StoryRow& row);
    ~StoryScene() override;

    // The initialisation: listeners, the scene file, the story's nodes, the ambience, the buttons
    // and the black band. False only when the layer cannot be initialised.
    using loadAd::init;
    bool init(engine::PhysicsWorld* world);
    // Puts an edge box of the visible size on a node of the layer.
    void setPhyWorld(engine::PhysicsWorld* world);
    // The next, home and sound buttons, the three particle systems and the ad cover.
    void LoadButton();

    void onEnter() override;    // adds the exit dialog
    void onEntered() override;  // the start prompt and the opening
    // The fade away has begun: from now on the scene's steps leave the touch gate alone, since it is
    // the next screen's (the next button lets pending steps go on through the fade).
    void onLeaving() override;
    // Leaving: the loops the scene started stop with it. The next button lets pending steps and
    // sounds go on through the fade, so a step due then may start a loop the next scene never stops.
    // A photo not yet sent to the gallery is sent now.
    void onExit() override;

    // The touch gate, written only while the scene has not been left.
    void enableSceneTouch() override;
    void disableSceneTouch() override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); }
    void onAcceleration(engine::Acceleration*, engine::Event*) {}
    bool onContactBegin(engine::PhysicsContact&) { return false; }
    bool onContactPreSolve(engine::PhysicsContact&) { return false; }
    void onContactPostSolve(engine::PhysicsContact&) {}

    // The finish, when the story's last step is done: congratulation and praise, the home and next
    // buttons scaled to 0, the burst and the level-up overlay with the story's level (the story
    // table's). A story without a level has no finish: the call is refused with a log line.
    void finish();
    // The story's last step is done: nothing more is expected of the child (the finish says so
    // itself; a story without one says it after its last row).
    void storyOver() { over = true; }

    // The targets armed right now, in the order they were armed.
    const std::vector<ArmedTarget>& armedTargets() const { return armed; }
    // The child can act on the story now: the touch gate open, no fade, no ad cover, no exit dialog.
    bool childCanAct() const;

    // What the story expects of the child, for the driver and the monkey: the armed targets (places
    // and areas in design coordinates), a row of the story pending (a sequence on the layer that
    // ends, not a loop), whether touches reach the targets (gate open, no cover, no dialog),
    // the exit dialog, and the end (nothing more is expected once the story is over or the scene is
    // being left).
    std::vector<engine::ExpectedTarget> expectedTargets() const override;
    bool stepUnderWay() const override;
    bool touchesReachTargets() const override;
    bool dialogOpen() const override;
    bool expectsNothingMore() const override;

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
    // The home and next buttons are tested first, and a tap on either that leaves the scene ends
    // the touch handling at once: storyTouchBegan never sees it, and no sparkle follows. So a story
    // target lying under a button's box (the home button at (60, 900), the next button at the StoryRow's
    // place) cannot be tapped there; the part of it outside the button's box still answers. Where
    // home only closes the gate (homeLeaves false, calling a friend), the tap goes on to the
    // scene's own tests.
    //
    // Every story sequence runs on the layer, `Steps(this)`, so that home's stop cancels it.
    virtual void build() {}
    virtual void leadingButtons() {}
    virtual void moreButtons() {}
    virtual void opening() {}
    virtual bool storyTouchBegan(engine::Vec2) { return true; }
    virtual void storyTouchMoved(engine::Vec2) {}
    virtual void storyTouchEnded(engine::Vec2) {}

    // Records the eye lens at the end of the chain below the skeleton node, and its rest position
    // (its position now); the base moves it toward the finger and puts it back when the finger lifts.
    void addEyeLens(engine::Node* skeleton, const BoneChain& chain);
    // The praise of a step done: the burst restarted and "completion.mp3", or only one of them.
    enum class Praise { SoundAndBurst, Burst, Sound };
    void praise(Praise what = Praise::SoundAndBurst);
    // A row that says the line: the sound file played once.
    std::function<void()> say(std::string file);
    // The touch in the layer's coordinates.
    engine::Vec2 touchPoint(engine::Touch* touch) const;
    // Moves the touch sparkle to p and restarts it.
    void sparkleAt(engine::Vec2 p);
    // Answer of storyTouchBegan for a touch that picks an item up: claimed, no sparkle.
    bool claimQuietly() {
        quietClaim = true;
        return true;
    }

    // The photo: a photo not yet sent to the gallery is sent first (the capture writes over its
    // file); the gate closes, "camera.mp3" and "completion.mp3" play, the burst, next and home,
    // `alsoHidden` and every photo still on show are hidden (no photo shows another), the layer
    // takes its full scale, the texture cache is emptied and the screen is captured into the photo
    // file (JavaBridge::kPhotoFile). When the capture has finished the banner fitting is redone,
    // what was hidden comes back as it was, the banner fitting is redone once more, the gate opens and photoTaken says how it went (a
    // failure with one log line).
    void takePhoto(std::initializer_list<engine::Node*> alsoHidden);
    virtual void photoTaken(bool /*succeeded*/) {}
    // The photo just taken as a sprite at (320, 480), z-order 40 (hidden from later photos).
    engine::Sprite* showPhoto();
    // Sends "savePhoto" for photo number n (photosTaken at its capture) if it has not gone yet.
    void sendPhoto(int n);
    int photosTaken = 0;  // the captures that succeeded
    int photoUnsent = 0;  // the number of the photo whose "savePhoto" is still to go (0: none)


    // Arming: every target the story offers the child goes through these calls, which set and clear
    // the scene's own flag for it (`toolOn[i]`, `groceryArmed`, ...) and record it in the trace:
    // "armed" {node, gesture, box (its hit box now), place (drag) or area and moves (rub)}, all in
    // design coordinates (the layer's), on the frame it starts to answer, "disarmed" {node} on the frame it
    // stops (taken, withdrawn, or the scene left). Arming a flag that is armed already changes
    // nothing when the target is the same; for another target it takes the old one back first.
    void armTap(bool& on, engine::Node* node);
    void armTap(bool& on, engine::Node* node, engine::Rect box);  // tested against that box
    void armDrag(bool& on, engine::Node* node, engine::Rect place);
    void armDrag(bool& on, engine::Node* node, const engine::Node* place) {
        armDrag(on, node, place->getBoundingBox());
    }
    void armRub(bool& on, engine::Node* node, engine::Rect area, int moves);
    void armRub(bool& on, engine::Node* node, const engine::Node* area, int moves) {
        armRub(on, node, area->getBoundingBox(), moves);
    }
    // Takes the target of that flag back (nothing when it is not armed).
    void disarm(bool& on);
    // The armed tap target of that flag takes a tap at p: when it lies in the node's box, the target
    // is disarmed (unless it stays armed: a button that answers any number of times), onTargetTook
    // is told, and the answer is true.
    bool tapped(bool& on, engine::Vec2 p, bool staysArmed = false);
    // A drag target put in its place: disarmed, and onTargetTook told.
    void placed(bool& on);
    // A rub target counted a move: onTargetTook told; it stays armed until the step takes it back.
    void rubbed(bool& on);
    // Called when an armed target takes the child's touch (a tap taken, a drag placed, a rub move
    // counted), after the base has updated the armed targets.
    virtual void onTargetTook(const ArmedTarget&) {}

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
    void photoCaptured(bool succeeded, const std::string& path);
    void arm(bool& on, const ArmedTarget& target);
    // A target took the child's touch: its count, the idle hint, then the scene's hook.
    void tookTouch(const ArmedTarget& target);
    // The scene is being left: every target is taken back from the list (the scene's flags stay as
    // they are: no touch reaches it any more), and nothing is armed from now on.
    void disarmAll();

    struct Hidden {
        engine::RefPtr<engine::Node> node;
        bool shown = false;
    };
    std::vector<Hidden> hiddenForPhoto;

    const StoryEntry& story;
    StoryRow row;
    std::vector<ArmedTarget> armed;
    // The scene is being left (its fade away has begun): it arms nothing and no longer writes the
    // touch gate, which is the next screen's.
    bool left = false;
    bool over = false;
    IdleHint* idleHint = nullptr;
    std::map<const engine::Node*, unsigned long> takes;  // touches each node took as a target
    // Set by claimQuietly to claim the touch without the sparkle (a finger that holds an item);
    // cleared before every touch.
    bool quietClaim = false;
};

// A name of a numbered series: word + number (+ suffix), "btn" + 1 = "btn1".
inline std::string numbered(const char* word, int n, const char* suffix = "") {
    return word + std::to_string(n) + suffix;
}
// The box tests of the stories. A node's bounding box is in its parent's coordinates; the scene
// root and the layers in it cover the design area without offset or scale, so those are the
// layer's coordinates, the touch point's. Whether p lies in the node's box:
inline bool hit(const engine::Node* node, engine::Vec2 p) {
    return node->getBoundingBox().containsPoint(p);
}
// Whether the boxes of two nodes meet (an item dragged onto its place).
inline bool meets(const engine::Node* a, const engine::Node* b) {
    return a->getBoundingBox().intersectsRect(b->getBoundingBox());
}

template <class T>
engine::Scene* StoryScene::storyScene() {
    engine::Scene* scene = engine::Scene::withPhysics();
    if (T* layer = createScreen<T>(scene->getPhysicsWorld())) scene->addChild(layer);
    return scene;
}
