// The maker's two files: the start file's nine entries and the exit rules' four ids and picture.
#include "ads/Promotion.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::run();
    std::string text = fuzzing::text(data, size);
    StartRules start = StartRules::parse(text);
    start.storePolicy();
    ExitRules exit = ExitRules::parse(text);
    for (const std::string& id : exit.ids) Promotion::isPackageName(id);
    fuzzing::settle();
    return 0;
}
