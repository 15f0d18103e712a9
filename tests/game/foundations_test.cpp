// The foundations every screen stands on: the touch gate, the sound manager and its button, the
// eye-follow and pulse helpers, the banner shrink, the ad-loading cover and the pixel hit tests.
#include <cmath>

#include "services/JavaBridge.h"
#include "ads/loadAd.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/media/menu.h"
#include "engine/media/texture.h"
#include "engine/media/widgets.h"
#include "app/desktop/activity_standin.h"
#include "services/PixelCollision.h"
#include "shell/Policy.h"
#include "tests/game/game_harness.h"

namespace {

using namespace engine;
using Fields = std::vector<std::pair<std::string, std::string>>;

// A screen of the game's chain with a sound button at the corner where story scenes put it.
class Probe : public loadAd {
public:
    // Puts the button at (580, 900), the very point the sound tests tap, so moving it here means
    // changing every "tap 580,900" below.
    bool init() {
        if (!Layer::init()) return false;
        addSoundButton(580, 900, this);
        return true;
    }
};

// A screen that puts up the ad-loading cover while it is built, as every story scene does.
class CoverScreen : public loadAd {
public:
    // The menu has to exist before loadInterAd, which is handed it: it is disabled while the cover
    // is up and enabled again when the cover goes.
    bool init() {
        if (!Layer::init()) return false;
        menu = Menu::create();
        addChild(menu, 3);
        loadInterAd(this, menu);
        return true;
    }
    // The cover is the screen's child at z-order 9.
    bool coverUp() const {
        // The screen's own menu sits at z-order 3, so it cannot be mistaken for the cover.
        for (auto& c : getChildren())
            if (c->zOrder() == 9) return true;
        return false;
    }
    // Null until init has run. The screen holds it as a child, so it must not be used after the
    // screen is gone.
    Menu* menu = nullptr;
};

// The screen is fully built before its scene goes on stage, so whatever its init does, such as
// putting up the cover, has already happened when startWith runs. The scene owns the screen; the
// returned pointer is only for looking at it and calling it.
template <class T>
T* show(GameRun& run) {
    T* screen = createScreen<T>();
    Scene* scene = Scene::create();
    scene->addChild(screen);
    run.stage()->startWith(scene);
    return screen;
}

// A run of one screen at a time (no launch), with the stored settings the policy screen writes.
struct Screens : ::testing::Test {
    // The run is built first because it brings the settings store. Policy::createScene is then
    // called only for what it stores; the scene it returns is dropped.
    explicit Screens(const GameOptions& o = {.launch = false}) : run(o) { Policy::createScene(); }
    // The JSON of the messages to the Java side from trace index `from` on, in the order sent.
    // Tests take the trace size as a mark first, so that messages of the setup stay out of the
    // comparison.
    std::vector<std::string> sent(size_t from = 0) {
        std::vector<std::string> out;
        for (auto* e : run.trace().find("bridge-out", {}, from)) out.push_back(e->field("json"));
        return out;
    }
    // The texture's key ends in the picture's file name, which is why callers compare it with
    // endsWith.
    std::string picture(Music& m) { return m.soundButton()->upImage()->getTexture()->key(); }
    GameRun run;
};

// The length is compared first: with a tail longer than s the subtraction would wrap round and
// compare would throw.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// --- The touch gate ------------------------------------------------------------------------------

using TouchGate = Screens;

TEST_F(TouchGate, IsOneStoredFlagThatEveryNewScreenOpens) {
    Probe* a = show<Probe>(run);
    a->disableSceneTouch();
    Probe* b = createScreen<Probe>();  // built after a closed the gate: its construction opens it
    EXPECT_TRUE(a->isSceneTouchEnable());
    b->disableSceneTouch();
    EXPECT_FALSE(a->isSceneTouchEnable());  // one flag for the whole game
    // Read with the opposite of the expected value as the default, so a key that was never written
    // fails the check. Other settings checks below do the same.
    EXPECT_FALSE(run.settings()->readBool("touchState", true));
    a->enableSceneTouch();
    EXPECT_TRUE(b->isSceneTouchEnable());

    // A store without the key (a fresh install) reads as open.
    ASSERT_TRUE(run.settings()->open(run.dataDir() + "/fresh.db"));
    // The gate was open just before, so a stored true would also pass the next check. This makes
    // sure that it is the default that is being read.
    ASSERT_FALSE(run.settings()->hasKey("touchState"));
    EXPECT_TRUE(a->isSceneTouchEnable());
}

// --- The sound manager and the sound button ------------------------------------------------------

using Sound = Screens;

TEST_F(Sound, TheButtonSwitchesOnlyTheMusicChannelsVolume) {
    Probe* screen = show<Probe>(run);
    screen->playbackGroundMusic("selection.mp3");
    unsigned effect = screen->playEffect("selection.mp3", true);
    // 0 is what playEffect returns when it plays nothing. Without a real id the isEffectPlaying
    // check after the tap would prove nothing.
    ASSERT_NE(effect, 0u);
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("tap 580,900"));
    EXPECT_EQ(run.trace().count("music-volume", {{"volume", "0"}}, mark), 1u);
    EXPECT_FALSE(run.settings()->readBool("soundState", true));
    EXPECT_TRUE(endsWith(picture(*screen), "soundOff.png"));
    EXPECT_TRUE(Audio::instance()->isEffectPlaying(effect));
    // Counts cannot be negative, so a sum of 0 means that none of the three kinds of stop
    // happened.
    EXPECT_EQ(run.trace().count("effect-stop", {}, mark) + run.trace().count("effect-stop-all", {}, mark) +
                  run.trace().count("music-stop", {}, mark),
              0u);
    ASSERT_TRUE(run.run("tap 580,900"));
    // The mark still lies before the first tap, but that tap wrote volume 0, so the single event
    // with volume 1 belongs to the second.
    EXPECT_EQ(run.trace().count("music-volume", {{"volume", "1"}}, mark), 1u);
    EXPECT_TRUE(run.settings()->readBool("soundState", false));
    EXPECT_TRUE(endsWith(picture(*screen), "soundOn.png"));
}

