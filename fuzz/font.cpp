// A font file: text set in it at a small and a large size, as labels.
#include "engine/media/texture.h"
#include "engine/media/widgets.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::run();
    std::string path = fuzzing::asFile(data, size, "fuzz-font.ttf");
    for (float points : {9.0f, 40.0f}) {
        engine::Label* label = engine::Label::withFont("Quill 12\nab\xc3\xa9", path, points);
        label->setString("x");
    }
    engine::closeFonts();  // the next input is another font under the same name
    fuzzing::settle();
    return 0;
}
