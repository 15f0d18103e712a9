// A scene file loaded and drawn headless: the renderer gets whatever sizes, scales, angles,
// opacities, skews and z orders the file holds, at its start and halfway through its timeline.
#include <memory>

#include "engine/media/canvas.h"
#include "engine/scenefile/scenefile.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::run();
    static std::unique_ptr<engine::Canvas> canvas = [] {
        auto c = engine::Canvas::createHeadless(160, 240);  // a small screen: the same drawing, less to fill
        c->makeCurrent();
        return c;
    }();
    std::string path = fuzzing::asFile(data, size, "fuzz-draw.csb");
    engine::Node* root = engine::SceneFile::loadNode(path);
    if (root) {
        engine::Timeline* timeline = engine::SceneFile::loadTimeline(path);
        if (timeline) root->runAction(timeline);  // (a frame drops what nothing holds)
        root->setPosition(320, 480);
        engine::Stage::instance()->runningScene()->addChild(root);
        engine::Stage::instance()->step();
        canvas->draw();
        if (timeline) {
            timeline->playFrom(0, true);
            engine::Stage::instance()->step();
            timeline->holdAt(timeline->getDuration() / 2);
            engine::Stage::instance()->step();
            canvas->draw();
        }
        root->detachFromParent(true);
    }
    fuzzing::settle();
    return 0;
}
