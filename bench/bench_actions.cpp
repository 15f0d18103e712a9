// One frame of the action runner: 1,000 nodes of a running scene, each repeating a sequence of
// a move, a delay, a scale and a callback. Target: under 0.2 ms a frame.
#include <benchmark/benchmark.h>

#include "engine/core/action.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/stage.h"

namespace {

using namespace engine;

void BM_ActionUpdate1000Nodes(benchmark::State& state) {
    RuntimeOptions opts;
    opts.openSettings = false;
    Runtime rt(opts);
    Stage* stage = Stage::instance();
    Scene* scene = Scene::create();
    stage->startWith(scene);

    long calls = 0;
    const int nodes = int(state.range(0));
    for (int i = 0; i < nodes; ++i) {
        Node* n = Node::create();
        n->setPosition(float(i % 40) * 16, float(i / 40) * 16);
        scene->addChild(n);
        // Periods differ a little so the rounds of the nodes do not all end in the same frame.
        double move = 0.2 + 0.001 * (i % 50);
        n->runAction(Forever::create(Sequence::create(MoveBy::create(move, {4, 0}), Wait::create(0.1),
                                                      ScaleTo::create(0.15, i % 2 ? 1.2f : 0.8f),
                                                      Call::create([&calls] { ++calls; }))));
    }
    stage->step();  // the first step of every action; drains the creation references

    ActionRunner* actions = stage->actionRunner();
    for (auto _ : state) actions->update(1.0 / 30);
    state.counters["actions"] = double(actions->totalActions());
    state.counters["callbacks"] = double(calls);
}
BENCHMARK(BM_ActionUpdate1000Nodes)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
