// A driver script against a small screen. Lines that write files (shot, dump) and times or counts
// over a few seconds are left out: the first would write anywhere, the others only take long.
#include <cstdlib>
#include <sstream>

#include "engine/media/sprite.h"
#include "engine/platform/driver.h"
#include "fuzz/fuzz_support.h"

namespace {

bool acceptable(const std::string& line) {
    std::istringstream words(line);
    std::string w;
    bool first = true;
    while (words >> w) {
        if (first && (w == "shot" || w == "dump")) return false;
        first = false;
        for (size_t i = 0; i < w.size(); ++i) {
            char* end = nullptr;
            double v = std::strtod(w.c_str() + i, &end);
            if (end != w.c_str() + i && (v > 3 || v != v)) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::run();
    std::vector<std::string> lines;
    std::istringstream in(fuzzing::text(data, size));
    std::string line;
    while (std::getline(in, line)) {
        if (!acceptable(line)) return 0;
        lines.push_back(line);
    }
    if (lines.size() > 50) return 0;
    engine::Scene* scene = engine::Stage::instance()->runningScene();
    engine::Node* box = engine::Node::create();
    box->setName("box");
    box->setContentSize({100, 80});
    box->setPosition(200, 300);
    engine::Node* inner = engine::Node::create();
    inner->setName("inner");
    inner->setContentSize({10, 10});
    box->addChild(inner);
    scene->addChild(box);
    engine::Driver driver(nullptr);
    std::string error;
    driver.runLines(lines, error);
    box->detachFromParent(true);
    fuzzing::settle();
    return 0;
}
