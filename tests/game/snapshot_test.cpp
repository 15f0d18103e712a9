// The coin and level counters, and the photo snapshot screen: the photo stretched over the
// window, the save button's capture without the buttons, a failed capture, and home.
#include <array>
#include <climits>
#include <optional>

#include "services/JavaBridge.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/media/texture.h"
#include "services/Coins.h"
#include "shell/GamePlaySceneSnapShot.h"
#include "tests/game/game_harness.h"

namespace {

using Pixel = std::array<int, 3>;

// The photo the birthday party would have left: four quarters of different colours.
constexpr int kPhotoW = 160, kPhotoH = 240;
Pixel photoColour(int x, int y) {
    return {x < kPhotoW / 2 ? 230 : 40, y < kPhotoH / 2 ? 210 : 30, 120};
}

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    Pixel at(int x, int y) const {
        size_t i = (size_t(y) * w + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

std::optional<Picture> readPicture(const std::string& path) {
    std::vector<uint8_t> bytes;
    Picture p;
    if (!engine::Files::instance()->readBytes(path, bytes) || !engine::decodeImage(bytes, p.w, p.h, p.rgba))
        return std::nullopt;
    return p;
}

bool near(Pixel a, Pixel b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 12) return false;
    return true;
}

std::string photoPath() {
    return engine::Files::instance()->dataFolder() + "GalleryImageName.png";
}

class SnapshotTest : public ::testing::Test {
protected:
    void writePhoto() {
        std::vector<uint8_t> rgba;
        for (int y = 0; y < kPhotoH; ++y)
            for (int x = 0; x < kPhotoW; ++x) {
                Pixel c = photoColour(x, y);
                rgba.insert(rgba.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), 255});
            }
        std::vector<uint8_t> png;
        ASSERT_TRUE(engine::encodePng(kPhotoW, kPhotoH, rgba, png));
        ASSERT_TRUE(engine::Files::instance()->writeFileAtomic(photoPath(), png.data(), png.size()));
    }
    void openSnapshot() {
        run.settings()->writeBool("effectState", true);
        run.stage()->startWith(GamePlaySceneSnapShot::createScene());
        ASSERT_TRUE(run.run("wait-for scene GamePlaySceneSnapShot 5"));
    }
    // The design point (x, y) on a picture of the window (w x h pixels, rows top to bottom).
    static Pixel onScreen(const Picture& p, float x, float y) {
        return p.at(int(x * p.w / 640), int((960 - y) * p.h / 960));
    }
    // What the stretched photo shows at a design point.
    static Pixel photoAt(float x, float y) {
        return photoColour(int(x * kPhotoW / 640), int((960 - y) * kPhotoH / 960));
    }
    size_t saves() {
        return run.trace().count("bridge-out", {{"json", R"({"calling_method_name":"savePhoto"})"}});
    }

    // A window of another size than the design and the photo, so the stretch is tested.
    GameRun run{{.launch = false, .frame = {320, 480}}};
};

// Points of the design area: under the home and save buttons, and one in each quarter.
const engine::Vec2 kSamples[] = {{84, 220},  {84, 80},   {49, 255}, {49, 115},
                                 {160, 700}, {480, 700}, {480, 240}};
// A point on the save button's picture, clear of its label: where the button shows when drawn.
const engine::Vec2 kOnSave{49, 115};

TEST(Coins, CreationCountsTheLevelUpAndKeepsTheCoinTotal) {
    struct Case {
        std::optional<int> level;
        int levelAfter;
        std::optional<int> coins;
        int coinsAfter;
    };
    const Case cases[] = {
        {std::nullopt, 1, std::nullopt, 20}, {-5, 1, 7, 7}, {0, 1, 0, 0}, {4, 5, 120, 120},
        {INT_MAX, INT_MAX, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level ? std::to_string(*c.level) : "absent");
        GameRun run({.launch = false});
        if (c.level) run.settings()->writeInt("currentLevel", *c.level);
        if (c.coins) run.settings()->writeInt("totalCoins", *c.coins);
        Coins* coins = Coins::create();
        ASSERT_NE(coins, nullptr);
        EXPECT_EQ(run.settings()->readInt("currentLevel", -100), c.levelAfter);
        EXPECT_EQ(run.settings()->readInt("totalCoins", -100), c.coinsAfter);
        EXPECT_EQ(coins->getTotalCoins(), c.coinsAfter);
    }
}

