#include "shell/Policy.h"

#include "engine/core/action.h"
#include "engine/core/settings.h"
#include "engine/media/texture.h"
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
    s->writeBool("scaleY", false);
    s->writeInt("adData", 0);
    s->writeInt("totalCoins", 20);
    s->writeInt("currentLevel", 0);
    s->writeBool("soundState", true);
    s->writeBool("effectState", true);
    s->writeBool("touchState", true);
    s->writeBool("bannerAllowed", false);
    for (int i = 0; i < 10; ++i) s->writeBool(("scene_" + std::to_string(i)).c_str(), i == 0);
    s->writeInt("useCase", 2);
    s->writeInt("load", 5);
    s->writeInt("show", 1);
    return true;
}

void Policy::onEntered() {
    loadAd::onEntered();
    runAction(Sequence::create(Wait::create(0.4), Call::create([] { showScreen("Splash"); })));
}
