// The whole game as tools/story.script plays it, through the game binary's own entry
// (`quillonbergstead --headless --strict --script tools/story.script`): the screens in the order a
// child meets them, the level each story's finish shows, and the birthday photo saved in the gallery.
#include <gtest/gtest.h>
#include <jansson.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "engine/media/texture.h"
#include "engine/platform/application.h"
#include "scenes/Stories.h"
#include "tests/support/engine_test.h"

namespace {

namespace fs = std::filesystem;

// One trace line: its kind and the text fields this test reads.
struct Event {
    std::string ev, name, phase, text, what, path;
};

std::vector<Event> readTrace(const std::string& file) {
    std::vector<Event> out;
    std::ifstream in(file);
    std::string line;
    auto field = [](json_t* o, const char* key) {
        const char* s = json_string_value(json_object_get(o, key));
        return std::string(s ? s : "");
    };
    while (std::getline(in, line)) {
        json_error_t e;
        json_t* o = json_loads(line.c_str(), 0, &e);
        if (!o) {
            ADD_FAILURE() << "not a JSON line: " << line;
            continue;
        }
        out.push_back({field(o, "ev"), field(o, "name"), field(o, "phase"), field(o, "text"),
                       field(o, "what"), field(o, "path")});
        json_decref(o);
    }
    return out;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // The pixel at design point (x, y) (origin bottom left), as r, g, b.
    std::vector<int> at(int x, int y) const {
        size_t i = (size_t(h - 1 - y) * w + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

Picture readPicture(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Picture p;
    EXPECT_TRUE(engine::decodeImage(bytes, p.w, p.h, p.rgba)) << file;
    return p;
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WholeGame : public ::testing::Test {
protected:
    void SetUp() override {
        dir = enginetest::tempFolder("quillon-whole");
        ASSERT_FALSE(dir.empty());
        // The script's screenshots land in the folder it runs from.
        home = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(home);
        fs::remove_all(dir);
    }
    // Runs the story script through the game binary's entry, with the game's own start-up.
    int play() {
        std::vector<std::string> args = {"quillonbergstead",
                                         "--headless",
                                         "--strict",
                                         "--script",
                                         std::string(QB_SOURCE_DIR) + "/tools/story.script",
                                         "--data",
                                         data(),
                                         "--trace",
                                         dir + "/trace.jsonl"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        testing::internal::CaptureStderr();
        int status = engine::runMain(
            int(argv.size()), argv.data(), [] { return quillonStartupHook(); }, QB_CONTENT_DIR);
        err = testing::internal::GetCapturedStderr();
        return status;
    }
    std::string data() const { return dir + "/data"; }

    std::string dir, err;
    fs::path home;
};

TEST_F(WholeGame, TheStoryScriptPlaysEveryStoryInTheRoutersOrderToTheSavedPhotoAndHome) {
    ASSERT_EQ(play(), 0) << err.substr(err.size() > 400 ? err.size() - 400 : 0);
    std::vector<Event> trace = readTrace(dir + "/trace.jsonl");

    // Every screen entered, in order: the launch, the map, levels 1 to 10 (the check-ups as two
    // screens), the photo and the main menu again.
    std::vector<std::string> entered;
    // Each finish: the screen whose level-up overlay came, and the level it showed.
    std::vector<std::pair<std::string, int>> finishes;
    const std::string kLevel = "level up: level ";
    for (const Event& e : trace) {
        if (e.ev == "scene" && e.phase == "enter") entered.push_back(e.name);
        if (e.ev == "log" && e.text.rfind(kLevel, 0) == 0)
            finishes.push_back(
                {entered.empty() ? "" : entered.back(), std::atoi(e.text.c_str() + kLevel.size())});
    }
    // The stories in the router's order, the mother's check-up handing over to the baby's.
    std::vector<std::string> screens = {"Policy", "Splash", "MainMenu", "GamePlaySceneSelection"};
    for (int n = 1; const StoryEntry* story = storyRouted(n); ++n) {
        screens.push_back(story->className);
        if (screens.back() == "GamePlayScenceChildBirth") screens.push_back("GamePlayScenceChildBirth1");
    }
    screens.insert(screens.end(), {"GamePlaySceneSnapShot", "MainMenu"});
    EXPECT_EQ(entered, screens);
    // Each story with a finish shows its level there; the invitation card ends with its photo, the
    // mother's check-up with the hand-over and the birthday party with its photo.
    std::vector<std::pair<std::string, int>> levels;
    for (const std::string& name : entered)
        if (const StoryEntry* story = storyNamed(name); story && story->level > 0)
            levels.push_back({name, story->level});
    EXPECT_EQ(levels.size(), 8u);
    EXPECT_EQ(finishes, levels);

    // Two photos reach the gallery: the card's and then the party's, the one the snapshot screen
    // saved. That one is the photo the screen showed, without the screen's buttons.
    std::vector<std::string> saved, shots;
    std::string shownBeforeSave;
    for (const Event& e : trace) {
        if (e.ev == "activity" && e.what == "photo-saved") {
            saved.push_back(e.path);
            if (saved.size() == 2) shownBeforeSave = shots.empty() ? "" : shots.back();
        }
        if (e.ev == "screenshot") shots.push_back(e.path);
    }
    ASSERT_EQ(saved.size(), 2u);
    size_t inGallery = 0;
    for (auto& f : fs::directory_iterator(data() + "/gallery")) inGallery += f.is_regular_file();
    EXPECT_EQ(inGallery, 2u);
    const fs::path photo = saved.back();
    ASSERT_EQ(photo.parent_path(), fs::path(data() + "/gallery"));
    ASSERT_TRUE(fs::is_regular_file(photo));
    EXPECT_EQ(bytesOf(photo), bytesOf(data() + "/GalleryImageName.png"));

    Picture picture = readPicture(photo), screen = readPicture(fs::path(dir) / shownBeforeSave);
    ASSERT_EQ(picture.w, 640);
    ASSERT_EQ(picture.h, 960);
    ASSERT_EQ(screen.w, 640);
    ASSERT_EQ(screen.h, 960);
    // The home (84, 220) and save (84, 80) buttons, pulsing to 1.1 times their size.
    auto onAButton = [](int x, int y) { return x < 150 && y < 290; };
    size_t same = 0, outside = 0;
    for (int y = 0; y < 960; y += 4)
        for (int x = 0; x < 640; x += 4) {
            if (onAButton(x, y)) continue;
            ++outside;
            same += picture.at(x, y) == screen.at(x, y);
        }
    EXPECT_GE(same, outside * 99 / 100) << "the saved photo is not the one the snapshot screen showed";
    // Within each button's core the screen showed the button, the photo what lies behind it.
    for (auto [cx, cy] : {std::pair{84, 80}, std::pair{84, 220}}) {
        size_t differ = 0, samples = 0;
        for (int y = cy - 40; y <= cy + 40; y += 2)
            for (int x = cx - 40; x <= cx + 40; x += 2, ++samples)
                differ += picture.at(x, y) != screen.at(x, y);
        EXPECT_GE(differ, samples * 8 / 10)
            << "the snapshot screen's button at " << cx << "," << cy << " is in the saved photo";
    }
}

}  // namespace
