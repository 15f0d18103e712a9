#pragma once
// Labels, reveal bars, particle systems, texture canvases and screen capture.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/media/sprite.h"

namespace engine {

class Label : public Node {
public:
    // A TrueType font file (resolved through the search paths) at a size in points; a missing font
    // falls back to the system's DejaVu Sans with a "missing" event.
    static Label* withFont(const std::string& text, const std::string& font, float size);
    const char* kind() const override { return "label"; }
    void setString(const std::string& s);
    const std::string& getString() const { return text_; }
    void setTextColor(const Rgba& c);
    void draw(DrawContext& ctx, const AffineTransform& toWorld, uint8_t opacity) override;

private:
    void rebuild();
    std::string text_, font_;
    float fontSize_ = 12;
    Rgba textColor_{255, 255, 255, 255};
    RefPtr<Texture> tex_;
};

// Reveal bar over a sprite's picture. Along each axis the visible part grows from
// the midpoint as the percentage rises; a change rate of 0 on an axis keeps that axis whole.
// Midpoint (0, 0.5) with rate (1, 0) fills from the left.
class RevealBar : public Node, public RevealTarget {
public:
    static RevealBar* create(Sprite* sprite);
    const char* kind() const override { return "progress"; }
    void setRevealFrom(Vec2 m) { midpoint_ = m; }
    void setRevealAxes(Vec2 r) { rate_ = r; }
    Vec2 revealFrom() const { return midpoint_; }
    Vec2 revealAxes() const { return rate_; }
    void setPercent(float pct) override;
    float percent() const override { return pct_; }
    Sprite* getSprite() const { return sprite_.get(); }
    void draw(DrawContext& ctx, const AffineTransform& toWorld, uint8_t opacity) override;

private:
    RefPtr<Sprite> sprite_;
    Vec2 midpoint_{0.5f, 0.5f}, rate_{1, 1};
    float pct_ = 0;
};

class ParticleSystem : public Node {
public:
    // From a particle file (the XML property-list emitter layout); a missing file gives an empty
    // emitter and a "missing" event. The emitter starts emitting at once.
    static ParticleSystem* create(const std::string& plist);
    const char* kind() const override { return "particle"; }
    // Trace, while its scene runs: "particle" {node, file, state: "reset" | "stop"}.
    void stopEmitting();  // no new particles; live ones finish
    void restart();       // restart from empty, emitting
    bool isActive() const { return active_; }
    size_t liveParticles() const { return particles_.size(); }
    const std::string& file() const { return file_; }
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void draw(DrawContext& ctx, const AffineTransform& toWorld, uint8_t opacity) override;

    struct Config {
        int maxParticles = 0;
        float duration = -1;  // -1: forever
        float life = 1, lifeVar = 0, speed = 0, speedVar = 0, angle = 90, angleVar = 0;
        Vec2 gravity, sourcePosVar;
        float startColor[4] = {1, 1, 1, 1}, startColorVar[4] = {}, endColor[4] = {1, 1, 1, 0},
              endColorVar[4] = {};
        float startSize = 8, startSizeVar = 0, endSize = -1, endSizeVar = 0;
        float emissionRate = 0;
        bool additive = false;
        std::string texture;
    };
    const Config& config() const { return cfg_; }

private:
    struct Particle {
        Vec2 pos, vel;
        float life = 0, age = 0, size = 0, dsize = 0;
        float color[4] = {}, dcolor[4] = {};
    };
    void load(const std::string& path);
    void emit();
    void traceState(const char* state) const;
    float spread();  // -1..1
    Config cfg_;
    std::string file_;
    RefPtr<Texture> tex_;
    std::vector<Particle> particles_;
    bool active_ = true;
    float elapsed_ = 0, emitCounter_ = 0;
    // Its own generator, so that the game's own random draws stay reproducible.
    std::minstd_rand rng_{12345};
};

// An offscreen target: begin (cleared), visit nodes into it, end; read pixels back.
class TextureCanvas : public Node {
public:
    static TextureCanvas* create(int w, int h);
    const char* kind() const override { return "rendertexture"; }
    void beginCleared(float r, float g, float b, float a);
    // Draws the node (and its children) with its world transform into the target.
    void visitNode(Node* node);
    void end();
    // Only the channels set are written while drawing (for example red and alpha).
    void setColorMask(bool r, bool g, bool b, bool a);
    // RGBA bytes of a rectangle in target pixels, origin bottom left (as GL reads).
    std::vector<uint8_t> readPixels(int x, int y, int w, int h) const;
    int widthPx() const { return w_; }
    int heightPx() const { return h_; }

private:
    int w_ = 0, h_ = 0;
    std::vector<uint8_t> pixels_;  // rows top to bottom, straight RGBA8
    bool mask_[4] = {true, true, true, true};
    bool begun_ = false;
};

// Screen capture into a PNG in the writable folder, completed after the frame is drawn, on the
// main thread: (success, full path). A failure leaves no half-written file.
void captureFrame(std::function<void(bool, const std::string&)> done, const std::string& filename);

}  // namespace engine
