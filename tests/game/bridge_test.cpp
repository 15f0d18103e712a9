// The Java bridge on the desktop: the envelopes, the one entry for incoming text, the reply
// handlers, and the stand-in for the app's Java activity that answers the game.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "services/JavaBridge.h"
#include "ads/loadAd.h"
#include "engine/core/log.h"
#include "engine/media/canvas.h"
#include "engine/media/texture.h"
#include "app/desktop/activity_standin.h"
#include "tests/game/game_harness.h"
#include "tests/game/story_timing.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A screen of the game's chain, for handlers to target.
class Probe : public loadAd {
public:
    // Calls Layer's init directly, so the probe is a bare screen with no content of its own.
    bool init() { return Layer::init(); }
};

// The run is made with launch = false, so a test that needs a screen starts the stage here with a
// fresh scene holding just the probe.
Probe* showProbe(GameRun& run) {
    Probe* p = createScreen<Probe>();
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(p);
    run.stage()->startWith(scene);
    return p;
}

// Gathers the "json" field of the events named `ev` from trace index `from` on, in recorded order,
// so one comparison of the list checks the number, order and exact text of the messages.
std::vector<std::string> jsonOf(engine::Trace& t, const char* ev, size_t from = 0) {
    std::vector<std::string> out;
    for (auto* e : t.find(ev, {}, from)) out.push_back(e->field("json"));
    return out;
}

// Members are initialised in the order they are declared: `run` must stay above `screen`, because
// showProbe() uses its stage.
struct Bridge : ::testing::Test {
    GameRun run{GameOptions{.launch = false}};
    Probe* screen = showProbe(run);
    std::vector<JavaBridge::Params> replies;
    // The handler only stores the parameters it is given. It holds `this`, so it must not run once
    // the fixture is gone; `target` is the node whose lifetime decides whether the reply is still
    // delivered.
    void listen(const std::string& group, const std::string& name, engine::Node* target) {
        JavaBridge::addSelector(
            group, name, [this](engine::Node*, const JavaBridge::Params& p) { replies.push_back(p); },
            target);
    }
};

TEST_F(Bridge, EnvelopesAreCompactAndAsciiEscaped) {
    struct Case {
        std::string name;
        JavaBridge::Params params;
        std::string json;
    } cases[] = {
        {"hideAd", {}, R"({"calling_method_name":"hideAd"})"},
        {"loadAdMobBanner",
         {{"bundleid", "loadADMob"}},
         R"({"calling_method_name":"loadAdMobBanner","calling_method_params":{"bundleid":"loadADMob"}})"},
        {"savePhoto",
         {{"b", "say \"hi\"\\\n"}, {"a", "1"}},
         R"({"calling_method_name":"savePhoto","calling_method_params":{"a":"1","b":"say \"hi\"\\\n"}})"},
        {"savePhoto",
         {{"who", "Zo\xc3\xab \xf0\x9f\x91\xb6"}},
         R"({"calling_method_name":"savePhoto","calling_method_params":{"who":"Zo\u00EB \uD83D\uDC76"}})"},
        // Bytes that are not UTF-8 cannot travel as JSON text: they travel as the text \xNN.
        {"savePhoto",
         {{"who", "a\xff\xc3\xab"}},
         R"({"calling_method_name":"savePhoto","calling_method_params":{"who":"a\\xff\u00EB"}})"},
    };
    size_t mark = run.trace().size();
    for (const Case& c : cases) JavaBridge::sendMessage(c.name, c.params);
    JavaBridge::sendMessage("", {{"bundleid", "loadADMob"}});  // an empty name is not sent
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.json);
    EXPECT_EQ(jsonOf(run.trace(), "bridge-out", mark), expected);
}

TEST_F(Bridge, TextThatIsNotJsonIsReportedOnStderrAndDropped) {
    listen("AdSelectors", "onCloseReturn", screen);
    struct Case {
        std::string text;
        int line;
    } cases[] = {
        {"", 1},
        {"not json", 1},
        {R"({"calling_method_name":"onCloseReturn")", 1},
        {"{\n\"calling_method_name\":\n\"onCloseReturn\",\n}", 4},
        {R"(["onCloseReturn"])", 1},  // JSON, but not an envelope
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        engine::deliverBridgeMessage(c.text);
        std::string err = testing::internal::GetCapturedStderr();
        // regex_match has to cover the whole capture, and [^\n]+ cannot cross a line end, so
        // exactly one line of error output passes.
        EXPECT_TRUE(
            std::regex_match(err, std::regex("error: on line " + std::to_string(c.line) + ": [^\n]+\n")))
            << c.text << " -> " << err;
    }
    // Handlers wait for a frame, so the check for no replies means something only after frames
    // have run.
    run.advance(0.2);
    EXPECT_TRUE(replies.empty());
    // The entry is still working.
    ASSERT_TRUE(run.run(R"(bridge {"calling_method_name":"onCloseReturn"})"));
    EXPECT_EQ(replies.size(), 1u);
}

