// The start-up promotion panel over a stand-in for the main menu: the privacy notice, the
// promotion picture and the new-apps thumbnail by the start file's switches, the back key's order,
// and the touch gate around every panel animation.
#include "ads/mainAd.h"

#include "engine/core/log.h"
#include "engine/media/sprite.h"
#include "tests/game/promo_site.h"
#include "tests/support/engine_test.h"

namespace {

using engine::Driver;
using engine::Settings;

// The panel animations of the greybox pack: 20 frames at 60 per second.
constexpr double kAnimSeconds = 20.0 / 60;

// Stands in for the main menu: lays a fresh panel over itself when it enters, as the menu does.
class PanelHost : public engine::Layer {
public:
    // The settings are written before the panel is created, so it starts from a known state, and
    // the panel is already a child when Layer::onEnter runs.
    void onEnter() override {
        Settings* s = Settings::instance();
        s->writeBool("isAdShowing", false);
        s->writeBool("isOnMain", true);
        mainAd* panel = mainAd::createmainAd(nullptr, this);
        if (panel) addChild(panel, 30);
        engine::Layer::onEnter();
    }
};

void showPanel(GameRun& run) {
    engine::Scene* scene = engine::Scene::create();
    auto* host = new PanelHost();
    // Defers giving up the reference from new, so the host is still alive when the scene takes it
    // as a child.
    host->releaseLater();
    scene->addChild(host);
    run.stage()->startWith(scene);
}

// A missing path fails the test with its name, but null is still returned, so callers that use the
// result directly need a path that exists.
engine::Node* node(const std::string& path) {
    engine::Node* n = Driver::findPath(path);
    EXPECT_NE(n, nullptr) << path;
    return n;
}
// A key that was never written counts as open.
bool gateOpen() {
    return Settings::instance()->readBool("touchState", true);
}
bool adShowing() {
    return Settings::instance()->readBool("isAdShowing", false);
}
// With from left at 0 the whole run is counted; the tests pass a mark to count one step only.
size_t anims(GameRun& run, const char* name, size_t from = 0) {
    return run.trace().count("anim", {{"name", name}}, from);
}

// From trace index `from` on: the gate closes, the animation plays while it is closed, and the gate
// opens again half a second after it closed.
void expectGateClosedAround(GameRun& run, const char* anim, size_t from) {
    // The first closing from the mark on. A negative time means there was none, which the first
    // assertion below catches.
    double closed = run.timeOf("setting", {{"key", "touchState"}, {"value", "false"}}, from);
    double played = run.timeOf("anim", {{"name", anim}}, from);
    ASSERT_GE(closed, 0) << anim;
    ASSERT_GE(played, closed) << anim;
    // Moves to the first event at the time of closing, so an opening from earlier in the run is
    // not taken for the one that ends this animation.
    size_t after = 0;
    while (after < run.trace().size() && run.trace().at(after).t < closed) ++after;
    double opened = run.timeOf("setting", {{"key", "touchState"}, {"value", "true"}}, after);
    EXPECT_ON_FRAME(opened, closed, 0.5) << anim;
    // The animation lasts 20/60, about 0.33 s, and the gate reopens after 0.5 s, so it may start
    // at most about 0.17 s after the closing.
    EXPECT_LT(played + kAnimSeconds, opened) << anim << " still runs when the gate opens";
}

TEST(MainAd, FreshInstallOfflineNoticeComesInAndTheBackKeyClosesItThenOpensTheExitDialog) {
    GameRun run({.launch = false});
    resetPromotionKeys();
    // Read before the panel exists, as the base for the 0.1 s delay of the notice.
    double built = run.stage()->getGameTime();
    showPanel(run);
    run.advance(0.5);
    EXPECT_ON_FRAME(run.timeOf("anim", {{"name", "policyInComing"}}), built, 0.1);
    EXPECT_FALSE(node("privacyBtn")->isVisible());
    EXPECT_FALSE(node("newImg")->isVisible());

    // The mark moves forward before each step, so each count covers the effect of one command.
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("back\nwait 0.6"));
    EXPECT_EQ(anims(run, "policyOutGoing", mark), 1u);
    EXPECT_EQ(anims(run, "exitIn", mark), 0u);
    expectGateClosedAround(run, "policyOutGoing", mark);
    EXPECT_TRUE(node("privacyBtn")->isVisible());
    EXPECT_FALSE(adShowing());

