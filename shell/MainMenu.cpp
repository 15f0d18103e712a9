/*
 * Runs the title screen: init loads the figures and their timelines, onEnter sets up sound,
 * settings and the panel, and onEntered starts the timed animations. While a touch is held, lookAt
 * moves both eye lenses from their stored rest positions, and the end or cancellation of the touch
 * puts them back. A touch on play closes the input first, then runs a short chain of actions that
 * deals with the banner and switches to the map.
 */
#include "shell/MainMenu.h"

#include "services/JavaBridge.h"
#include "ads/mainAd.h"
#include "engine/core/action.h"
#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/net/url.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "services/SettingsKeys.h"
#include "shell/Screens.h"

using namespace engine;

namespace {
constexpr float kEyeReach = 3.0f;
constexpr const char* kMakerApps = "market://search?q=pub:lumora+Studio";

// The node's own timeline, made from a scene file and run on it.
Timeline* attachTimeline(Node* node, const char* file) {
    // The timeline runs on the node but has no animation chosen yet; the caller starts one with
    // play, at once for the cloud and from onEntered for the title and the parents.
    Timeline* tl = SceneFile::loadTimeline(file);
    node->runAction(tl);
    return tl;
}
}  // namespace

Scene* MainMenu::createScene() {
    return screenScene<MainMenu>(true);
}

bool MainMenu::init() {
    if (!Layer::init()) return false;
    TextureStore::instance()->dropAll();
    // Policy turns this off at the start of a run; once the menu has been built, setSceneScale may
    // ask for a banner when none has been reported.
    Settings::instance()->writeBool(key::bannerAllowed, true);

    auto* listener = TouchListener::create();
    listener->setExclusive(true);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    Stage::instance()->inputRouter()->addForNode(listener, this);

    mainNode = SceneFile::loadNode("mainScene.csb");
    mainTimeline = SceneFile::loadTimeline("mainScene.csb");
    mainNode->setPosition(320, 480);
    mainNode->setAnchorPoint({0.5f, 0.5f});
    addChild(mainNode, 0);
    mainNode->runAction(mainTimeline);
    mainTimeline->play("mainAnim", true);

    title = seek(mainNode, "title");
    titleTimeline = attachTimeline(title, "mTitleLayer.csb");
    cloud = seek(mainNode, "cloud");
    attachTimeline(cloud, "mCloudLayer.csb")->play("cloudAnim", true);
    dady = seek(mainNode, "dady");
    dadyTimeline = attachTimeline(dady, "Skel_dady.csb");
    mommy = seek(mainNode, "mommy");
    mommyTimeline = attachTimeline(mommy, "Skel_MomyChild.csb");

    // The bone names have to match those in the two skeleton files, and they differ between the
    // figures, in upper and lower case too.
    mommyLens = seekPath(mommy, {"body_Bone", "head_Bone", "eye_Bone", "lenz"});
    dadyLens = seekPath(dady, {"main_bone", "head_bone", "eye_bone", "lenz"});
    // Taken before any touch can move the lenses; onTouchEnded puts them back here.
    mommyLensRest = mommyLens->getPosition();
    dadyLensRest = dadyLens->getPosition();
    moregame = seek(mainNode, "moregame");
    play = seek(mainNode, "play");

    addBlackBand();
    return true;
}

void MainMenu::onEnter() {
    // Every entry starts the music and the welcome again and lays a fresh panel over the menu.
    playbackGroundMusic("bg.mp3");
    playEffect("main-page/welcome.mp3", false);
    addSoundButton(230, 60, this);
    // Written before the panel is built: it reads "isOnMain" when built (so that closing its exit
    // dialog keeps the banner hidden here) and writes "isAdShowing" itself when its notice comes in.
    Settings* s = Settings::instance();
    s->writeBool(key::isAdShowing, false);
    s->writeBool(key::isOnMain, true);
    mainAd* panel = mainAd::createmainAd(nullptr, this);
    JavaBridge::sendMessage("hideAd");
    // Undoes the vertical shrink that setSceneScale may have given this layer, since the banner is
    // hidden here.
    setScaleY(1.0f);
    if (panel) addChild(panel, 30);
    loadAd::onEnter();
}

void MainMenu::onEntered() {
    loadAd::onEntered();
    // Waits add up along a sequence: the title enters at 0.2 s and loops from 2.1 s; in the next
    // one the mother starts at 1.4 s and the father at 3.5 s.
    runAction(Sequence::create(
        Wait::create(0.2), Call::create([this] { titleTimeline->play("titleAnim", false); }),
        Wait::create(1.9), Call::create([this] { titleTimeline->play("titleAnim1", true); })));
    runAction(
        Sequence::create(Wait::create(1.4), Call::create([this] { mommyTimeline->play("mommyAnim", true); }),
                         Wait::create(2.1), Call::create([this] { dadyTimeline->play("dadyAnim", true); })));
}

void MainMenu::lookAt(Vec2 p) {
    iMover(kEyeReach, mommyLens, mommyLensRest, p);
    iMover(kEyeReach, dadyLens, dadyLensRest, p);
}

bool MainMenu::hits(Node* button, Vec2 p) {
    // The point is in layer coordinates while the button lies inside mainNode, which is offset, so
    // the button's own box cannot be compared with it directly.
    return getChildRect(mainNode, button).containsPoint(p);
}

bool MainMenu::onTouchBegan(Touch* touch, Event*) {
    if (!isSceneTouchEnable()) return false;
    Vec2 p = worldToLocal(touch->getLocation());
    lookAt(p);
    // This branch does not return: the touch is still claimed below, so the eyes keep following
    // the finger.
    if (hits(moregame, p)) {
        stopAllEffect();
        playEffect("selection.mp3", false);
        openUrl(kMakerApps);
    }
    if (hits(play, p)) {
        stopAllEffect();
        playEffect("selection.mp3", false);
        disableSceneTouch();
        // No second tap, key or panel touch reaches this screen from here on.
        Stage::instance()->inputRouter()->removeAllListeners();
        disableSceneTouch();  // closed on both sides of the removal
        // The steps run in order: the banner request or shrink, isOnMain off, the ad shown, and
        // the switch last, because cleanup ends the actions.
        play->runAction(Sequence::create(Call::create([this] {
                                             loadBannerAd(this);
                                             Settings::instance()->writeBool(key::isOnMain, false);
                                         }),
                                         Call::create([] { JavaBridge::sendMessage("showAd"); }),
                                         Call::create([this] {
                                             MainMenu* self = this;  // the clean-up below ends this action
                                             self->cleanup();
                                             showScreen("GamePlaySceneSelection");
                                         })));
        return false;
    }
    return true;
}

void MainMenu::onTouchMoved(Touch* touch, Event*) {
    lookAt(worldToLocal(touch->getLocation()));
}

void MainMenu::onTouchEnded(Touch*, Event*) {
    mommyLens->setPosition(mommyLensRest);
    dadyLens->setPosition(dadyLensRest);
}
