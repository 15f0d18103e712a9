#pragma once
// The stage: the running scene, fade transitions, the frame loop and its clocks, the view's
// figures, and the owners of the action runner, scheduler and input router.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/core/event.h"
#include "engine/core/node.h"

namespace engine {

// The view: screen size in pixels and the design resolution with the exact-fit policy (the design
// area is stretched to fill the screen, each axis scaled on its own).
class Surface {
public:
    explicit Surface(std::string name = "view", Size frame = {640, 960})
        : name_(std::move(name)), frame_(frame) {}
    virtual ~Surface() = default;
    const std::string& getName() const { return name_; }
    void setScreenSize(Size s) { frame_ = s; }
    Size screenSize() const { return frame_; }
    void setDesignSize(float w, float h) { design_ = {w, h}; }
    Size designSize() const { return design_; }
    float getScaleX() const { return frame_.width / design_.width; }
    float getScaleY() const { return frame_.height / design_.height; }
    Size getVisibleSize() const { return design_; }
    Vec2 visibleOrigin() const { return {}; }
    // Screen pixels (origin top left) to design coordinates (origin bottom left), and back.
    Vec2 viewToDesign(Vec2 view) const {
        return {view.x / getScaleX(), design_.height - view.y / getScaleY()};
    }
    Vec2 designToView(Vec2 d) const { return {d.x * getScaleX(), (design_.height - d.y) * getScaleY()}; }

private:
    std::string name_;
    Size frame_;
    Size design_{640, 960};
};

// Frame-driven work other than actions: per-frame node updates and the next-frame queue, where
// replies and completions wait to run at the start of the following frame.
class Scheduler {
public:
    void startUpdates(Node* node);
    void stopUpdates(Node* node);
    // Runs fn at the start of the next frame (never inside the current one).
    void runNextFrame(std::function<void()> fn);
    void runQueued();
    void updateNodes(float dt);
    size_t queuedCount() const { return queue_.size(); }

private:
    std::vector<Node*> updates_;
    std::vector<std::function<void()>> queue_;
};

// Frame hooks of the platform layer (drawing, polling HTTP, committing settings).
using FrameHook = std::function<void()>;

class Stage {
public:
    static Stage* instance();
    Stage();
    ~Stage();

    // Scenes.
    void startWith(Scene* scene);
    // Replaces the running scene, immediately (duration 0) or through a fade through black.
    // Asked for while a fade runs, the request is dropped with a log line. The duration is kept as
    // given (double), so a fade of 0.8 s ends on the frame at 0.8 s.
    void replaceWith(Scene* scene, double fadeDuration = 0);
    Scene* runningScene() const { return running_.get(); }
    Scene* incomingScene() const { return incoming_.get(); }
    bool isFading() const { return static_cast<bool>(incoming_); }
    // Fade state for the renderer: 0 = no black, 1 = fully black.
    float fadeBlackness() const;
    Scene* sceneToDraw() const;

    // The view.
    void setSurface(Surface* view);
    Surface* surface() const { return view_.get(); }
    Size designSize() const;  // the design size
    Size pixelSize() const;   // the design size times the content scale factor (1)
    Size getVisibleSize() const;
    Vec2 visibleOrigin() const;
    float pixelScale() const { return 1.0f; }
    Vec2 viewToDesign(Vec2 view) const;
    Vec2 designToView(Vec2 gl) const;
    void setShowStats(bool on) { displayStats_ = on; }
    bool showsStats() const { return displayStats_; }

    // The frame loop.
    void setFrameInterval(double seconds) { interval_ = seconds; }
    double frameInterval() const { return interval_; }
    void freeze();    // the app went to the background: time stands still
    void unfreeze();  // and came back
    bool isLive() const { return animating_; }
    // Work of the platform's own that brings the app back by itself (an activity shown over the
    // game, as the interstitial): while there is some, a frozen stage still runs its frames for
    // the hooks that run while frozen, and runs that wait for game time keep stepping.
    void beginBackgroundWork() { ++backgroundWork_; }
    void endBackgroundWork() { backgroundWork_ = backgroundWork_ > 0 ? backgroundWork_ - 1 : 0; }
    bool hasBackgroundWork() const { return backgroundWork_ > 0; }
    // One frame of dt seconds: queued callbacks, actions and node updates, the fade, the frame
    // hooks, then the deferred releases. While the stage is frozen only the hooks that run while
    // frozen run (game time stands still; the platform's time goes on).
    void runFrame(double dt);
    // One frame of the animation interval (the virtual clock).
    void step() { runFrame(interval_); }
    double getGameTime() const { return time_; }
    unsigned long getFrameCount() const { return frames_; }
    // The platform's clock and frame count: they go on while the stage is frozen.
    double platformTime() const { return platformTime_; }
    unsigned long platformFrames() const { return platformFrames_; }
    // Ends the main loop (the game's own quit). The status is what the process exits with.
    void end(int status = 0);
    bool isEnding() const { return ending_; }
    int exitStatus() const { return exitStatus_; }

    // Hooks run at the end of every frame, in the order added; one that runs while frozen also
    // runs in the frames of a frozen stage (the platform's own screens, the drawing of a window).
    void addFrameHook(FrameHook hook, bool whileFrozen = false) {
        hooks_.push_back({std::move(hook), whileFrozen});
    }

    ActionRunner* actionRunner() const { return actions_.get(); }
    Scheduler* scheduler() const { return scheduler_.get(); }
    InputRouter* inputRouter() const { return inputRouter_.get(); }

    // Tears down the running scenes (used when the runtime shuts down).
    void purge();

private:
    void finishTransition();
    std::unique_ptr<Surface> view_;
    std::unique_ptr<ActionRunner> actions_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<InputRouter> inputRouter_;
    RefPtr<Scene> running_, incoming_;
    double fadeDuration_ = 0, fadeElapsed_ = 0, fadeStart_ = 0;
    double interval_ = 1.0 / 30;
    double time_ = 0;
    unsigned long frames_ = 0;
    bool animating_ = true, ending_ = false, displayStats_ = false;
    bool switched_ = false;  // a screen was left this frame: its memory goes back at the frame's end
    int exitStatus_ = 0;
    struct Hook {
        FrameHook run;
        bool whileFrozen = false;
    };
    std::vector<Hook> hooks_;
    int backgroundWork_ = 0;
    double platformTime_ = 0;
    unsigned long platformFrames_ = 0;
};

}  // namespace engine
