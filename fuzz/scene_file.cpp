// A scene file: its node tree and its timeline, played.
#include "engine/scenefile/scenefile.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::run();
    std::string path = fuzzing::asFile(data, size, "fuzz.csb");
    engine::Node* root = engine::SceneFile::loadNode(path);
    engine::Timeline* timeline = engine::SceneFile::loadTimeline(path);
    engine::Scene* scene = engine::Stage::instance()->runningScene();
    if (root) {
        scene->addChild(root);
        if (timeline) {
            root->runAction(timeline);
            // Asked after runAction, so the play acts on a timeline that already runs, and one
            // frame passes before the hold replaces it.
            timeline->playFrom(0, true);
            engine::Stage::instance()->step();
            // Integer division picks the middle frame: a length of 5 holds frame 2, a length of 0
            // frame 0.
            timeline->holdAt(timeline->getDuration() / 2);
        }
        for (int i = 0; i < 3; ++i) engine::Stage::instance()->step();
        root->detachFromParent(true);
    }
    fuzzing::settle();
    return 0;
}
