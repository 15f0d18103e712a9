// The promotion downloader against the maker's server on 127.0.0.1: what it stores and downloads,
// and what each failure of the server leaves behind.
#include <optional>

#include "engine/core/log.h"
#include "tests/game/promo_site.h"

namespace {

using engine::Settings;

// An absent key reads as "?", which differs from the stored word "NULL", so a check against "NULL"
// shows that the key was really written with it.
std::string text(const char* key) {
    return Settings::instance()->readString(key, "?");
}
bool flag(const char* key) {
    return Settings::instance()->readBool(key, false);
}
// The fallback -1 differs from the 3, 4 and 2 of the site's start file, so a policy entry that was
// never stored fails its check.
int number(const char* key) {
    return Settings::instance()->readInt(key, -1);
}

TEST(Promotion, OfflineSendsNothingAndFailsOnTheNextFrame) {
    GameRun run({.launch = false});
    startPromotion();
    EXPECT_TRUE(flag("laodingImages")) << "the failure comes later, as a real one would";
    // A single step has to be enough: the flag is still up when callForLinks returns and must be
    // down after this one frame.
    run.host().step();
    EXPECT_FALSE(flag("laodingImages"));
    // No trace event of either kind means that the failure came without a request being sent.
    EXPECT_EQ(run.trace().count("http"), 0u);
    EXPECT_EQ(run.trace().count("download"), 0u);
    for (const char* key : {"rulesMetaResponce", "rulesExitMetaResponce", "exitImagePath", "adImagePath"})
        EXPECT_EQ(text(key), "NULL") << key;
    for (const char* key :
         {"downloadExitImageComplete", "downloadAdImageComplete", "downloadThumbImageComplete"})
        EXPECT_FALSE(flag(key)) << key;
}

TEST(Promotion, StoresBothFilesAndDownloadsTheThreePictures) {
    MakerSite site;
    // The run is declared after the site and so is destroyed first: the server outlives the client
    // that talks to it.
    GameRun run({.launch = false, .promoHost = site.host()});
    startPromotion();
    settle(run);
    // One answer for the exit file and one for the start file; the pictures are checked below
    // through their files and keys.
    EXPECT_EQ(run.trace().count("http", {{"tag", "Get Response"}, {"status", "200"}}), 2u);
    EXPECT_EQ(text("rulesExitMetaResponce"), site.exitFile());
    EXPECT_EQ(text("rulesMetaResponce"), site.startFile(true, false));
    EXPECT_EQ(number("useCase"), 3);
    EXPECT_EQ(number("load"), 4);
    EXPECT_EQ(number("show"), 2);
    // Success leaves this flag up; in the offline test above the failure takes it down.
    EXPECT_TRUE(flag("laodingImages"));
    const std::string dir = engine::Files::instance()->dataFolder();
    struct Picture {
        const char *file, *pathKey, *doneKey;
        const std::string& bytes;
    };
    for (const Picture& p :
         {Picture{"exitImage.png", "exitImagePath", "downloadExitImageComplete", site.exitPicture},
          Picture{"adImage.png", "adImagePath", "downloadAdImageComplete", site.adPicture},
          Picture{"newImage.png", "newImagePath", "downloadThumbImageComplete", site.thumbPicture}}) {
        EXPECT_EQ(writableFile(p.file), p.bytes) << p.file;
        EXPECT_EQ(text(p.pathKey), dir + p.file);
        EXPECT_TRUE(flag(p.doneKey)) << p.doneKey;
    }
}

// Each failure of the server, and what the stored promotion state is once the network is quiet.
struct Outcome {
    // The rows of kFaults fill these by position: exit, ad and thumbnail picture, then exit and
    // start rules.
    bool exitDone, adDone, thumbDone;
    bool exitRulesKept, startRulesKept;  // false: "NULL"
};
// The last two fields have defaults, so most rows leave them out. A row that sets stalled must
// also spell out refuse before it, as ExitFileStalls does.
struct Fault {
    const char* name;
    std::function<void(MakerSite&)> setUp;
    Outcome outcome;
    bool refuse = false;  // the host is a port nobody listens on
    size_t stalled = 0;   // requests left hanging
};
// GoogleTest finds this by the argument's namespace and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const Fault& c, std::ostream* os) {
    *os << c.name;
}