TEST_F(Bridge, HandlersRunOnTheNextFrameAndOnlyWhileTheirScreenExists) {
    listen("AdSelectors", "onCloseReturn", screen);
    engine::deliverBridgeMessage(
        R"({"calling_method_name":"onCloseReturn","calling_method_params":{"ad":"x","n":7,"ok":true}})");
    // Delivery only queues the message; nothing may run inside the call itself.
    EXPECT_TRUE(replies.empty());
    run.host().step();
    ASSERT_EQ(replies.size(), 1u);
    // Parameters reach the handler as text whatever their JSON type: the number 7 arrives as "7"
    // and true as "true".
    EXPECT_EQ(replies[0], (JavaBridge::Params{{"ad", "x"}, {"n", "7"}, {"ok", "true"}}));

    // A reply that arrives for a screen which is gone by the next frame is dropped.
    Probe* gone = new Probe();
    listen("bannerSel", "returnFromBanner", gone);
    engine::deliverBridgeMessage(R"({"calling_method_name":"returnFromBanner"})");
    // Released after the delivery but before the next frame, so the target exists when the message
    // arrives and is gone when its handler would run.
    gone->release();
    run.advance(0.2);
    // Still the one reply from the first half of the test.
    EXPECT_EQ(replies.size(), 1u);
}

TEST_F(Bridge, ARegistrationReplacesItsGroupAndTheFirstMatchingHandlerDecides) {
    std::vector<std::string> ran;
    // `group` and `name` are copied into the handler because it runs after this call has returned;
    // `ran` outlives the handlers' frame and is held by reference.
    auto add = [&](const std::string& group, const std::string& name) {
        JavaBridge::addSelector(
            group, name,
            [&ran, group, name](engine::Node*, const JavaBridge::Params&) {
                ran.push_back(group + "/" + name);
            },
            screen);
    };
    add("AdSelectors", "returnFromAD");
    add("AdSelectors", "onCloseReturn");  // replaces returnFromAD
    add("bannerSel", "onCloseReturn");    // registered after the AdSelectors one
    add("other", "ping");
    JavaBridge::removeSelectorsInGroup("other");
    for (const char* name : {"returnFromAD", "onCloseReturn", "ping", "nobodyListens"})
        engine::deliverBridgeMessage(std::string(R"({"calling_method_name":")") + name + "\"}");
    run.host().step();
    // One entry settles four cases: returnFromAD lost its handler to the replacement, the
    // bannerSel handler was not asked after the first match, the group of ping was removed, and
    // nobodyListens had no handler.
    EXPECT_EQ(ran, (std::vector<std::string>{"AdSelectors/onCloseReturn"}));
}

// --- The desktop stand-in for the app's Java activity ---------------------------------------------

TEST(ActivityStandIn, AnswersAsTheActivityDoesOnALaterFrame) {
    struct Case {
        std::string sent;
        int bannerPx;
        std::string reply;  // "" = none, ever
        double after;       // game time from the message to the reply
    } cases[] = {
        {"loadAdMobBanner", 100,
         R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"100"}})",
         1.0 / 30},  // the next frame
        {"loadAdMobBanner", 0, "", 0},
        {"requestAdMobInterstitial", 0, R"({"calling_method_name":"returnFromAD"})", 1.0 / 30},
        {"loadAdMobInterstitial", 0, R"({"calling_method_name":"onCloseReturn"})", 1.5},
        {"showAd", 50, "", 0},
        {"hideAd", 50, "", 0},
    };
    // Each case gets a new run, so its trace holds no reply from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent + " with a banner of " + std::to_string(c.bannerPx));
        GameRun run({.launch = false, .bannerPx = c.bannerPx});
        JavaBridge::install();
        run.advance(0.1);
        double sentAt = run.stage()->getGameTime();
        JavaBridge::sendMessage(c.sent);
        // Longer than the slowest reply (1.5 s), so an empty trace afterwards counts as no answer,
        // and a second reply would be caught too.
        run.advance(5);
        auto in = run.trace().find("bridge-in");
        if (c.reply.empty()) {
            EXPECT_TRUE(in.empty());
            continue;
        }
        ASSERT_EQ(in.size(), 1u);
        EXPECT_EQ(in[0]->field("json"), c.reply);
        EXPECT_ON_FRAME(in[0]->t, sentAt, c.after);
    }
}

