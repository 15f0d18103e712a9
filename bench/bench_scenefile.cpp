// Building a screen the way the game does: every screen empties the texture cache when it is built,
// so the build decodes all of its pictures. Two files: the greybox 300-node scene file with a
// 20-animation timeline (goal 5 ms), and a real-size screen of the benchmark content set (a
// full-screen background, 30 sprites of 100-300 px and a sprite sheet of painted-looking pictures;
// goal one frame interval, 33 ms). The node-building share alone (pictures already decoded) is
// reported too, labelled as the part of the in-game figure it is. And two of the game's own story
// screens as the game builds them, the zoo and the birthday (goal 8 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/App.h"
#include "bench/goals.h"
#include "engine/core/files.h"
#include "engine/core/ref.h"
#include "engine/core/stage.h"
#include "engine/core/runtime.h"
#include "engine/media/canvas.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/platform/host.h"
#include "engine/scenefile/scenefile.h"
#include "shell/Screens.h"

namespace {

// 27 groups of 6 sprites (pictures of the pack), 3 plain nodes and a touch area, and 2 labels:
// 300 nodes with the root. Animation k moves group k, scales its first sprite and fades its second.
std::string bigScene() {
    std::string s =
        R"({"root": {"name": "big", "position": [320, 480], "anchor": [0.5, 0.5], "size": [640, 960], "children": [)";
    const char* pictures[] = {"home.png",     "next.png",  "soundOn.png",
                              "soundOff.png", "black.png", "Adloading/bar.png"};
    for (int g = 0; g < 27; ++g) {
        s += g ? "," : "";
        s += R"({"kind": "node", "name": "g)" + std::to_string(g) + R"(", "position": [)" +
             std::to_string(20 * g) + R"(, 300], "children": [)";
        for (int c = 0; c < 10; ++c) {
            std::string name = "g" + std::to_string(g) + "_" + std::to_string(c);
            s += c ? "," : "";
            if (c < 6)
                s +=
                    R"({"kind": "sprite", "name": ")" + name + R"(", "picture": ")" + pictures[c] +
                    R"(", "position": [10, 20], "anchor": [0.5, 0.5], "scale": 0.5, "opacity": 200, "z": 1})";
            else if (c < 9)
                s += R"({"kind": "node", "name": ")" + name + R"(", "position": [5, 5], "size": [10, 10]})";
            else
                s += R"({"kind": "toucharea", "name": ")" + name +
                     R"(", "position": [5, 5], "size": [80, 40]})";
        }
        s += "]}";
    }
    s +=
        R"(,{"kind": "label", "name": "title", "text": "Once upon a time", "font": "fonts/ARLRDBD_0.TTF", "fontSize": 32})";
    s +=
        R"(,{"kind": "label", "name": "page", "text": "1 / 12", "font": "fonts/ARLRDBD_0.TTF", "fontSize": 20}]},)";
    s += R"("timeline": {"fps": 60, "tracks": [)";
    for (int a = 0; a < 20; ++a) {
        int f0 = a * 30 + 1, f1 = f0 + 29;
        std::string g = "g" + std::to_string(a), k0 = std::to_string(f0), k1 = std::to_string(f1);
        s += a ? "," : "";
        s += R"({"node": ")" + g + R"(", "property": "position", "keys": [[)" + k0 + ", [0, 300]], [" + k1 +
             ", [100, 300]]]},";
        s += R"({"node": ")" + g + R"(_0", "property": "scale", "keys": [[)" + k0 + ", 0.5], [" + k1 +
             ", [0.6, 0.7]]]},";
        s += R"({"node": ")" + g + R"(_1", "property": "opacity", "keys": [[)" + k0 + ", 0], [" + k1 +
             ", 255]]}";
    }
    s += R"(], "animations": [)";
    for (int a = 0; a < 20; ++a)
        s += (a ? "," : "") + std::string(R"({"name": "anim)") + std::to_string(a) + R"(", "start": )" +
             std::to_string(a * 30 + 1) + R"(, "end": )" + std::to_string(a * 30 + 30) + "}";
    s += "]}}";
    return s;
}

struct Fixture {
    Fixture() : rt(options()) {
        for (const char* p : {"Armatures", "misc", "scenes", "sounds", "starsPop"})
            engine::Files::instance()->addSearchPath(p);
        file = rt.dataDir() + "/big.csb";
        std::ofstream(file) << bigScene();
    }
    static engine::RuntimeOptions options() {
        engine::RuntimeOptions o;
        o.contentRoot = QB_CONTENT_DIR;
        return o;
    }
    engine::Runtime rt;
    std::string file;
};

