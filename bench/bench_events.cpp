// One tap (began + ended) through node-bound touch listeners on the nodes of a running scene,
// where only the back-most listener (the last one tried) claims it.
#include <benchmark/benchmark.h>

#include "engine/core/event.h"
#include "engine/core/runtime.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"

namespace {

using namespace engine;

void BM_TapThroughNodeListeners(benchmark::State& state) {
    RuntimeOptions opts;
    opts.openSettings = false;
    Runtime rt(opts);
    Stage* dir = Stage::instance();
    Scene* scene = Scene::create();
    dir->startWith(scene);
    InputRouter* d = dir->inputRouter();

    const int count = static_cast<int>(state.range(0));
    long claimed = 0, ended = 0;
    for (int i = 0; i < count; ++i) {
        Node* n = Node::create();
        scene->addChild(n);  // added later = drawn later = tried earlier
        auto* l = TouchListener::create();
        l->setExclusive(true);
        const bool last = i == 0;
        l->onTouchBegan = [last, &claimed](Touch*, Event*) { return last && ++claimed; };
        l->onTouchEnded = [&ended](Touch*, Event*) { ++ended; };
        d->addForNode(l, n);
    }
    dir->step();

    long taps = 0;
    for (auto _ : state) {
        d->dispatchTouch(TouchPhase::Began, 1, {100, 100});
        d->dispatchTouch(TouchPhase::Ended, 1, {100, 100});
        if (++taps % 1024 == 0) Trace::get().clear();  // every touch is traced: keep the journal small
    }
    if (claimed != taps || ended != taps) state.SkipWithError("the back-most listener did not get every tap");
    state.SetItemsProcessed(taps);
}
BENCHMARK(BM_TapThroughNodeListeners)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
