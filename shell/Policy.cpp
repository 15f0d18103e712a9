/*
 * Resets the stored settings in init and, 0.4 seconds after the screen has been entered, switches
 * to the splash.
 */
#include "shell/Policy.h"

#include "engine/core/action.h"
#include "engine/core/settings.h"
#include "engine/media/texture.h"
#include "services/SettingsKeys.h"
#include "shell/Screens.h"

using namespace engine;

Scene* Policy::createScene() {
    return screenScene<Policy>();
}

bool Policy::init() {
    if (!Layer::init()) return false;
    TextureStore::instance()->dropAll();
    // Every key below starts each run with this value, whatever an earlier run left behind.
    Settings* s = Settings::instance();
    // No banner is reported yet: with scaleY false, loadBannerAd asks for one instead of shrinking
    // the layer by adData.
    s->writeBool(key::scaleY, false);
    s->writeInt(key::adData, 0);
    s->writeInt(key::totalCoins, 20);
    s->writeInt(key::currentLevel, 0);
    s->writeBool(key::soundState, true);
    s->writeBool(key::effectState, true);
    s->writeBool(key::touchState, true);
    s->writeBool(key::bannerAllowed, false);
    // Only scene_0 starts true; scene_1 to scene_9 start false.
    for (int i = 0; i < 10; ++i) s->writeBool(key::scene(i).c_str(), i == 0);
    s->writeInt(key::useCase, 2);
    s->writeInt(key::load, 5);
    s->writeInt(key::show, 1);
    return true;
}

void Policy::onEntered() {
    loadAd::onEntered();
    runAction(Sequence::create(Wait::create(0.4), Call::create([] { showScreen("Splash"); })));
}
