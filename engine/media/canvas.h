#pragma once
// The output the stage's scene is drawn to: a window, or an offscreen picture (headless).
//
// A window is drawn and presented every frame. Headless, a frame is drawn only when a picture
// is asked for (a pending capture, a screenshot, a read-back), so a headless frame costs only
// the update. The platform layer calls endFrame() once per frame from a stage frame hook.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/renderer.h"

struct SDL_Window;
struct SDL_Surface;

namespace engine {

class Canvas {
public:
    // An offscreen surface of that pixel size, drawn with SDL's software renderer (no display needed).
    static std::unique_ptr<Canvas> createHeadless(int w = 640, int h = 960);
    // A renderer for the window, accelerated when available, else software. Null when SDL refuses.
    static std::unique_ptr<Canvas> createForWindow(SDL_Window* window);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The process-wide canvas (null when none): set by makeCurrent, cleared when it is destroyed.
    static Canvas* current();
    void makeCurrent();

    bool isHeadless() const { return surface_ != nullptr; }
    int widthPx() const;
    int heightPx() const;
    Renderer& renderer() { return *renderer_; }

    // End of a frame: draws (always for a window, only when needed headless), presents a window,
    // then completes pending captures. A frame not drawn still drops the renderer's copies of
    // pictures that no longer exist.
    void endFrame();
    // Draws the stage's scene and fade now.
    void draw();
    // Draws now and writes the picture as a PNG (atomically); false with a log line on failure.
    bool screenshot(const std::string& path);
    // Draws now and copies the frame; a writer thread encodes it and writes it (atomically), after
    // the screenshots asked for before it, while the game goes on. The "screenshot" event is
    // recorded now, in the frame it shows; "screenshot-written" when the file is written or could
    // not be, in the frame after that (or when finishScreenshots waits for it). False (with a log
    // line) when the frame cannot be had. One copy is written at a time: the next shot waits for it.
    bool queueScreenshot(const std::string& path);
    // Waits until every queued screenshot is written; the paths that could not be written since the
    // last call, in order.
    std::vector<std::string> finishScreenshots();
    // Draws now and returns the pixels as the screen shows them: RGBA rows top to bottom, opaque.
    std::vector<uint8_t> readScreen();

    // Queues a capture into the writable folder; completed at the end of the frame (see captureFrame).
    void requestCapture(std::function<void(bool, const std::string&)> done, const std::string& filename);
    // Frames drawn so far (headless frames without a picture to make are not drawn).
    unsigned long framesDrawn() const { return drawn_; }
    // Drawn over every frame after the scene and its fade, with the target's pixel size (the desktop
    // stand-in for the Java activity draws its banner and interstitial here).
    void setOverlay(std::function<void(Renderer&, int widthPx, int heightPx)> overlay) {
        overlay_ = std::move(overlay);
    }

private:
    Canvas() = default;
    struct Capture {
        std::function<void(bool, const std::string&)> done;
        std::string filename;
    };
    std::vector<uint8_t> readPixels() const;  // ARGB8888 words, rows top to bottom
    // The frame just drawn, ARGB8888 rows `pitch` bytes apart (kept in `copy` when read back);
    // null when it cannot be had.
    const uint8_t* drawnFrame(std::vector<uint8_t>& copy, size_t& pitch) const;
    void completeCaptures(const uint8_t* frame, size_t pitch);
    void collectWrittenShots();
    class ShotWriter;
    std::unique_ptr<ShotWriter> shots_;
    std::vector<std::string> failedShots_;
    SDL_Surface* surface_ = nullptr;  // headless only
    SDL_Window* window_ = nullptr;    // window only, not owned
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::vector<Capture> captures_;
    unsigned long drawn_ = 0;
    std::function<void(Renderer&, int, int)> overlay_;
};

}  // namespace engine
