#include "ads/loadAd.h"

#include "ads/JavaBridge.h"
#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/media/menu.h"
#include "engine/media/widgets.h"

using namespace engine;

void loadAd::loadInterAd(Layer* layer, Menu* menu) {
    adLayer = layer;
    adMenu = menu;
    UserDefault* store = UserDefault::getInstance();
    Size vs = Director::getInstance()->getVisibleSize();
    float W = vs.width, H = vs.height;

    adCover = Sprite::create("Adloading/bg.png");
    adCover->setAnchorPoint({0, 0});
    adCover->setPosition(0, 0);
    layer->addChild(adCover, 9);
    if (adMenu) adMenu->setEnabled(false);

    store->setBoolForKey("isOnLoading", true);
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
    adBar = ProgressTimer::create(Sprite::create("Adloading/bar.png"));
    adBar->setMidpoint({0, 0.5f});
    adBar->setBarChangeRate({1, 0});
    adBar->setPercentage(0);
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
        RepeatForever::create(Sequence::create(MoveBy::create(1.0, {0, 10}), MoveBy::create(1.0, {0, -10}))));
    adTitle->runAction(
        RepeatForever::create(Sequence::create(MoveBy::create(2.1, {5, 0}), MoveBy::create(2.1, {-5, 0}))));

    JavaBridge::addSelector(
        "AdSelectors", "returnFromAD",
        [](Node* target, const JavaBridge::Params& p) {
            dynamic_cast<loadAd*>(target)->returnFromAD(target, p);
        },
        this);
    JavaBridge::sendMessage("requestAdMobInterstitial", {{"bundleid", "loadADMob"}});

    // The policy values come from the maker's server. A policy that would keep the cover up for good
    // (a useCase other than 1 to 3 has no timer and no close reply registered) or for longer than
    // half a minute takes its default instead.
    auto policy = [store](const char* key, int def, int lo, int hi) {
        int v = store->getIntegerForKey(key, def);
        if (v >= lo && v <= hi) return v;
        log("ad cover: %s = %d is out of %d..%d, using %d", key, v, lo, hi, def);
        return def;
    };
    int useCase = policy("useCase", 2, 1, 3);
    int load = policy("load", 5, 0, 30);
    int show = policy("show", 1, 0, 30);
    auto showInterstitial = CallFunc::create([this] {
        JavaBridge::addSelector(
            "AdSelectors", "onCloseReturn",
            [](Node* target, const JavaBridge::Params& p) {
                dynamic_cast<loadAd*>(target)->onCloseReturn(target, p);
            },
            this);
        JavaBridge::sendMessage("loadAdMobInterstitial", {{"bundleid", "loadADMob"}});
    });
    auto coverDone = [this] {
        UserDefault::getInstance()->setBoolForKey("isOnLoading", false);
        JavaBridge::sendMessage("showAd");
        setSceneScale(adLayer);
    };
    if (useCase == 1 || useCase == 2) {
        adBar->runAction(Sequence::create(DelayTime::create(1.0), ProgressTo::create(load, 100),
                                          CallFunc::create(coverDone), DelayTime::create(0.2),
                                          CallFunc::create([this] { removeCover(); })));
        layer->runAction(Sequence::create(DelayTime::create(show + 1.0), showInterstitial));
    } else {
        layer->runAction(Sequence::create(DelayTime::create(0.2), showInterstitial, DelayTime::create(0.2),
                                          CallFunc::create(coverDone),
                                          CallFunc::create([this] { removeCover(); })));
    }
}

void loadAd::removeCover() {
    if (adCover) adCover->removeFromParentAndCleanup(true);
    adCover = nullptr;
    adBar = nullptr;
    if (adMenu) adMenu->setEnabled(true);
}

void loadAd::onCloseReturn(Node*, const std::map<std::string, std::string>&) {
    if (adBar) adBar->stopAllActions();
    setSceneScale(adLayer);
    UserDefault::getInstance()->setBoolForKey("isOnLoading", false);
    removeCover();
}

void loadAd::returnFromAD(Node*, const std::map<std::string, std::string>&) {
    log("returnFromAD");
}
