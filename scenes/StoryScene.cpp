/*
 * Runs the common life of a story screen: set-up, touches, photos, the finish and the way out,
 * calling the story's hooks at fixed points. A touch goes to the home and next buttons first and
 * only then to the story, which checks it against the targets it has armed. Each armed target is
 * tied to a flag of the story by that flag's address, and the same list feeds the trace, the idle
 * hint and the expectations reported to a driver. Once left is set, the scene arms nothing more
 * and leaves the touch gate alone, because pending steps may still run during the fade.
 */
#include "scenes/StoryScene.h"

#include <cstdlib>

#include "services/JavaBridge.h"
#include "ads/exitMenu.h"
#include "engine/core/event.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/IdleHint.h"
#include "scenes/Steps.h"
#include "scenes/LevelUp.h"
#include "scenes/Stories.h"
#include "shell/Screens.h"

using namespace engine;

namespace {

// What a class the story table lacks gets: no scene file (reported missing), no next, no finish.
const StoryEntry kNoStory{"", "", 0, 0, 0, "", "", nullptr};

// Returns a reference in every case, so the story member can be bound without a null test; both
// the table and kNoStory outlive any scene.
const StoryEntry& storyOf(const char* className) {
    if (const StoryEntry* s = storyNamed(className)) return *s;
    log("story table: no story of class %s", className);
    return kNoStory;
}

}  // namespace

StoryScene::StoryScene(const char* className, const StoryRow& r) : story(storyOf(className)), row(r) {}

StoryScene::~StoryScene() = default;

bool StoryScene::init(PhysicsWorld* physicsWorld) {
    if (!Layer::init()) return false;
    TextureStore::instance()->dropAll();
    setPhyWorld(physicsWorld);
    // Silences the scene before, but not the click of the tap that leads here.
    if (row.stopsEffects) stopEarlierEffects();

    InputRouter* dispatcher = Stage::instance()->inputRouter();
    auto* contacts = ContactListener::create();
    contacts->onContactBegin = [this](PhysicsContact& c) { return onContactBegin(c); };
    contacts->onContactPostSolve = [this](PhysicsContact& c) { onContactPostSolve(c); };
    contacts->onContactPreSolve = [this](PhysicsContact& c) { return onContactPreSolve(c); };
    dispatcher->addForNode(contacts, this);
    setTiltEnabled(true);
    auto* tilt = TiltListener::create([this](Acceleration* a, Event* e) { onAcceleration(a, e); });
    dispatcher->addForNode(tilt, this);
    auto* touches = TouchListener::create();
    // Touches are registered on the layer itself, so the story's nodes need no listeners of their
    // own; the handlers test their boxes instead.
    touches->setExclusive(true);
    touches->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    touches->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    touches->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    touches->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    dispatcher->addForNode(touches, this);

    sceneRoot = SceneFile::loadNode(story.sceneFile);
    sceneRoot->setPosition(320, 480);
    sceneRoot->setAnchorPoint({0.5f, 0.5f});
    addChild(sceneRoot, 0);
    sceneTimeline = SceneFile::loadTimeline(story.sceneFile);
    sceneRoot->runAction(sceneTimeline);
    sceneTimeline->holdAt(0);

    // The scene file and its timeline are ready here, but the buttons, the particles and the idle
    // hint are still null, so build() must not use them.
    build();

    if (row.ambience) {
        Steps(this)
            .after(10,
                   [this] {
                       // The draw is 0 to ambienceCount - 1, plus 1: with the default row a draw
                       // of 9 plays "ex_10.mp3". ambienceCount must be above 0 whenever ambience
                       // is set, since it is the divisor.
                       playEffect(row.ambience + std::to_string(lrand48() % row.ambienceCount + 1) + ".mp3",
                                  false);
                   })
            .forever();
    }

    LoadButton();
    // Comes after LoadButton, so targets armed by build(), or by an opening that starts at load,
    // find no hint yet; arm() tests for that.
    idleHint = IdleHint::addTo(this);

    addBlackBand();
    return true;
}

