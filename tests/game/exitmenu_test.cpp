// The exit dialog on a screen of its own: opening and closing with the back key, the banner around
// it, the plain and the promotion dialog, its buttons and tiles, and "yes".
#include "ads/exitMenu.h"

#include "engine/core/log.h"
#include "engine/media/menu.h"
#include "engine/media/sprite.h"
#include "shell/MainMenu.h"
#include "tests/game/promo_site.h"

namespace {

using engine::Driver;
using engine::Settings;

// A screen holding an exit dialog as the map does: a layer with a menu, the dialog at z-order 10.
struct DialogScreen {
    engine::Layer* layer = nullptr;
    engine::Menu* menu = nullptr;

    explicit DialogScreen(GameRun& run) {
        engine::Scene* scene = engine::Scene::create();
        layer = engine::Layer::create();
        scene->addChild(layer);
        menu = engine::Menu::create(engine::ImageButton::create("home.png", ""));
        layer->addChild(menu, 1);
        layer->addChild(exitMenu::createExitMenu(menu, layer), 10);
        run.stage()->startWith(scene);
    }
};

// A banner of 96 px on the 960 px screen: screens shrink to 0.9.
void bannerKnown() {
    Settings* s = Settings::instance();
    s->writeBool("scaleY", true);
    s->writeInt("adData", 96);
    s->writeBool("bannerAllowed", true);
}

// The exit promotion as the downloader leaves it: the picture on disk and the rules stored.
void exitPromotionReady(const std::string& rules) {
    std::string png = tiledPng(400, 400, 2);
    std::string path = engine::Files::instance()->dataFolder() + "exitImage.png";
    ASSERT_TRUE(engine::Files::instance()->writeFileAtomic(path, png.data(), png.size()));
    Settings* s = Settings::instance();
    s->writeString("exitImagePath", path);
    s->writeString("rulesExitMetaResponce", rules);
    s->writeBool("downloadExitImageComplete", true);
}

constexpr const char* kShowAd = R"({"calling_method_name":"showAd"})";
constexpr const char* kHideAd = R"({"calling_method_name":"hideAd"})";

// What the dialog did from trace index `from` on, in order, one line an effect: the messages to
// the Java side, the animations, the banner shrink's scale and the touch gate's writes.
std::vector<std::string> effects(GameRun& run, size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < run.trace().size(); ++i) {
        const engine::TraceEvent& e = run.trace().at(i);
        if (e.ev == "bridge-out")
            out.push_back(e.field("json"));
        else if (e.ev == "anim")
            out.push_back("anim " + e.field("name"));
        else if (e.ev == "log" && e.field("text").rfind("scale of scene ", 0) == 0)
            out.push_back(e.field("text"));
        else if (e.ev == "setting" && e.field("key") == "touchState")
            out.push_back("touchState " + e.field("value"));
    }
    return out;
}
bool gateOpen() {
    return Settings::instance()->readBool("touchState", true);
}
engine::Sprite* tile(int i) {
    return dynamic_cast<engine::Sprite*>(Driver::findPath("text/exitAd_" + std::to_string(i)));
}

TEST(ExitMenu, BackBackOpensAndClosesThePlainDialogAndTheGateOpensHalfASecondLater) {
    GameRun run({.launch = false});
    resetPromotionKeys();
    DialogScreen screen(run);
    run.advance(0.1);
    ASSERT_NE(Driver::findPath("exitMenu/text/no"), nullptr) << "the plain dialog";
    EXPECT_EQ(Driver::findPath("rateus"), nullptr);

    ASSERT_TRUE(run.run("back"));
    EXPECT_EQ(run.trace().count("anim", {{"name", "exitIn"}}), 1u);
    EXPECT_FALSE(gateOpen());
    EXPECT_FALSE(screen.menu->isEnabled());

    run.advance(0.4);
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("back\nwait 0.6"));
    double closed = run.timeOf("anim", {{"name", "exitOut"}}, mark);
    ASSERT_GE(closed, 0);
    EXPECT_TRUE(screen.menu->isEnabled());
    EXPECT_ON_FRAME(run.timeOf("setting", {{"key", "touchState"}, {"value", "true"}}, mark), closed, 0.5);
    EXPECT_TRUE(gateOpen());

    // Without the network the stored promotion keys keep what the launch wrote.
    EXPECT_EQ(Settings::instance()->readString("rulesExitMetaResponce"), "NULL");
    EXPECT_FALSE(Settings::instance()->readBool("downloadExitImageComplete", true));
    EXPECT_TRUE(engine::missingReports().empty());
}

