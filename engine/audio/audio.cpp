/*
 * Plays music and effects through SDL_mixer when an audio device opens, and otherwise imitates
 * effects by comparing their length with the game clock. A request records its trace event,
 * resolves the file to a full path and, outside `init`, reaches the mixer only once a device has
 * opened. Effects draw on a cache of decoded sounds and get an id; on the device, that id and the
 * table of channel owners together tell whether an effect still sounds. A voice lowers the music
 * at once, and `frame` has to be called regularly to raise it again after the voices end. `init`
 * and `shutdown` both replace the whole state, so volume, ids and cache start afresh.
 */
#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/loaded_library.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"

namespace engine {

namespace {
constexpr int kChannels = 32;

// SDL_mixer, opened with the real audio device: its decoders bring some sixteen libraries (about
// 8 ms of loading before main) that a silent run never uses. Kept open for the process.
struct Mixer {
    // The pointers take their types from SDL_mixer's header through decltype, which does not make
    // the program link against the library. They stay null until `open` has bound them, so nothing
    // here may be called before that.
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&::Mix_Init) Init = nullptr;
    decltype(&::Mix_LoadMUS) LoadMUS = nullptr;
    decltype(&::Mix_LoadMUS_RW) LoadMUS_RW = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_Pause) Pause = nullptr;
    decltype(&::Mix_PauseMusic) PauseMusic = nullptr;
    decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_Quit) Quit = nullptr;
    decltype(&::Mix_Resume) Resume = nullptr;
    decltype(&::Mix_ResumeMusic) ResumeMusic = nullptr;
    decltype(&::Mix_SetPanning) SetPanning = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_VolumeMusic) VolumeMusic = nullptr;

    // Loads the library and binds the functions, stopping at the first name that fails. Once it
    // has succeeded, later calls return at once and keep the same pointers.
    bool open() {
        if (ready) return true;
        ready = lib.open({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"}) &&
                lib.bind(AllocateChannels, "Mix_AllocateChannels") &&
                lib.bind(CloseAudio, "Mix_CloseAudio") && lib.bind(FreeChunk, "Mix_FreeChunk") &&
                lib.bind(FreeMusic, "Mix_FreeMusic") && lib.bind(HaltChannel, "Mix_HaltChannel") &&
                lib.bind(HaltMusic, "Mix_HaltMusic") && lib.bind(Init, "Mix_Init") &&
                lib.bind(LoadMUS, "Mix_LoadMUS") && lib.bind(LoadMUS_RW, "Mix_LoadMUS_RW") &&
                lib.bind(LoadWAV_RW, "Mix_LoadWAV_RW") && lib.bind(OpenAudio, "Mix_OpenAudio") &&
                lib.bind(Pause, "Mix_Pause") && lib.bind(PauseMusic, "Mix_PauseMusic") &&
                lib.bind(Resume, "Mix_Resume") && lib.bind(ResumeMusic, "Mix_ResumeMusic") &&
                lib.bind(PlayChannel, "Mix_PlayChannel") && lib.bind(PlayMusic, "Mix_PlayMusic") &&
                lib.bind(Playing, "Mix_Playing") && lib.bind(Quit, "Mix_Quit") &&
                lib.bind(SetPanning, "Mix_SetPanning") && lib.bind(Volume, "Mix_Volume") &&
                lib.bind(VolumeMusic, "Mix_VolumeMusic");
        // A library that lacks even one of the functions is given up as a whole; `ready` stays
        // false, so the next `init` with a real device tries again.
        if (!ready) lib.close();
        return ready;
    }

private:
    LoadedLibrary lib;
    bool ready = false;
};
// Kept outside `Audio::Impl`, so that the state reset in `shutdown` does not unload the library.
Mixer mix;

// Seconds on the stage's clock, or 0 while there is no stage; silent effects and the music's rise
// are timed by it.
double gameTime() {
    Stage* d = Stage::instance();
    return d ? d->getGameTime() : 0;
}

// NaN gives the upper bound, as comparisons with it would not settle on a value: a NaN gain plays
// at 1. `setMusicVolume` turns NaN away before it gets here.
float clamp(float v, float lo, float hi) {
    return std::isnan(v) ? hi : std::min(hi, std::max(lo, v));
}

// The length of an MPEG layer III stream, from its frame headers (the silent back end cannot ask
// the mixer's decoders, which need an open device); 0 when the file holds no such frames.
double mp3Seconds(const std::vector<uint8_t>& b) {
    size_t at = 0;
    // Each size byte carries 7 bits: the bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the first
    // frame is looked for at 10 + 257 = 267.
    if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')  // tag: 10 bytes + syncsafe size
        at = 10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
    // Rows are MPEG 2.5, MPEG 2 and MPEG 1; columns follow the header's rate index.
    static const int kRates[3][3] = {{11025, 12000, 8000}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    // Kilobits a second for layer III: the first row serves MPEG 2 and 2.5, the second MPEG 1.
    // Column 0 is a placeholder, since the loop stops at that index.
    static const int kKbps[2][15] = {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    double seconds = 0;
    // Walks from header to header without decoding. It ends at the first bytes that are not a
    // frame header, such as a trailing tag, and keeps the time counted so far; a last frame cut
    // short still counts in full.
    while (at + 4 <= b.size() && b[at] == 0xFF && (b[at + 1] & 0xE0) == 0xE0) {
        int version = (b[at + 1] >> 3) & 3;  // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
        int layer = (b[at + 1] >> 1) & 3, kbpsIndex = b[at + 2] >> 4, rateIndex = (b[at + 2] >> 2) & 3;
        // Stops at the reserved version, at layers other than III, at the free and invalid bit
        // rates and at the reserved sample rate. This keeps the table indexes in range and the
        // frame size above zero, so the loop always advances.
        if (version == 1 || layer != 1 || kbpsIndex == 0 || kbpsIndex == 15 || rateIndex == 3) break;
        int rate = kRates[version == 0 ? 0 : version - 1][rateIndex];
        int samples = version == 3 ? 1152 : 576;
        // The last term is the padding bit. At MPEG 1, 128 kbit/s and 44100 Hz: 144 * 128 * 1000 /
        // 44100 = 417 bytes, or 418 with padding, for 1152 / 44100 = 0.026 s of sound.
        size_t bytes =
            size_t(samples / 8 * kKbps[version == 3][kbpsIndex] * 1000 / rate + ((b[at + 2] >> 1) & 1));
        seconds += double(samples) / rate;
        at += bytes;
    }
    return seconds;
}

// The length of WAV data or MPEG layer III frames in seconds, 0 when unknown.
double soundSeconds(const std::vector<uint8_t>& bytes) {
    SDL_AudioSpec format;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1, &format, &buf, &len))
        return mp3Seconds(bytes);
    double seconds = 0;
    // Bytes for one sample on all channels: 16-bit stereo gives 4, so 88200 bytes at 44100 Hz last
    // 88200 / 4 / 44100 = 0.5 s.
    int frame = SDL_AUDIO_BITSIZE(format.format) / 8 * format.channels;
    if (frame > 0 && format.freq > 0) seconds = double(len) / frame / format.freq;
    SDL_FreeWAV(buf);
    return seconds;
}

// Why a RIFF (WAV) file is not given to SDL's reader, which allocates what each chunk's header
// claims: a few bytes of file that claim gigabytes. "" for a RIFF file whose chunks fit, and for
// any other kind of file.
std::string riffProblem(const std::vector<uint8_t>& b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return "";
    // Chunks start after the 12-byte RIFF header, each with a 4-byte name and a 4-byte
    // little-endian length.
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t len = uint32_t(b[at + 4]) | uint32_t(b[at + 5]) << 8 | uint32_t(b[at + 6]) << 16 |
                       uint32_t(b[at + 7]) << 24;
        // The room left is found by subtraction, which the loop condition keeps from going below
        // zero; adding `len` to the position instead could wrap where size_t has 32 bits.
        if (len > b.size() - at - 8)
            return "its chunk \"" + std::string(reinterpret_cast<const char*>(&b[at]), 4) + "\" claims " +
                   std::to_string(len) + " bytes, the file has " + std::to_string(b.size() - at - 8) + " after it";
        // Chunk data is padded to an even length: a length of 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + len + (len & 1);
    }
    return "";
}
}  // namespace