// The world argument is not used. The edge box is centred on its node, hence the position at half
// the visible size.
void StoryScene::setPhyWorld(PhysicsWorld*) {
    Size visible = Stage::instance()->getVisibleSize();
    Node* edge = Node::create();
    edge->setPhysicsBody(PhysicsBody::createEdgeBox(visible, kDefaultMaterial, 3));
    edge->setPosition(visible.width / 2, visible.height / 2);
    addChild(edge);
}

// The order is part of the contract with the stories: leadingButtons() runs before next and home
// exist, while an opening at load and moreButtons() can already use the buttons and particles.
void StoryScene::LoadButton() {
    leadingButtons();
    nextButton = Sprite::create("next.png");
    nextButton->setName("next");
    nextButton->setPosition(row.nextPlace);
    addChild(nextButton, 1);
    homeButton = Sprite::create("home.png");
    homeButton->setName("home");
    homeButton->setPosition(60, 900);
    addChild(homeButton, 1);
    addSoundButton(row.soundPlace.x, row.soundPlace.y, this);

    auto particle = [this](const char* file, const char* name, Vec2 at, int z) {
        ParticleSystem* p = ParticleSystem::create(file);
        p->setName(name);
        p->setPosition(at);
        addChild(p, z);
        // Stopped at once, so that a system shows nothing until praise(), sparkleAt() or finish()
        // restarts it.
        p->stopEmitting();
        return p;
    };
    burstParticle = particle(row.burst, "burst", {320, 480}, 5);
    touchSparkle = particle("particles/tinyExp.plist", "touchSparkle", {320, 480}, 6);
    dressSparkle = particle("particles/dressExp.plist", "dressSparkle", {510, 50}, 6);

    if (row.openingAtLoad) opening();
    moreButtons();
    loadInterAd(this, nullptr);
}

void StoryScene::onEnter() {
    exitDialog = exitMenu::createExitMenu(nullptr, this);
    if (exitDialog) addChild(exitDialog, 100);
    loadAd::onEnter();
}

void StoryScene::onEntered() {
    loadAd::onEntered();
    // A delayed prompt does not hold back the opening: with promptDelay 2, opening() still starts
    // now and the prompt sounds two seconds later.
    if (row.promptDelay > 0)
        Steps(this).after(row.promptDelay, [this] { playEffect(row.startPrompt, false); }).run();
    else
        playEffect(row.startPrompt, false);
    if (!row.openingAtLoad) opening();
}

void StoryScene::onLeaving() {
    // Set before the base class is told, so the gate overrides already do nothing for whatever
    // runs from here on.
    left = true;
    loadAd::onLeaving();
}

void StoryScene::onExit() {
    // The last chance for an unsent photo, since no step of this layer can be counted on to send
    // it after the exit.
    if (photoUnsent) sendPhoto(photoUnsent);
    disarmAll();
    stopOwnLoops();
    loadAd::onExit();
}

// A step that runs on through the fade (next leaves pending steps running) must not shut the next
// screen's gate, nor open it.
void StoryScene::enableSceneTouch() {
    if (!left) loadAd::enableSceneTouch();
}
void StoryScene::disableSceneTouch() {
    if (!left) loadAd::disableSceneTouch();
}

Vec2 StoryScene::touchPoint(Touch* touch) const {
    // Two conversions: from the view to design coordinates, then into the layer, so the point
    // still fits the nodes' boxes when the banner fitting has scaled the layer.
    return worldToLocal(Stage::instance()->viewToDesign(touch->viewPoint()));
}

void StoryScene::addEyeLens(Node* skeleton, const BoneChain& chain) {
    Node* lens = seekPath(skeleton, chain);
    // The present position becomes the rest position, so call this before anything has moved the
    // lens.
    eyeLenses.push_back({lens, lens->getPosition()});
}

void StoryScene::praise(Praise what) {
    // Each test excludes only the opposite single kind, so SoundAndBurst passes both.
    if (what != Praise::Sound) burstParticle->restart();
    if (what != Praise::Burst) playEffect("completion.mp3", false);
}

std::function<void()> StoryScene::say(std::string file) {
    // The closure owns its copy of the file name, because it runs later as a step, when the
    // caller's string may be gone.
    return [this, file = std::move(file)] { playEffect(file, false); };
}

void StoryScene::sparkleAt(Vec2 p) {
    touchSparkle->setPosition(p);
    touchSparkle->restart();
}

