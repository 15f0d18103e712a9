#include "services/loadBanner.h"

#include "services/JavaBridge.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "services/SettingsKeys.h"

using engine::Settings;

void loadBanner::setScale() {
    // The handler is in place before the request leaves, so a Java side that answers at once is heard.
    JavaBridge::addSelector(
        "bannerSel", "returnFromBanner",
        [](engine::Node* target, const JavaBridge::Params& p) {
            if (auto* b = dynamic_cast<loadBanner*>(target)) b->returnFromBanner(target, p);
        },
        bannerLayer ? static_cast<engine::Node*>(bannerLayer) : this);
    JavaBridge::sendMessage("loadAdMobBanner", {{"bundleid", "loadADMob"}});
}

void loadBanner::returnFromBanner(engine::Node*, const std::map<std::string, std::string>&) {}

void loadBanner::loadBannerAd(engine::Layer* layer) {
    if (!Settings::instance()->readBool(key::scaleY, false)) {
        bannerLayer = layer;
        setScale();
    } else {
        setSceneScale(layer);
    }
}

void loadBanner::setSceneScale(engine::Layer* layer) {
    Settings* s = Settings::instance();
    if (!s->readBool(key::scaleY, false)) {
        if (s->readBool(key::bannerAllowed, false)) {
            bannerLayer = layer;
            setScale();
        }
        return;
    }
    JavaBridge::sendMessage("showAd");
    engine::Stage* d = engine::Stage::instance();
    float adSize = float(s->readInt(key::adData, 0));
    int height = int(d->surface()->getScaleY() * d->pixelSize().height);
    engine::log("ad size form java %f", adSize);
    engine::log("device scene height %d", height);
    // The report was checked against the screen it came for; a screen made smaller since is not
    // flipped or shrunk to nothing either.
    float scale = height > 0 && adSize * JavaBridge::kMaxBannerShareDivisor <= float(height)
                      ? 1.0f - adSize / float(height)
                      : 1.0f;
    engine::log("scale of scene %f", scale);
    if (!layer) return;
    layer->setAnchorPoint({0, 0});
    layer->setScaleY(scale);
}
