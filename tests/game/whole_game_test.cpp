// The whole game as tools/story.script plays it, through the game binary's own entry
// (`quillonbergstead --headless --strict --script tools/story.script`): the screens in the order a
// child meets them, the level each story's finish shows, and the birthday photo saved in the gallery.
#include <gtest/gtest.h>
#include <jansson.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/desktop/DesktopGame.h"
#include "engine/audio/audio.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/media/widgets.h"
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
    int play(const std::string& language = "en") {
        std::vector<std::string> args = {"quillonbergstead",
                                         "--lang",
                                         language,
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
        int status = engine::runMain(int(argv.size()), argv.data(), desktopGame(QB_CONTENT_DIR));
        err = testing::internal::GetCapturedStderr();
        return status;
    }
    std::string data() const { return dir + "/data"; }
    void noTwoVoicesAtOnce(const std::map<std::string, double>& voices, const std::string& language);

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

// The pack's voices: full path -> length in seconds, from the pack's list of its sounds.
std::map<std::string, double> packVoices() {
    std::map<std::string, double> voices;
    std::ifstream in(std::string(QB_CONTENT_DIR) + "/sounds.txt");
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos || line.compare(0, tab, "speech") != 0)
            continue;
        std::string path = std::string(QB_CONTENT_DIR) + "/" + line.substr(tab + 1);
        voices[path] = engine::Audio::lengthOf(path);
    }
    return voices;
}

// A sound name as the game finds it in a language: through its language's folder, the search
// folders, then the content root.
std::string resolved(const std::string& name, const std::string& language) {
    for (std::string folder : {"lang/" + language + "/sounds", std::string("Armatures"), std::string("misc"),
                               std::string("scenes"), std::string("sounds"), std::string("starsPop")}) {
        std::string p = std::string(QB_CONTENT_DIR) + "/" + folder + "/" + name;
        if (fs::is_regular_file(p)) return p;
    }
    return std::string(QB_CONTENT_DIR) + "/" + name;
}

// One voice at a time: over the whole game, in each language, no spoken sound starts while another
// is still sounding (each lasts its length in the pack, or until it is stopped).
TEST_F(WholeGame, NoTwoVoicesSoundAtOnceInAnyLanguage) {
    const std::map<std::string, double> voices = packVoices();
    ASSERT_GT(voices.size(), 4 * 60u);
    for (const char* language : {"en", "de", "fr", "es"}) {
        SCOPED_TRACE(language);
        fs::remove_all(data());  // each language from a first launch
        fs::remove(dir + "/trace.jsonl");
        ASSERT_EQ(play(language), 0) << err.substr(err.size() > 400 ? err.size() - 400 : 0);
        noTwoVoicesAtOnce(voices, language);
    }
}

void WholeGame::noTwoVoicesAtOnce(const std::map<std::string, double>& voices, const std::string& language) {
    struct Spoken {
        std::string file;
        double from, to;
        long id;
    };
    std::vector<Spoken> spoken;
    std::ifstream in(dir + "/trace.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        json_error_t e;
        json_t* o = json_loads(line.c_str(), 0, &e);
        if (!o) continue;
        std::string ev = json_string_value(json_object_get(o, "ev"));
        double t = json_number_value(json_object_get(o, "t"));
        if (ev == "effect") {
            std::string file = json_string_value(json_object_get(o, "file"));
            auto v = voices.find(resolved(file, language));
            if (v != voices.end())
                spoken.push_back({file, t, t + v->second, long(json_integer_value(json_object_get(o, "id")))});
        } else if (ev == "effect-stop") {
            long id = long(json_integer_value(json_object_get(o, "id")));
            for (Spoken& s : spoken)
                if (s.id == id) s.to = std::min(s.to, t);
        } else if (ev == "effect-stop-all") {
            json_t* before = json_object_get(o, "before");
            for (Spoken& s : spoken)
                if (!before || s.from < json_number_value(before)) s.to = std::min(s.to, t);
        }
        json_decref(o);
    }
    ASSERT_GT(spoken.size(), 50u);
    std::ostringstream overlaps;
    for (size_t i = 1; i < spoken.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (spoken[j].to > spoken[i].from + 1e-6)
                overlaps << "  \"" << spoken[i].file << "\" at " << spoken[i].from << " s starts "
                         << spoken[j].to - spoken[i].from << " s before \"" << spoken[j].file << "\" (from "
                         << spoken[j].from << " s) ends\n";
    EXPECT_TRUE(overlaps.str().empty()) << "voices over each other:\n" << overlaps.str();
}

// --- What the child is asked to touch is there to be touched ------------------------------------

// A node's content rectangle in design coordinates (the scene is drawn at the design size).
engine::Rect designBox(engine::Node* n) {
    engine::AffineTransform t = n->toWorldTransform();
    engine::Size size = n->getContentSize();
    float xs[4], ys[4];
    int i = 0;
    for (engine::Vec2 c : {engine::Vec2(0, 0), engine::Vec2(size.width, 0), engine::Vec2(0, size.height),
                           engine::Vec2(size.width, size.height)}) {
        engine::Vec2 w = t.apply(c);
        xs[i] = w.x, ys[i++] = w.y;
    }
    float x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
    float y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Whether the node draws something of its own: a picture or text.
bool draws(engine::Node* n) {
    if (auto* s = dynamic_cast<engine::Sprite*>(n)) return s->getTexture() != nullptr;
    return dynamic_cast<engine::Label*>(n) != nullptr;
}

float overlap(const engine::Rect& a, const engine::Rect& b) {
    float w = std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX());
    float h = std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY());
    return w > 0 && h > 0 ? w * h : 0;
}