// All state of one run of the engine. `shutdown` assigns a new Impl over it, so a field added here
// is reset through its initializer, but anything it owns must be released there first.
struct Audio::Impl {
    // Decoded once per full path: the chunk on the device, the length for the silent back end.
    struct Sound {
        // Null in the silent back end, and also on the device when the file was damaged or could
        // not be decoded.
        Mix_Chunk* chunk = nullptr;
        double seconds = 0;
    };
    struct Effect {
        int channel = -1;  // device only
        double ends = 0;   // silent only: game time the effect is over
        // Game time of the start, kept for both back ends; `stopEffectsStartedBefore` compares
        // against it.
        double started = 0;
        bool loop = false;
        bool voice = false;
    };
    // Up: music at its set volume. Down: held at `kDipLevel`. Rising: on the way back, counted
    // from `riseStart`.
    enum class Dip { Up, Down, Rising };

    bool device = false;
    bool attached = false;  // shutdown registered with the running Runtime
    std::unordered_map<std::string, Sound> sounds;
    // Effects that ended by themselves stay in here until the next `playEffect` clears them out,
    // so finding an id does not mean that it still plays.
    std::map<unsigned, Effect> effects;  // started and not yet stopped
    // The mixer reuses channels, so an effect may act on its channel only while its own id stands
    // here; 0 means no effect yet, as ids are never 0.
    std::vector<unsigned> channelOwner;  // device: the effect id each channel last played
    Mix_Music* music = nullptr;
    float volume = 1;
    unsigned nextId = 1;
    std::unordered_set<std::string> voices;  // full paths of the pack's speech
    bool voicesRead = false;
    Dip dip = Dip::Up;
    float dipLevel = 1;
    double riseStart = 0;

