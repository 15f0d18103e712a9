// The bridge's incoming message: any text the Java side might hand over, with a reply handler of
// each kind registered, as a story scene and the banner layer register them.
#include "services/JavaBridge.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::run();
    engine::Node* target = fuzzing::keptNode();
    auto nothing = [](engine::Node*, const JavaBridge::Params&) {};
    JavaBridge::addSelector("AdSelectors", "onCloseReturn", nothing, target);
    JavaBridge::addSelector("bannerSel", "returnFromBanner", nothing, target);
    JavaBridge::receive(fuzzing::text(data, size));
    fuzzing::settle();
    return 0;
}
