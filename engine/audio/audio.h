#pragma once
// Sound: one background music channel and any number of sound effects.
//
// The desktop plays through SDL2_mixer (mp3, ogg, wav; the format is found from the content, so a
// WAV stream named .mp3 plays). Headless runs and tests use the silent back end, chosen by
// init(false) or when no audio device opens: nothing is heard, everything else behaves the same and
// leaves the same trace. A silent effect "plays" for the length of its WAV data on the game clock
// (looping ones until stopped); a sound the silent back end cannot measure ends at once.
//
// The engine attaches itself to the running engine::Runtime on first use and shuts down with it.
// Voices: the sounds the content pack's list ("sounds.txt" at the content root: one "kind<TAB>path"
// a line) gives as "speech". While a voice plays the music dips to a third of its volume, and comes
// back over 0.3 s after the last voice has ended (the frame hook `frame` moves it); the volume the
// sound button sets is unchanged by it.
//
// Trace: "effect" {file, loop, id}, "effect-stop" {id}, "effect-stop-all" {}, "music" {file, loop},
// "music-stop" {}, "music-volume" {volume}, "music-dip" {phase: down (a voice started while the
// music was up), up (the last voice ended: the 0.3 s rise starts)}, "audio" {state: paused,
// resumed}. Every request is recorded, also one for a missing file.
#include <memory>
#include <string>

namespace engine {

class Audio {
public:
    static Audio* instance();
    ~Audio();

    // Starts a fresh engine (shutting down the one before): the device when realDevice is true and
    // one opens, else the silent back end.
    void init(bool realDevice);
    // Stops every sound, frees what was decoded and closes the device. The next use starts silent.
    void shutdown();
    // True while SDL2_mixer plays to an audio device.
    bool usesDevice() const;

    // One music channel; new music replaces the old. The volume (0..1) holds across new music.
    void playMusic(const std::string& file, bool loop);
    void stopMusic();
    void setMusicVolume(float v);
    float musicVolume() const;
    // What the music plays at now: its volume times the dip under voices.
    float musicLevel() const;
    static constexpr float kDipLevel = 1.0f / 3;
    static constexpr double kDipRiseSeconds = 0.3;
    // Moves the dip along (a frame hook of the host).
    void frame();

    // The app went to the background and came back: every sound holds where it is (the silent back
    // end's sounds run on the game clock, which stands still meanwhile).
    void pauseAll();
    void resumeAll();

    // Returns the effect's id: 1 for the first, then increasing, never 0, also for a missing file
    // (which plays nothing and is reported missing). Pitch is accepted and ignored (SDL2_mixer has
    // no pitch control); pan is -1 (left) .. 1 (right), gain 0..1.
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1, float pan = 0,
                        float gain = 1);
    void stopEffect(unsigned id);
    void stopAllEffects();
    // Stops every effect started before game time t; those started at t or later play on.
    // Trace: "effect-stop-all" {before}.
    void stopEffectsStartedBefore(double t);
    bool isEffectPlaying(unsigned id) const;
    // Whether a voice (see above) is playing.
    bool isVoicePlaying() const;

    // The length in seconds of a sound file (WAV data or MPEG layer III frames), 0 when unknown.
    static double lengthOf(const std::string& path);

private:
    Audio();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