class PromotionFault : public ::testing::TestWithParam<Fault> {};

TEST_P(PromotionFault, LeavesOnlyWhatDidNotFail) {
    const Fault& f = GetParam();
    MakerSite site;
    // The fault replaces routes that the site's constructor has set, so it must come before
    // startPromotion sends the first request.
    f.setUp(site);
    std::string host =
        f.refuse ? "http://127.0.0.1:" + std::to_string(TestServer::closedPort()) : site.host();
    GameRun run({.launch = false, .promoHost = host});
    startPromotion();
    // A stalled request stays in flight, so the wait is for that count and not for zero: with
    // ExitFileStalls the network is quiet at 1.
    settle(run, f.stalled);
    const Outcome& o = f.outcome;
    EXPECT_EQ(flag("downloadExitImageComplete"), o.exitDone);
    EXPECT_EQ(flag("downloadAdImageComplete"), o.adDone);
    EXPECT_EQ(flag("downloadThumbImageComplete"), o.thumbDone);
    EXPECT_EQ(text("rulesExitMetaResponce") != "NULL", o.exitRulesKept);
    EXPECT_EQ(text("rulesMetaResponce") != "NULL", o.startRulesKept);
    // A failed or refused picture leaves no file under its name.
    EXPECT_EQ(!writableFile("exitImage.png").empty(), o.exitDone);
    EXPECT_EQ(!writableFile("adImage.png").empty(), o.adDone);
    EXPECT_EQ(!writableFile("newImage.png").empty(), o.thumbDone);
}

// A failed picture also costs the rules it came with, but not for every picture: a bad exit
// picture turns the exit rules to "NULL" and a bad ad picture the start rules, while a bad
// thumbnail leaves both. The other downloads go on: with AdPictureCutShort the thumbnail still
// completes.
const Fault kFaults[] = {
    {"Refused", [](MakerSite&) {}, {false, false, false, false, false}, true},
    {"ExitFileMissing",
     [](MakerSite& s) { s.serve(kExitPath, "not here", 404); },
     {false, true, true, false, true}},
    {"StartFileMissing",
     [](MakerSite& s) { s.serve(kStartPath, "not here", 404); },
     {true, false, false, true, false}},
    {"ExitFileStalls",
     [](MakerSite& s) { s.server.stallPath(kExitPath); },
     {false, true, true, false, true},
     false,
     1},
    {"ExitPictureMissing",
     [](MakerSite& s) { s.serve("/pics/exit.png", "gone", 404); },
     {false, true, true, false, true}},
    {"AdPictureCutShort",
     [](MakerSite& s) { s.cut("/pics/ad.png", s.adPicture); },
     {true, false, true, true, false}},
    {"ThumbnailMissing",
     [](MakerSite& s) { s.serve("/pics/new.png", "gone", 404); },
     {true, true, false, true, true}},
    {"LinksThatAreNotHttp",
     [](MakerSite& s) {
         // Both files arrive intact, so their rules stay stored although no link in them can be
         // fetched. That differs from a download that was tried and failed.
         s.serve(kExitPath, "<ids>a.b,c.d,e.f,g.h</ids><img>file:///etc/passwd</img>");
         s.serve(kStartPath, "on|off|2|5|1|a.b,c.d,e.f,g.h|ftp://127.0.0.1/new.png|a.b|javascript:alert(1)");
     },
     {false, false, false, true, true}},
    // Pictures the game cannot show are failed downloads.
    {"AdPictureOf8000By8000",
     [](MakerSite& s) { s.serve("/pics/ad.png", blankPng(8000, 8000)); },
     {true, false, true, true, false}},
    {"ThumbnailWiderThanAnyScreen",
     [](MakerSite& s) { s.serve("/pics/new.png", blankPng(4096, 16)); },
     {true, true, false, true, true}},
    {"ExitPictureThatIsNoPicture",
     [](MakerSite& s) { s.serve("/pics/exit.png", "<html>moved</html>"); },
     {false, true, true, false, true}},
    {"ExitFileWithoutCommas",
     [](MakerSite& s) { s.serve(kExitPath, "<ids>com.only.one"); },
     {false, true, true, true, true}},
};