engine::Node* buildGreybox(const std::string& file) {
    engine::Node* root = engine::SceneFile::loadNode(file);
    engine::Timeline* tl = engine::SceneFile::loadTimeline(file);
    root->runAction(tl);
    tl->play("anim7", false);
    return root;
}

// What a screen's construction does first, on the screen's first visit: no picture of it is kept
// aside from an earlier one.
void emptyCaches() {
    engine::TextureStore::instance()->dropAll();
    engine::TextureStore::instance()->forgetKeptAside();
    engine::SpriteSheets::instance()->removeAll();
}

// In game: the cache emptied, every picture decoded; the file's parse kept from its first show.
void BM_GreyboxBuildInGame(benchmark::State& state) {
    Fixture fx;
    buildGreybox(fx.file);
    engine::DeferredRelease::drain();
    for (auto _ : state) {
        emptyCaches();
        benchmark::DoNotOptimize(buildGreybox(fx.file));
        engine::DeferredRelease::drain();
    }
    state.SetLabel("greybox 300 nodes, cache emptied, pictures decoded");
}

// In game, the screen's first show: the file read and parsed as well.
void BM_GreyboxBuildFirstShow(benchmark::State& state) {
    Fixture fx;
    buildGreybox(fx.file);
    engine::DeferredRelease::drain();
    auto t = std::filesystem::last_write_time(fx.file);
    for (auto _ : state) {
        t += std::chrono::seconds(1);
        std::filesystem::last_write_time(fx.file, t);
        emptyCaches();
        benchmark::DoNotOptimize(buildGreybox(fx.file));
        engine::DeferredRelease::drain();
    }
    state.SetLabel("greybox 300 nodes, file parsed, pictures decoded");
}

// Part of the in-game figure: the nodes alone, the pictures still in the cache (the game never
// builds a screen this way; this is its share without the decoding).
void BM_GreyboxNodesOnly(benchmark::State& state) {
    Fixture fx;
    buildGreybox(fx.file);
    engine::DeferredRelease::drain();
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildGreybox(fx.file));
        engine::DeferredRelease::drain();
    }
    state.SetLabel("share of the in-game build: nodes only, pictures kept");
}

struct RealSize {
    RealSize() : rt(options()) {}
    static engine::RuntimeOptions options() {
        engine::RuntimeOptions o;
        o.contentRoot = QB_BENCH_CONTENT_DIR;
        return o;
    }
    // The real-size screen as a screen builds it: its scene file, its timeline started, its sheet
    // loaded and six sprites from the sheet's frames.
    engine::Scene* build() {
        emptyCaches();
        engine::Scene* scene = engine::Scene::create();
        engine::Node* root = engine::SceneFile::loadNode("bench/screen.csb");
        engine::Timeline* tl = engine::SceneFile::loadTimeline("bench/screen.csb");
        root->runAction(tl);
        tl->play("anim3", false);
        engine::SpriteSheets::instance()->loadSheet("bench/sheet.plist");
        for (int i = 0; i < 6; ++i) {
            engine::Sprite* s = engine::Sprite::fromSheetFrame("frame0" + std::to_string(i) + ".png");
            s->setPosition(float(100 + 80 * i), float(120 + 60 * i));
            root->addChild(s, 5);
        }
        scene->addChild(root);
        if (engine::TextureStore::instance()->count() != 32) std::abort();  // the set must resolve
        return scene;
    }
    engine::Runtime rt;
};

void BM_RealScreenBuildInGame(benchmark::State& state) {
    RealSize fx;
    fx.build();
    engine::DeferredRelease::drain();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fx.build());
        engine::DeferredRelease::drain();
    }
    state.SetLabel("real-size screen, cache emptied, 32 pictures decoded");
}

// In a window the frame of the switch also uploads every picture to the renderer when it first
// draws the new screen (here the software renderer of a headless canvas).
void BM_RealScreenBuildAndFirstDraw(benchmark::State& state) {
    RealSize fx;
    auto canvas = engine::Canvas::createHeadless(640, 960);
    fx.build();
    engine::DeferredRelease::drain();
    for (auto _ : state) {
        canvas->renderer().drawScene(fx.build(), 0);
        engine::DeferredRelease::drain();
    }
    state.SetLabel("real-size screen built and drawn once, pictures uploaded");
}