    // With the notice gone the same key means something else: it opens the exit dialog, hides the
    // banner and leaves the gate closed while the dialog is up.
    mark = run.trace().size();
    ASSERT_TRUE(run.run("back\nwait 0.4"));
    EXPECT_EQ(anims(run, "exitIn", mark), 1u);
    EXPECT_EQ(anims(run, "policyOutGoing", mark), 0u) << "the notice is out already";
    EXPECT_EQ(run.trace().count("bridge-out", {{"json", R"({"calling_method_name":"hideAd"})"}}, mark), 1u);
    EXPECT_FALSE(gateOpen());

    mark = run.trace().size();
    ASSERT_TRUE(run.run("tap text/no\nwait 0.6"));
    EXPECT_EQ(anims(run, "exitOut", mark), 1u);
    EXPECT_TRUE(urlsSince(run, mark).empty());
    EXPECT_TRUE(gateOpen()) << "the menu is usable again";

    // Only a press is sent: the game must be ending before any release.
    ASSERT_TRUE(run.run("back\nwait 0.4\npress text/yes"));
    EXPECT_TRUE(run.stage()->isEnding());
    EXPECT_EQ(run.stage()->exitStatus(), 0);
    EXPECT_TRUE(engine::missingReports().empty());
}

TEST(MainAd, BackClosingANoticeOpenedByThePrivacyButtonGivesTheMenuBack) {
    GameRun run({.launch = false});
    resetPromotionKeys();
    showPanel(run);
    // The first back closes the notice that came in by itself, so the one under test was opened by
    // the button.
    ASSERT_TRUE(run.run("wait 0.5\nback\nwait 0.6\ntap privacyBtn\nwait 0.6"));
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("back\nwait 0.6"));
    EXPECT_EQ(anims(run, "policyOutGoing", mark), 1u);
    EXPECT_EQ(anims(run, "exitIn", mark), 0u);
    EXPECT_TRUE(gateOpen());
    EXPECT_TRUE(node("privacyBtn")->isVisible());
    // With the menu given back, a further back must reach the exit dialog, so the panel no longer
    // counts the notice as open.
    mark = run.trace().size();
    ASSERT_TRUE(run.run("back"));
    EXPECT_EQ(anims(run, "exitIn", mark), 1u);
}

// The privacy button opens the notice; its link opens the privacy page on the maker's web site
// (nothing without one), its ok button closes it.
class MainAdPrivacy : public ::testing::TestWithParam<bool> {};