// Number 1 is already taken in the gallery, so the two saves must go to 0002 and 0003 and leave
// the earlier file's text as it was.
TEST(ActivityStandIn, SavesEachPhotoUnderANewNameAndNeverOverAnEarlierOne) {
    GameRun run({.launch = false});
    std::string dir = engine::Files::instance()->dataFolder();
    std::vector<uint8_t> png;
    ASSERT_TRUE(engine::encodePng(2, 2, std::vector<uint8_t>(16, 200), png));
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a message asks for it.
    auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    // A file that cannot be opened reads as an empty string, so a photo that was not saved fails
    // the comparison.
    auto read = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    std::string photo(png.begin(), png.end());
    std::filesystem::create_directories(dir + "gallery");
    write(dir + "gallery/photo-0001.png", "an earlier photo");
    write(dir + "GalleryImageName.png", photo);

    // No frame is run between the messages and the checks: the copy is made within the send.
    JavaBridge::sendMessage("savePhoto");
    JavaBridge::sendMessage("savePhoto");
    EXPECT_EQ(read(dir + "gallery/photo-0001.png"), "an earlier photo");
    EXPECT_EQ(read(dir + "gallery/photo-0002.png"), photo);
    EXPECT_EQ(read(dir + "gallery/photo-0003.png"), photo);
    EXPECT_EQ(run.trace().count("activity", {{"what", "photo-saved"}}), 2u);

    // With the source photo gone, the next free number, 0004, must stay unused and the log must
    // say why.
    std::filesystem::remove(dir + "GalleryImageName.png");
    JavaBridge::sendMessage("savePhoto");
    EXPECT_FALSE(std::filesystem::exists(dir + "gallery/photo-0004.png"));
    EXPECT_EQ(run.trace().count("log", {{"text", "activity stand-in: no photo at " + dir +
                                                     "GalleryImageName.png, nothing saved to the gallery"}}),
              1u);
}

// A disk that takes only half the photo (a file size limit stands in for the full disk): the copy
// fails at once with one log line and leaves nothing in the gallery, neither a cut photo under its
// name nor any other file; with room again the next photo is saved whole under the first name.
TEST(ActivityStandIn, AGalleryCopyIsCompleteOrAbsent) {
    GameRun run({.launch = false});
    std::string dir = engine::Files::instance()->dataFolder();
    std::vector<uint8_t> rgba(200 * 200 * 4), png;
    std::mt19937 noise(7);
    for (uint8_t& b : rgba) b = uint8_t(noise());
    ASSERT_TRUE(engine::encodePng(200, 200, rgba, png));
    ASSERT_GT(png.size(), 20000u);
    ASSERT_TRUE(engine::Files::instance()->writeFileAtomic(dir + "GalleryImageName.png", png.data(), png.size()));
    auto galleryFiles = [&] {
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir + "gallery")) n += e.exists();
        return n;
    };

    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit half = was;
    half.rlim_cur = png.size() / 2;
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &half), 0);
    JavaBridge::sendMessage("savePhoto");
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(galleryFiles(), 0u);
    EXPECT_EQ(run.trace().count("activity", {{"what", "photo-saved"}}), 0u);
    size_t lines = 0;
    for (auto* e : run.trace().find("log"))
        lines += e->field("text").rfind("activity stand-in: cannot save ", 0) == 0;
    EXPECT_EQ(lines, 1u);

    JavaBridge::sendMessage("savePhoto");
    std::vector<uint8_t> saved;
    ASSERT_TRUE(engine::Files::instance()->readBytes(dir + "gallery/photo-0001.png", saved));
    EXPECT_EQ(saved, png);
    EXPECT_EQ(galleryFiles(), 1u);
}

