#include "engine/platform/host.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "engine/media/canvas.h"
#include "engine/net/http.h"
#include "engine/net/url.h"

namespace engine {

namespace {
LaunchOptions g_launch;

Size windowSizeFor(const LaunchOptions& o) {
    if (o.sizeGiven) return o.frameSize;
    SDL_Rect usable{0, 0, 1280, 800};
    SDL_GetDisplayUsableBounds(0, &usable);
    float h = std::max(480.0f, usable.h * 0.9f);
    return {std::floor(h * 2 / 3), std::floor(h)};
}
// The desktop data folder is named after the game, in lower case.
std::string dataFolderName(const std::string& product) {
    std::string folder = product.empty() ? "engine" : product;
    for (char& c : folder) c = char(std::tolower(static_cast<unsigned char>(c)));
    return folder;
}
}  // namespace

const LaunchOptions& LaunchOptions::current() {
    return g_launch;
}

Host::Host(const LaunchOptions& opts) : opts_(opts) {
    g_launch = opts;
    if (opts.headless) {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    RuntimeOptions ro;
    ro.contentRoot = opts.contentDir;
    ro.dataDir = opts.dataDir;
    ro.frameSize = opts.frameSize;
    ro.quietLog = opts.quietLog;
    if (!opts.headless) {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "no window: %s\n", SDL_GetError());
        } else {
            ro.frameSize = windowSizeFor(opts);
            window_ =
                SDL_CreateWindow(opts.product.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 int(ro.frameSize.width), int(ro.frameSize.height), SDL_WINDOW_RESIZABLE);
        }
    }
    if (opts.dataDir.empty()) ro.dataDir = Files::defaultWritablePath(dataFolderName(opts.product));
    runtime_ = std::make_unique<Runtime>(ro);
    if (!opts.trace.empty()) Trace::get().openOutput(opts.trace);  // (a failure is said on stderr)

    srand48(opts.seeded ? opts.seed : long(std::time(nullptr)));

    if (window_) canvas_ = Canvas::createForWindow(window_);
    if (!canvas_) canvas_ = Canvas::createHeadless(int(ro.frameSize.width), int(ro.frameSize.height));
    canvas_->makeCurrent();

    Audio::instance()->init(!opts.headless);
    HttpClient::setUserAgent(opts.product);
    setUrlOpenerEnabled(!opts.headless);

    Stage* d = Stage::instance();
    // The desktop stand-in for the app's Java activity, once given: its replies are delivered from
    // the frame loop, and in a window it draws what it shows. Both go on while its interstitial
    // holds the game in the background.
    d->addFrameHook(
        [this] {
            if (javaSide_) javaSide_->frame();
        },
        true);
    if (window_ && !canvas_->isHeadless())
        canvas_->setOverlay([this](Renderer& r, int w, int h) {
            if (javaSide_) javaSide_->draw(r, w, h);
        });

    bool headless = opts.headless || !window_;
    d->addFrameHook([headless, d] {
        HttpClient* http = HttpClient::instance();
        // While network work is pending the virtual clock runs no faster than real time.
        http->poll(headless ? d->frameInterval() : 0.0);
    });
    d->addFrameHook([] { Audio::instance()->frame(); });  // the music's dip under voices
    d->addFrameHook(
        [] {
            if (Canvas* c = Canvas::current()) c->endFrame();
        },
        true);
}

Host::~Host() {
    Stage::instance()->purge();
    setJavaSide(nullptr);
    if (canvas_) canvas_->setOverlay(nullptr);
    javaSide_.reset();
    HttpClient::dropInstance();
    Audio::instance()->shutdown();
    delete app_;
    app_ = nullptr;
    runtime_.reset();
    canvas_.reset();
    Trace::get().closeOutput();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

void Host::setJavaSideStandIn(std::unique_ptr<JavaSideStandIn> standIn) {
    javaSide_ = std::move(standIn);
    JavaSideStandIn* side = javaSide_.get();
    if (side)
        setJavaSide([side](const std::string& json) { side->receive(json); });
    else
        setJavaSide(nullptr);
}

bool Host::launch(Application* app) {
    // From here on the Host owns the application and deletes it, whatever onLaunched returns.
    app_ = app;
    app->chooseSurfaceFormat();
    return app->onLaunched();
}

void Host::step() {
    Stage::instance()->step();
}

bool Host::pollWindowEvents() {
    Stage* d = Stage::instance();
    InputRouter* ev = d->inputRouter();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                d->end(0);  // closing the window quits as the game's own quit does
                return false;
            case SDL_MOUSEBUTTONDOWN:
                // The stand-in's interstitial takes the clicks on it, as the ad's activity would.
                if (e.button.button == SDL_BUTTON_LEFT && !(javaSide_ && javaSide_->coversGame())) {
                    mouseDown_ = true;
                    ev->dispatchTouch(TouchPhase::Began, 0, {float(e.button.x), float(e.button.y)});
                }
                break;
            case SDL_MOUSEMOTION:
                if (mouseDown_)
                    ev->dispatchTouch(TouchPhase::Moved, 0, {float(e.motion.x), float(e.motion.y)});
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    ev->dispatchTouch(TouchPhase::Ended, 0, {float(e.button.x), float(e.button.y)});
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                bool down = e.type == SDL_KEYDOWN;
                if (e.key.repeat) break;
                SDL_Keycode k = e.key.keysym.sym;
                if (k == SDLK_ESCAPE || k == SDLK_AC_BACK)
                    ev->dispatchKey(KeyCode::Escape, down);
                else if (k == SDLK_BACKSPACE)
                    ev->dispatchKey(KeyCode::Backspace, down);
                break;
            }
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    ev->cancelAllTouches();
                    mouseDown_ = false;
                    if (app_) app_->onBackground();
                } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
                    if (app_) app_->onForeground();
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    d->surface()->setScreenSize({float(e.window.data1), float(e.window.data2)});
                }
                break;
            default:
                break;
        }
    }
    return true;
}

// Frames are due at fixed points of the high-resolution counter, one interval apart, so a late
// wake-up delays one frame and not the ones after it; a loop that falls more than a frame behind
// (a long screen build, a debugger) starts counting again from now instead of rushing to catch up.
void Host::runWindowLoop() {
    Stage* d = Stage::instance();
    const double freq = double(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    Uint64 due = last + Uint64(d->frameInterval() * freq);
    while (!d->isEnding()) {
        if (!pollWindowEvents()) break;
        Uint64 now = SDL_GetPerformanceCounter();
        if (now < due) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(int64_t(double(due - now) * 1e9 / freq)));
            continue;
        }
        if (!d->isLive() && !d->hasBackgroundWork()) {
            SDL_Delay(20);  // in the background: time stands still
            last = SDL_GetPerformanceCounter();
            due = last + Uint64(d->frameInterval() * freq);
            continue;
        }
        auto interval = Uint64(d->frameInterval() * freq);
        due = now - due > interval ? now + interval : due + interval;
        double dt = double(now - last) / freq;
        last = now;
        d->runFrame(std::min(dt, 0.25));
    }
}

}  // namespace engine
