#include "shell/Policy.h"

#include "engine/core/action.h"
#include "engine/core/settings.h"
#include "engine/media/texture.h"
#include "shell/Splash.h"

using namespace engine;

Scene* Policy::createScene() {
    return screenScene<Policy>();
}

bool Policy::init() {
    if (!Layer::init()) return false;
    TextureCache::getInstance()->removeAllTextures();
    // Every key below starts each run with this value, whatever an earlier run left behind.
    UserDefault* s = UserDefault::getInstance();
    s->setBoolForKey("scaleY", false);
    s->setIntegerForKey("adData", 0);
    s->setIntegerForKey("totalCoins", 20);
    s->setIntegerForKey("currentLevel", 0);
    s->setBoolForKey("soundState", true);
    s->setBoolForKey("effectState", true);
    s->setBoolForKey("touchState", true);
    s->setBoolForKey("bannerAllowed", false);
    for (int i = 0; i < 10; ++i) s->setBoolForKey(("scene_" + std::to_string(i)).c_str(), i == 0);
    s->setIntegerForKey("useCase", 2);
    s->setIntegerForKey("load", 5);
    s->setIntegerForKey("show", 1);
    return true;
}

void Policy::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    runAction(Sequence::create(DelayTime::create(0.4),
                               CallFunc::create([this] { runScene(Splash::createScene()); })));
}
