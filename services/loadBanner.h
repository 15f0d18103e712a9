#pragma once
// The lowest layer of every screen: asks the Java side for a banner ad and shrinks a screen
// vertically so the banner, shown at the top, does not cover the design area.
#include <map>
#include <string>

#include "engine/core/node.h"

class loadBanner : public engine::Layer {
public:
    // Asks for a banner for that layer (the main menu's play button).
    void loadBannerAd(engine::Layer* layer);
    // Applies the banner shrink to that layer (exit dialog, ad cover, story scenes after a photo).
    void setSceneScale(engine::Layer* layer);
    // Sends "loadAdMobBanner" and registers "returnFromBanner" in "bannerSel".
    void setScale();
    // The "returnFromBanner" reply: nothing by itself (the bridge handles the banner report).
    void returnFromBanner(engine::Node* sender, const std::map<std::string, std::string>& params);

private:
    engine::Layer* bannerLayer = nullptr;  // the layer to shrink when the banner report arrives
};