// Reopened before the half second after a close is up: the dialog is in again and the screen
// below must stay shut until it closes. On a screen the dialog is its own layer; on the main menu it
// is the promotion panel's (whose first back key takes the privacy notice out), and closing it
// there keeps the banner hidden.
struct ReopenCase {
    const char* name;
    std::function<engine::Menu*(GameRun&)> show;  // the screen's menu, or none
    const char* ready;                            // until the back key opens the dialog
    const char* closeAgain;
    size_t hiddenOnClose;  // "hideAd" messages of the first close
};
void PrintTo(const ReopenCase& c, std::ostream* os) {
    *os << c.name;
}
class ExitMenuReopened : public ::testing::TestWithParam<ReopenCase> {};

TEST_P(ExitMenuReopened, QuicklyKeepsTheGateClosedUntilItClosesAgain) {
    const ReopenCase& c = GetParam();
    GameRun run({.launch = false});
    resetPromotionKeys();
    engine::Menu* menu = c.show(run);
    ASSERT_TRUE(run.run(std::string(c.ready) + "\nback\nwait 0.4"));
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("back"));
    EXPECT_EQ(run.trace().count("bridge-out", {{"json", kHideAd}}, mark), c.hiddenOnClose);
    ASSERT_TRUE(run.run("wait 0.2\nback\nwait 0.6"));
    EXPECT_EQ(run.trace().count("anim", {{"name", "exitIn"}}), 2u);
    EXPECT_FALSE(gateOpen()) << "the dialog is in";
    EXPECT_TRUE(!menu || !menu->isEnabled());
    ASSERT_TRUE(run.run(std::string(c.closeAgain) + "\nwait 0.6"));
    EXPECT_TRUE(gateOpen());
    EXPECT_TRUE(!menu || menu->isEnabled());
}

const ReopenCase kReopened[] = {
    {"OnAScreen", [](GameRun& run) { return DialogScreen(run).menu; }, "wait 0.1", "back", 0},
    {"OnTheMainMenu",
     [](GameRun& run) -> engine::Menu* {
         run.stage()->startWith(MainMenu::createScene());
         return nullptr;
     },
     "wait 0.5\nback\nwait 0.6", "tap text/no", 1},
};
INSTANTIATE_TEST_SUITE_P(Screens, ExitMenuReopened, ::testing::ValuesIn(kReopened),
                         [](const auto& info) { return std::string(info.param.name); });

// The banner: opening hides it and restores the full-size screen; closing shows it and shrinks the
// screen again, except on the main menu and under the ad cover (as it is when the dialog closes).
// The closing goes in this order: the banner shown, the shrink (which shows it again), the banner
// hidden again where screens do not shrink, the dialog out, and the gate open half a second later.
struct BannerCase {
    const char* name;
    bool onMain, loadingAtCreation, loadingAtClose;
    bool hiddenAgain;  // closing hides the banner again and the screen stays full size
};
void PrintTo(const BannerCase& c, std::ostream* os) {
    *os << c.name;
}
class ExitMenuBanner : public ::testing::TestWithParam<BannerCase> {};

TEST_P(ExitMenuBanner, HidesWhileOpenAndComesBackWhereScreensShrink) {
    const BannerCase& c = GetParam();
    GameRun run({.launch = false});
    resetPromotionKeys();
    bannerKnown();
    Settings* s = Settings::instance();
    s->writeBool("isOnMain", c.onMain);
    s->writeBool("isOnLoading", c.loadingAtCreation);
    DialogScreen screen(run);
    EXPECT_FLOAT_EQ(screen.layer->getScaleY(), c.onMain || c.loadingAtCreation ? 1.0f : 0.9f);
    run.advance(0.1);

    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("back"));
    EXPECT_FLOAT_EQ(screen.layer->getScaleY(), 1.0f);
    EXPECT_EQ(effects(run, mark), (std::vector<std::string>{kHideAd, "touchState false", "anim exitIn"}));

    s->writeBool("isOnLoading", c.loadingAtClose);
    ASSERT_TRUE(run.run("wait 0.4"));
    mark = run.trace().size();
    const double closed = run.stage()->getGameTime();
    ASSERT_TRUE(run.run("back"));
    EXPECT_FLOAT_EQ(screen.layer->getScaleY(), c.hiddenAgain ? 1.0f : 0.9f);
    std::vector<std::string> closing = {kShowAd, kShowAd, "scale of scene 0.900000"};
    if (c.hiddenAgain) closing.push_back(kHideAd);
    closing.push_back("anim exitOut");
    EXPECT_EQ(effects(run, mark), closing);
    ASSERT_TRUE(run.run("wait 0.6"));
    closing.push_back("touchState true");
    EXPECT_EQ(effects(run, mark), closing);
    EXPECT_ON_FRAME(run.timeOf("setting", {{"key", "touchState"}, {"value", "true"}}, mark), closed, 0.5);
}