void StoryScene::leaveTo(const char* screen) {
    // During a fade the switch is dropped and the listeners are the incoming screen's: removing them
    // would leave that screen deaf to every touch and key.
    if (!Stage::instance()->isFading()) {
        // Removal has to come before showScreen: a story's init registers its listeners with this
        // same router, and a later removal could take those away too.
        Stage::instance()->inputRouter()->removeAllListeners();
        disarmAll();
    }
    showScreen(screen);
}

bool StoryScene::onTouchBegan(Touch* touch, Event*) {
    // A closed gate refuses the touch before anything moves, the eyes and the buttons included.
    if (!isSceneTouchEnable()) return false;
    Vec2 p = touchPoint(touch);
    for (EyeLens& lens : eyeLenses) iMover(3, lens.node, lens.rest, p);

    // A tap that leaves the scene ends here: it starts nothing more in the scene being left.
    if (hit(homeButton, p)) {
        // The gate closes before leaveTo, because disarmAll sets left there and disableSceneTouch
        // does nothing afterwards.
        disableSceneTouch();
        stopAllActions();
        // Effects are stopped before the click is played; the other way round the click would be
        // cut off.
        stopAllEffect();
        playEffect("selection.mp3", false);
        leaveTo("GamePlaySceneSelection");
        return true;
    }
    if (hit(nextButton, p)) {
        if (row.nextSound) playEffect("selection.mp3", false);
        // Unlike home, next stops neither actions nor effects, so pending steps run on into the
        // fade.
        disableSceneTouch();
        leaveTo(story.next);
        return true;
    }

    if (row.sparkleFirst) sparkleAt(p);
    // Cleared for each touch, or one quiet pick-up would suppress the sparkle of later touches.
    quietClaim = false;
    if (!storyTouchBegan(p)) return false;
    // Here only a claimed touch sparkles, and not one claimed through claimQuietly. With
    // sparkleFirst the sparkle has already started, whatever the story answers.
    if (!row.sparkleFirst && !quietClaim) sparkleAt(p);
    return true;
}

void StoryScene::onTouchMoved(Touch* touch, Event*) {
    Vec2 p = touchPoint(touch);
    touchSparkle->setPosition(p);
    for (EyeLens& lens : eyeLenses) iMover(3, lens.node, lens.rest, p);
    storyTouchMoved(p);
}

void StoryScene::onTouchEnded(Touch* touch, Event*) {
    touchSparkle->stopEmitting();
    // Lenses return to their recorded rest, not to where the touch found them, so repeated touches
    // cannot make them drift. A cancelled touch comes through here as well.
    for (EyeLens& lens : eyeLenses) lens.node->setPosition(lens.rest);
    storyTouchEnded(touchPoint(touch));
}

void StoryScene::finish() {
    // Level 0 means the table gives this story no finish, as for GamePlayScencePark; such a story
    // calls storyOver() itself.
    if (story.level == 0) {
        log("finish refused: %s has no level-up overlay", story.sceneFile);
        return;
    }
    storyOver();
    playEffect("congradulation.mp3", false);
    levelUp = LevelUp::createLevelUp(nullptr, this, story.level);
    addChild(levelUp, 20);
    // Scale 0 hides the buttons and also shrinks the boxes that onTouchBegan tests to zero size.
    nextButton->setScale(0);
    homeButton->setScale(0);
    // lrand48 is never negative, so the remainder is a valid index: 0 to 2 here, and 0 to 3 for
    // the "mu_" files below.
    playEffect("sounds/success_" + std::to_string(lrand48() % 3) + ".mp3", false);
    Steps(this)
        .then([this] { playEffect("sounds/mu_" + std::to_string(lrand48() % 4) + ".mp3", false); })
        .then([this] { burstParticle->restart(); })
        .then([this] { levelUp->showLevel(); })
        .run();
}

namespace {
constexpr const char* kPhotoName = "photo";  // the photos on show, hidden from the next photo
}  // namespace

