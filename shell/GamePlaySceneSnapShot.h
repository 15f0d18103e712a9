#pragma once
// The photo the birthday party has just taken, full screen, with a button that saves it to the
// device's gallery (through the Java side) and a home button back to the main menu.
#include <string>

#include "ads/loadAd.h"

namespace engine {
class Menu;
class ImageButton;
class Sprite;
}  // namespace engine
class Coins;
class exitMenu;

class GamePlaySceneSnapShot : public loadAd {
public:
    static engine::Scene* createScene();
    bool init();

    // The action of the home, save and replay buttons.
    void eventHandler(engine::Ref* sender);
    // The capture has finished: on success the Java side is asked to store it in the gallery; the
    // buttons come back either way (after a failure save can be tried again).
    void onScreenShot(bool succeeded, const std::string& path);

private:
    Coins* coins = nullptr;
    engine::ImageButton* homeItem = nullptr;
    engine::ImageButton* saveItem = nullptr;
    engine::ImageButton* replayItem = nullptr;
    engine::Menu* menu = nullptr;
    engine::Sprite* photo = nullptr;  // null when the photo could not be read
    exitMenu* exitDialog = nullptr;
};
