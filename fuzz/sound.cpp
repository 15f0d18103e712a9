// A sound file played as an effect: the WAV reader, then the MP3 length reader (the silent back
// end's lengths), and the game time the effect lasts.
#include "engine/audio/audio.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::run();
    engine::Audio* audio = engine::Audio::instance();
    audio->init(false);  // forgets the lengths it read, so this input is read afresh
    std::string path = fuzzing::asFile(data, size, "fuzz-sound.mp3");
    unsigned id = audio->playEffect(path, false, 1, 0, 1);
    engine::Stage::instance()->step();
    audio->isEffectPlaying(id);
    audio->stopAllEffects();
    fuzzing::settle();
    return 0;
}
