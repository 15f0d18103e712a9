#include "shell/Splash.h"

#include "ads/Promotion.h"
#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/media/texture.h"
#include "engine/media/widgets.h"
#include "engine/net/http.h"
#include "engine/scenefile/scenefile.h"
#include "shell/MainMenu.h"

using namespace engine;

Scene* Splash::createScene() {
    return screenScene<Splash>();
}

bool Splash::init() {
    if (!Layer::init()) return false;
    TextureCache::getInstance()->removeAllTextures();

    // The promotion state starts empty at every launch; the downloader fills it in as it goes.
    Promotion::resetKeys();

    burst = ParticleSystem::create("particles/onPodium.plist");
    burst->setPosition(320, 430);
    addChild(burst, 6);
    burst->stopSystem();  // waits for the jingle

    splashNode = CSLoader::createNode("splashPortQV.csb");
    splashTimeline = CSLoader::createTimeline("splashPortQV.csb");
    splashTimeline->gotoFrameAndPause(0);
    splashNode->setPosition(320, 480);
    splashNode->setAnchorPoint({0.5f, 0.5f});
    addChild(splashNode, 0);
    splashNode->runAction(splashTimeline);

    Promotion::instance()->callForLinks();

    // The menu comes whether or not the promotion requests have finished: they are cut off here.
    splashNode->runAction(Sequence::create(DelayTime::create(5.0), CallFunc::create([this] {
                                               if (leaving) return;
                                               HttpClient::destroyInstance();
                                               loadNextScene();
                                           })));
    return true;
}

void Splash::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    runAction(Sequence::create(CallFunc::create([this] { splashTimeline->play("timeLineSN", false); }),
                               DelayTime::create(1.0), CallFunc::create([this] {
                                   burst->resetSystem();
                                   playEffect("allPubSounds/lumora.mp3", false);
                               }),
                               DelayTime::create(1.66)));
}

void Splash::loadNextScene() {
    if (leaving) return;
    log("load next scene crash");
    leaving = true;
    runAction(Sequence::create(DelayTime::create(1.0), CallFunc::create([this] {
                                   Director::getInstance()->getEventDispatcher()->removeAllEventListeners();
                                   runScene(MainMenu::createScene());
                               })));
}
