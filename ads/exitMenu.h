#pragma once
// The exit dialog the back key opens on the map, the snapshot screen and every story scene:
// "yes" ends the game, "no" closes it; with the maker's exit promotion it also shows two app tiles
// and a rate-us button.
#include <string>
#include <vector>

#include "ads/loadAd.h"

namespace engine {
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Timeline;
}  // namespace engine

class exitMenu : public loadAd {
public:
    // Creates the dialog for that screen (the caller adds it to its layer).
    static exitMenu* createExitMenu(engine::Menu* menu, engine::Layer* layer);
    bool init(engine::Menu* menu, engine::Layer* layer);
    ~exitMenu() override;
};
