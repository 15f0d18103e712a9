#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/files.h"
#include "engine/core/runtime.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"

using engine::Audio;
using engine::Trace;

namespace {

// A 16-bit mono PCM WAV of `seconds` of a square tone.
void writeWav(const std::string& path, double seconds) {
    // Two bytes a sample on one channel: 0.5 s gives 4000 samples and 8000 bytes of data.
    const uint32_t rate = 8000, samples = uint32_t(rate * seconds), bytes = samples * 2;
    std::ofstream f(path, std::ios::binary);
    // Both helpers write the value's bytes as they lie in memory. WAV is little-endian, so the
    // header comes out right on a little-endian host.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f << "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36. For the half-second tone the field holds 8036.
    u32(36 + bytes);
    f << "WAVEfmt ";
    // In order: format chunk length, PCM, one channel, sample rate, bytes per second, bytes per
    // sample frame, bits per sample.
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    f << "data";
    u32(bytes);
    // The sign flips every 20 samples, so a full wave takes 40, which is 200 Hz at this rate. As
    // signed 16-bit values the two levels are 8192 and -8192.
    for (uint32_t i = 0; i < samples; ++i) u16((i / 20) % 2 ? 0x2000 : 0xE000);
}

// The result is borrowed from the event and must not be released. A missing key gives null, which
// the json_is_ checks turn into a failed expectation instead of a crash.
json_t* field(const engine::TraceEvent* e, const char* key) {
    return json_object_get(e->fields, key);
}

// Sounds in the content root: half a second of tone, also as a WAV stream named .mp3.
struct AudioTest : ::testing::Test {
    // Members are initialised in the order they are declared, so the runtime exists before the
    // audio instance is asked for. Keep rt first.
    engine::Runtime rt;
    Audio* audio = Audio::instance();
    void SetUp() override {
        engine::Files::instance()->setContentRoot(rt.dataDir());
        writeWav(rt.dataDir() + "/tone.wav", 0.5);
        writeWav(rt.dataDir() + "/tone.mp3", 0.5);
        audio->init(false);
    }
};

}  // namespace

TEST_F(AudioTest, EffectsGetIncreasingIdsAndTraceThem) {
    struct Case {
        std::string file;
        bool loop, missing;
    };
    // Covers a sound that exists and one that does not, each with and without looping; the empty
    // name counts as missing too.
    const std::vector<Case> cases = {{"tone.wav", false, false},
                                     {"nowhere.mp3", true, true},
                                     {"tone.mp3", true, false},
                                     {"", false, true}};
    // Ids start at 1 and a missing file uses one up as well, so the four cases must return 1, 2, 3
    // and 4.
    unsigned expected = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Limits the searches below to the events of this case; without it the second case would
        // already find two "effect" events.
        size_t from = Trace::get().size();
        unsigned id = audio->playEffect(c.file, c.loop);
        EXPECT_EQ(id, expected++);
        auto effects = Trace::get().find("effect", {}, from);
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0]->field("file"), c.file);
        EXPECT_TRUE(json_is_boolean(field(effects[0], "loop")));
        EXPECT_EQ(json_is_true(field(effects[0], "loop")), c.loop);
        ASSERT_TRUE(json_is_integer(field(effects[0], "id")));
        EXPECT_EQ(json_integer_value(field(effects[0], "id")), id);
        EXPECT_EQ(Trace::get().count("missing",
                                     {{"kind", "sound"}, {"name", c.file}, {"where", "audio engine"}}, from),
                  c.missing ? 1u : 0u);
        EXPECT_EQ(audio->isEffectPlaying(id), !c.missing);
    }
}