TEST_F(Sound, TheButtonIgnoresTapsWhileTheGateIsClosed) {
    Probe* screen = show<Probe>(run);
    screen->disableSceneTouch();
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("tap 580,900"));
    EXPECT_EQ(run.trace().count("music-volume", {}, mark), 0u);
    EXPECT_EQ(run.trace().count("setting", {{"key", "soundState"}}, mark), 0u);
    EXPECT_TRUE(endsWith(picture(*screen), "soundOn.png"));
}

TEST_F(Sound, AScreenBuiltWhileMusicIsOffSilencesTheChannelAndShowsSoundOff) {
    show<Probe>(run);
    ASSERT_TRUE(run.run("tap 580,900"));
    // The tap has already set the volume to 0. Raising it by hand means that the 0 read below can
    // only come from building the next screen.
    Audio::instance()->setMusicVolume(0.7f);
    size_t mark = run.trace().size();
    Probe* next = show<Probe>(run);
    EXPECT_FLOAT_EQ(Audio::instance()->musicVolume(), 0.0f);
    EXPECT_TRUE(endsWith(picture(*next), "soundOff.png"));
    next->playbackGroundMusic("selection.mp3");  // music off: not started
    EXPECT_EQ(run.trace().count("music", {}, mark), 0u);
    // Switching it on again only turns the channel up: nothing starts playing.
    ASSERT_TRUE(run.run("tap 580,900"));
    EXPECT_FLOAT_EQ(Audio::instance()->musicVolume(), 1.0f);
    EXPECT_EQ(run.trace().count("music", {}, mark), 0u);
}

// Both values of the second argument are tried, and each must give the id 0 and leave no effect in
// the trace.
TEST_F(Sound, EffectsOffPlayNothing) {
    run.settings()->writeBool("effectState", false);
    Probe* screen = show<Probe>(run);
    size_t mark = run.trace().size();
    EXPECT_EQ(screen->playEffect("selection.mp3", false), 0u);
    EXPECT_EQ(screen->playEffect("selection.mp3", true), 0u);
    EXPECT_EQ(run.trace().count("effect", {}, mark), 0u);
}

// --- Eye-follow and the looping helpers ----------------------------------------------------------

using Helpers = Screens;