// The name becomes part of the test's name, so each one in the table must be unique and without
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Server, PromotionFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Entries 3 to 5 of the start file set the ad cover's policy only when they are decimal integers.
struct PolicyCase {
    const char* name;
    const char* start;
    // The values expected in Settings afterwards; an entry that is refused or absent leaves the
    // seed written by the test.
    int useCase, load, show;
};
void PrintTo(const PolicyCase& c, std::ostream* os) {
    *os << c.name;
}
class StartFilePolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(StartFilePolicy, TakesOnlyDecimalIntegers) {
    const PolicyCase& c = GetParam();
    MakerSite site;
    site.serve(kStartPath, c.start);
    GameRun run({.launch = false, .promoHost = site.host()});
    Settings* s = Settings::instance();
    // The seeds 2, 5 and 1 go in before the download starts, and the table counts on them:
    // "on|off|3" gives 3, 5, 1 because only the third entry exists.
    s->writeInt("useCase", 2);
    s->writeInt("load", 5);
    s->writeInt("show", 1);
    startPromotion();
    settle(run);
    // The text is stored exactly as served, even when none of its entries can be used.
    EXPECT_EQ(text("rulesMetaResponce"), c.start);
    EXPECT_EQ(number("useCase"), c.useCase);
    EXPECT_EQ(number("load"), c.load);
    EXPECT_EQ(number("show"), c.show);
}

// Entries count by position and their names are ignored: "x=y=9" in fourth place sets load to 9,
// the text after the last equals sign, and the spaces in "show= 4 " do no harm. In Overflow,
// 99999999999 does not fit an int and 0x10 is not decimal, so 2 and 5 stay, while -1 is taken.
const PolicyCase kPolicies[] = {
    {"AllThree", "on|on|3|7|0", 3, 7, 0},
    {"NamedEntries", "a=on|b=off|useCase=1|x=y=9|show= 4 ", 1, 9, 4},
    {"FewerThanNine", "on|off|3", 3, 5, 1},
    {"NotNumbers", "on|off|three|5s|", 2, 5, 1},
    {"Overflow", "on|off|99999999999|0x10|-1", 2, 5, -1},
    {"Garbage", "<html>server error</html>", 2, 5, 1},
};

INSTANTIATE_TEST_SUITE_P(Server, StartFilePolicy, ::testing::ValuesIn(kPolicies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Promotion, DownloadsEachPictureOnceWhenAskedTwice) {
    MakerSite site;
    GameRun run({.launch = false, .promoHost = site.host()});
    startPromotion();
    Promotion::instance()->callForLinks();  // both requests go out twice
    settle(run);
    // The files themselves are fetched once for each call, so two hits here prove that the second
    // call was not simply dropped; only the pictures are limited to one.
    EXPECT_EQ(site.server.hits(kExitPath), 2);
    for (const char* pic : {"/pics/exit.png", "/pics/ad.png", "/pics/new.png"})
        EXPECT_EQ(site.server.hits(pic), 1) << pic;
    // The second answer must not undo the first: the picture stays marked as done and its file
    // whole.
    EXPECT_TRUE(flag("downloadExitImageComplete"));
    EXPECT_EQ(writableFile("exitImage.png"), site.exitPicture);
}

}  // namespace