// The silent back end plays an effect for its length on the game clock, a looping one until stopped.
TEST_F(AudioTest, SilentEffectsPlayForTheirLength) {
    unsigned once = audio->playEffect("tone.mp3");
    unsigned looping = audio->playEffect("tone.wav", true);
    unsigned other = audio->playEffect("tone.wav", true);
    // The tone lasts 0.5 s: at 0.25 s it is still playing, and at 0.25 + 0.5 = 0.75 s it is over,
    // while a looping one goes on.
    rt.advance(0.25);
    EXPECT_TRUE(audio->isEffectPlaying(once));
    rt.advance(0.5);
    EXPECT_FALSE(audio->isEffectPlaying(once));
    EXPECT_TRUE(audio->isEffectPlaying(looping));

    audio->stopEffect(looping);
    EXPECT_FALSE(audio->isEffectPlaying(looping));
    EXPECT_TRUE(audio->isEffectPlaying(other));
    auto stops = Trace::get().find("effect-stop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_TRUE(json_is_integer(field(stops[0], "id")));
    EXPECT_EQ(json_integer_value(field(stops[0], "id")), looping);

    audio->stopAllEffects();
    EXPECT_FALSE(audio->isEffectPlaying(other));
    EXPECT_EQ(Trace::get().count("effect-stop-all"), 1u);
    // Stopping everything does not close the engine: a new effect still gets a real id.
    EXPECT_NE(audio->playEffect("tone.wav"), 0u);
}

// A real MP3 (a spoken prompt of the pack, an MPEG-2 stream after an info frame) lasts as long on
// the silent back end as the mixer decodes it to, so a scene waiting on a prompt waits for its words.
TEST_F(AudioTest, SilentMp3LastsItsDecodedLength) {
    const std::string prompt = QB_CONTENT_DIR "/sounds/invitation-card/speaking/start.mp3";
    // Has to be set before SDL's audio starts, so that the test needs no sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
    Mix_Chunk* chunk = Mix_LoadWAV(prompt.c_str());
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    // The chunk has been converted to the opened format, 16-bit mono at 44100 Hz, so bytes / 2 /
    // 44100 is seconds: 132300 bytes would be 1.5 s.
    const double decoded = chunk->alen / 2.0 / 44100;
    Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ASSERT_GT(decoded, 1.0);

    unsigned id = audio->playEffect(prompt);
    // Checks the end to within a tenth of a second on either side: still playing at decoded - 0.1,
    // finished at decoded + 0.1.
    rt.advance(decoded - 0.1);
    EXPECT_TRUE(audio->isEffectPlaying(id));
    rt.advance(0.2);
    EXPECT_FALSE(audio->isEffectPlaying(id));
}

// A sound that cannot be had whole is not read or given to a decoder: a file past the sound
// limit (a sparse 30 GB file, which read whole ended the game) is missing content, a WAV whose
// chunk claims more than the file holds (SDL's reader would allocate the claim) a damaged file.
TEST_F(AudioTest, SoundsTooLargeOrClaimingTooMuchAreRefusedUnread) {
    const std::string dir = rt.dataDir() + "/";
    std::ofstream(dir + "huge.wav").put('\0');
    std::filesystem::resize_file(dir + "huge.wav", 30LL << 30);
    {
        std::ofstream f(dir + "claims.wav", std::ios::binary);
        const uint32_t fmt[] = {16, 0x00010001, 22050, 44100, 0x00100002};
        f << "RIFF" << std::string("\x2c\0\0\0", 4) << "WAVEfmt ";
        f.write(reinterpret_cast<const char*>(fmt), sizeof fmt);
        f << "data" << std::string("\0\xff\xff\xff", 4) << std::string(64, '\0');
    }
    struct Case {
        const char* file;
        std::string logged;
        bool missing;
    } cases[] = {
        {"huge.wav", "too large: " + std::to_string(30LL << 30) + " bytes, at most " + std::to_string(engine::kMaxSoundFile), true},
        {"claims.wav", "is damaged (its chunk \"data\" claims 4294967040 bytes, the file has 64 after it)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        size_t mark = Trace::get().size();
        unsigned id = audio->playEffect(c.file);
        EXPECT_FALSE(audio->isEffectPlaying(id));
        bool logged = false;
        for (auto* e : Trace::get().find("log", {}, mark)) logged |= e->field("text").find(c.logged) != std::string::npos;
        EXPECT_TRUE(logged) << c.logged;
        EXPECT_EQ(Trace::get().count("missing", {{"kind", "sound"}, {"name", c.file}}, mark), c.missing ? 1u : 0u);
    }
}

// The music dips to a third under a voice (a sound the pack lists as speech) and comes back over
// 0.3 s after the last voice ended; other effects leave it alone, and the volume the sound button
// sets is the volume it dips from.
TEST_F(AudioTest, MusicDipsUnderVoicesAndComesBackAfterThem) {
    std::ofstream(rt.dataDir() + "/sounds.txt") << "# kind and pack path of every sound\nspeech\tvoice.wav\n"
                                                   "effect\ttone.wav\n";
    writeWav(rt.dataDir() + "/voice.wav", 0.5);
    audio->init(false);  // reads the list afresh
    engine::Stage::instance()->addFrameHook([this] { audio->frame(); });
    audio->playMusic("tone.wav", true);
    audio->playEffect("tone.wav");
    rt.advance(0.1);
    EXPECT_FLOAT_EQ(audio->musicLevel(), 1);
    EXPECT_EQ(Trace::get().count("music-dip"), 0u);

    size_t from = Trace::get().size();
    audio->playEffect("voice.wav");
    EXPECT_TRUE(audio->isVoicePlaying());
    EXPECT_FLOAT_EQ(audio->musicLevel(), Audio::kDipLevel);
    EXPECT_EQ(Trace::get().count("music-dip", {{"phase", "down"}}, from), 1u);
    audio->playEffect("voice.wav");  // a second voice over the first: no second dip
    audio->setMusicVolume(0.6f);     // the button's volume, dipped
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0.6f);
    EXPECT_FLOAT_EQ(audio->musicLevel(), 0.6f * Audio::kDipLevel);
    rt.advance(0.5);
    auto up = Trace::get().find("music-dip", {{"phase", "up"}}, from);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_NEAR(up[0]->t - Trace::get().find("music-dip", {}, from)[0]->t, 0.5, 1.0 / 30 + 1e-9);
    rt.advance(0.15);
    EXPECT_GT(audio->musicLevel(), 0.6f * Audio::kDipLevel);
    EXPECT_LT(audio->musicLevel(), 0.6f);
    audio->playEffect("voice.wav");  // a voice during the rise dips it again
    EXPECT_FLOAT_EQ(audio->musicLevel(), 0.6f * Audio::kDipLevel);
    rt.advance(0.5 + Audio::kDipRiseSeconds + 0.1);
    EXPECT_FLOAT_EQ(audio->musicLevel(), 0.6f);
    EXPECT_EQ(Trace::get().count("music-dip", {{"phase", "down"}}, from), 2u);
    EXPECT_EQ(Trace::get().count("music-dip", {{"phase", "up"}}, from), 2u);
}

TEST_F(AudioTest, MusicVolumeHoldsAcrossNewMusic) {
    struct Case {
        float set, held;
    };
    // Values outside 0 to 1 are held at the nearer end, so -1 becomes 0 and 3 becomes 1. The last
    // case shows that an ordinary value works again afterwards.
    for (Case c : {Case{0.25f, 0.25f}, Case{-1, 0}, Case{3, 1}, Case{0.5f, 0.5f}}) {
        SCOPED_TRACE(c.set);
        size_t from = Trace::get().size();
        audio->setMusicVolume(c.set);
        audio->playMusic("tone.mp3", true);
        audio->playMusic("tone.wav", false);
        audio->stopMusic();
        audio->playMusic("nowhere.mp3", true);
        EXPECT_FLOAT_EQ(audio->musicVolume(), c.held);
        auto volume = Trace::get().find("music-volume", {}, from);
        // One volume event for one setMusicVolume call: starting or stopping music must not write
        // another.
        ASSERT_EQ(volume.size(), 1u);
        ASSERT_TRUE(json_is_real(field(volume[0], "volume")));
        EXPECT_FLOAT_EQ(float(json_real_value(field(volume[0], "volume"))), c.held);
        auto music = Trace::get().find("music", {}, from);
        // The file that does not exist still writes its "music" event, next to the "missing" one
        // counted below.
        ASSERT_EQ(music.size(), 3u);
        EXPECT_TRUE(json_is_true(field(music[0], "loop")));
        EXPECT_TRUE(json_is_false(field(music[1], "loop")));
        EXPECT_EQ(Trace::get().count("missing", {{"name", "nowhere.mp3"}}, from), 1u);
    }
}

// SDL2_mixer on SDL's dummy audio driver: a WAV stream named .mp3 decodes and plays, and the
// trace is the one of the silent back end.
TEST_F(AudioTest, DevicePlaysAWavNamedMp3) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio->init(true);
    ASSERT_TRUE(audio->usesDevice());
    // Taken after init, so that the log check further down does not pick up what start-up wrote.
    size_t from = Trace::get().size();
    audio->playMusic("tone.mp3", true);
    unsigned first = audio->playEffect("tone.mp3", true, 1, -0.5f, 0.5f);
    unsigned second = audio->playEffect("tone.mp3", true);
    EXPECT_EQ(first, 1u);
    EXPECT_TRUE(audio->isEffectPlaying(first));
    EXPECT_TRUE(audio->isEffectPlaying(second));
    audio->stopEffect(first);
    EXPECT_FALSE(audio->isEffectPlaying(first));
    EXPECT_TRUE(audio->isEffectPlaying(second));
    audio->stopAllEffects();
    EXPECT_FALSE(audio->isEffectPlaying(second));
    // Each log event since then fails the test and shows its text, which tells why a load or a
    // playback went wrong.
    for (auto* e : Trace::get().find("log", {}, from)) ADD_FAILURE() << e->field("text");  // nothing failed
    EXPECT_EQ(Trace::get().count("effect", {}, from), 2u);
    EXPECT_EQ(Trace::get().count("music", {{"file", "tone.mp3"}, {"loop", "true"}}, from), 1u);
    audio->shutdown();
    EXPECT_FALSE(audio->usesDevice());
}