// Each axis moves by reach * (touch - eye) / (space from the eye to the right or top edge). For p
// = (100, 200) the eye is at (200, 400), and on a 640 x 960 screen the spaces are 440 and 560. A
// touch at (300, 500) is 100 away on both axes, so the lens goes to (100 + 300 / 440, 200 + 300 /
// 560), about (100.68, 200.54). The same spaces divide when the touch is to the left or below.
TEST_F(Helpers, EyeFollowShiftsTheLensTowardTheTouch) {
    // A lens of size 0 at p on a screen at the origin: its eye point is p converted by its own
    // transform, 2p. Reach 3, as the main menu passes.
    struct Case {
        const char* what;
        Vec2 p, touch, expected;
    } cases[] = {
        {"right and above", {100, 200}, {300, 500}, {100 + 3 * 100 / 440.f, 200 + 3 * 100 / 560.f}},
        {"left and below", {100, 200}, {0, 0}, {100 - 3 * 200 / 440.f, 200 - 3 * 400 / 560.f}},
        {"on the eye's vertical line: the eye point", {100, 200}, {200, 100}, {200, 400}},
        {"eye on the right edge: no sideways shift", {320, 200}, {600, 500}, {320, 200 + 3 * 100 / 560.f}},
        {"eye on the top edge: no upward shift", {100, 480}, {300, 900}, {100 + 3 * 100 / 440.f, 480}},
        {"eye past the right edge: no sideways shift", {330, 200}, {600, 100}, {330, 200 - 3 * 300 / 560.f}},
    };
    Probe* screen = show<Probe>(run);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* lens = Node::create();
        lens->setPosition(c.p);
        screen->addChild(lens);
        // An endless move is started first to show that iMover stops what is running on the lens;
        // left going, it would carry the lens away from the computed place.
        lens->runAction(Forever::create(MoveBy::create(1, {5, 0})));
        screen->iMover(3, lens, c.p, c.touch);
        EXPECT_EQ(lens->runningActionCount(), 0u);
        EXPECT_NEAR(lens->getPositionX(), c.expected.x, 1e-3);
        EXPECT_NEAR(lens->getPositionY(), c.expected.y, 1e-3);
        // With the eye exactly on an edge the space is 640 - 640 or 960 - 960, and dividing by
        // that zero would give infinity or no number at all.
        EXPECT_TRUE(std::isfinite(lens->getPositionX()) && std::isfinite(lens->getPositionY()));
    }
    // The first three cases share p = (100, 200) and so log this same eye point; the other three
    // have eyes at (640, 400), (200, 960) and (660, 400).
    EXPECT_EQ(run.trace().count("log", {{"text", "eye position  = 200.000000,400.000000"}}), 3u);
}

TEST_F(Helpers, ShakesComeBackAfterEachPairAndPulsesNeverEnd) {
    Probe* screen = show<Probe>(run);
    Node* plain = Node::create();
    Node* eased = Node::create();
    Node* pulse = Node::create();
    for (Node* n : {plain, eased, pulse}) {
        n->setPosition(100, 100);
        screen->addChild(n);
    }
    screen->shakeNode(plain, 10, 4, 0.5f);
    screen->shakeNodeEase(eased, 10, 4, 0.5f);
    screen->scaleUpDown(pulse, 0.25f, 1.2f, 0.9f);
    for (int pair = 1; pair <= 3; ++pair) {
        run.advance(0.5);
        // Half a second into a pair each node is at the far end of its shake, (110, 104). Easing
        // changes the way there but not the end, so both can be checked at this moment.
        EXPECT_NEAR(plain->getPositionX(), 110, 1e-3);
        EXPECT_NEAR(eased->getPositionY(), 104, 1e-3);
        run.advance(0.5);
        for (Node* n : {plain, eased}) EXPECT_NEAR(n->getPosition().distance({100, 100}), 0, 1e-3) << pair;
    }
    // Still running after 3 s, which is three rounds: the pulse repeats by itself.
    EXPECT_EQ(pulse->runningActionCount(), 1u);
    EXPECT_NEAR(pulse->getScale(), 0.9f, 1e-4);  // after three whole rounds of 1 s
    // 0.6 s leaves the pulse in the middle of a round. Once its actions are stopped, another
    // second must not change the scale.
    run.advance(0.6);
    pulse->stopAllActions();
    float reached = pulse->getScale();
    run.advance(1);
    EXPECT_EQ(pulse->getScale(), reached);
}

