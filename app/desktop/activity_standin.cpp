#include "app/desktop/activity_standin.h"

#include <SDL2/SDL.h>
#include <jansson.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "engine/media/renderer.h"
#include "engine/media/widgets.h"
#include "engine/platform/application.h"
#include "services/JavaBridge.h"

using namespace engine;

namespace {

void record(const char* what, const std::string& path = "") {
    json_t* f = json_object();
    json_object_set_new(f, "what", json_string(what));
    if (!path.empty()) json_object_set_new(f, "path", jsonText(path));
    Trace::get().record("activity", f);
}

// A label in the window's pixels (origin bottom left), centred on the point.
void drawLabel(Renderer& r, RefPtr<Label>& slot, const char* text, float size, Rgba colour, Vec2 centre,
               int heightPx) {
    if (!slot) {
        slot = Label::withFont(text, kFallbackFont, size);
        slot->setTextColor(colour);
    }
    slot->setAnchorPoint({0.5f, 0.5f});
    slot->setPosition(centre);
    r.drawTree(slot.get(), AffineTransform{1, 0, 0, -1, 0, float(heightPx)});
}

}  // namespace

ActivityStandIn::ActivityStandIn(int bannerPx) : bannerPx_(std::max(0, bannerPx)) {}

ActivityStandIn::~ActivityStandIn() = default;

void ActivityStandIn::receive(const std::string& json) {
    json_error_t err;
    json_t* root = json_loads(json.c_str(), 0, &err);
    const char* nameText = json_string_value(json_object_get(root, "calling_method_name"));
    std::string name = nameText ? nameText : "";
    json_decref(root);

    if (name == "loadAdMobBanner") {
        if (bannerPx_ <= 0) return;  // a device without ads never answers
        bool before = isBannerShown();
        bannerLoaded_ = true;
        if (!before && isBannerShown()) record("banner-shown");
        reply("returnFromBanner", "{\"bundleid\":\"" + std::to_string(bannerPx_) + "\"}");
    } else if (name == "showAd" || name == "hideAd") {
        setBannerWanted(name == "showAd");
    } else if (name == "requestAdMobInterstitial") {
        reply("returnFromAD");
    } else if (name == "loadAdMobInterstitial") {
        if (++interstitials_ == 1) showInterstitial(true);
        reply("onCloseReturn", "", kInterstitialSeconds);
        replies_.back().closesInterstitial = true;
    } else if (name == "savePhoto") {
        savePhoto();
    } else {
        log("activity stand-in: no answer to %s", json.c_str());
    }
}

void ActivityStandIn::reply(const std::string& name, const std::string& params, double delay) {
    Stage* d = Stage::instance();
    std::string json = "{\"calling_method_name\":\"" + name + "\"";
    if (!params.empty()) json += ",\"calling_method_params\":" + params;
    json += "}";
    replies_.push_back({d ? d->platformFrames() : 0, (d ? d->platformTime() : 0) + delay, json});
}

// As on a phone, the interstitial is an activity over the game's: the game gets the background
// notice when it comes up (its frame loop stops, its sounds pause) and the foreground notice when
// it has gone, before the close reply. Its time runs on the platform's clock.
void ActivityStandIn::showInterstitial(bool shown) {
    record(shown ? "interstitial-shown" : "interstitial-closed");
    Stage* d = Stage::instance();
    Application* app = Application::instance();
    if (shown) {
        if (d) d->beginBackgroundWork();
        if (app) app->onBackground();
    } else {
        if (app) app->onForeground();
        if (d) d->endBackgroundWork();
    }
}

void ActivityStandIn::frame() {
    Stage* d = Stage::instance();
    if (!d) return;
    std::vector<Reply> due;
    std::erase_if(replies_, [&](Reply& r) {
        if (d->platformFrames() <= r.afterFrame || d->platformTime() < r.due - 1e-9) return false;
        due.push_back(std::move(r));
        return true;
    });
    // A delivered reply may make the game send more; those wait for a later frame.
    for (Reply& r : due) {
        if (r.closesInterstitial && --interstitials_ == 0) showInterstitial(false);
        deliverBridgeMessage(r.json);
    }
}

void ActivityStandIn::setBannerWanted(bool wanted) {
    bool before = isBannerShown();
    bannerWanted_ = wanted;
    if (isBannerShown() != before) record(before ? "banner-hidden" : "banner-shown");
}

// A gallery copy is complete or absent: the photo is written under a temporary name and then linked
// to the first free name (a link never replaces a file, so an earlier photo stays as it was). One
// attempt a photo; a failure stops it at once with one log line.
void ActivityStandIn::savePhoto() {
    namespace fs = std::filesystem;
    Files* f = Files::instance();
    std::string from = f->dataFolder() + JavaBridge::kPhotoFile;
    if (!f->fileExists(from)) {
        log("activity stand-in: no photo at %s, nothing saved to the gallery", from.c_str());
        return;
    }
    std::string dir = f->dataFolder() + "gallery/";
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string to;
    for (int n = 1; n < 1000000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "photo-%04d.png", n);
        bool taken = fs::exists(dir + name, ec);
        if (ec) break;
        if (!taken) {
            to = dir + name;
            break;
        }
    }
    std::string part = dir + ".photo.part";
    std::string why;
    if (to.empty())
        why = ec ? ec.message() : "no free name";
    else if (!fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec))
        why = ec.message();
    else if (::link(part.c_str(), to.c_str()) != 0)
        why = std::strerror(errno);
    fs::remove(part, ec);
    if (!why.empty()) {
        log("activity stand-in: cannot save %s to %s: %s", from.c_str(), dir.c_str(), why.c_str());
        return;
    }
    record("photo-saved", to);
}

void ActivityStandIn::draw(Renderer& renderer, int w, int h) {
    SDL_Renderer* sdl = renderer.target();
    if (!sdl) return;
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    if (isBannerShown()) {
        int band = std::min(bannerPx_, h);
        SDL_Rect strip{0, 0, w, band};
        SDL_SetRenderDrawColor(sdl, 38, 110, 214, 255);
        SDL_RenderFillRect(sdl, &strip);
        drawLabel(renderer, bannerText_, "banner ad (desktop stand-in)", std::max(8.0f, band * 0.4f),
                  {255, 255, 255, 255}, {w / 2.0f, float(h) - band / 2.0f}, h);
    }
    if (isInterstitialShown()) {
        SDL_SetRenderDrawColor(sdl, 232, 232, 232, 255);
        SDL_RenderFillRect(sdl, nullptr);
        drawLabel(renderer, interstitialText_, "interstitial ad (desktop stand-in)",
                  std::max(12.0f, w / 22.0f), {40, 40, 40, 255}, {w / 2.0f, h / 2.0f}, h);
    }
}
