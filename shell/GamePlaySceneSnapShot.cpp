/*
 * Shows the stored photo stretched over the window, with buttons to save the screen or go home.
 * All the buttons share eventHandler, which tells them apart by comparing pointers. Saving takes
 * two steps: eventHandler hides the menu and starts a capture, and onScreenShot, called with the
 * result, brings the menu back and on success tells the Java side. The capture is given the same
 * file name that init reads the photo from.
 */
#include "shell/GamePlaySceneSnapShot.h"

#include <vector>

#include "services/JavaBridge.h"
#include "ads/exitMenu.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/media/menu.h"
#include "engine/media/texture.h"
#include "engine/media/widgets.h"
#include "services/Coins.h"
#include "shell/Screens.h"

using namespace engine;

namespace {

// The photo, read afresh on every visit (the file is rewritten by every photo taken, so a picture
// kept from an earlier visit would be the wrong one); null with a log line when it cannot be read.
Sprite* loadPhoto(const std::string& path) {
    std::vector<uint8_t> bytes, rgba;
    int w = 0, h = 0;
    // The checks stop at the first failure, so decoding is not tried on a file that could not be
    // read. A picture that gets through has a width and height above zero, which init relies on
    // when it divides by them.
    if (!Files::instance()->readBytes(path, bytes, kMaxPictureFile) || !decodeImage(bytes, w, h, rgba) || w <= 0 || h <= 0) {
        log("snapshot: no photo to show at %s, the background stays empty", path.c_str());
        return nullptr;
    }
    return Sprite::withTexture(Texture::createWithPixels(w, h, std::move(rgba), path));
}

}  // namespace

Scene* GamePlaySceneSnapShot::createScene() {
    return screenScene<GamePlaySceneSnapShot>();
}

bool GamePlaySceneSnapShot::init() {
    if (!Layer::init()) return false;

    coins = Coins::create();
    addChild(coins, 6);
    coins->setLevel(1);
    coins->setBucketPosition({-654, 880});

    auto button = [this](const char* picture, Vec2 at) {
        auto* item = ImageButton::create(picture, picture, [this](Ref* sender) { eventHandler(sender); });
        item->setPosition(at);
        scaleUpDown(item, 0.3f, 1.1f, 1.0f);
        return item;
    };
    homeItem = button("home.png", {84, 220});
    saveItem = button("save.png", {84, 80});
    replayItem = button("replay.png", {84, -60});
    replayItem->setVisible(false);
    menu = Menu::create(homeItem, replayItem, saveItem);
    menu->setPosition(0, 0);
    addChild(menu, 5);

    photo = loadPhoto(Files::instance()->dataFolder() + JavaBridge::kPhotoFile);
    if (photo) {
        photo->setAnchorPoint({0, 0});
        photo->setPosition(0, 0);
        Size window = Stage::instance()->pixelSize();
        Size picture = photo->getContentSize();
        // Each axis gets its own factor, so the photo fills the window even when the proportions
        // differ: a 540 x 1280 picture in a 1080 x 1920 window is scaled by 2 and 1.5.
        photo->setScale(window.width / picture.width, window.height / picture.height);
        addChild(photo, 0);
    }
    TextureStore::instance()->dropUnused();

    exitDialog = exitMenu::createExitMenu(menu, this);
    if (exitDialog) addChild(exitDialog, 100);

    addBlackBand();
    return true;
}

void GamePlaySceneSnapShot::eventHandler(Ref* sender) {
    stopAllEffect();
    playEffect("sounds/selection.mp3", false);
    if (sender == homeItem) {
        homeItem->setEnabled(false);
        Stage::instance()->inputRouter()->removeAllListeners();
        showScreen("MainMenu");
    } else if (sender == replayItem) {
        replayItem->setEnabled(false);
    } else if (sender == saveItem) {
        saveItem->setEnabled(false);
        // Hidden so the buttons are not in the captured frame; onScreenShot shows the menu again.
        menu->setVisible(false);
        playEffect("sounds/camera.mp3", false);
        // The capture completes after the frame is drawn; a screen left by then is gone.
        WeakRef<GamePlaySceneSnapShot> self(this);
        captureFrame(
            [self](bool ok, const std::string& path) {
                if (GamePlaySceneSnapShot* screen = self.get()) screen->onScreenShot(ok, path);
            },
            JavaBridge::kPhotoFile);
    }
}

void GamePlaySceneSnapShot::onScreenShot(bool succeeded, const std::string& path) {
    // Undoes the hiding in eventHandler on both outcomes. The save button is enabled again only on
    // failure, so after a good capture it stays off for this visit.
    menu->setVisible(true);
    if (!succeeded) {
        saveItem->setEnabled(true);
        log("snapshot: the photo was not saved: it could not be captured into %s; save can be tried again",
            path.c_str());
        return;
    }
    JavaBridge::sendMessage("savePhoto");
}