// The screen's coin counter counts the level up as it is built (a negative stored level counting as
// 0), then the screen sets the level to 1: two writes, whatever was stored.
TEST_F(SnapshotTest, CountsTheLevelUpThenSetsLevelOne) {
    struct Case {
        std::optional<int> stored;
        std::vector<std::string> writes;  // of "currentLevel", in order
    };
    const Case cases[] = {
        {std::nullopt, {"1", "1"}},  // a fresh install: first, before anything is stored
        {-5, {"1", "1"}},
        {4, {"5", "1"}},
    };
    writePhoto();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        if (c.stored) run.settings()->writeInt("currentLevel", *c.stored);
        size_t mark = run.trace().size();
        openSnapshot();
        std::vector<std::string> writes;
        for (auto* e : run.trace().find("setting", {{"key", "currentLevel"}}, mark))
            writes.push_back(e->field("value"));
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(run.settings()->readInt("currentLevel", -100), 1);
        EXPECT_EQ(run.settings()->readInt("totalCoins", -100), 20);
    }
}

TEST_F(SnapshotTest, SaveCapturesThePhotoWithoutTheButtonsThenAsksForTheGallery) {
    writePhoto();
    openSnapshot();
    ASSERT_TRUE(run.run("shot " + run.dataDir() + "/before.png"));
    auto before = readPicture(run.dataDir() + "/before.png");
    ASSERT_TRUE(before);
    EXPECT_FALSE(near(onScreen(*before, kOnSave.x, kOnSave.y), photoAt(kOnSave.x, kOnSave.y)))
        << "the save button is drawn over the photo";

    size_t from = run.trace().size();
    ASSERT_TRUE(run.run("tap 84,80\nwait-for event capture ok=true 2"));
    EXPECT_EQ(run.trace().count("effect", {{"file", "sounds/camera.mp3"}}, from), 1u);
    auto saved = readPicture(photoPath());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->w, 320);
    EXPECT_EQ(saved->h, 480);
    for (engine::Vec2 p : kSamples)
        EXPECT_TRUE(near(onScreen(*saved, p.x, p.y), photoAt(p.x, p.y))) << p.x << "," << p.y;

    auto capture = run.trace().find("capture", {}, from);
    auto sent = run.trace().find("bridge-out", {{"json", R"({"calling_method_name":"savePhoto"})"}}, from);
    ASSERT_EQ(capture.size(), 1u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_LT(capture[0], sent[0]);
    // The buttons are back once the capture is done.
    ASSERT_TRUE(run.run("shot " + run.dataDir() + "/after.png"));
    EXPECT_TRUE(near(onScreen(*readPicture(run.dataDir() + "/after.png"), kOnSave.x, kOnSave.y),
                     onScreen(*before, kOnSave.x, kOnSave.y)));

    // Save is spent for the rest of the visit.
    from = run.trace().size();
    ASSERT_TRUE(run.run("tap 84,80\nwait 1"));
    EXPECT_EQ(run.trace().count("capture", {}, from), 0u);
    EXPECT_EQ(run.trace().count("effect", {}, from), 0u);
    EXPECT_EQ(saves(), 1u);
    EXPECT_EQ(engine::missingReports(), std::vector<std::string>{});
}

// A photo that cannot be read (here a folder stands where the file should be, so the capture
// cannot be written either): an empty background and a log line. The failed capture brings the
// buttons back with one line that says why, and save can be tried again: once the folder is gone it
// saves the photo.
TEST_F(SnapshotTest, AnUnreadablePhotoAndAFailedCaptureThatCanBeTriedAgain) {
    std::filesystem::create_directories(photoPath());
    openSnapshot();
    EXPECT_EQ(run.trace().count("log", {{"text", "snapshot: no photo to show at " + photoPath() +
                                                     ", the background stays empty"}}),
              1u);
    EXPECT_EQ(engine::missingReports(), std::vector<std::string>{});

    size_t from = run.trace().size();
    ASSERT_TRUE(
        run.run("tap 84,80\nwait-for event capture ok=false 2\nshot " + run.dataDir() + "/after.png"));
    EXPECT_EQ(saves(), 0u);
    EXPECT_EQ(run.trace().count("log", {{"text", "snapshot: the photo was not saved: it could not be captured "
                                                 "into " +
                                                     photoPath() + "; save can be tried again"}},
                                from),
              1u);
    auto after = readPicture(run.dataDir() + "/after.png");
    ASSERT_TRUE(after);
    EXPECT_FALSE(near(onScreen(*after, kOnSave.x, kOnSave.y), {0, 0, 0})) << "the buttons stayed hidden";
    EXPECT_TRUE(near(onScreen(*after, 480, 700), {0, 0, 0}));

    std::filesystem::remove_all(photoPath());
    ASSERT_TRUE(run.run("tap 84,80\nwait-for event capture ok=true 2"));
    EXPECT_EQ(saves(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(photoPath()));
}

}  // namespace