    // Reads the list once for each fresh state. The flag is set before the file is looked for, so
    // a pack without a list is not searched again for each effect.
    void readVoices() {
        if (voicesRead) return;
        voicesRead = true;
        Files* f = Files::instance();
        std::string text;
        if (!f->fileExists(f->getContentRoot() + "sounds.txt") || !f->readText(f->getContentRoot() + "sounds.txt", text))
            return;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            size_t tab = line.find('\t');
            if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
            // The kind must be exactly "speech". The path is stored with the content root in
            // front, because `playEffect` looks it up by the resolved full path.
            if (line.compare(0, tab, "speech") == 0) voices.insert(f->getContentRoot() + line.substr(tab + 1));
        }
    }

    // Sends the product of set volume and dip to the mixer, whose scale ends at 128: at full
    // volume under a voice, 1 * 1/3 * 128 is cut to 42. Call it after changing either factor.
    void applyMusicLevel() {
        if (device) mix.VolumeMusic(int(volume * dipLevel * MIX_MAX_VOLUME));
    }

    bool voicePlaying() const {
        for (const auto& [id, e] : effects)
            if (e.voice && playing(id, e)) return true;
        return false;
    }

    // The drop takes effect at once, without a ramp, also from the middle of a rise. Further
    // voices while it is down change nothing and leave no second trace event.
    void dipDown() {
        if (dip == Dip::Down) return;
        dip = Dip::Down;
        dipLevel = Audio::kDipLevel;
        Trace::get().record("music-dip", {{"phase", json_string("down")}});
        applyMusicLevel();
    }

    // Without a running Runtime the flag stays false, so the next request tries again. `shutdown`
    // clears the flag, so a later use can register once more; a repeated shutdown finds an empty
    // state and frees nothing.
    void attach() {
        if (attached) return;
        if (Runtime* rt = Runtime::current()) {
            rt->atShutdown([] { Audio::instance()->shutdown(); });
            attached = true;
        }
    }

    // The effect's sound, read whole once: null when it cannot be had (too large a file, with a
    // "missing" event for file; unreadable or damaged, with a log line).
    const Sound* sound(const std::string& path, const std::string& file) {
        // The map keeps its elements in place when it grows, so the returned pointer holds until
        // `shutdown`.
        auto it = sounds.find(path);
        if (it != sounds.end()) return &it->second;
        Sound s;
        std::vector<uint8_t> bytes;
        std::string why;
        if (!Files::instance()->readBytes(path, bytes, kMaxSoundFile, &why)) {
            log("audio: cannot read %s (%s)", path.c_str(), why.c_str());
            // Relies on the wording of the reason from `readBytes`, which must begin with "too
            // large" for the event to be recorded.
            if (why.compare(0, 9, "too large") == 0) reportMissing("sound", file, "audio engine");
            return nullptr;
        }
        // Must come before either decoder sees the bytes.
        if (std::string damaged = riffProblem(bytes); !damaged.empty()) {
            log("audio: %s is damaged (%s); not played", path.c_str(), damaged.c_str());
        } else if (device) {
            s.chunk = mix.LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
            if (!s.chunk) log("audio: cannot decode %s: %s", path.c_str(), Mix_GetError());
        } else {
            s.seconds = soundSeconds(bytes);
        }
        // A damaged or undecodable sound is stored too, with no chunk and a length of 0, so it is
        // not read and logged again at each request. Files that could not be read are not stored
        // and are tried anew.
        return &sounds.emplace(path, s).first->second;
    }

    // On the device the effect must still own its channel and the channel must be busy, and a
    // paused channel counts as busy. In the silent back end a loop lasts until it is removed, and
    // other effects end by the game clock.
    bool playing(unsigned id, const Effect& e) const {
        if (device) return e.channel >= 0 && channelOwner[e.channel] == id && mix.Playing(e.channel);
        return e.loop || gameTime() < e.ends;
    }

    void freeMusic() {
        // With no music this returns before using the mixer's pointers, which are null if the
        // library was never loaded.
        if (!music) return;
        mix.HaltMusic();
        mix.FreeMusic(music);
        music = nullptr;
    }
};

