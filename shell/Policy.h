#pragma once
// The first screen: writes the per-run defaults of the stored settings, then hands over to the splash.
#include "ads/loadAd.h"

class Policy : public loadAd {
public:
    static engine::Scene* createScene();
    bool init() override;
    void onEntered() override;
};
