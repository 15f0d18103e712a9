// The splash and the main menu, played headless through the driver and checked through the trace.
#include <memory>
#include <ostream>
#include <tuple>

#include "engine/core/log.h"
#include "engine/net/http.h"
#include "shell/MainMenu.h"
#include "tests/game/promo_site.h"

namespace {

constexpr const char* kBannerAsked =
    R"({"calling_method_name":"loadAdMobBanner","calling_method_params":{"bundleid":"loadADMob"}})";
constexpr const char* kShowAd = R"({"calling_method_name":"showAd"})";
constexpr const char* kMomLens = "mommy/body_Bone/head_Bone/eye_Bone/lenz";
constexpr const char* kDadLens = "dady/main_bone/head_bone/eye_bone/lenz";

engine::Vec2 centreOf(const std::string& path) {
    engine::Vec2 p;
    std::string err;
    EXPECT_TRUE(engine::Driver::resolveTarget(path, p, err)) << err;
    return p;
}

engine::Vec2 lens(const char* path) {
    engine::Node* n = engine::Driver::findPath(path);
    EXPECT_NE(n, nullptr) << path;
    return n ? n->getPosition() : engine::Vec2{};
}

// What the tap on "play" leads to, counted in the trace, and the messages to the Java side in order.
struct Counts {
    size_t selection, stopAll, gateCloses, mapEntries, panelAnims;
    std::vector<std::string> sent;
    bool operator==(const Counts&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Counts& c) {
    o << "selection " << c.selection << ", stop-all " << c.stopAll << ", gate closed " << c.gateCloses
      << ", map entries " << c.mapEntries << ", panel animations " << c.panelAnims << ", sent:";
    for (const std::string& json : c.sent) o << " " << json;
    return o;
}

// A touch straight into the dispatcher, between frames (as two fingers within one frame arrive).
void tapNow(GameRun& run, engine::Vec2 design) {
    engine::Stage* d = run.stage();
    engine::Vec2 view = d->designToView(design);
    d->inputRouter()->dispatchTouch(engine::TouchPhase::Began, 0, view);
    d->inputRouter()->dispatchTouch(engine::TouchPhase::Ended, 0, view);
}

// A menu of its own, without the launch: the music and effects switches as given.
void enterMenu(GameRun& run, bool music) {
    run.settings()->writeBool("soundState", music);
    run.settings()->writeBool("effectState", true);
    run.stage()->startWith(MainMenu::createScene());
    ASSERT_TRUE(run.run("wait-for scene MainMenu 5\nwait 1.2"));
}

TEST(Splash, SwitchesToTheMenuOnceAboutSixSecondsAfterItWasBuilt) {
    enum class Site { Offline, FilesStall, PicturesStall };
    struct Case {
        const char* name;
        Site site;
    };
    for (const Case& c :
         {Case{"offline", Site::Offline}, Case{"promotion requests still open", Site::FilesStall},
          Case{"pictures still downloading", Site::PicturesStall}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MakerSite> site;
        if (c.site != Site::Offline) {
            site = std::make_unique<MakerSite>();
            if (c.site == Site::FilesStall)
                for (const char* path : {kStartPath, kExitPath}) site->server.stallPath(path);
            else
                for (const char* pic : {"/pics/exit.png", "/pics/new.png", "/pics/ad.png"})
                    site->server.stallPath(pic);
        }
        GameRun run({.promoHost = site ? site->host() : ""});
        ASSERT_TRUE(run.run("wait-for scene MainMenu 20\nwait 3"));

        EXPECT_EQ(run.trace().count("scene", {{"name", "MainMenu"}, {"phase", "enter"}}), 1u);
        EXPECT_EQ(run.trace().count("log", {{"text", "load next scene crash"}}), 1u);
        // 0.4 s on the policy screen, 5.0 s, the HTTP client cut off, then 1.0 s.
        EXPECT_ON_FRAME(run.timeOf("scene", {{"name", "MainMenu"}, {"phase", "enter"}}), 0.0,
                        0.4 + 5.0 + 1.0);
        double splashReady = run.timeOf("scene", {{"name", "Splash"}, {"phase", "ready"}});
        EXPECT_ON_FRAME(run.timeOf("effect", {{"file", "allPubSounds/lumora.mp3"}}), splashReady, 1.0);
        if (!site) continue;

        // What was still open went with the client: nothing is left running, no half picture is
        // kept, and the keys hold what they had reached.
        EXPECT_EQ(engine::HttpClient::instance()->inFlight(), 0u);
        for (const char* key :
             {"downloadAdImageComplete", "downloadThumbImageComplete", "downloadExitImageComplete"})
            EXPECT_FALSE(run.settings()->readBool(key, true)) << key;
        EXPECT_EQ(writableFile("adImage.png"), "");
        if (c.site == Site::FilesStall) {
            EXPECT_GE(site->server.hits(kStartPath), 1);
            EXPECT_EQ(run.trace().count("http"), 0u);
            EXPECT_EQ(run.settings()->readString("rulesMetaResponce"), "NULL");
            EXPECT_TRUE(run.settings()->readBool("laodingImages", false));
        } else {
            EXPECT_GE(site->server.hits("/pics/ad.png"), 1);
            EXPECT_EQ(run.settings()->readString("rulesMetaResponce"), site->startFile(true, false));
        }
    }
}

// Launch to the menu and through "play": every file, node, picture and animation is there, and
// the title, clouds and parents start on time.
TEST(MainMenu, LaunchToTheMapMissesNoContentAndAnimatesOnTime) {
    engine::clearMissingReports();
    GameRun run;
    ASSERT_TRUE(
        run.run("wait-for scene MainMenu 20\nwait 4\ntap moregame\ntap play\nwait-for scene "
                "GamePlaySceneSelection 5"));
    EXPECT_EQ(engine::missingReports(), std::vector<std::string>{});

    struct Play {
        const char* screen;
        const char* node;
        const char* anim;
        const char* loop;
        double after;  // seconds after the screen was ready
    };
    const Play plays[] = {
        {"Splash", "splashPortQV", "timeLineSN", "false", 0},
        {"MainMenu", "cloud", "cloudAnim", "true", -0.5},  // from creation, before the fade
        {"MainMenu", "title", "titleAnim", "false", 0.2},
        {"MainMenu", "title", "titleAnim1", "true", 2.1},
        {"MainMenu", "mommy", "mommyAnim", "true", 1.4},
        {"MainMenu", "dady", "dadyAnim", "true", 3.5},
    };
    for (const Play& p : plays) {
        SCOPED_TRACE(p.anim);
        double ready = run.timeOf("scene", {{"name", p.screen}, {"phase", "ready"}});
        double at = run.timeOf("anim", {{"node", p.node}, {"name", p.anim}, {"loop", p.loop}});
        ASSERT_GE(at, 0);
        EXPECT_ON_FRAME(at, ready, p.after);
    }
    EXPECT_EQ(run.trace().count("anim", {{"name", "mainAnim"}, {"loop", "true"}}), 1u);
    EXPECT_EQ(run.trace().count("url", {{"url", "market://search?q=pub:lumora+Studio"}}), 1u);

    // "play": the banner asked for, and the menu no longer counts as the main screen.
    EXPECT_GE(run.trace().count("bridge-out", {{"json", kBannerAsked}}), 1u);
    EXPECT_FALSE(run.settings()->readBool("isOnMain", true));
    EXPECT_TRUE(run.settings()->readBool("bannerAllowed", false));
}

// After the tap on "play" nothing reaches the menu any more: neither a second tap nor the back key
// (which the promotion panel would otherwise take) before the switch has begun.
TEST(MainMenu, InputRightAfterPlayStartsNothingMore) {
    struct Case {
        const char* name;
        int taps;
        bool frameBetween, backKey;
    };
    auto since = [](GameRun& run, size_t from) {
        engine::Trace& t = run.trace();
        Counts c{
            t.count("effect", {{"file", "selection.mp3"}}, from),
            t.count("effect-stop-all", {}, from),
            t.count("setting", {{"key", "touchState"}, {"value", "false"}}, from),
            t.count("scene", {{"name", "GamePlaySceneSelection"}, {"phase", "enter"}}, from),
            t.count("anim", {{"node", "mainAdPort"}}, from) + t.count("anim", {{"name", "exitIn"}}, from),
            {}};
        for (auto* e : t.find("bridge-out", {}, from)) c.sent.push_back(e->field("json"));
        return c;
    };
    // The banner asked for and shown on the tap's next frame, then the map's exit dialog shows it
    // and, the banner's height not being known, asks for it again.
    const Counts once{1, 1, 2, 1, 0, {kBannerAsked, kShowAd, kShowAd, kBannerAsked}};
    for (const Case& c :
         {Case{"one tap", 1, false, false}, Case{"two taps within one frame", 2, false, false},
          Case{"a second tap one frame later", 2, true, false},
          Case{"the back key within the same frame", 1, false, true}}) {
        SCOPED_TRACE(c.name);
        GameRun run({.launch = false});
        enterMenu(run, true);
        size_t from = run.trace().size();
        engine::Vec2 play = centreOf("play");
        for (int i = 0; i < c.taps; ++i) {
            tapNow(run, play);
            if (c.frameBetween) run.stage()->step();
        }
        if (c.backKey) {
            run.stage()->inputRouter()->dispatchKey(engine::KeyCode::Escape, true);
            run.stage()->inputRouter()->dispatchKey(engine::KeyCode::Escape, false);
        }
        ASSERT_TRUE(run.run("wait-for scene GamePlaySceneSelection 5"));
        EXPECT_EQ(since(run, from), once);  // the gate closed before and after the listeners go
    }
}

TEST(MainMenu, MoreGamesOpensTheMakersAppsOnlyWhileTheGateIsOpen) {
    struct Case {
        const char* name;
        bool closeGate;
        const char* before;  // driver commands just before the tap
        size_t opens;
    };
    for (const Case& c : {Case{"gate open", false, "", 1}, Case{"gate closed", true, "", 0},
                          Case{"while the privacy notice slides out", false, "back", 0}}) {
        SCOPED_TRACE(c.name);
        GameRun run({.launch = false});
        enterMenu(run, true);
        if (c.closeGate) run.settings()->writeBool("touchState", false);
        ASSERT_TRUE(run.run(c.before));
        size_t from = run.trace().size();
        ASSERT_TRUE(run.run("tap moregame\nwait 0.5"));
        EXPECT_EQ(run.trace().count("url", {{"url", "market://search?q=pub:lumora+Studio"}}, from), c.opens);
        EXPECT_EQ(run.trace().count("effect", {{"file", "selection.mp3"}}, from), c.opens);
        EXPECT_EQ(run.trace().count("effect-stop-all", {}, from), c.opens);
        EXPECT_EQ(run.trace().count("scene", {}, from), 0u);  // the menu stays
    }
}

TEST(MainMenu, EveryEntryStartsTheMusicAgainWhenItIsOnAndSaysWelcome) {
    for (bool music : {true, false}) {
        SCOPED_TRACE(music ? "music on" : "music off");
        GameRun run({.launch = false});
        enterMenu(run, music);
        run.stage()->replaceWith(MainMenu::createScene(), 0.5f);
        ASSERT_TRUE(run.run("wait-for scene MainMenu 5"));
        EXPECT_EQ(run.trace().count("music", {{"file", "bg.mp3"}, {"loop", "true"}}), music ? 2u : 0u);
        EXPECT_EQ(run.trace().count("effect", {{"file", "main-page/welcome.mp3"}, {"loop", "false"}}), 2u);
    }
}

// The menu counts as the main screen before its panel is built: the panel's notice is what
// "isAdShowing" says, and closing the panel's exit dialog keeps the banner hidden on the menu.
TEST(MainMenu, ThePanelIsBuiltOnAMenuThatIsTheMainScreen) {
    GameRun run({.launch = false});
    enterMenu(run, true);
    EXPECT_TRUE(run.settings()->readBool("isAdShowing", false)) << "the privacy notice is up";
    ASSERT_TRUE(run.run("back\nwait 0.6\nback\nwait-for event anim name=exitIn 1\nwait 0.6"));
    size_t from = run.trace().size();
    ASSERT_TRUE(run.run("back\nwait-for event anim name=exitOut 1"));
    EXPECT_EQ(run.trace().count("bridge-out", {{"json", R"({"calling_method_name":"hideAd"})"}}, from), 1u);
}

// The eye points of the greybox pack: each lens's own position (25, 15) converted by its own
// transform, the lens being 16 x 16 at (25, 15) in a 50 x 30 eye bone. The mother's eye bone lies at
// (145, 535), so her eye point is (145 + 17 + 25, 535 + 7 + 15) = (187, 557); the father's at
// (445, 545), so (487, 567). A touch T shifts a lens from its rest by 3 x (T - E) / ((640, 960) - E).
TEST(MainMenu, EyesFollowTheFingerAndComeBackOnRelease) {
    GameRun run({.launch = false});
    run.stage()->startWith(MainMenu::createScene());
    // Played before the parents' own animations begin (1.4 s after the menu is ready), which turn
    // their heads.
    ASSERT_TRUE(run.run("wait-for scene MainMenu 5"));
    const engine::Vec2 momRest = lens(kMomLens), dadRest = lens(kDadLens);
    auto expectShifts = [&](engine::Vec2 mom, engine::Vec2 dad) {
        for (auto [path, rest, shift] :
             {std::tuple{kMomLens, momRest, mom}, std::tuple{kDadLens, dadRest, dad}}) {
            EXPECT_NEAR(lens(path).x - rest.x, shift.x, 1e-4) << path;
            EXPECT_NEAR(lens(path).y - rest.y, shift.y, 1e-4) << path;
        }
    };
    struct Case {
        const char* at;
        engine::Vec2 mom, dad;  // the shift of each lens
    };
    const Case cases[] = {
        {"620,900", {3 * 433 / 453.f, 3 * 343 / 403.f}, {3 * 133 / 153.f, 3 * 333 / 393.f}},  // 2.868, 2.553
        {"40,820",
         {3 * -147 / 453.f, 3 * 263 / 403.f},
         {3 * -447 / 153.f, 3 * 253 / 393.f}},  // -0.974, 1.958
        {"40,40", {3 * -147 / 453.f, 3 * -517 / 403.f}, {3 * -447 / 153.f, 3 * -527 / 393.f}},
        {"620,40", {3 * 433 / 453.f, 3 * -517 / 403.f}, {3 * 133 / 153.f, 3 * -527 / 393.f}},
    };
    size_t mark = run.trace().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        ASSERT_TRUE(run.run(std::string("press ") + c.at));
        expectShifts(c.mom, c.dad);
        ASSERT_TRUE(run.run(std::string("release ") + c.at));
        EXPECT_EQ(lens(kMomLens), momRest);
        EXPECT_EQ(lens(kDadLens), dadRest);
    }
    EXPECT_EQ(run.trace().count("log", {{"text", "eye position  = 187.000000,557.000000"}}, mark), 4u);
    EXPECT_EQ(run.trace().count("log", {{"text", "eye position  = 487.000000,567.000000"}}, mark), 4u);

    // A move starts from where the press put the lens, whose eye point went with it by twice the
    // shift: pressed at 40,40 the mother's eye point is (187 - 2 x 0.9735, 557 - 2 x 3.8486) =
    // (185.0530, 549.3027), the father's (487 - 2 x 8.7647, 567 - 2 x 4.0229) = (469.4706, 558.9542).
    ASSERT_TRUE(run.run("press 40,40\nmove 620,900"));
    expectShifts({3 * 434.9470f / 454.9470f, 3 * 350.6973f / 410.6973f},   // 2.8681, 2.5617
                 {3 * 150.5294f / 170.5294f, 3 * 341.0458f / 401.0458f});  // 2.6482, 2.5512
    ASSERT_TRUE(run.run("release 620,900"));
    EXPECT_EQ(lens(kMomLens), momRest);
    EXPECT_EQ(lens(kDadLens), dadRest);
    EXPECT_EQ(run.trace().count("scene", {{"name", "MainMenu"}, {"phase", "exit"}}), 0u);
}

}  // namespace