// --- The banner shrink ---------------------------------------------------------------------------

struct Banner : Screens {
    // With these sizes the shrink comes to 1 - 100 / 1920 = 0.947917.
    Banner() : Screens({.launch = false, .bannerPx = 100, .frame = {1080, 1920}}) {}
};

TEST_F(Banner, AHundredPixelBannerOnA1920PixelScreenShrinksTheScreenTo0948) {
    Probe* menu = show<Probe>(run);
    run.settings()->writeBool("bannerAllowed", true);
    size_t mark = run.trace().size();
    menu->loadBannerAd(menu);
    run.advance(0.2);
    EXPECT_EQ(
        sent(mark),
        (std::vector<std::string>{
            R"({"calling_method_name":"loadAdMobBanner","calling_method_params":{"bundleid":"loadADMob"}})",
            R"({"calling_method_name":"hideAd"})"}));
    EXPECT_EQ(run.settings()->readInt("adData", 0), 100);
    EXPECT_TRUE(run.settings()->readBool("scaleY", false));
    EXPECT_EQ(menu->getScaleY(), 1.0f);  // the report only stores the height

    Probe* scene = show<Probe>(run);
    mark = run.trace().size();
    scene->setSceneScale(scene);
    EXPECT_EQ(sent(mark), (std::vector<std::string>{R"({"calling_method_name":"showAd"})"}));
    EXPECT_NEAR(scene->getScaleY(), 0.948, 5e-4);
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0, 0));
    for (const char* line :
         {"ad size form java 100.000000", "device scene height 1920", "scale of scene 0.947917"})
        EXPECT_EQ(run.trace().count("log", {{"text", line}}, mark), 1u) << line;
    run.advance(0.1);
    EXPECT_TRUE(run.activity()->isBannerShown());
}

TEST_F(Banner, BeforeBannersAreAllowedTheShrinkSendsNothing) {
    Probe* screen = show<Probe>(run);
    size_t mark = run.trace().size();
    screen->setSceneScale(screen);
    run.advance(0.5);
    EXPECT_TRUE(sent(mark).empty());
    EXPECT_EQ(screen->getScaleY(), 1.0f);
}

TEST(BannerWithoutAds, NoReplyLeavesEveryScreenUnshrunk) {
    GameRun run({.launch = false, .bannerPx = 0, .frame = {1080, 1920}});
    Policy::createScene();
    run.settings()->writeBool("bannerAllowed", true);
    Probe* menu = show<Probe>(run);
    menu->loadBannerAd(menu);
    run.advance(2);
    CoverScreen* scene = show<CoverScreen>(run);
    // Long enough for the cover to come down. A screen under the cover is not shrunk either, so
    // with the cover still up a scale of 1 would say nothing about the missing banner; hence the
    // assertion that follows.
    run.advance(8);
    ASSERT_FALSE(scene->coverUp());
    scene->setSceneScale(scene);
    EXPECT_FALSE(run.settings()->readBool("scaleY", true));
    EXPECT_EQ(scene->getScaleY(), 1.0f);
    EXPECT_EQ(run.trace().count("bridge-in"), 2u);  // only the interstitial's replies
}

TEST_F(Banner, AReportedHeightThatIsNoSaneHeightIsIgnored) {
    struct Case {
        const char* bundleid;  // as it stands in the JSON
        bool taken;
    } cases[] = {
        {R"("100")", true},
        {R"("0")", true},
        {"250", true},
        {R"("480")", true},  // a quarter of the screen: the most a banner may take
        {R"("481")", false},
        {R"("959")", false},
        {R"("1919")", false},
        {R"("-5")", false},
        {"-5", false},
        {R"("abc")", false},
        {R"("12.5")", false},
        {"12.5", false},
        {R"("1920")", false},
        {R"("99999999999")", false},
        {R"(" 100")", false},
        {R"("")", false},
        {R"("+100")", false},
        {"null", false},
    };
    Probe* screen = show<Probe>(run);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundleid);
        run.settings()->writeBool("scaleY", false);
        run.settings()->writeInt("adData", 7);
        JavaBridge::addSelector(
            "bannerSel", "returnFromBanner", [](Node*, const JavaBridge::Params&) {}, screen);
        size_t mark = run.trace().size();
        ASSERT_TRUE(run.run(
            std::string(
                R"(bridge {"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":)") +
            c.bundleid + "}}"));
        EXPECT_EQ(run.settings()->readBool("scaleY", false), c.taken);
        EXPECT_EQ(run.settings()->readInt("adData", 0) != 7, c.taken);
        EXPECT_EQ(sent(mark).size(), c.taken ? 1u : 0u);  // "hideAd"
        screen->setSceneScale(screen);
        EXPECT_GE(screen->getScaleY(), 0.75f) << "the story keeps three quarters of the screen";
        screen->setScaleY(1);
    }
}

