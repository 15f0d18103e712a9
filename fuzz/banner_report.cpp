// The banner report: the "bundleid" of a "returnFromBanner" message, as any JSON value.
#include "services/JavaBridge.h"
#include "engine/core/settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::run();
    engine::Node* target = fuzzing::keptNode();
    JavaBridge::addSelector(
        "bannerSel", "returnFromBanner", [](engine::Node*, const JavaBridge::Params&) {}, target);
    JavaBridge::receive(R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":)" +
                        fuzzing::text(data, size) + "}}");
    int h = engine::Settings::instance()->readInt("adData", 0);
    if (h < 0 || h * JavaBridge::kMaxBannerShareDivisor > 960) __builtin_trap();  // more than a banner's share
    fuzzing::settle();
    return 0;
}
