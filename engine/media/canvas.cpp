#include "engine/media/canvas.h"

#include <SDL.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "engine/media/texture.h"

namespace engine {

namespace {
Canvas* g_current = nullptr;

// A canvas's ARGB pixels as a PNG; false (with a log line) when it cannot be made.
bool encodeFrame(int w, int h, const uint8_t* argb, size_t pitch, std::vector<uint8_t>& png) {
    if (argb && encodePngFromArgb(w, h, argb, pitch, png)) return true;
    if (argb) log("canvas: cannot encode a %dx%d picture", w, h);
    return false;
}

// Writes PNG bytes through a temporary file and a rename.
bool writePng(const std::string& path, const std::vector<uint8_t>& png) {
    std::string why;
    if (Files::instance()->writeFileAtomic(path, png.data(), png.size(), &why)) return true;
    log("canvas: cannot write %s: %s", path.c_str(), why.c_str());
    return false;
}
}  // namespace

// Queued screenshots, encoded and written one after the other on a thread of its own. Its results
// are collected on the main thread (which logs and records them).
class Canvas::ShotWriter {
public:
    struct Shot {
        std::string path;
        int w = 0, h = 0;
        // The frame: a headless canvas's own surface, which is not drawn on again before the shot
        // is written, or a window's frame read back into `own`.
        const uint8_t* argb = nullptr;
        size_t pitch = 0;
        std::vector<uint8_t> own;
        const Files* files = nullptr;
    };
    struct Written {
        std::string path;
        bool ok;
    };
    ~ShotWriter() {
        waitUntilIdle();
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    // Takes the shot; false when no thread can be had (the shot stays the caller's, to write itself).
    bool add(Shot& shot) {
        std::unique_lock<std::mutex> lock(m_);
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        idle_.wait(lock, [this] { return queue_.size() + busy_ < kWaiting; });
        queue_.push_back(std::move(shot));
        wake_.notify_all();
        return true;
    }
    std::vector<Written> takeWritten() {
        std::lock_guard<std::mutex> lock(m_);
        return std::exchange(written_, {});
    }
    void waitUntilIdle() {
        std::unique_lock<std::mutex> lock(m_);
        idle_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
    }
    // Until no shot waits to be encoded from the canvas's surface.
    void waitForSurface() {
        std::unique_lock<std::mutex> lock(m_);
        idle_.wait(lock, [this] { return queue_.empty() && !readingSurface_; });
    }

private:
    static constexpr size_t kWaiting = 1;  // the next shot waits for it
    void run() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping
            Shot shot = std::move(queue_.front());
            queue_.pop_front();
            busy_ = 1;
            const bool onSurface = shot.own.empty();
            readingSurface_ = onSurface;
            lock.unlock();
            std::vector<uint8_t> png;
            // The canvas's next drawing waits for its surface: its bands are compressed on several
            // threads. A frame of its own (read back from a window) waits for nothing, and one thread
            // is enough (and keeps the memory of the helpers' zlib states).
            bool ok = encodePngFromArgb(shot.w, shot.h, shot.argb, shot.pitch, png, onSurface);
            if (onSurface) {
                lock.lock();
                readingSurface_ = false;
                idle_.notify_all();
                lock.unlock();
            }
            ok = ok && shot.files->writeFileAtomic(shot.path, png.data(), png.size());
            shot.own = {};
            lock.lock();
            busy_ = 0;
            written_.push_back({shot.path, ok});
            idle_.notify_all();
        }
    }
    std::mutex m_;
    std::condition_variable wake_, idle_;
    std::deque<Shot> queue_;
    std::vector<Written> written_;
    size_t busy_ = 0;
    bool readingSurface_ = false;
    bool stop_ = false;
    std::thread thread_;
};

std::unique_ptr<Canvas> Canvas::createHeadless(int w, int h) {
    if (w <= 0 || h <= 0) {
        log("canvas: a %dx%d headless canvas makes no sense, using 640x960", w, h);
        w = 640;
        h = 960;
    }
    std::unique_ptr<Canvas> c(new Canvas());
    c->surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    c->sdl_ = c->surface_ ? SDL_CreateSoftwareRenderer(c->surface_) : nullptr;
    if (!c->sdl_) log("canvas: cannot make a %dx%d headless canvas: %s", w, h, SDL_GetError());
    c->renderer_ = std::make_unique<Renderer>(c->sdl_, Renderer::Lifetime::Lasting);
    return c;
}