// --- The ad-loading cover ------------------------------------------------------------------------

using AdCover = Screens;

TEST_F(AdCover, FollowsTheInterstitialPolicyWhenNoReplyComes) {
    // In the rows with the cover's own timing, loading ends one second after `load` and the cover
    // goes 0.2 s later: load 3 gives 4.0 and 4.2, load 5 gives 6.0 and 6.2. The load of 100000 is
    // not followed and gets the same times as 5. With useCase 3 both come at 0.4 s, whatever
    // `load` says.
    struct Case {
        int useCase, load, show;
        double interstitialAt, loadingOffAt, goneAt;  // seconds after the cover went up; -1: never
    } cases[] = {
        {2, 5, 1, 2.0, 6.0, 6.2},  // the defaults
        {1, 3, 0, 1.0, 4.0, 4.2},
        {3, 5, 1, 0.2, 0.4, 0.4},
        // No such policy: the cover's own timing, and no interstitial in every story.
        {7, 5, 1, -1, 6.0, 6.2},
        {0, 3, 1, -1, 4.0, 4.2},
        {2, 100000, 1, 2.0, 6.0, 6.2},  // neither a cover for more than a day
    };
    // With no replies the interstitial can never report that it closed, so the cover can only go
    // by its own timers.
    setJavaSide([](const std::string&) {});  // a Java side that never answers
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "useCase " << c.useCase << " load " << c.load << " show " << c.show);
        // The policy has to be stored before show, because the cover is put up while the screen is
        // being built.
        run.settings()->writeInt("useCase", c.useCase);
        run.settings()->writeInt("load", c.load);
        run.settings()->writeInt("show", c.show);
        size_t mark = run.trace().size();
        // Taken before show for the same reason: the cover's times count from the building of the
        // screen.
        double start = run.stage()->getGameTime();
        CoverScreen* screen = show<CoverScreen>(run);
        EXPECT_TRUE(run.settings()->readBool("isOnLoading", false));
        EXPECT_FALSE(screen->menu->isEnabled());
        // Up until the frame before the one it goes on.
        const double gone = onFrame(start + c.goneAt);
        // Runs to one frame before the cover is due and finds it up; the single step after that
        // must take it down. This pins the time to the exact frame, early or late.
        run.advance(gone - kFrameSeconds - run.stage()->getGameTime());
        EXPECT_TRUE(screen->coverUp());
        run.host().step();
        EXPECT_NEAR(run.stage()->getGameTime(), gone, kSameFrame);
        EXPECT_FALSE(screen->coverUp());
        EXPECT_TRUE(screen->menu->isEnabled());
        EXPECT_FALSE(run.settings()->readBool("isOnLoading", true));
        // Three more seconds, so that a message sent late or twice would show up in the list
        // compared below.
        run.advance(3);

        std::vector<std::string> want = {
            R"({"calling_method_name":"hideAd"})",
            R"({"calling_method_name":"requestAdMobInterstitial","calling_method_params":{"bundleid":"loadADMob"}})",
            R"({"calling_method_name":"loadAdMobInterstitial","calling_method_params":{"bundleid":"loadADMob"}})",
            R"({"calling_method_name":"showAd"})"};
        // Without a known policy the interstitial is still requested but not loaded for showing,
        // so only the third message drops out.
        if (c.interstitialAt < 0) want.erase(want.begin() + 2);
        EXPECT_EQ(sent(mark), want);
        if (c.interstitialAt >= 0) {
            // want[2] is still the "loadAdMobInterstitial" message here, since the erase above
            // happens only for cases that skip this block.
            double interstitial = run.timeOf("bridge-out", {{"json", want[2]}}, mark);
            EXPECT_ON_FRAME(interstitial, start, c.interstitialAt);
        }
        double loadingOff = run.timeOf("setting", {{"key", "isOnLoading"}, {"value", "false"}}, mark);
        EXPECT_ON_FRAME(loadingOff, start, c.loadingOffAt);
    }
    // front() is evaluated only when the check fails, that is when the list has an entry.
    EXPECT_TRUE(engine::missingReports().empty()) << engine::missingReports().front();
}