// The nodes that draw, in the order they are drawn (children below z 0, the node, the rest; then
// by draw layer), with their shown opacity.
void drawOrder(engine::Node* n, float opacity, std::vector<std::pair<engine::Node*, float>>& out) {
    if (!n->isVisible()) return;
    opacity *= n->getOpacity() / 255.0f;
    std::vector<engine::Node*> kids = n->sortedChildren();
    size_t k = 0;
    for (; k < kids.size() && kids[k]->zOrder() < 0; ++k) drawOrder(kids[k], opacity, out);
    if (draws(n)) out.push_back({n, opacity});
    for (; k < kids.size(); ++k) drawOrder(kids[k], opacity, out);
}

bool inside(engine::Node* n, engine::Node* root) {
    for (; n; n = n->getParent())
        if (n == root) return true;
    return false;
}

std::string describe(const engine::Rect& r) {
    std::ostringstream o;
    o << "[" << std::lround(r.origin.x) << ", " << std::lround(r.origin.y) << ", " << std::lround(r.size.width)
      << ", " << std::lround(r.size.height) << "]";
    return o.str();
}

// Each target a story arms over the whole game, at the end of the frame it is armed on (as the
// child first sees it): what it draws (itself and its shown children, within the screen) lies
// within its hit box, and no other node drawn above it covers a quarter of that box or its middle.
TEST_F(WholeGame, EveryArmedTargetIsDrawnWithinItsHitBoxAndNothingCoversIt) {
    struct Armed {
        std::string name;
        engine::Rect box;
    };
    std::vector<Armed> pending;
    std::vector<std::string> problems;
    size_t armed = 0;
    const engine::Rect screen{0, 0, 640, 960};
    auto check = [&](const Armed& a) {
        engine::Scene* scene = engine::Stage::instance()->runningScene();
        const engine::Rect& box = a.box;
        const std::string where = scene->screenName() + " " + a.name + " " + describe(box);
        std::vector<std::pair<engine::Node*, float>> order;
        drawOrder(scene, 1, order);
        // The node of that name whose box is the hit box (a shown one where several are alike).
        engine::Node* target = nullptr;
        std::vector<engine::Node*> stack{scene};
        while (!stack.empty()) {
            engine::Node* n = stack.back();
            stack.pop_back();
            engine::Rect r = designBox(n);
            if (n->getName() == a.name && std::abs(r.origin.x - box.origin.x) < 1 &&
                std::abs(r.origin.y - box.origin.y) < 1 && std::abs(r.size.width - box.size.width) < 1 &&
                std::abs(r.size.height - box.size.height) < 1 && (!target || n->isVisibleInTree()))
                target = n;
            for (auto& c : n->getChildren()) stack.push_back(c.get());
        }
        if (!target) return;  // moved or gone within its frame: the next arming is checked
        size_t at = order.size();
        for (size_t i = 0; i < order.size(); ++i) {
            engine::Node* n = order[i].first;
            if (!inside(n, target) || order[i].second <= 0) continue;
            at = i;
            engine::Rect r = designBox(n);
            engine::Rect seen{std::max(r.getMinX(), 0.0f), std::max(r.getMinY(), 0.0f), 0, 0};
            seen.size = {std::min(r.getMaxX(), screen.getMaxX()) - seen.origin.x,
                         std::min(r.getMaxY(), screen.getMaxY()) - seen.origin.y};
            if (seen.getMinX() < box.getMinX() - 1 || seen.getMinY() < box.getMinY() - 1 ||
                seen.getMaxX() > box.getMaxX() + 1 || seen.getMaxY() > box.getMaxY() + 1)
                problems.push_back(where + ": draws " + n->getName() + " " + describe(r) + " outside its hit box");
        }
        if (at == order.size()) {
            problems.push_back(where + ": is armed while nothing of it is shown");
            return;
        }
        engine::Vec2 middle{box.getMidX(), box.getMidY()};
        for (size_t i = at + 1; i < order.size(); ++i) {
            auto [n, opacity] = order[i];
            if (inside(n, target) || inside(target, n) || opacity < 0.2f) continue;
            engine::Rect r = designBox(n);
            if (overlap(r, box) > 0.25f * box.size.width * box.size.height || r.containsPoint(middle))
                problems.push_back(where + ": covered by " + n->getName() + " " + describe(r));
        }
    };
    engine::Stage* hooked = nullptr;
    engine::Trace::get().setWatcher([&](const engine::TraceEvent& e) {
        engine::Stage* stage = engine::Stage::instance();
        if (stage != hooked) {
            hooked = stage;
            stage->addFrameHook([&] {
                for (const Armed& a : pending) check(a);
                pending.clear();
            });
        }
        if (e.ev == "disarmed")
            std::erase_if(pending, [&](const Armed& a) { return a.name == e.field("node"); });
        if (e.ev != "armed") return;
        ++armed;
        json_t* b = json_object_get(e.fields, "box");
        auto at = [b](size_t i) { return float(json_number_value(json_array_get(b, i))); };
        pending.push_back({e.field("node"), {at(0), at(1), at(2), at(3)}});
    });
    int status = play();
    engine::Trace::get().setWatcher(nullptr);
    ASSERT_EQ(status, 0) << err.substr(err.size() > 400 ? err.size() - 400 : 0);
    EXPECT_GT(armed, 20u);
    std::string all;
    for (const std::string& p : problems) all += "  " + p + "\n";
    EXPECT_TRUE(problems.empty()) << problems.size() << " armed target(s) not there to be touched:\n" << all;
}

}  // namespace
