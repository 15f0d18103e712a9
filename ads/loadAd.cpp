#include "ads/loadAd.h"

#include "services/JavaBridge.h"
#include "engine/core/action.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "engine/media/menu.h"
#include "engine/media/widgets.h"
#include "services/SettingsKeys.h"

using namespace engine;

void loadAd::loadInterAd(Layer* layer, Menu* menu) {
    adLayer = layer;
    adMenu = menu;
    Settings* store = Settings::instance();
    Size vs = Stage::instance()->getVisibleSize();
    float W = vs.width, H = vs.height;

    adCover = Sprite::create("Adloading/bg.png");
    adCover->setAnchorPoint({0, 0});
    adCover->setPosition(0, 0);
    layer->addChild(adCover, 9);
    if (adMenu) adMenu->setEnabled(false);

    store->writeBool(key::isOnLoading, true);
    JavaBridge::sendMessage("hideAd");
    layer->setScaleY(1.0f);

    auto* bg = Sprite::create("Adloading/bg.png");
    bg->setPosition(W / 2, H / 2);
    if (W < H) bg->setRotation(90);
    adCover->addChild(bg, 1);
    adTextBg = Sprite::create("Adloading/textBg.png");
    adTextBg->setPosition(W / 2, H / 2 + 13 * H / 100);
    adCover->addChild(adTextBg, 2);
    adStrip = Sprite::create("Adloading/strip.png");
    adStrip->setPosition(W / 2, H / 2 - 34 * H / 100);
    adCover->addChild(adStrip, 3);
    adBar = RevealBar::create(Sprite::create("Adloading/bar.png"));
    adBar->setRevealFrom({0, 0.5f});
    adBar->setRevealAxes({1, 0});
    adBar->setPercent(0);
    adBar->setPosition(adStrip->getPosition());
    adCover->addChild(adBar, 2);
    adTitleParticles = ParticleSystem::create("Adloading/title.plist");
    adTitleParticles->setPosition(adTextBg->getPosition());
    adCover->addChild(adTitleParticles, 2);

    Size t = adTextBg->getContentSize();
    adPub = Sprite::create("Adloading/pub.png");
    adPub->setPosition(t.width / 2, t.height / 2 + 25.7f * t.height / 100);
    adTextBg->addChild(adPub, 2);
    adTitle = Sprite::create("Adloading/title.png");
    adTitle->setPosition(t.width / 2, t.height / 2 - 3.7f * t.height / 100);
    adTextBg->addChild(adTitle, 2);
    adTitle->runAction(
        Forever::create(Sequence::create(MoveBy::create(1.0, {0, 10}), MoveBy::create(1.0, {0, -10}))));
    adTitle->runAction(
        Forever::create(Sequence::create(MoveBy::create(2.1, {5, 0}), MoveBy::create(2.1, {-5, 0}))));

    JavaBridge::addSelector(
        "AdSelectors", "returnFromAD",
        [](Node* target, const JavaBridge::Params& p) {
            dynamic_cast<loadAd*>(target)->returnFromAD(target, p);
        },
        this);
    JavaBridge::sendMessage("requestAdMobInterstitial", {{"bundleid", "loadADMob"}});

    // The policy values come from the maker's server. A bar time or ad delay of more than half a
    // minute takes its default. A useCase other than 1 to 3 would keep the cover up until an ad that
    // was never asked for closes: the cover then keeps its own timing (the bar fills in "load"
    // seconds, then it goes) and no interstitial is asked for.
    auto policy = [store](const char* key, int def, int lo, int hi) {
        int v = store->readInt(key, def);
        if (v >= lo && v <= hi) return v;
        log("ad cover: %s = %d is out of %d..%d, using %d", key, v, lo, hi, def);
        return def;
    };
    int useCase = store->readInt(key::useCase, 2);
    bool knownCase = useCase >= 1 && useCase <= 3;
    if (!knownCase)
        log("ad cover: useCase = %d is not 1 to 3: the cover's own timing, no interstitial", useCase);
    int load = policy(key::load, 5, 0, 30);
    int show = policy(key::show, 1, 0, 30);
    auto showInterstitial = Call::create([this] {
        JavaBridge::addSelector(
            "AdSelectors", "onCloseReturn",
            [](Node* target, const JavaBridge::Params& p) {
                dynamic_cast<loadAd*>(target)->onCloseReturn(target, p);
            },
            this);
        JavaBridge::sendMessage("loadAdMobInterstitial", {{"bundleid", "loadADMob"}});
    });
    auto coverDone = [this] {
        Settings::instance()->writeBool(key::isOnLoading, false);
        JavaBridge::sendMessage("showAd");
        setSceneScale(adLayer);
    };
    if (useCase != 3) {
        adBar->runAction(Sequence::create(Wait::create(1.0), RevealTo::create(load, 100),
                                          Call::create(coverDone), Wait::create(0.2),
                                          Call::create([this] { removeCover(); })));
        if (knownCase) layer->runAction(Sequence::create(Wait::create(show + 1.0), showInterstitial));
    } else {
        layer->runAction(Sequence::create(Wait::create(0.2), showInterstitial, Wait::create(0.2),
                                          Call::create(coverDone), Call::create([this] { removeCover(); })));
    }
}

void loadAd::removeCover() {
    // Both the timers and onCloseReturn can get here. After the first call the pointer is null, so
    // a second one only enables the menu.
    if (adCover) adCover->detachFromParent(true);
    adCover = nullptr;
    adBar = nullptr;
    if (adMenu) adMenu->setEnabled(true);
}

void loadAd::onExit() {
    if (adCover) Settings::instance()->writeBool(key::isOnLoading, false);
    adCover = nullptr;  // it leaves with the screen
    adBar = nullptr;
    Animations::onExit();
}

void loadAd::onCloseReturn(Node*, const std::map<std::string, std::string>&) {
    if (adBar) adBar->stopAllActions();
    setSceneScale(adLayer);
    Settings::instance()->writeBool(key::isOnLoading, false);
    removeCover();
}

void loadAd::returnFromAD(Node*, const std::map<std::string, std::string>&) {
    log("returnFromAD");
}
