#pragma once
// One run of the engine with every module wired into the frame loop: the runtime (stage,
// files, settings, trace), the canvas (window or headless), the audio engine, the HTTP client's
// per-frame poll and the URL opener. runMain uses it; so do the game's tests.
#include <memory>
#include <string>

#include "engine/core/runtime.h"
#include "engine/platform/application.h"

struct SDL_Window;

namespace engine {

class Canvas;
class Renderer;

// What stands in for the app's Java activity on the desktop (the game binary supplies it): it takes
// what the game sends to the Java side, delivers its replies from the frame loop (before the HTTP
// poll and the end of the frame) and, in a window, draws over the frame.
class JavaSideStandIn {
public:
    virtual ~JavaSideStandIn() = default;
    virtual void receive(const std::string& json) = 0;
    virtual void frame() {}
    virtual void draw(Renderer&, int /*widthPx*/, int /*heightPx*/) {}
    // Whether it shows something over the game that takes the window's clicks (an interstitial).
    virtual bool coversGame() const { return false; }
};

class Host {
public:
    explicit Host(const LaunchOptions& opts);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    Runtime& runtime() { return *runtime_; }
    const LaunchOptions& options() const { return opts_; }
    SDL_Window* window() const { return window_; }
    bool headless() const { return opts_.headless; }
    // The desktop stand-in for the app's Java activity (the game's Java side in this run); none:
    // messages to the Java side are dropped with a log line.
    void setJavaSideStandIn(std::unique_ptr<JavaSideStandIn> standIn);
    JavaSideStandIn* javaSideStandIn() const { return javaSide_.get(); }

    // Starts the application (its launch-finished call).
    bool launch(Application* app);
    Application* app() const { return app_; }

    // The desktop loop on the real clock: events, frames, drawing, until the game quits.
    void runWindowLoop();
    // One frame of the virtual clock (headless and scripts).
    void step();

private:
    bool pollWindowEvents();
    LaunchOptions opts_;
    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<Canvas> canvas_;
    std::unique_ptr<JavaSideStandIn> javaSide_;
    SDL_Window* window_ = nullptr;
    Application* app_ = nullptr;
    bool mouseDown_ = false;
};

}  // namespace engine
