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
// Trace: "effect" {file, loop, id}, "effect-stop" {id}, "effect-stop-all" {}, "music" {file, loop},
// "music-stop" {}, "music-volume" {volume}. Every request is recorded, also one for a missing file.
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

private:
    Audio();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
