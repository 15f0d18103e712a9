// A picture file as the game meets it: in the content (the texture cache: the size check before
// decoding, the PNG fast path, libspng, libjpeg) and as a downloaded promotion picture (its check).
#include "engine/media/texture.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::run();
    std::string path = fuzzing::asFile(data, size, "fuzz-picture.png");
    engine::Texture* t = engine::TextureStore::instance()->loadPicture(path);
    if (!t || size_t(t->pixelWidth()) * size_t(t->pixelHeight()) * 4 != t->pixels().size()) __builtin_trap();
    std::string why;
    engine::checkPicture(path, engine::kMaxPictureSide, engine::kMaxPicturePixels, why);
    fuzzing::settle();
    return 0;
}
