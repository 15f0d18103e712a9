#pragma once
// The start-up promotion panel the main menu lays over itself: the promotion picture, the new-apps
// thumbnail, the privacy button and notice, and the main menu's own exit dialog.
#include <functional>
#include <string>

#include "ads/exitMenu.h"
#include "ads/loadAd.h"

namespace engine {
class Sprite;
class Timeline;
}  // namespace engine

class mainAd : public loadAd {
public:
    static mainAd* createmainAd(engine::Menu* menu, engine::Layer* layer);
    using loadAd::init;
    bool init(engine::Menu* menu, engine::Layer* layer);
    ~mainAd() override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    // The back key (once the exit dialog is built).
    void onBack();

private:
    void noticeAtStart();
    void startReceived(const engine::HttpResponse& r);
    void showThumbnail(const std::string& picture);
    void showTile();
    // Makes "privacyBtn" visible, unless the first switch is off and the second on.
    void restorePrivacyButton();
    // Restores the privacy button and slides the notice out (when it is in).
    void closeNotice();
    // Opens the gate after a delay, runs `then`, writes "isAdShowing" = false when `adGone`, and
    // enables the menu.
    void reopenAfter(double seconds, bool adGone, std::function<void()> then = {});
    // Slides the promotion picture out; a tap on it then opens the advertised app.
    void closeAd(bool openAdvertisedApp);
    // Closes the exit dialog from one of its buttons.
    void closeExit();
    bool inside(engine::Node* node, engine::Touch* touch) const;

    engine::Menu* menuMenu = nullptr;
    engine::Layer* menuLayer = nullptr;
    bool onMain = false;
    bool exitReady = false, adReady = false, thumbReady = false;

    engine::Node* panel = nullptr;
    engine::Timeline* timeline = nullptr;
    engine::Sprite* ad = nullptr;
    engine::Node* adCross = nullptr;
    engine::Sprite* newImg = nullptr;
    engine::Node* newAppImages = nullptr;
    engine::Node* privacyBtn = nullptr;
    engine::Node* modal = nullptr;
    engine::Node* modalCross = nullptr;
    engine::Node* link = nullptr;
    engine::Node* btnOk = nullptr;

    StartRules rules;
    static constexpr float kTileSize = 120;
    int tileIndex = 0;

    bool noticeOpen = false;
    bool firstBack = true;
    bool noticeClosedOnce = false;
    ExitDialog exitDialog;
};
