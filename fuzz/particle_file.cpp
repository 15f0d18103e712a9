// A particle file: the emitter it describes, run for a few frames.
#include "engine/media/widgets.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::run();
    std::string path = fuzzing::asFile(data, size, "fuzz.plist");
    engine::ParticleSystem* p = engine::ParticleSystem::create(path);
    if (p) {
        engine::Stage::instance()->runningScene()->addChild(p);
        p->restart();
        for (int i = 0; i < 5; ++i) engine::Stage::instance()->step();
        p->stopEmitting();
        p->detachFromParent(true);
    }
    fuzzing::settle();
    return 0;
}