TEST(ActivityStandIn, DrawsTheBannerStripWhileShownAndTheInterstitialWhileUp) {
    GameRun run({.launch = false, .bannerPx = 96});
    JavaBridge::install();
    engine::Canvas* canvas = engine::Canvas::current();
    ActivityStandIn* activity = run.activity();
    canvas->setOverlay([activity](engine::Renderer& r, int w, int h) { activity->draw(r, w, h); });
    auto pixel = [&](int x, int y) {
        std::vector<uint8_t> px = canvas->readScreen();
        const uint8_t* p = &px[(size_t(y) * size_t(canvas->widthPx()) + size_t(x)) * 4];
        return engine::Rgba{p[0], p[1], p[2], p[3]};
    };
    const engine::Rgba black{0, 0, 0, 255}, strip{38, 110, 214, 255}, panel{232, 232, 232, 255};
    struct Step {
        const char* sent;
        double wait;
        engine::Rgba top, belowStrip, centre;
    } steps[] = {
        {"showAd", 0.1, black, black, black},  // no banner loaded yet: nothing to show
        {"loadAdMobBanner", 0.1, strip, black, black},
        {"hideAd", 0.1, black, black, black},
        {"showAd", 0.1, strip, black, black},
        {"loadAdMobInterstitial", 0.1, panel, panel, panel},  // over the whole window
        {nullptr, 1.5, strip, black, black},                  // the stand-in's interstitial is up for 1.5 s
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sent ? s.sent : "(the interstitial closes)");
        if (s.sent) JavaBridge::sendMessage(s.sent);
        run.advance(s.wait);
        EXPECT_EQ(pixel(4, 0), s.top);
        EXPECT_EQ(pixel(4, 96), s.belowStrip);
        EXPECT_EQ(pixel(4, 480), s.centre);
    }
    std::vector<std::string> shown;
    for (auto* e : run.trace().find("activity")) shown.push_back(e->field("what"));
    EXPECT_EQ(shown, (std::vector<std::string>{"banner-shown", "banner-hidden", "banner-shown",
                                               "interstitial-shown", "interstitial-closed"}));
    canvas->setOverlay(nullptr);
}

// As on a phone, the interstitial is an activity over the game's: the game is sent to the
// background while it shows (game time stands still, its sounds hold, nothing of the story runs)
// and back to the foreground before the close reply, so the story's own timing holds in game time.
TEST(ActivityStandIn, TheInterstitialHoldsTheGameInTheBackgroundUntilItCloses) {
    StoryPlay s("GamePlayScenceZoo");
    ASSERT_TRUE(s.run.run("wait-for event activity what=interstitial-shown 5"));
    auto shown = s.run.trace().find("activity", {{"what", "interstitial-shown"}});
    ASSERT_EQ(shown.size(), 1u);
    const size_t from = size_t(shown[0] - &s.run.trace().at(0));
    const double at = shown[0]->t;
    EXPECT_ON_FRAME(at, s.run.trace().at(s.begin).t, 2.0);  // the cover's request, 2 s after the build
    EXPECT_FALSE(s.run.stage()->isLive());
    const unsigned long frames = s.run.stage()->platformFrames();

    ASSERT_TRUE(s.run.run("wait-for event activity what=interstitial-closed 3"));
    EXPECT_EQ(s.run.stage()->platformFrames() - frames, 45u);  // 1.5 s of the platform's frames
    EXPECT_DOUBLE_EQ(s.run.stage()->getGameTime(), at);
    ASSERT_TRUE(s.run.run("wait 0.1"));
    // In order, from the interstitial's start: the background notice, then (no game time later)
    // its close, the foreground notice and the close reply; nothing of the story in between.
    std::vector<std::string> seen;
    for (size_t i = from; i < s.run.trace().size() && seen.size() < 5; ++i) {
        const engine::TraceEvent& e = s.run.trace().at(i);
        seen.push_back(e.ev + " " + e.field("what") + e.field("state") + e.field("json"));
        if (seen.size() < 5) {
            EXPECT_DOUBLE_EQ(e.t, at) << seen.back();
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"activity interstitial-shown", "audio paused",
                                              "activity interstitial-closed", "audio resumed",
                                              R"(bridge-in {"calling_method_name":"onCloseReturn"})"}));
    EXPECT_TRUE(s.run.stage()->isLive());
    EXPECT_FALSE(engine::Settings::instance()->readBool("isOnLoading", true));  // the cover is down
    // The entry's rows after the break: the mother is armed 2.1 s after the ready in game time.
    s.waitToFrame(s.ready, 2.3);
    s.expectRows(s.ready, {anim("mommyAnim", 2.1, "mommy"), anim("handPoint1", 2.1)}, s.begin, "entry");
}

}  // namespace