void StoryScene::takePhoto(std::initializer_list<Node*> alsoHidden) {
    // Must precede the capture, which writes to the same file and would replace the photo still
    // waiting.
    if (photoUnsent) sendPhoto(photoUnsent);
    disableSceneTouch();
    playEffect("camera.mp3", false);
    playEffect("completion.mp3", false);
    hiddenForPhoto.clear();
    auto hide = [this](Node* n) {
        // The earlier visibility is kept so that a node already hidden stays hidden afterwards,
        // and the RefPtr keeps it alive until then. List a node once only: a second entry would
        // record it as hidden, and the restore, running in list order, would end on that value.
        hiddenForPhoto.push_back({RefPtr<Node>(n), n->isVisible()});
        n->setVisible(false);
    };
    for (Node* n : {static_cast<Node*>(burstParticle), static_cast<Node*>(nextButton),
                    static_cast<Node*>(homeButton)})
        hide(n);
    for (Node* n : alsoHidden) hide(n);
    for (const RefPtr<Node>& c : getChildren())
        if (c->getName() == kPhotoName) hide(c.get());
    // Undoes the banner shrink for the capture; photoCaptured fits the layer again through
    // setSceneScale.
    Node::setScale(1.0f);
    // Each photo has the same path, so a cached texture could make showPhoto display the previous
    // picture.
    TextureStore::instance()->dropAll();
    // The capture completes after the frame is drawn; a scene left by then is gone.
    WeakRef<StoryScene> self(this);
    captureFrame(
        [self](bool ok, const std::string& path) {
            if (StoryScene* scene = self.get()) scene->photoCaptured(ok, path);
        },
        JavaBridge::kPhotoFile);
}

void StoryScene::photoCaptured(bool succeeded, const std::string& path) {
    // The banner shrink before and after what was hidden comes back: each sends its message to the
    // Java side.
    setSceneScale(this);
    for (Hidden& h : hiddenForPhoto) h.node->setVisible(h.shown);
    hiddenForPhoto.clear();
    setSceneScale(this);
    // Has no effect if the scene began to leave while the capture was pending.
    enableSceneTouch();
    if (succeeded)
        ++photosTaken;
    else
        log("%s: the photo could not be written to %s; the camera waits for another tap", story.sceneFile,
            path.c_str());
    // Told last, on success and failure alike, so the hook finds the nodes restored and
    // photosTaken already counting this photo.
    photoTaken(succeeded);
}

Sprite* StoryScene::showPhoto() {
    Sprite* photo = Sprite::create(Files::instance()->dataFolder() + JavaBridge::kPhotoFile);
    // This name is what takePhoto looks for among the layer's children when it hides earlier
    // photos.
    photo->setName(kPhotoName);
    photo->setPosition(320, 480);
    addChild(photo, 40);
    return photo;
}

void StoryScene::sendPhoto(int n) {
    // Makes a late or repeated call harmless to a newer photo: if photo 1 was sent when photo 2
    // was taken and photoUnsent is now 2, a delayed sendPhoto(1) does nothing.
    if (n == 0 || n != photoUnsent) return;
    photoUnsent = 0;
    JavaBridge::sendMessage("savePhoto");
}

void StoryScene::armTap(bool& on, Node* node) {
    arm(on, {.node = node, .gesture = Gesture::Tap});
}

void StoryScene::armTap(bool& on, Node* node, Rect box) {
    arm(on, {.node = node, .gesture = Gesture::Tap, .box = box, .ownBox = true});
}

void StoryScene::armDrag(bool& on, Node* node, Rect place) {
    arm(on, {.node = node, .gesture = Gesture::Drag, .place = place});
}

void StoryScene::armRub(bool& on, Node* node, Rect area, int moves) {
    arm(on, {.node = node, .gesture = Gesture::Rub, .area = area, .moves = moves});
}

// The flag's address is the target's identity, so the flag must stay at one place in memory while
// armed. When the scene is being left or the node is null, the flag is still set but no entry is
// made, so tapped() answers false.
void StoryScene::arm(bool& on, const ArmedTarget& target) {
    on = true;
    if (left || !target.node) return;
    for (const ArmedTarget& a : armed) {
        if (a.on != &on) continue;
        // Boxes are compared only when the caller gave one; otherwise the stored box is a snapshot
        // taken at arming, which a moving node would no longer match.
        if (a.node == target.node && a.gesture == target.gesture && a.place == target.place &&
            a.area == target.area && a.moves == target.moves && (!target.ownBox || a.box == target.box))
            return;
        // disarm() erases the entry that a refers to and clears the flag, so the flag is set again
        // and the loop ends without touching a.
        disarm(on);
        on = true;
        break;
    }
    if (idleHint) idleHint->targetArmed();
    ArmedTarget& a = armed.emplace_back(target);
    a.on = &on;
    // Taken for the trace; without a box of its own, the target is tested against the node's box
    // at the time of the tap.
    if (!a.ownBox) a.box = a.node->getBoundingBox();
    Trace::get().record("armed", targetFields({.node = a.node,
                                               .box = a.box,
                                               .gesture = targetGesture(a.gesture),
                                               .place = a.place,
                                               .area = a.area,
                                               .moves = a.moves}));
}

