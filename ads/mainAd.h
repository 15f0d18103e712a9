#pragma once
// The start-up promotion panel the main menu lays over itself: the promotion picture, the new-apps
// thumbnail, the privacy button and notice, and the main menu's own exit dialog.
#include "ads/loadAd.h"

class mainAd : public loadAd {
public:
    static mainAd* createmainAd(engine::Menu* menu, engine::Layer* layer);
    bool init(engine::Menu* menu, engine::Layer* layer);
    ~mainAd() override;
};
