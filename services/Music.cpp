/*
 * Plays music and effects according to two switches read from the settings at construction, and
 * remembers the ids of the loops and spoken prompts it starts. Those ids let a screen stop its own
 * loops or ask whether speech is still playing, while the audio engine itself is shared by all
 * managers.
 */
#include "services/Music.h"

#include "engine/audio/audio.h"
#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "engine/media/menu.h"
#include "services/SettingsKeys.h"

using engine::Audio;

Music::Music() : store(engine::Settings::instance()) {
    musicOn = store->readBool(key::soundState, false);
    effectsOn = store->readBool(key::effectState, false);
    Audio::instance()->setMusicVolume(musicOn ? 1.0f : 0.0f);
}

void Music::playbackGroundMusic(const std::string& file) {
    // With music off the file is not started at all, so a later toggle only raises the volume and
    // does not begin this track.
    if (musicOn) Audio::instance()->playMusic(file, true);
}

void Music::setbackGroundMusicVolume(float volume) {
    Audio::instance()->setMusicVolume(volume);
}

unsigned Music::playEffect(const std::string& file, bool loop) {
    bool spoken = file.find("/speaking/") != std::string::npos;
    if (spoken) {
        engine::Stage* stage = engine::Stage::instance();
        // Recorded before the switch is checked, so a muted prompt still counts as the last one
        // asked for.
        speech = file;
        speechAt = stage ? stage->getGameTime() : 0;
    }
    if (!effectsOn) return 0;
    unsigned id = Audio::instance()->playEffect(file, loop, 1.0f, 0.0f, 1.0f);
    if (loop) loops.push_back(id);
    if (spoken) {
        // Finished prompts are dropped here, which keeps the list from growing with every prompt.
        std::erase_if(speeches, [](unsigned s) { return !Audio::instance()->isEffectPlaying(s); });
        speeches.push_back(id);
    }
    return id;
}

bool Music::speaking() const {
    for (unsigned id : speeches)
        if (Audio::instance()->isEffectPlaying(id)) return true;
    return false;
}

void Music::stopOwnLoops() {
    // An id stays listed after its loop was stopped elsewhere, hence the check before stopping.
    for (unsigned id : loops)
        if (Audio::instance()->isEffectPlaying(id)) Audio::instance()->stopEffect(id);
    loops.clear();
}

void Music::stopEffect(unsigned id) {
    Audio::instance()->stopEffect(id);
}

void Music::stopEarlierEffects() {
    engine::Stage* stage = engine::Stage::instance();
    Audio::instance()->stopEffectsStartedBefore(stage ? stage->getGameTime() : 0);
}

void Music::stopAllEffect() {
    Audio::instance()->stopAllEffects();
}

void Music::addSoundButton(float x, float y, engine::Layer* layer) {
    const char* picture = musicOn ? "soundOn.png" : "soundOff.png";
    // The callback holds this, so the manager must outlive the button.
    soundItem = engine::SpriteButton::create(engine::Sprite::create(picture), engine::Sprite::create(picture),
                                             [this](engine::Ref* sender) { menuSoundCallback(sender); });
    soundItem->setPosition(x, y);
    soundMenu = engine::Menu::create(soundItem);
    soundMenu->setPosition(0, 0);
    layer->addChild(soundMenu, 2);
}

void Music::menuSoundCallback(engine::Ref* sender) {
    if (sender == soundItem) toggleSound();
}

void Music::toggleSound() {
    // The touch gate is read straight from the store: a sound manager is not a screen.
    if (!store->readBool(key::touchState, true)) return;
    // Only this manager's copy changes; others already built keep the value they read. Effects
    // have their own switch.
    musicOn = !musicOn;
    store->writeBool(key::soundState, musicOn);
    setbackGroundMusicVolume(musicOn ? 1.0f : 0.0f);
    const char* picture = musicOn ? "soundOn.png" : "soundOff.png";
    // Null until addSoundButton() has run; the toggle works without a button.
    if (soundItem) {
        soundItem->setUpImage(engine::Sprite::create(picture));
        soundItem->setDownImage(engine::Sprite::create(picture));
    }
}