void StoryScene::disarm(bool& on) {
    on = false;
    for (auto it = armed.begin(); it != armed.end(); ++it) {
        if (it->on != &on) continue;
        Trace::get().record("disarmed", {{"node", json_string(it->node->getName().c_str())}});
        armed.erase(it);
        return;
    }
}

void StoryScene::disarmAll() {
    // Setting left here covers leaveTo as well as onExit. A second call finds the list empty and
    // records nothing twice.
    left = true;
    for (const ArmedTarget& a : armed)
        Trace::get().record("disarmed", {{"node", json_string(a.node->getName().c_str())}});
    armed.clear();
}

bool StoryScene::tapped(bool& on, Vec2 p, bool staysArmed) {
    if (!on) return false;
    for (const ArmedTarget& a : armed) {
        if (a.on != &on) continue;
        // A miss leaves the target armed, so the child can try again.
        if (!(a.ownBox ? a.box.containsPoint(p) : hit(a.node, p))) return false;
        // A copy, because disarm() erases the entry and the hook may arm other targets, either of
        // which can invalidate a reference into the list.
        const ArmedTarget took = a;
        if (!staysArmed) disarm(on);
        tookTouch(took);
        return true;
    }
    return false;
}

// Does not test the position: the story decides that the item has arrived and then calls this.
// Without an entry the flag is cleared and the hook is not told.
void StoryScene::placed(bool& on) {
    for (const ArmedTarget& a : armed) {
        if (a.on != &on) continue;
        const ArmedTarget took = a;
        disarm(on);
        tookTouch(took);
        return;
    }
    on = false;
}

void StoryScene::rubbed(bool& on) {
    for (const ArmedTarget& a : armed)
        if (a.on == &on) return tookTouch(a);
}

void StoryScene::tookTouch(const ArmedTarget& target) {
    // Counted by node, so the number carries on when the same node is armed again; a first take
    // starts from 0.
    ++takes[target.node];
    idleHint->targetTook();
    onTargetTook(target);
}

bool StoryScene::childCanAct() const {
    return touchesReachTargets() && !Stage::instance()->isFading();
}

std::vector<ExpectedTarget> StoryScene::expectedTargets() const {
    // Places and areas are in the layer's coordinates, the same as the design's unless the banner
    // shrink has scaled the layer.
    AffineTransform toDesign = toWorldTransform();
    // Own boxes, places and areas are converted with the layer's transform, while a node without
    // its own box is measured afresh.
    std::vector<ExpectedTarget> out;
    for (const ArmedTarget& a : armed) {
        auto took = takes.find(a.node);
        out.push_back({.node = a.node,
                       .box = a.ownBox ? toDesign.applyToRect(a.box) : worldBoxOf(a.node),
                       .gesture = targetGesture(a.gesture),
                       .place = toDesign.applyToRect(a.place),
                       .area = toDesign.applyToRect(a.area),
                       .moves = a.moves,
                       .takes = took == takes.end() ? 0 : took->second});
    }
    return out;
}

bool StoryScene::stepUnderWay() const {
    return endingActionCount() > 0;  // the loops (the ambience, idle animations) are no steps
}

bool StoryScene::touchesReachTargets() const {
    return isSceneTouchEnable() && !isAdCoverShown() && !dialogOpen();
}

bool StoryScene::dialogOpen() const {
    // The dialog is null until onEnter and stays so if none could be created; both count as
    // closed.
    return exitDialog && exitDialog->isOpen();
}

bool StoryScene::expectsNothingMore() const {
    return left || over;
}
