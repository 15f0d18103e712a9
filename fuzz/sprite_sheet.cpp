// A sprite sheet index: its frames over a small picture, each made into a sprite.
#include "engine/media/sprite.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::run();
    std::string path = fuzzing::asFile(data, size, "fuzz-sheet.plist");
    engine::SpriteSheets* sheets = engine::SpriteSheets::instance();
    if (sheets->loadSheet(path, "")) {
        for (const char* name : {"a.png", "b.png", "c0.png", "frame.png"})
            if (sheets->findFrame(name)) engine::Sprite::fromSheetFrame(name);
    }
    fuzzing::settle();
    return 0;
}
