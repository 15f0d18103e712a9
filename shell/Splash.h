#pragma once
// The maker's animated splash with the publisher jingle; starts the promotion download and moves
// on to the main menu.
#include "ads/loadAd.h"

class Splash : public loadAd {
public:
    static engine::Scene* createScene();
    bool init();
};
