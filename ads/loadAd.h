#pragma once
// The class every screen derives from. Its own work is the interstitial ad: the full-screen
// ad-loading cover with a progress bar while the Java side prepares and shows an interstitial.
#include <map>
#include <string>
#include <utility>

#include "services/Animations.h"
#include "services/Music.h"

namespace engine {
class Menu;
class ParticleSystem;
class RevealBar;
class Sprite;
}  // namespace engine

class loadAd : public Animations, public Music {
public:
    // Puts up the cover on the screen layer and hands over to the Java side's interstitial.
    void loadInterAd(engine::Layer* layer, engine::Menu* menu);
    void onCloseReturn(engine::Node* sender, const std::map<std::string, std::string>& params);
    void returnFromAD(engine::Node* sender, const std::map<std::string, std::string>& params);
    // The cover goes with its screen: a screen that leaves with the cover up clears "isOnLoading".
    // A screen that overrides this calls it.
    void onExit() override;
    // Whether the ad-loading cover is up over the screen.
    bool isAdCoverShown() const { return adCover != nullptr; }

private:
    void removeCover();

    engine::Layer* adLayer = nullptr;
    engine::Menu* adMenu = nullptr;
    engine::Sprite* adCover = nullptr;
    engine::Sprite* adStrip = nullptr;
    engine::Sprite* adTextBg = nullptr;
    engine::Sprite* adPub = nullptr;
    engine::Sprite* adTitle = nullptr;
    engine::ParticleSystem* adTitleParticles = nullptr;
    engine::RevealBar* adBar = nullptr;
};

// Two-phase creation: allocate, initialise, hand to the deferred releases — or destroy and return
// null when the initialisation fails.
template <class T, class... A>
T* createScreen(A&&... args) {
    T* t = new T();
    if (t->init(std::forward<A>(args)...)) {
        t->releaseLater();
        return t;
    }
    delete t;
    return nullptr;
}

// A screen's scene: a new scene (with a physics world when asked) holding a new layer of the screen;
// the scene stays empty when the layer's initialisation fails.
template <class T>
engine::Scene* screenScene(bool withPhysics = false) {
    engine::Scene* scene = withPhysics ? engine::Scene::withPhysics() : engine::Scene::create();
    if (T* layer = createScreen<T>()) scene->addChild(layer);
    return scene;
}