const BannerCase kBanner[] = {
    {"StoryScene", false, false, false, false},
    {"MainMenu", true, false, false, true},
    {"UnderTheAdCover", false, true, true, true},
    {"AdCoverGoneMeanwhile", false, true, false, false},
};
INSTANTIATE_TEST_SUITE_P(Screens, ExitMenuBanner, ::testing::ValuesIn(kBanner),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExitMenu, WithThePromotionDownloadedShowsTilesWhoseTapsOpenTheirApps) {
    MakerSite site;
    GameRun run({.launch = false, .promoHost = site.host()});
    startPromotion();
    settle(run);
    ASSERT_TRUE(Settings::instance()->readBool("downloadExitImageComplete", false));
    DialogScreen screen(run);
    settle(run);
    ASSERT_NE(Driver::findPath("exitMenuPort/text/rateus"), nullptr) << "the promotion dialog";
    const std::string picture = engine::Files::instance()->dataFolder() + "exitImage.png";
    for (int i = 0; i < 2; ++i) EXPECT_EQ(tile(i)->getTexture()->key(), picture);

    const char* ids[4] = {"com.exit.zero", "com.exit.one", "com.exit.two", "com.exit.three"};
    struct Tap {
        const char* target;
        std::function<std::string(int row)> opens;  // "" = nothing
    };
    const Tap taps[] = {
        {"text/no", [](int) { return std::string(); }},
        {"text/rateus", [](int) { return std::string("market://details?id=com.lumora.Quillonbergstead"); }},
        {"text/exitAd_0", [&](int r) { return std::string("market://details?id=") + ids[r == 0 ? 0 : 2]; }},
        {"text/exitAd_1", [&](int r) { return std::string("market://details?id=") + ids[r == 0 ? 1 : 3]; }},
        {"text/exitAd_0", [&](int r) { return std::string("market://details?id=") + ids[r == 0 ? 0 : 2]; }},
        {"text/exitAd_1", [&](int r) { return std::string("market://details?id=") + ids[r == 0 ? 1 : 3]; }},
    };
    bool rowSeen[2] = {false, false};
    for (const Tap& t : taps) {
        ASSERT_TRUE(run.run("back\nwait 0.4"));
        engine::Rect r0 = tile(0)->getTextureRect(), r1 = tile(1)->getTextureRect();
        int row = int(r0.origin.y / 200);
        rowSeen[row] = true;
        EXPECT_EQ(r0, engine::Rect(0, row * 200.0f, 200, 200));
        EXPECT_EQ(r1, engine::Rect(200, row * 200.0f, 200, 200));
        size_t mark = run.trace().size();
        ASSERT_TRUE(run.run(std::string("tap ") + t.target + "\nwait 0.6"));
        EXPECT_EQ(run.trace().count("anim", {{"name", "exitOut"}}, mark), 1u) << t.target;
        std::string want = t.opens(row);
        EXPECT_EQ(urlsSince(run, mark),
                  want.empty() ? std::vector<std::string>{} : std::vector<std::string>{want})
            << t.target << " row " << row;
        EXPECT_TRUE(gateOpen());
    }
    EXPECT_TRUE(rowSeen[0] && rowSeen[1]) << "both rows of the picture were drawn";
    EXPECT_TRUE(engine::missingReports().empty());
}

// The tiles take their ids from the stored rules text; a part that is not a package name opens nothing.
struct RulesCase {
    const char* name;
    const char* rules;
    const char* ids[4];
};
void PrintTo(const RulesCase& c, std::ostream* os) {
    *os << c.name;
}
class ExitMenuRules : public ::testing::TestWithParam<RulesCase> {};

TEST_P(ExitMenuRules, TileTapsOpenOnlyWellFormedIds) {
    const RulesCase& c = GetParam();
    MakerSite site;
    GameRun run({.launch = false, .promoHost = site.host()});
    resetPromotionKeys();
    exitPromotionReady(c.rules);
    DialogScreen screen(run);
    settle(run);
    ASSERT_NE(tile(0), nullptr);
    for (int round = 0; round < 4; ++round) {
        int which = round % 2;
        ASSERT_TRUE(run.run("back\nwait 0.4"));
        int row = int(tile(0)->getTextureRect().origin.y / 200);
        size_t mark = run.trace().size();
        ASSERT_TRUE(run.run("tap text/exitAd_" + std::to_string(which) + "\nwait 0.6"));
        std::string id = c.ids[row * 2 + which];
        EXPECT_EQ(urlsSince(run, mark), id.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"market://details?id=" + id})
            << "tile " << which << " row " << row;
    }
}

