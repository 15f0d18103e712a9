// Loading a screen: a 300-node scene file with a 20-animation timeline, built into a node tree with
// its timeline running on the root. Target: under 5 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/files.h"
#include "engine/core/ref.h"
#include "engine/core/runtime.h"
#include "engine/scenefile/scenefile.h"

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

void buildOnce(const std::string& file) {
    engine::Node* root = engine::SceneFile::loadNode(file);
    engine::Timeline* tl = engine::SceneFile::loadTimeline(file);
    root->runAction(tl);
    tl->play("anim7", false);
    benchmark::DoNotOptimize(root);
    engine::DeferredRelease::drain();
}

// The file read before: the tree is built from the kept parse.
void BM_LoadScene(benchmark::State& state) {
    Fixture fx;
    buildOnce(fx.file);  // pictures decoded once, as a screen shown a second time finds them
    for (auto _ : state) buildOnce(fx.file);
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

// The file changed on disk every time: read and parsed again.
void BM_LoadSceneFirstRead(benchmark::State& state) {
    Fixture fx;
    buildOnce(fx.file);
    auto t = std::filesystem::last_write_time(fx.file);
    for (auto _ : state) {
        t += std::chrono::seconds(1);
        std::filesystem::last_write_time(fx.file, t);
        buildOnce(fx.file);
    }
}
BENCHMARK(BM_LoadSceneFirstRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
