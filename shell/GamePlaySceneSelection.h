#pragma once
// The scene-selection map: an animated landscape with ten places, each starting one story scene,
// a home button back to the main menu, the sound button and the exit dialog.
#include "ads/loadAd.h"

namespace engine {
class Menu;
class ImageButton;
class Timeline;
}  // namespace engine
class exitMenu;

class GamePlaySceneSelection : public loadAd {
public:
    static engine::Scene* createScene();
    bool init();

    // The home button's action.
    void eventHandler(engine::Ref* sender);
    // The place touched last: n - 1 for "btnClick" + n (0 until one is touched).
    int getSelectedIndex() const { return selectedIndex; }

private:
    void onPlaceTouched(int index);

    engine::ImageButton* homeButton = nullptr;
    engine::Menu* menu = nullptr;
    engine::Node* map = nullptr;
    engine::Timeline* mapTimeline = nullptr;
    int selectedIndex = 0;
    exitMenu* exitDialog = nullptr;
};