TEST_F(AdCover, GoesWithItsScreen) {
    setJavaSide([](const std::string&) {});
    show<CoverScreen>(run);
    run.advance(1);
    ASSERT_TRUE(run.settings()->readBool("isOnLoading", false));
    size_t mark = run.trace().size();
    // The change takes 0.5 s, so the second that follows covers it and the removal of the old
    // screen.
    run.stage()->replaceWith(screenScene<Probe>(), 0.5f);  // home while the cover is up
    run.advance(1);
    EXPECT_FALSE(run.settings()->readBool("isOnLoading", true));
    EXPECT_EQ(run.trace().count("setting", {{"key", "isOnLoading"}, {"value", "false"}}, mark), 1u);
    // By now 8 s have passed since the cover went up. Timers that outlived it would have sent the
    // interstitial at 2 s and "showAd" when the cover ended.
    run.advance(6);  // the cover's timers went with it
    EXPECT_EQ(run.trace().count("bridge-out", {}, mark), 0u);
}

TEST_F(Banner, TheInterstitialsCloseReplyTakesTheCoverDownAndShrinksTheScreen) {
    // Stored as if a banner of 100 px had been reported earlier, so that there is something to
    // shrink for when the cover goes.
    run.settings()->writeBool("scaleY", true);
    run.settings()->writeInt("adData", 100);
    size_t mark = run.trace().size();
    double start = run.stage()->getGameTime();
    CoverScreen* screen = show<CoverScreen>(run);
    // Full size although a banner is known: the shrink waits until the cover is down.
    EXPECT_EQ(screen->getScaleY(), 1.0f);
    // The interstitial is asked for 2 s after the cover went up; the stand-in's closes after 1.5 s,
    // and its reply is handled on the next frame.
    run.advance(2.0 + 1.5 + 2 * kFrameSeconds);
    EXPECT_FALSE(screen->coverUp());
    EXPECT_TRUE(screen->menu->isEnabled());
    EXPECT_ON_FRAME(run.timeOf("bridge-in", {{"json", R"({"calling_method_name":"onCloseReturn"})"}}, mark),
                    start, 2.0 + 1.5);
    EXPECT_NEAR(screen->getScaleY(), 1 - 100.0 / 1920, 1e-4);
    // Goes well past 6.2 s, when the cover would have ended by itself. A second end would write
    // isOnLoading and send "showAd" again, and both are counted once.
    run.advance(6);  // the stopped bar's own end never comes
    EXPECT_EQ(run.trace().count("setting", {{"key", "isOnLoading"}, {"value", "false"}}, mark), 1u);
    EXPECT_EQ(run.trace().count("bridge-out", {{"json", R"({"calling_method_name":"showAd"})"}}, mark), 1u);
}

// --- Pixel hit tests -----------------------------------------------------------------------------