std::unique_ptr<Canvas> Canvas::createForWindow(SDL_Window* window) {
    SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (window && !r) {
        log("canvas: no accelerated renderer (%s), drawing in software", SDL_GetError());
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) {
        log("canvas: cannot draw to the window: %s", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<Canvas> c(new Canvas());
    c->window_ = window;
    c->sdl_ = r;
    c->renderer_ = std::make_unique<Renderer>(r, Renderer::Lifetime::Lasting);
    return c;
}

Canvas::~Canvas() {
    if (g_current == this) g_current = nullptr;
    shots_.reset();  // the queued screenshots are written first
    if (!captures_.empty()) log("canvas: %zu pending captures dropped", captures_.size());
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
}

Canvas* Canvas::current() {
    return g_current;
}
void Canvas::makeCurrent() {
    g_current = this;
}

int Canvas::widthPx() const {
    int w = 0, h = 0;
    if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
    return w;
}

int Canvas::heightPx() const {
    int w = 0, h = 0;
    if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
    return h;
}

void Canvas::draw() {
    // A headless shot is encoded from the surface itself: the writer is done with it first.
    if (shots_ && surface_) shots_->waitForSurface();
    Stage* d = Stage::instance();
    renderer_->drawScene(d ? d->sceneToDraw() : nullptr, d ? d->fadeBlackness() : 0);
    if (overlay_) overlay_(*renderer_, widthPx(), heightPx());
    ++drawn_;
}

void Canvas::endFrame() {
    collectWrittenShots();
    TextureStore::instance()->keepWithinBudget();
    if (isHeadless() && captures_.empty()) {
        // Nothing drawn, but the copies of pictures that died since the last drawing (a whole
        // screen's after a screen switch) are let go of now, not at some later capture.
        renderer_->sweep();
        return;
    }
    draw();
    std::vector<uint8_t> copy;
    size_t pitch = 0;
    const uint8_t* frame = captures_.empty() ? nullptr : drawnFrame(copy, pitch);
    if (!isHeadless()) SDL_RenderPresent(sdl_);
    if (!captures_.empty()) completeCaptures(frame, pitch);
}

// A headless canvas's frame is its own surface; a window's is read back.
const uint8_t* Canvas::drawnFrame(std::vector<uint8_t>& copy, size_t& pitch) const {
    if (surface_ && sdl_) {
        SDL_RenderFlush(sdl_);
        pitch = size_t(surface_->pitch);
        return static_cast<const uint8_t*>(surface_->pixels);
    }
    copy = readPixels();
    pitch = size_t(widthPx()) * 4;
    return copy.empty() ? nullptr : copy.data();
}

// Read back in the renderer's own ARGB order (SDL converts nothing).
std::vector<uint8_t> Canvas::readPixels() const {
    int w = widthPx(), h = heightPx();
    std::vector<uint8_t> px(size_t(w) * h * 4);
    if (!sdl_ || SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0) {
        log("canvas: cannot read the screen back: %s", SDL_GetError());
        px.clear();
    }
    return px;
}

std::vector<uint8_t> Canvas::readScreen() {
    draw();
    std::vector<uint8_t> px = readPixels();
    for (size_t i = 0; i < px.size(); i += 4) {
        uint32_t argb;
        std::memcpy(&argb, &px[i], 4);
        px[i] = uint8_t(argb >> 16);
        px[i + 1] = uint8_t(argb >> 8);
        px[i + 2] = uint8_t(argb);
        px[i + 3] = 255;  // the screen is opaque; blending leaves 254 in places
    }
    return px;
}

bool Canvas::screenshot(const std::string& path) {
    draw();
    std::vector<uint8_t> copy, png;
    size_t pitch = 0;
    const uint8_t* frame = drawnFrame(copy, pitch);
    bool ok = encodeFrame(widthPx(), heightPx(), frame, pitch, png) && writePng(path, png);
    Trace::get().record("screenshot", {{"path", jsonText(path)}, {"ok", json_boolean(frame != nullptr)}});
    Trace::get().record("screenshot-written", {{"path", jsonText(path)}, {"ok", json_boolean(ok)}});
    return ok;
}

bool Canvas::queueScreenshot(const std::string& path) {
    draw();
    std::vector<uint8_t> copy;
    size_t pitch = 0;
    const uint8_t* frame = drawnFrame(copy, pitch);
    const int w = widthPx(), h = heightPx();
    Trace::get().record("screenshot", {{"path", jsonText(path)}, {"ok", json_boolean(frame != nullptr)}});
    if (!frame) {
        log("canvas: no frame to take for %s", path.c_str());
        return false;
    }
    ShotWriter::Shot shot{path, w, h, frame, pitch, std::move(copy), Files::instance()};
    if (!shots_) shots_ = std::make_unique<ShotWriter>();
    if (shots_->add(shot)) return true;
    // No thread for the writer: written here and now.
    std::vector<uint8_t> png;
    bool ok = encodeFrame(w, h, shot.argb, pitch, png) && writePng(path, png);
    Trace::get().record("screenshot-written", {{"path", jsonText(path)}, {"ok", json_boolean(ok)}});
    if (!ok) failedShots_.push_back(path);
    return true;
}

// The screenshots written since the last look, recorded (and a failure logged) on this thread.
void Canvas::collectWrittenShots() {
    if (!shots_) return;
    for (ShotWriter::Written& w : shots_->takeWritten()) {
        if (!w.ok) {
            log("canvas: cannot write %s", w.path.c_str());
            failedShots_.push_back(w.path);
        }
        Trace::get().record("screenshot-written", {{"path", jsonText(w.path)}, {"ok", json_boolean(w.ok)}});
    }
}

std::vector<std::string> Canvas::finishScreenshots() {
    if (shots_) shots_->waitUntilIdle();
    collectWrittenShots();
    return std::exchange(failedShots_, {});
}

void Canvas::requestCapture(std::function<void(bool, const std::string&)> done, const std::string& filename) {
    captures_.push_back({std::move(done), filename});
}

// The frame is encoded once, before any callback runs (a callback may draw).
void Canvas::completeCaptures(const uint8_t* frame, size_t pitch) {
    std::vector<Capture> now;
    now.swap(captures_);  // a callback may ask for the next capture
    std::vector<uint8_t> png;
    bool encoded = encodeFrame(widthPx(), heightPx(), frame, pitch, png);
    for (Capture& c : now) {
        std::string path = Files::instance()->writablePathFor(c.filename);
        bool ok = false;
        if (path.empty())
            log("capture: refused \"%s\": not a name inside the writable folder", c.filename.c_str());
        else
            ok = encoded && writePng(path, png);
        Trace::get().record("capture",
                            {{"path", jsonText(path.empty() ? c.filename : path)},
                             {"ok", json_boolean(ok)}});
        if (c.done) c.done(ok, path);
    }
}

}  // namespace engine
