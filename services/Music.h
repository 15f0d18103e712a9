#pragma once
// The sound manager every screen carries: the player's music and effects switches over the
// engine's audio engine, and the sound on/off button.
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {
class Layer;
class Menu;
class SpriteButton;
class Ref;
class Settings;
}  // namespace engine

class Music {
public:
    Music();
    virtual ~Music() = default;

    void playbackGroundMusic(const std::string& file);
    // One of the game's named calls; no screen uses it.
    void setbackGroundMusicVolume(float volume);
    // 0 when effects are off (nothing plays).
    unsigned playEffect(const std::string& file, bool loop);
    void stopEffect(unsigned id);
    void stopAllEffect();
    // Stops the effects that were playing before this frame; a sound started in this frame (the
    // click of the tap that is building a new screen) plays on.
    void stopEarlierEffects();
    // Stops the looping effects this sound manager started that still play (a screen that leaves
    // takes its loops with it).
    void stopOwnLoops();
    void addSoundButton(float x, float y, engine::Layer* layer);
    void addSoundButton(engine::Vec2 p, engine::Layer* layer) { addSoundButton(p.x, p.y, layer); }
    void menuSoundCallback(engine::Ref* sender);
    void toggleSound();

    // The spoken prompts ("…/speaking/…") this manager started: whether one still plays, and the
    // last one asked for (played or not) with the game time it was asked at (-1: none yet).
    bool speaking() const;
    const std::string& lastSpeech() const { return speech; }
    double lastSpeechAt() const { return speechAt; }

    engine::SpriteButton* soundButton() const { return soundItem; }

private:
    bool musicOn = false;
    bool effectsOn = false;
    engine::SpriteButton* soundItem = nullptr;
    engine::Menu* soundMenu = nullptr;
    engine::Settings* store = nullptr;
    std::vector<unsigned> loops;  // the looping effects this manager started

private:
    std::vector<unsigned> speeches;  // the spoken prompts started, while they may still play
    std::string speech;
    double speechAt = -1;
};
