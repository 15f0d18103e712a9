#include "services/Music.h"

#include "engine/audio/audio.h"
#include "engine/core/settings.h"
#include "engine/media/menu.h"

using engine::AudioEngine;

Music::Music() : store(engine::UserDefault::getInstance()) {
    musicOn = store->getBoolForKey("soundState", false);
    effectsOn = store->getBoolForKey("effectState", false);
    AudioEngine::getInstance()->setBackgroundMusicVolume(musicOn ? 1.0f : 0.0f);
}

void Music::playbackGroundMusic(const std::string& file) {
    if (musicOn) AudioEngine::getInstance()->playBackgroundMusic(file, true);
}

void Music::setbackGroundMusicVolume(float volume) {
    AudioEngine::getInstance()->setBackgroundMusicVolume(volume);
}

unsigned Music::playEffect(const std::string& file, bool loop) {
    if (!effectsOn) return 0;
    return AudioEngine::getInstance()->playEffect(file, loop, 1.0f, 0.0f, 1.0f);
}

void Music::stopEffect(unsigned id) {
    AudioEngine::getInstance()->stopEffect(id);
}

void Music::stopAllEffect() {
    AudioEngine::getInstance()->stopAllEffects();
}

void Music::addSoundButton(float x, float y, engine::Layer* layer) {
    const char* picture = musicOn ? "soundOn.png" : "soundOff.png";
    soundItem =
        engine::MenuItemSprite::create(engine::Sprite::create(picture), engine::Sprite::create(picture),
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
    if (!store->getBoolForKey("touchState", true)) return;
    musicOn = !musicOn;
    store->setBoolForKey("soundState", musicOn);
    setbackGroundMusicVolume(musicOn ? 1.0f : 0.0f);
    const char* picture = musicOn ? "soundOn.png" : "soundOff.png";
    if (soundItem) {
        soundItem->setNormalImage(engine::Sprite::create(picture));
        soundItem->setSelectedImage(engine::Sprite::create(picture));
    }
}