// A real story screen of the greybox pack as the game meets it on a first visit: built (its
// construction empties the texture cache and decodes its pictures), then switched to, so that the screen before is let go of
// and its memory handed back as at every switch before the next build.
struct StoryScreens {
    StoryScreens() : dir(makeDir()), host(options(dir)) {
        installScreenTable();
        for (const char* p : {"Armatures", "misc", "scenes", "sounds", "starsPop"})
            engine::Files::instance()->addSearchPath(p);
        shot = dir + "/shot.png";
    }
    ~StoryScreens() { std::filesystem::remove_all(dir); }
    static std::string makeDir() {
        char tmpl[] = "/tmp/quillon-bench-XXXXXX";
        return mkdtemp(tmpl);
    }
    static engine::LaunchOptions options(const std::string& dir) {
        engine::LaunchOptions l;
        l.headless = true;
        l.quietLog = true;
        l.contentDir = QB_CONTENT_DIR;
        l.dataDir = dir;
        return l;
    }
    engine::Scene* build(const char* screen) {
        engine::Scene* s = makeScreen(screen);
        if (!s) std::abort();  // the screen table must hold it
        return s;
    }
    void switchTo(engine::Scene* s) {
        engine::Stage* stage = engine::Stage::instance();
        if (stage->runningScene())
            stage->replaceWith(s);
        else
            stage->startWith(s);
        host.step();  // the screen left goes, its memory handed back
    }
    // As before a first visit: the screen shown left for another, and no picture kept aside.
    void leave() {
        switchTo(engine::Scene::create());
        engine::TextureStore::instance()->forgetKeptAside();
    }
    std::string dir, shot;
    engine::Host host;
};

void storyScreenBuild(benchmark::State& state, const char* screen) {
    StoryScreens fx;
    fx.switchTo(fx.build(screen));  // its files read and parsed, as on any later visit
    for (auto _ : state) {
        state.PauseTiming();
        fx.leave();
        state.ResumeTiming();
        engine::Scene* s = fx.build(screen);
        state.PauseTiming();
        fx.switchTo(s);
        state.ResumeTiming();
    }
    state.SetLabel(std::string(screen) + ": built in game, " +
                   std::to_string(engine::TextureStore::instance()->count()) + " pictures decoded");
}
void BM_ZooBuildInGame(benchmark::State& state) {
    storyScreenBuild(state, "GamePlayScenceZoo");
}
void BM_BirthdayBuildInGame(benchmark::State& state) {
    storyScreenBuild(state, "GamePlaySceneBirthday");
}

// The capture of a story screen's first frame (cold: its pictures not uploaded yet, no turned copy
// made), as the first shot of a screen is: drawn, encoded from the canvas's surface and written.
void BM_ZooFirstCapture(benchmark::State& state) {
    StoryScreens fx;
    fx.switchTo(fx.build("GamePlayScenceZoo"));
    for (auto _ : state) {
        state.PauseTiming();
        fx.leave();
        fx.switchTo(fx.build("GamePlayScenceZoo"));
        state.ResumeTiming();
        if (!engine::Canvas::current()->screenshot(fx.shot)) std::abort();
    }
    state.SetLabel("the zoo's first frame: uploads, turned copies, encode from the surface, write");
}

const benchmark::internal::Benchmark* const kRegistered[] = {
    benchgoal::withGoal("BM_GreyboxBuildInGame", BM_GreyboxBuildInGame, 5,
                        "greybox 300-node screen built in game"),
    benchgoal::withGoal("BM_GreyboxBuildFirstShow", BM_GreyboxBuildFirstShow, 5,
                        "greybox 300-node screen, first show"),
    benchgoal::measured("BM_GreyboxNodesOnly", BM_GreyboxNodesOnly),
    benchgoal::withGoal("BM_RealScreenBuildInGame", BM_RealScreenBuildInGame, 33,
                        "real-size screen built in game"),
    benchgoal::withGoal("BM_RealScreenBuildAndFirstDraw", BM_RealScreenBuildAndFirstDraw, 33,
                        "real-size screen built and first drawn"),
    benchgoal::withGoal("BM_ZooBuildInGame", BM_ZooBuildInGame, 8, "the zoo story screen built in game"),
    benchgoal::withGoal("BM_BirthdayBuildInGame", BM_BirthdayBuildInGame, 8,
                        "the birthday story screen built in game"),
    benchgoal::withGoal("BM_ZooFirstCapture", BM_ZooFirstCapture, 15,
                        "cold capture: the zoo story screen's first frame"),
};

}  // namespace

QB_BENCH_MAIN()