TEST_P(MainAdPrivacy, ButtonNoticeAndLink) {
    bool online = GetParam();
    TestServer site;
    // The server runs in both cases, but the game is told its address only in the online one.
    GameRun run({.launch = false, .promoHost = online ? site.url("") : ""});
    resetPromotionKeys();
    showPanel(run);
    ASSERT_TRUE(run.run("wait 0.5\nback\nwait 0.6"));
    EXPECT_FALSE(node("modal/link")->isVisible()) << "the back key hid the link with the notice";

    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("tap privacyBtn\nwait 0.6"));
    EXPECT_EQ(anims(run, "policyInComing", mark), 1u);
    expectGateClosedAround(run, "policyInComing", mark);
    EXPECT_FALSE(node("privacyBtn")->isVisible());
    EXPECT_TRUE(node("modal/link")->isVisible());
    EXPECT_TRUE(adShowing());

    // Following the link also closes the notice, so one tap has to show both the address opened
    // and the outgoing animation. Offline the notice still closes, but no address is opened.
    mark = run.trace().size();
    ASSERT_TRUE(run.run("tap modal/link\nwait 0.6"));
    EXPECT_EQ(urlsSince(run, mark),
              online ? std::vector<std::string>{site.url("/PrivacyPolicy.php")} : std::vector<std::string>{});
    EXPECT_EQ(anims(run, "policyOutGoing", mark), 1u);
    EXPECT_TRUE(node("privacyBtn")->isVisible());
    EXPECT_FALSE(node("modal/link")->isVisible());
    EXPECT_TRUE(gateOpen());

    ASSERT_TRUE(run.run("tap privacyBtn\nwait 0.6"));
    mark = run.trace().size();
    ASSERT_TRUE(run.run("tap modal/btnOk\nwait 0.6"));
    EXPECT_EQ(anims(run, "policyOutGoing", mark), 1u);
    expectGateClosedAround(run, "policyOutGoing", mark);
    EXPECT_FALSE(adShowing());
    // The page address is only handed over to be opened, so even the online case must leave the
    // server without a request.
    EXPECT_EQ(site.requests(), 0) << "the panel itself asked the server for nothing";
}