Audio* Audio::instance() {
    static Audio engine;
    return &engine;
}

Audio::Audio() : impl_(std::make_unique<Impl>()) {}

Audio::~Audio() {
    shutdown();
}

// The old state goes first, and `attach` has to follow, since the shutdown clears its flag. Each
// failure below undoes the steps already taken and leaves `device` false, which is the silent back
// end.
void Audio::init(bool realDevice) {
    shutdown();
    impl_->attach();
    if (!realDevice) {
        log("audio: silent");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("audio: no audio device (%s): playing silently", SDL_GetError());
        return;
    }
    if (!mix.open()) {
        log("audio: SDL_mixer cannot be loaded (%s): playing silently", dlerror());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    mix.Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    // 1024 sample frames at 44100 Hz make a buffer of about 23 ms.
    if (mix.OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("audio: cannot open the audio device (%s): playing silently", Mix_GetError());
        mix.Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    mix.AllocateChannels(kChannels);
    impl_->channelOwner.assign(kChannels, 0);
    // Set last, once all steps have worked, since the other methods take it as leave to call the
    // mixer.
    impl_->device = true;
    log("audio: playing through %s", SDL_GetCurrentAudioDriver());
}

void Audio::shutdown() {
    Impl& m = *impl_;
    // Order matters: sounds stop before their chunks are freed, and chunks and music are freed
    // before the mixer closes.
    if (m.device) mix.HaltChannel(-1);
    m.freeMusic();
    for (auto& [path, s] : m.sounds)
        if (s.chunk) mix.FreeChunk(s.chunk);
    if (m.device) {
        mix.CloseAudio();
        mix.Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Returns the volume to 1, ids to 1 and the back end to silent, and forgets the sounds and the
    // voice list.
    m = Impl();
}

bool Audio::usesDevice() const {
    return impl_->device;
}

void Audio::playMusic(const std::string& file, bool loop) {
    Impl& m = *impl_;
    m.attach();
    Trace::get().record("music", {{"file", jsonText(file)}, {"loop", json_boolean(loop)}});
    // The old music ends even when the new file turns out to be missing, which leaves silence.
    m.freeMusic();
    std::string path = Files::instance()->resolvePath(file);
    if (path.empty()) {
        reportMissing("sound", file, "audio engine");
        return;
    }
    // The silent back end stops here, after the missing-file report, so both back ends report
    // alike.
    if (!m.device) return;
    // By content first (Mix_LoadMUS trusts the extension, and our WAV streams are named .mp3).
    m.music = mix.LoadMUS_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
    // Second try for content that was not recognised: this call may go by the file's name.
    if (!m.music) m.music = mix.LoadMUS(path.c_str());
    if (!m.music) {
        log("audio: cannot decode music %s: %s", path.c_str(), Mix_GetError());
        return;
    }
    // Before the start, so that the first notes already have the set volume and any dip in force.
    m.applyMusicLevel();
    if (mix.PlayMusic(m.music, loop ? -1 : 0) != 0)
        log("audio: cannot play music %s: %s", path.c_str(), Mix_GetError());
}

void Audio::stopMusic() {
    impl_->attach();
    Trace::get().record("music-stop", json_object());
    impl_->freeMusic();
}

void Audio::setMusicVolume(float v) {
    Impl& m = *impl_;
    m.attach();
    if (std::isnan(v)) {
        log("audio: music volume is not a number: kept at %.2f", m.volume);
        return;
    }
    // The clamped value is what gets recorded: a request for 1.7 is traced as 1.
    m.volume = clamp(v, 0, 1);
    Trace::get().record("music-volume", {{"volume", json_real(m.volume)}});
    m.applyMusicLevel();
}

float Audio::musicVolume() const {
    return impl_->volume;
}

float Audio::musicLevel() const {
    return impl_->volume * impl_->dipLevel;
}

// Drives the dip from Down through Rising to Up. In the frame where the last voice is found over,
// the rise starts with p = 0, so the level does not jump.
void Audio::frame() {
    Impl& m = *impl_;
    if (m.dip == Impl::Dip::Up) return;
    bool voice = m.voicePlaying();
    if (m.dip == Impl::Dip::Down && !voice) {
        m.dip = Impl::Dip::Rising;
        m.riseStart = gameTime();
        Trace::get().record("music-dip", {{"phase", json_string("up")}});
    } else if (m.dip == Impl::Dip::Rising && voice) {
        m.dipDown();  // a voice the silent clock started and ended within one frame is not seen here
        return;
    }
    if (m.dip != Impl::Dip::Rising) return;
    // Linear in game time: 0.15 s into the rise p is 0.5 and the level 1/3 + 2/3 * 0.5 = 0.67. The
    // cap keeps a long frame from overshooting.
    double p = std::min(1.0, (gameTime() - m.riseStart) / kDipRiseSeconds);
    m.dipLevel = float(kDipLevel + (1 - kDipLevel) * p);
    if (p >= 1) m.dip = Impl::Dip::Up, m.dipLevel = 1;
    m.applyMusicLevel();
}

void Audio::pauseAll() {
    Impl& m = *impl_;
    m.attach();
    Trace::get().record("audio", {{"state", json_string("paused")}});
    // Channel -1 means all channels; music is separate from them and needs its own call.
    if (m.device) mix.Pause(-1), mix.PauseMusic();
}

void Audio::resumeAll() {
    Impl& m = *impl_;
    m.attach();
    Trace::get().record("audio", {{"state", json_string("resumed")}});
    if (m.device) mix.Resume(-1), mix.ResumeMusic();
}

// Works without an engine instance and caches nothing, so each call reads the whole file. It
// returns 0 for a file that is unreadable, over `kMaxSoundFile` or a damaged RIFF.
double Audio::lengthOf(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!Files::instance()->readBytes(path, bytes, kMaxSoundFile) || !riffProblem(bytes).empty()) return 0;
    return soundSeconds(bytes);
}

unsigned Audio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    (void)pitch;
    Impl& m = *impl_;
    m.attach();
    // Drops finished effects here, so that the map does not grow with each sound played.
    std::erase_if(m.effects, [&](const auto& e) { return !m.playing(e.first, e.second); });
    // The id is taken and traced before anything can fail. The early returns below store no
    // effect, so `isEffectPlaying` is false for such an id.
    unsigned id = m.nextId++;
    // When the counter wraps round, 0 is skipped.
    if (m.nextId == 0) m.nextId = 1;
    Trace::get().record(
        "effect",
        {{"file", jsonText(file)}, {"loop", json_boolean(loop)}, {"id", json_integer(id)}});
    std::string path = Files::instance()->resolvePath(file);
    if (path.empty()) {
        reportMissing("sound", file, "audio engine");
        return id;
    }
    const Impl::Sound* s = m.sound(path, file);
    if (!s) return id;
    m.readVoices();
    Impl::Effect e;
    e.loop = loop;
    e.started = gameTime();
    e.voice = m.voices.count(path) > 0;
    if (m.device) {
        if (!s->chunk) return id;
        // Channel -1 asks for any free one, so this fails when all 32 are busy. The loop argument
        // counts repeats: -1 repeats without end, 0 plays once.
        int ch = mix.PlayChannel(-1, s->chunk, loop ? -1 : 0);
        if (ch < 0) {
            log("audio: no free channel for %s", file.c_str());
            return id;
        }
        pan = clamp(pan, -1, 1);
        // Set for each effect, since a channel keeps the volume that its previous sound was given.
        mix.Volume(ch, int(clamp(gain, 0, 1) * MIX_MAX_VOLUME));
        // Only the side turned away from is lowered: pan -0.5 gives left 255 and right 127, and
        // pan 0 gives 255 on both.
        mix.SetPanning(ch, Uint8(255 * std::min(1.0f, 1 - pan)), Uint8(255 * std::min(1.0f, 1 + pan)));
        // From here on an earlier effect that used this channel counts as over.
        m.channelOwner[ch] = id;
        e.channel = ch;
    } else {
        e.ends = gameTime() + s->seconds;
    }
    m.effects[id] = e;
    // A silent voice of unknown length dips the music as well; the next `frame` finds it over and
    // starts the rise.
    if (e.voice) m.dipDown();
    return id;
}

void Audio::stopEffect(unsigned id) {
    Impl& m = *impl_;
    m.attach();
    Trace::get().record("effect-stop", {{"id", json_integer(id)}});
    auto it = m.effects.find(id);
    if (it == m.effects.end()) return;
    int ch = it->second.channel;
    // The owner check keeps a late stop from cutting off another effect that has since been given
    // the channel.
    if (m.device && ch >= 0 && m.channelOwner[ch] == id) mix.HaltChannel(ch);
    m.effects.erase(it);
}

void Audio::stopAllEffects() {
    Impl& m = *impl_;
    m.attach();
    Trace::get().record("effect-stop-all", json_object());
    // Halts the effect channels only; music plays on, and a dip is lifted by the next `frame`.
    if (m.device) mix.HaltChannel(-1);
    m.effects.clear();
}

void Audio::stopEffectsStartedBefore(double t) {
    Impl& m = *impl_;
    m.attach();
    Trace::get().record("effect-stop-all", {{"before", json_real(t)}});
    // The predicate also halts the channel of what it removes. With t = 5, an effect started at
    // 4.9 goes and one started at 5.0 stays.
    std::erase_if(m.effects, [&](const auto& entry) {
        const Impl::Effect& e = entry.second;
        if (e.started >= t) return false;
        if (m.device && e.channel >= 0 && m.channelOwner[e.channel] == entry.first)
            mix.HaltChannel(e.channel);
        return true;
    });
}

bool Audio::isVoicePlaying() const {
    return impl_->voicePlaying();
}

bool Audio::isEffectPlaying(unsigned id) const {
    auto it = impl_->effects.find(id);
    return it != impl_->effects.end() && impl_->playing(id, it->second);
}

}  // namespace engine
