#pragma once
// The desktop stand-in for the app's Java activity. The desktop binary gives it to the host as the
// Java side (sendToJavaSide); it answers what the game sends as the activity does on a phone,
// through the same bridge entry (deliverBridgeMessage), always on a later frame:
//
//   "loadAdMobBanner"           the banner report: returnFromBanner with "bundleid" = the banner
//                               height in pixels (--banner PX); 0 means no answer ever, as a device
//                               without ads
//   "showAd", "hideAd"          the loaded banner is shown at the top of the screen, or hidden
//   "requestAdMobInterstitial"  "returnFromAD"
//   "loadAdMobInterstitial"     a stand-in interstitial for 1.5 s, then "onCloseReturn"; as the
//                               activity on top, it sends the game the background notice when it
//                               comes up and the foreground notice when it goes (the game's time
//                               stands still meanwhile: the 1.5 s are the platform's)
//   "savePhoto"                 "GalleryImageName.png" of the writable folder copied into its
//                               "gallery/" folder under a new name, never over an earlier photo;
//                               the copy is complete or absent, one attempt a photo
//
// In a window it draws the banner strip and the interstitial over the scene (the canvas's overlay).
// Trace: "activity" {what: banner-shown, banner-hidden, interstitial-shown, interstitial-closed,
// photo-saved (with path)}.
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/platform/host.h"

namespace engine {
class Label;
}

class ActivityStandIn : public engine::JavaSideStandIn {
public:
    static constexpr double kInterstitialSeconds = 1.5;

    explicit ActivityStandIn(int bannerPx);
    ~ActivityStandIn() override;

    // A message from the game to the Java side.
    void receive(const std::string& json) override;
    // Delivers the replies that are due (a frame hook of the host).
    void frame() override;
    // Draws what it shows over the frame: the banner strip, the interstitial panel.
    void draw(engine::Renderer& renderer, int widthPx, int heightPx) override;

    bool isBannerShown() const { return bannerLoaded_ && bannerWanted_; }
    bool isInterstitialShown() const { return interstitials_ > 0; }
    bool coversGame() const override { return isInterstitialShown(); }

private:
    struct Reply {
        unsigned long afterFrame = 0;  // delivered in a frame after this one
        double due = 0;                // and not before this game time
        std::string json;
        bool closesInterstitial = false;
    };
    void reply(const std::string& name, const std::string& params = "", double delay = 0);
    void setBannerWanted(bool wanted);
    void showInterstitial(bool shown);
    void savePhoto();

    int bannerPx_ = 0;
    bool bannerLoaded_ = false, bannerWanted_ = false;
    int interstitials_ = 0;
    std::vector<Reply> replies_;
    engine::RefPtr<engine::Label> bannerText_, interstitialText_;
};