INSTANTIATE_TEST_SUITE_P(Host, MainAdPrivacy, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Online" : "Offline"); });

// With the promotion downloaded, the start file's two switches choose what comes in.
struct SwitchCase {
    const char* name;
    // Passed to startFile in this order.
    bool first, second;
    const char* comesIn;  // "" = nothing
    bool privacyButton, adShowing;
};
// Lets the test framework print the case's name in a failure instead of its raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}
class MainAdSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(MainAdSwitches, ChooseThePictureTheNoticeOrNothing) {
    const SwitchCase& c = GetParam();
    MakerSite site;
    site.serve(kStartPath, site.startFile(c.first, c.second));
    GameRun run({.launch = false, .promoHost = site.host()});
    startPromotion();
    settle(run);
    // The picture must be on disk before the panel is built; otherwise the case would test a
    // missing download rather than the switches.
    ASSERT_TRUE(Settings::instance()->readBool("downloadAdImageComplete", false));
    size_t mark = run.trace().size();
    double built = run.stage()->getGameTime();
    showPanel(run);
    settle(run);
    run.advance(0.5);
    // Building the panel fetches the start file again. The mark leaves out the earlier fetch by
    // startPromotion, and the animation is timed from this second answer.
    double answered = run.timeOf("http", {{"url", site.server.url(kStartPath)}}, mark);
    ASSERT_GE(answered, 0);
    for (const char* anim : {"adIncoming", "policyInComing"}) {
        // An empty comesIn equals neither name, so the OnOn case expects both counts to be zero.
        bool expected = std::string(anim) == c.comesIn;
        EXPECT_EQ(anims(run, anim, mark), expected ? 1u : 0u) << anim;
        if (expected) {
            EXPECT_ON_FRAME(run.timeOf("anim", {{"name", anim}}, mark), answered, 0.1);
        }
    }
    EXPECT_EQ(node("privacyBtn")->isVisible(), c.privacyButton);
    EXPECT_EQ(adShowing(), c.adShowing);
    auto* ad = dynamic_cast<engine::Sprite*>(node("ad"));
    // The downloaded picture is loaded in all four cases; only the opacity tells whether it is
    // shown.
    EXPECT_EQ(ad->getTexture()->key(), engine::Files::instance()->dataFolder() + "adImage.png");
    EXPECT_EQ(ad->getOpacity(), std::string(c.comesIn) == "adIncoming" ? 255 : 0);
    EXPECT_EQ(Settings::instance()->readInt("useCase"), 3);
    // The panel opens the gate itself 1 s after it was built, whatever it shows.
    run.advance(1.0);
    auto opened = run.trace().find("setting", {{"key", "touchState"}, {"value", "true"}}, mark);
    // The animations open the gate too, so this looks for one opening among several that falls on
    // the frame one second after the panel was built.
    EXPECT_TRUE(std::any_of(opened.begin(), opened.end(),
                            [&](auto* e) { return std::abs(e->t - onFrame(built + 1.0)) < kSameFrame; }));
    EXPECT_TRUE(engine::missingReports().empty());
}

// The second switch off brings the picture. When it is on, the notice comes in only while the
// first is off. The first switch alone decides whether the privacy button shows.
const SwitchCase kSwitches[] = {
    {"OffOff", false, false, "adIncoming", false, true},
    {"OnOff", true, false, "adIncoming", true, true},
    {"OffOn", false, true, "policyInComing", false, true},
    {"OnOn", true, true, "", true, false},
};
INSTANTIATE_TEST_SUITE_P(StartFile, MainAdSwitches, ::testing::ValuesIn(kSwitches),
                         [](const auto& info) { return std::string(info.param.name); });

// The promotion picture goes out by its cross, a tap on it (which opens the advertised app) or the
// back key; the gate stays closed while it slides out.
struct AdExit {
    const char* name;
    const char* command;
    // Written into the start file as the advertised app, from which the market address is made.
    const char* adId;
    const char* opens;  // "" = nothing
};
void PrintTo(const AdExit& c, std::ostream* os) {
    *os << c.name;
}
class MainAdPicture : public ::testing::TestWithParam<AdExit> {};

TEST_P(MainAdPicture, GoesOut) {
    const AdExit& c = GetParam();
    MakerSite site;
    // Both switches off is the plain picture case, without the privacy button.
    site.serve(kStartPath, site.startFile(false, false, c.adId));
    GameRun run({.launch = false, .promoHost = site.host()});
    startPromotion();
    settle(run);
    showPanel(run);
    settle(run);
    // Past the panel's own reopening of the gate, 1 s after it was built.
    ASSERT_TRUE(run.run("wait-for event anim name=adIncoming 5\nwait 1.0"));
    size_t mark = run.trace().size();
    // At 0.3 s the slide of about 0.33 s is still running, so a picture tap must not have opened
    // anything yet. The next 0.3 s go past the gate's reopening at 0.5 s.
    ASSERT_TRUE(run.run(std::string(c.command) + "\nwait 0.3"));
    EXPECT_TRUE(urlsSince(run, mark).empty()) << "nothing opens before the picture is out";
    ASSERT_TRUE(run.run("wait 0.3"));
    EXPECT_EQ(anims(run, "adOutGoing", mark), 1u);
    expectGateClosedAround(run, "adOutGoing", mark);
    std::string opens = c.opens;
    EXPECT_EQ(urlsSince(run, mark),
              opens.empty() ? std::vector<std::string>{} : std::vector<std::string>{opens});
    EXPECT_FALSE(adShowing());

    // A second back must not send the picture out again.
    mark = run.trace().size();
    ASSERT_TRUE(run.run("back"));
    EXPECT_EQ(anims(run, "adOutGoing", mark), 0u) << "the picture is out";
}

// The last id has a space, which a package name cannot contain: the picture still goes out, but no
// address is opened.
const AdExit kAdExits[] = {
    {"Cross", "tap ad/cross", "com.ad.app", ""},
    {"BackKey", "back", "com.ad.app", ""},
    {"Picture", "tap ad", "com.ad.app", "market://details?id=com.ad.app"},
    {"PictureOfAnIdThatIsNoPackageName", "tap ad", "com.ad app", ""},
};
INSTANTIATE_TEST_SUITE_P(Taps, MainAdPicture, ::testing::ValuesIn(kAdExits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainAd, APictureDownloadedIntoARelativeDataFolderIsShown) {
    std::string work = enginetest::tempFolder("quillon-relative");
    ASSERT_FALSE(work.empty());
    // The working folder belongs to the whole process, so it is remembered and put back for the
    // tests that follow.
    std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(work);
    {
        MakerSite site;
        site.serve(kStartPath, site.startFile(false, false));
        GameRun run({.launch = false, .dataDir = "d", .promoHost = site.host()});
        startPromotion();
        settle(run);
        showPanel(run);
        settle(run);
        std::string stored = Settings::instance()->readString("adImagePath");
        // The setting holds the full path although the data folder was given as "d", so the
        // picture does not depend on the working folder.
        EXPECT_EQ(stored, work + "/d/adImage.png");
        auto* ad = dynamic_cast<engine::Sprite*>(node("ad"));
        EXPECT_EQ(ad->getTexture()->key(), stored);
        // The key alone would not prove that the file was read, since a placeholder could stand
        // under the same name.
        EXPECT_FALSE(ad->getTexture()->isPlaceholder());
        EXPECT_TRUE(engine::missingReports().empty()) << engine::missingReports().front();
    }
    // The game and the server are gone by now, and the process leaves the folder before it is
    // deleted.
    std::filesystem::current_path(was);
    std::filesystem::remove_all(work);
}

TEST(MainAd, TheThumbnailOpensTheAppOfTheTileShownAtThatMoment) {
    MakerSite site;
    // With both switches on neither the picture nor the notice comes in, so nothing of theirs lies
    // over the thumbnail.
    site.serve(kStartPath, site.startFile(true, true));
    GameRun run({.launch = false, .promoHost = site.host()});
    startPromotion();
    settle(run);
    showPanel(run);
    settle(run);
    auto* thumb = dynamic_cast<engine::Sprite*>(node("newImg"));
    ASSERT_TRUE(thumb->isVisible());
    EXPECT_EQ(thumb->getTexture()->key(), engine::Files::instance()->dataFolder() + "newImage.png");
    // In tile order: the index worked out from the texture rectangle picks the app that must open.
    const char* ids[4] = {"com.new.zero", "com.new.one", "com.new.two", "com.new.three"};
    std::vector<int> shown;
    std::vector<double> changed;  // game times the tile changed at
    for (int round = 0; round < 5; ++round) {
        // Into the middle of the next tile's 0.7 s.
        engine::Rect before = thumb->getTextureRect();
        // Steps frame by frame to catch the change. The limit of 30 ends the loop if the tile
        // never changes, and the checks after it then fail.
        for (int i = 0; i < 30 && thumb->getTextureRect() == before; ++i) run.advance(kFrameSeconds);
        changed.push_back(run.stage()->getGameTime());
        // 0.3 s into a tile of 0.7 s leaves about 0.4 s, so the tile cannot change between reading
        // it and the tap.
        run.advance(0.3);
        engine::Rect tile = thumb->getTextureRect();  // what the finger lands on
        EXPECT_EQ(tile.size, engine::Size(120, 120));
        // The sheet holds two tiles of 120 per row: origin (120, 0) is 1, (0, 120) is 2 and (120,
        // 120) is 3.
        int index = int(tile.origin.x / 120) + 2 * int(tile.origin.y / 120);
        shown.push_back(index);
        size_t mark = run.trace().size();
        ASSERT_TRUE(run.run("press newImg\nrelease newImg"));
        EXPECT_EQ(urlsSince(run, mark),
                  std::vector<std::string>{std::string("market://details?id=") + ids[index]});
    }
    // The first round waits for a change away from tile 0, so the list starts at 1. Five rounds
    // are enough to see it wrap from 3 to 0.
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 0, 1})) << "the tiles cycle every 0.7 s";
    // Starts at 1 because each time is compared with the one before it.
    for (size_t i = 1; i < changed.size(); ++i)
        EXPECT_ON_FRAME(changed[i], changed[i - 1], 0.7) << "tile " << i;
}

}  // namespace
