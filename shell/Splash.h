#pragma once
// The maker's animated splash with the publisher jingle: resets the promotion state, starts the
// promotion download and moves on to the main menu about six seconds after it was built, whether
// or not the downloads have finished.
#include "ads/loadAd.h"

namespace engine {
class ParticleSystem;
class Timeline;
}  // namespace engine

class Splash : public loadAd {
public:
    static engine::Scene* createScene();
    bool init() override;
    void onEntered() override;
    // Starts the one switch to the main menu (1.0 s, then the fade); later calls do nothing.
    void loadNextScene();

private:
    engine::Node* splashNode = nullptr;
    engine::Timeline* splashTimeline = nullptr;
    engine::ParticleSystem* burst = nullptr;
    bool leaving = false;
};