struct PixelHitTest : Screens {
    // A 64 x 64 picture without any red (what is visible counts, not its colour), opaque where
    // inside(x, y) holds (x, y from the top left), written as a PNG.
    template <class F>
    std::string picture(const std::string& name, F inside) {
        std::vector<uint8_t> rgba(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Four bytes a pixel, row after row from the top, so (x, y) starts at byte (y * 64
                // + x) * 4.
                uint8_t* p = &rgba[size_t(y * 64 + x) * 4];
                // Transparent pixels get the same colour as opaque ones and differ in alpha alone,
                // so a test that looked at colour could not tell them apart.
                p[0] = 0, p[1] = 90, p[2] = 255, p[3] = inside(x, y) ? 255 : 0;
            }
        std::vector<uint8_t> png;
        EXPECT_TRUE(encodePng(64, 64, rgba, png));
        std::string path = run.dataDir() + "/" + name;
        EXPECT_TRUE(Files::instance()->writeFileAtomic(path, png.data(), png.size()));
        return path;
    }
    // The hole covers columns and rows 20 to 43, 24 x 24 pixels, which leaves an opaque frame 20
    // pixels wide on every side.
    std::string holed() {
        return picture("holed.png", [](int x, int y) { return !(x >= 20 && x < 44 && y >= 20 && y < 44); });
    }
    // 31.5 is the middle of 0 to 63, so the disc of radius 30 sits exactly in the centre and only
    // the corners and a thin rim are transparent.
    std::string disc() {
        return picture("disc.png", [](int x, int y) { return std::hypot(x - 31.5, y - 31.5) <= 30; });
    }
};

TEST_F(PixelHitTest, APointInsideTheHoleIsTransparentAndOnTheOpaquePartIsNot) {
    Probe* screen = show<Probe>(run);
    Node* holder = Node::create();
    holder->setPosition(50, 40);  // the point is given in the sprite's parent's coordinates
    screen->addChild(holder);
    Sprite* sprite = Sprite::create(holed());
    sprite->setPosition(200, 300);  // anchored at its centre: the box is 168..232 x 268..332
    holder->addChild(sprite);
    // The box starts at (168, 268), so the hole is 188..212 x 288..312. (190, 310) is 22 pixels
    // from the left and 22 from the top, just inside it; (172, 300) is only 4 from the left, in
    // the frame. Points outside the box count as transparent.
    struct Case {
        Vec2 point;
        bool transparent;
    } cases[] = {
        {{200, 300}, true},  {{190, 310}, true},                        // in the hole
        {{172, 300}, false}, {{200, 330}, false}, {{230, 270}, false},  // the frame around it
        {{160, 300}, true},  {{250, 300}, true},                        // beside the sprite
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screen->isPixelTransparentAtLocation(c.point, sprite), c.transparent)
            << c.point.x << "," << c.point.y;
        // Asking must leave the sprite as it was, both its place and its solid-colour state, as it
        // goes on being drawn afterwards.
        EXPECT_EQ(sprite->getPosition(), Vec2(200, 300));
        EXPECT_FALSE(sprite->isSolidColor());
    }
}

TEST_F(PixelHitTest, SpritesCollideOnlyWhereTheirOpaquePartsOverlap) {
    Probe* screen = show<Probe>(run);
    std::string path = disc();
    Sprite* a = Sprite::create(path);
    Sprite* b = Sprite::create(path);
    a->setPosition(200, 300);
    screen->addChild(a);
    screen->addChild(b);
    // Two discs of radius 30 touch when their centres are 60 apart, while the boxes meet up to 64
    // on each axis. (50, 50) is 70.7 apart, so only the boxes overlap; (40, 40) is 56.6 and (0,
    // 58) is 58, so the discs do too; at (70, 0) not even the boxes meet.
    struct Case {
        const char* what;
        Vec2 offset;
        bool pixelPerfect, collide;
    } cases[] = {
        {"boxes overlap only in transparent corners", {50, 50}, true, false},
        {"the same, boxes only", {50, 50}, false, true},
        {"the discs overlap", {40, 40}, true, true},
        {"the discs overlap at one side", {0, 58}, true, true},
        {"apart", {70, 0}, true, false},
    };
    PixelCollision* pc = PixelCollision::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b->setPosition(a->getPosition() + c.offset);
        EXPECT_EQ(pc->collidesWithSprite(a, b, c.pixelPerfect), c.collide);
        // The answer may not depend on which sprite is passed first.
        EXPECT_EQ(pc->collidesWithSprite(b, a, c.pixelPerfect), c.collide);
        // Solid colour and blend mode must be back to normal on both sprites after each test, or
        // the next drawing of them would look different.
        for (Sprite* s : {a, b}) {
            EXPECT_FALSE(s->isSolidColor());
            EXPECT_EQ(s->getBlendMode(), BlendMode::Premultiplied);
        }
    }
}

}  // namespace
