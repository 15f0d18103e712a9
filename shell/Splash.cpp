#include "shell/Splash.h"

#include "ads/Promotion.h"
#include "engine/core/action.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "engine/media/texture.h"
#include "engine/media/widgets.h"
#include "engine/net/http.h"
#include "engine/scenefile/scenefile.h"
#include "shell/Screens.h"

using namespace engine;

Scene* Splash::createScene() {
    return screenScene<Splash>();
}

bool Splash::init() {
    if (!Layer::init()) return false;
    TextureStore::instance()->dropAll();

    // The promotion state starts empty at every launch; the downloader fills it in as it goes.
    Promotion::resetKeys();

    burst = ParticleSystem::create("particles/onPodium.plist");
    burst->setPosition(320, 430);
    addChild(burst, 6);
    burst->stopEmitting();  // waits for the jingle

    splashNode = SceneFile::loadNode("splashPortQV.csb");
    splashTimeline = SceneFile::loadTimeline("splashPortQV.csb");
    splashTimeline->holdAt(0);
    splashNode->setPosition(320, 480);
    splashNode->setAnchorPoint({0.5f, 0.5f});
    addChild(splashNode, 0);
    splashNode->runAction(splashTimeline);

    Promotion::instance()->callForLinks();

    // The menu comes whether or not the promotion requests have finished: they are cut off here.
    splashNode->runAction(Sequence::create(Wait::create(5.0), Call::create([this] {
                                               if (leaving) return;
                                               HttpClient::dropInstance();
                                               loadNextScene();
                                           })));
    return true;
}

void Splash::onEntered() {
    loadAd::onEntered();
    // The sequence's first row plays in this frame, the one the screen became ready in: an action
    // started now would take its first step only in the next frame.
    splashTimeline->play("timeLineSN", false);
    runAction(Sequence::create(Wait::create(1.0), Call::create([this] {
                                   burst->restart();
                                   playEffect("allPubSounds/lumora.mp3", false);
                               }),
                               Wait::create(1.66)));
}

void Splash::loadNextScene() {
    if (leaving) return;
    log("load next scene crash");
    leaving = true;
    runAction(Sequence::create(Wait::create(1.0), Call::create([] {
                                   Stage::instance()->inputRouter()->removeAllListeners();
                                   showScreen("MainMenu");
                               })));
}