const RulesCase kRules[] = {
    {"WithoutCommas", "<ids>com.only.one", {"com.only.one", "", "", ""}},
    {"NotPackageNames",
     "<ids>com.good.one,bad id;x,market://details?id=y,com.fine_4</ids><img>http://h/p.png</img>",
     {"com.good.one", "", "", "com.fine_4"}},
};
INSTANTIATE_TEST_SUITE_P(Stored, ExitMenuRules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

// The exit promotion is ready but the request for the exit file fails: the plain dialog.
struct FailCase {
    const char* name;
    int host;  // 0 the site, 1 a port nobody listens on, 2 offline
};
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}
class ExitMenuRequestFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(ExitMenuRequestFails, LeavesThePlainDialog) {
    MakerSite site;
    site.serve(kExitPath, "not here", 404);
    const std::string hosts[] = {site.host(), "http://127.0.0.1:" + std::to_string(TestServer::closedPort()),
                                 ""};
    GameRun run({.launch = false, .promoHost = hosts[GetParam().host]});
    resetPromotionKeys();
    exitPromotionReady("<ids>a.b,c.d,e.f,g.h</ids><img>http://h/p.png</img>");
    DialogScreen screen(run);
    settle(run);
    ASSERT_NE(Driver::findPath("exitMenu/text/no"), nullptr);
    EXPECT_EQ(Driver::findPath("rateus"), nullptr);
    ASSERT_TRUE(run.run("back"));
    EXPECT_EQ(run.trace().count("anim", {{"name", "exitIn"}}), 1u);
}

INSTANTIATE_TEST_SUITE_P(Network, ExitMenuRequestFails,
                         ::testing::Values(FailCase{"NotFound", 0}, FailCase{"Refused", 1},
                                           FailCase{"Offline", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExitMenu, IgnoresTheBackKeyUntilTheDialogIsBuilt) {
    MakerSite site;
    site.server.stallPath(kExitPath);
    GameRun run({.launch = false, .promoHost = site.host()});
    resetPromotionKeys();
    exitPromotionReady("<ids>a.b,c.d,e.f,g.h</ids><img>http://h/p.png</img>");
    DialogScreen screen(run);
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("wait 0.2\nback\ntap 320,480\nwait 0.2"));
    EXPECT_EQ(run.trace().count("anim", {}, mark), 0u);
    EXPECT_EQ(run.trace().count("bridge-out", {{"json", kHideAd}}, mark), 0u);
    EXPECT_TRUE(gateOpen());
    EXPECT_TRUE(screen.menu->isEnabled());
}

TEST(ExitMenu, YesEndsTheGameWithStatusZero) {
    GameRun run({.launch = false});
    resetPromotionKeys();
    DialogScreen screen(run);
    ASSERT_TRUE(run.run("wait 0.1\nback\nwait 0.4\npress text/yes"));
    EXPECT_TRUE(run.stage()->isEnding());
    EXPECT_EQ(run.stage()->exitStatus(), 0);
    EXPECT_EQ(run.trace().count("exit", {{"status", "0"}}), 1u);
}

// Closed by "no" or a second back key, the dialog slides out over several frames; its buttons no
// longer answer: a touch on "yes" as it goes does not end the game.
TEST(ExitMenu, YesDoesNotAnswerWhileTheDialogSlidesOut) {
    for (const char* close : {"tap text/no", "back"}) {
        SCOPED_TRACE(close);
        GameRun run({.launch = false});
        resetPromotionKeys();
        DialogScreen screen(run);
        size_t mark = run.trace().size();
        ASSERT_TRUE(run.run(std::string("wait 0.1\nback\nwait 0.4\n") + close + "\npress text/yes\nrelease text/yes"));
        double out = run.timeOf("anim", {{"name", "exitOut"}}, mark);
        ASSERT_GE(out, 0);
        EXPECT_LT(run.trace().find("touch", {{"phase", "began"}}, mark).back()->t, out + 0.3) << "still sliding";
        EXPECT_FALSE(run.stage()->isEnding());
        EXPECT_EQ(run.trace().count("exit"), 0u);
    }
}

TEST(ExitMenu, AGoneDialogNeverHearsTheBackKey) {
    GameRun run({.launch = false});
    resetPromotionKeys();
    size_t listeners = run.stage()->inputRouter()->listenerCount();
    { DialogScreen screen(run); }
    run.advance(0.1);
    // A screen that leaves without removing the listeners, as a switch that forgets to.
    run.stage()->replaceWith(engine::Scene::create());
    run.advance(0.1);
    EXPECT_EQ(run.stage()->inputRouter()->listenerCount(), listeners);
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("back"));
    EXPECT_EQ(run.trace().count("anim", {}, mark), 0u);
    EXPECT_EQ(run.trace().count("bridge-out", {}, mark), 0u);
}

}  // namespace
