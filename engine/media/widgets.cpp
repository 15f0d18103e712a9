/*
 * Builds the drawable extras of the scene: rasterised text, a partly revealed sprite, a particle
 * emitter and an off-screen pixel canvas, plus a frame capture request. Each factory sets its
 * object up and calls releaseLater() before returning it. Text, sprite and particles keep plain
 * state between frames, and draw() combines it with the world transform and opacity it is given.
 * Particles are configured from a property list, advanced by update() and only read by draw(). The
 * canvas owns its pixels in memory and expects beginCleared(), visitNode() and end() in that
 * order, with readPixels() giving the result.
 */
#include "engine/media/widgets.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "engine/media/canvas.h"
#include "engine/media/plist.h"
#include "engine/media/renderer.h"

namespace engine {

namespace {
// A particle file may ask for anything; an emitter keeps at most this many particles and emits at
// most this many a second.
constexpr int kMostParticles = 10000;
constexpr float kFastestEmission = 100000;
}  // namespace

// --- Label -------------------------------------------------------------------------------------

Label* Label::withFont(const std::string& text, const std::string& font, float size) {
    auto* l = new Label();
    l->anchor_ = {0.5f, 0.5f};
    l->text_ = text;
    l->fontSize_ = size;
    l->font_ = Files::instance()->resolvePath(font);
    if (l->font_.empty()) {
        reportMissing("font", font, "label");
        l->font_ = kFallbackFont;
    }
    // Comes last because rebuild() reads the text, size and resolved font set above.
    l->rebuild();
    l->releaseLater();
    return l;
}

void Label::setString(const std::string& s) {
    if (s == text_) return;
    text_ = s;
    rebuild();
}

// The colour is multiplied in by draw(), not baked into the texture, so no rebuild is needed.
void Label::setTextColor(const Rgba& c) {
    textColor_ = c;
}

// Keeps texture and content size in step: when the text cannot be rendered both are emptied, and
// draw() then returns at once.
void Label::rebuild() {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (renderText(text_, font_, int(std::lround(fontSize_)), w, h, px)) {
        tex_ = Texture::createWithPixels(w, h, std::move(px), "label:" + text_);
        setContentSize(Size(float(w), float(h)));
    } else {
        tex_ = RefPtr<Texture>();
        setContentSize(Size());
    }
}

void Label::draw(DrawContext& ctx, const AffineTransform& toWorld, uint8_t opacity) {
    if (!tex_) return;
    // Each product is divided by 255 in whole numbers, so 255 leaves the other factor unchanged,
    // while 200 with 128 gives 100 (rounded down). The node's opacity scales only the alpha.
    Rgba c{uint8_t(textColor_.r * color_.r / 255), uint8_t(textColor_.g * color_.g / 255),
           uint8_t(textColor_.b * color_.b / 255), uint8_t(textColor_.a * opacity / 255)};
    ctx.drawRect(tex_.get(), Rect({}, tex_->getContentSize()), Rect({}, getContentSize()), toWorld, c,
                 BlendMode::Alpha);
}

// --- RevealBar -----------------------------------------------------------------------------

RevealBar* RevealBar::create(Sprite* sprite) {
    auto* p = new RevealBar();
    p->anchor_ = {0.5f, 0.5f};
    p->sprite_ = sprite;
    if (sprite) p->setContentSize(sprite->getContentSize());
    p->releaseLater();
    return p;
}

void RevealBar::setPercent(float pct) {
    // Keeping this within 0 to 100 keeps the region computed in draw() inside the sprite.
    pct_ = std::clamp(pct, 0.0f, 100.0f);
}

void RevealBar::draw(DrawContext& ctx, const AffineTransform& toWorld, uint8_t opacity) {
    if (!sprite_) return;
    float done = pct_ / 100;
    // Finds the visible stretch of one axis as a fraction of the sprite. A rate of 0 always shows
    // the whole axis, and a rate of 1 grows it from nothing to full. The midpoint decides where
    // the growth starts: with mid 0.5, rate 1 and 40 percent, length is 0.4 and from is 0.3, so
    // 0.3 to 0.7 is shown.
    auto extent = [done](float mid, float rate, float& from, float& length) {
        mid = std::clamp(mid, 0.0f, 1.0f);
        rate = std::clamp(rate, 0.0f, 1.0f);
        length = 1 - rate + rate * done;
        from = mid * (1 - length);
    };
    Rect unit;
    extent(midpoint_.x, rate_.x, unit.origin.x, unit.size.width);
    extent(midpoint_.y, rate_.y, unit.origin.y, unit.size.height);
    sprite_->drawRegion(ctx, toWorld, uint8_t(opacity * sprite_->getOpacity() / 255), unit);
}

// --- ParticleSystem ----------------------------------------------------------------------------

ParticleSystem* ParticleSystem::create(const std::string& plist) {
    auto* ps = new ParticleSystem();
    ps->file_ = plist;
    // An unresolved file is reported but still yields a usable node, with its configuration left
    // at the defaults.
    std::string path = Files::instance()->resolvePath(plist);
    if (path.empty())
        reportMissing("particle", plist, "particle system");
    else
        ps->load(path);
    ps->releaseLater();
    return ps;
}

// Reads the gravity-mode emitter keys of the particle property-list layout. Radial emitters,
// embedded texture data and rotation keys are not read. Particles live in the emitter's own
// space: they move with it.
void ParticleSystem::load(const std::string& path) {
    PlistValue d;
    if (!readPlistFile(path, d) || d.type != PlistValue::Type::Dict) {
        log("particle system: %s gives an empty emitter", path.c_str());
        return;
    }
    // A value that is not a finite number counts as absent.
    auto f = [&d](const char* key, float def) {
        float v = float(d.num(key, def));
        return std::isfinite(v) ? v : def;
    };
    Config& c = cfg_;
    // Clamped while still a float, because converting an out-of-range float to int is undefined:
    // 1e12 becomes 10000 and a negative count becomes 0.
    c.maxParticles = int(std::clamp(f("maxParticles", 0), 0.0f, float(kMostParticles)));
    // A negative duration means update() never ends the emission by itself.
    c.duration = f("duration", -1);
    c.life = f("particleLifespan", 1);
    c.lifeVar = f("particleLifespanVariance", 0);
    c.speed = f("speed", 0);
    c.speedVar = f("speedVariance", 0);
    c.angle = f("angle", 90);
    c.angleVar = f("angleVariance", 0);
    c.gravity = {f("gravityx", 0), f("gravityy", 0)};
    c.sourcePosVar = {f("sourcePositionVariancex", 0), f("sourcePositionVariancey", 0)};
    static const char* channels[4] = {"Red", "Green", "Blue", "Alpha"};
    for (int i = 0; i < 4; ++i) {
        std::string ch = channels[i];
        // A missing start or finish channel keeps the default already in the configuration, while
        // a missing variance becomes 0.
        c.startColor[i] = f(("startColor" + ch).c_str(), c.startColor[i]);
        c.startColorVar[i] = f(("startColorVariance" + ch).c_str(), 0);
        c.endColor[i] = f(("finishColor" + ch).c_str(), c.endColor[i]);
        c.endColorVar[i] = f(("finishColorVariance" + ch).c_str(), 0);
    }
    c.startSize = f("startParticleSize", 8);
    c.startSizeVar = f("startParticleSizeVariance", 0);
    // A negative finish size tells emit() to keep the particle at its start size.
    c.endSize = f("finishParticleSize", -1);
    c.endSizeVar = f("finishParticleSizeVariance", 0);
    // Without a rate in the file, one is chosen that emits the full particle count over one
    // lifespan: 200 particles living 4 seconds give 50 a second. A lifespan of 0 or less gives no
    // emission.
    c.emissionRate = d.get("emissionRate") ? f("emissionRate", 0)
                     : c.life > 0          ? float(c.maxParticles) / c.life
                                           : 0;
    c.emissionRate = std::clamp(c.emissionRate, 0.0f, kFastestEmission);
    c.additive = f("blendFuncDestination", 771) == 1;  // GL_ONE
    c.texture = d.str("textureFileName");
    if (!c.texture.empty()) {
        // For "fx/fire.plist" the prefix is "fx/". With no slash in the path, find_last_of gives
        // npos, which wraps to 0 when 1 is added, so the prefix is empty.
        std::string beside = path.substr(0, path.find_last_of('/') + 1) + c.texture;
        // A picture next to the property list wins; an absolute name, or one not found there, goes
        // to the store as written.
        bool near = c.texture[0] != '/' && Files::instance()->fileExists(beside);
        tex_ = TextureStore::instance()->loadPicture(near ? beside : c.texture);
    }
}

// A fresh random factor from -1 up to 1, so a value with a variance lands within that variance on
// either side.
float ParticleSystem::spread() {
    return std::uniform_real_distribution<float>(-1, 1)(rng_);
}

void ParticleSystem::emit() {
    const Config& c = cfg_;
    Particle p;
    p.pos = {c.sourcePosVar.x * spread(), c.sourcePosVar.y * spread()};
    // The lower limit keeps the divisions by life below finite, even when the variance takes the
    // lifespan to 0 or under.
    p.life = std::max(1e-3f, c.life + c.lifeVar * spread());
    float angle = (c.angle + c.angleVar * spread()) * float(M_PI) / 180;
    float speed = c.speed + c.speedVar * spread();
    p.vel = {std::cos(angle) * speed, std::sin(angle) * speed};
    float s0 = std::max(0.0f, c.startSize + c.startSizeVar * spread());
    float s1 = c.endSize < 0 ? s0 : std::max(0.0f, c.endSize + c.endSizeVar * spread());
    p.size = s0;
    // Stored as change per second: going from size 8 to 2 over 3 seconds gives -2. The colour
    // channels work the same way.
    p.dsize = (s1 - s0) / p.life;
    for (int i = 0; i < 4; ++i) {
        float from = std::clamp(c.startColor[i] + c.startColorVar[i] * spread(), 0.0f, 1.0f);
        float to = std::clamp(c.endColor[i] + c.endColorVar[i] * spread(), 0.0f, 1.0f);
        p.color[i] = from;
        p.dcolor[i] = (to - from) / p.life;
    }
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    if (active_) {
        elapsed_ += dt;
        // The fraction left over is carried to the next update, so slow rates stay accurate: 50 a
        // second over 0.03 seconds gives 1.5, which emits one particle and keeps 0.5.
        emitCounter_ += dt * cfg_.emissionRate;
        int n = int(emitCounter_);
        emitCounter_ -= float(n);
        // Particles that find no room are dropped rather than owed, since the counter has already
        // been reduced; no burst follows when space frees up.
        for (; n > 0 && particles_.size() < size_t(cfg_.maxParticles); --n) emit();
        // Checked after emitting, so even a duration of 0 gets one update's worth of particles.
        // Those already alive play on.
        if (cfg_.duration >= 0 && elapsed_ >= cfg_.duration) active_ = false;  // its burst is over
    }
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so gravity already acts on this step's movement,
        // including that of particles emitted just above.
        p.vel += cfg_.gravity * dt;
        p.pos += p.vel * dt;
        p.size = std::max(0.0f, p.size + p.dsize * dt);
        for (int i = 0; i < 4; ++i) p.color[i] = std::clamp(p.color[i] + p.dcolor[i] * dt, 0.0f, 1.0f);
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.life; }),
                     particles_.end());
}

// Only emission stops: living particles keep moving and fading until their life ends, unlike
// restart(), which removes them.
void ParticleSystem::stopEmitting() {
    active_ = false;
    traceState("stop");
}

void ParticleSystem::restart() {
    particles_.clear();
    active_ = true;
    elapsed_ = emitCounter_ = 0;
    traceState("reset");
}

void ParticleSystem::traceState(const char* state) const {
    if (!isRunning()) return;  // set up before its scene runs: nothing a player sees
    Trace::get().record("particle", {{"node", jsonText(getName())},
                                     {"file", jsonText(file_)},
                                     {"state", json_string(state)}});
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    startUpdates();
}

void ParticleSystem::onExit() {
    stopUpdates();
    Node::onExit();
}

void ParticleSystem::draw(DrawContext& ctx, const AffineTransform& toWorld, uint8_t opacity) {
    Rect texels = tex_ ? Rect({}, tex_->getContentSize()) : Rect();
    BlendMode blend = cfg_.additive ? BlendMode::Additive : BlendMode::Alpha;
    for (const Particle& p : particles_) {
        // Colours are held within 0 to 1 by emit() and update(), so the rounded value fits a byte.
        auto ch = [&p](int i) { return uint8_t(std::lround(p.color[i] * 255)); };
        Rgba col{ch(0), ch(1), ch(2), uint8_t(ch(3) * opacity / 255)};
        if (col.a == 0 || p.size <= 0) continue;
        // The particle's position is the centre of its square.
        Rect quad(p.pos.x - p.size / 2, p.pos.y - p.size / 2, p.size, p.size);
        ctx.drawRect(tex_.get(), texels, quad, toWorld, col, blend);
    }
}

// --- TextureCanvas -----------------------------------------------------------------------------

TextureCanvas* TextureCanvas::create(int w, int h) {
    auto* rt = new TextureCanvas();
    // The limits keep both sides positive and the buffer at no more than 8192 x 8192 x 4 bytes
    // (256 MiB).
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) {
        log("texture canvas: %dx%d is out of range, using 1x1", w, h);
        w = h = 1;
    }
    rt->w_ = w;
    rt->h_ = h;
    rt->pixels_.assign(size_t(w) * h * 4, 0);
    rt->setContentSize(Size(float(w), float(h)));
    rt->releaseLater();
    return rt;
}

void TextureCanvas::beginCleared(float r, float g, float b, float a) {
    const float v[4] = {r, g, b, a};
    // Channels switched off by setColorMask() keep their old bytes here, so a clear can touch
    // alpha alone, for example.
    for (size_t i = 0; i < pixels_.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (mask_[c]) pixels_[i + c] = uint8_t(std::lround(std::clamp(v[c], 0.0f, 1.0f) * 255));
    begun_ = true;
}

void TextureCanvas::visitNode(Node* node) {
    if (!node) return;
    // Only logged: the node is drawn all the same.
    if (!begun_) log("texture canvas: visitNode outside begin and end");
    // The surface borrows the canvas's own memory, so drawing lands directly in pixels_, which
    // must not be resized while the surface exists. RGBA32 means red, green, blue, alpha in byte
    // order on every platform, matching the indices of mask_.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), w_, h_, 32, w_ * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sr = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    if (!sr) {
        log("texture canvas: cannot draw: %s", SDL_GetError());
        if (s) SDL_FreeSurface(s);
        return;
    }
    bool masked = !(mask_[0] && mask_[1] && mask_[2] && mask_[3]);
    // The drawing below may write all four channels, so a copy is taken first and the masked-off
    // ones are put back from it afterwards.
    std::vector<uint8_t> before = masked ? pixels_ : std::vector<uint8_t>();
    {
        // Lives in an inner scope so that it is gone before the SDL renderer it uses is destroyed.
        Renderer r(sr);
        Node* parent = node->getParent();
        // The first transform turns the upward y axis into rows counted from the top: in a canvas
        // 100 high, y 30 lands at 70. The parent's transform and opacity are passed in because
        // drawing starts at this node and would otherwise miss them.
        r.drawTree(node, {1, 0, 0, -1, 0, float(h_)}, parent ? parent->toWorldTransform() : AffineTransform(),
                   parent ? float(parent->shownOpacity()) / 255 : 1);
    }
    // The renderer goes before the surface it draws to.
    SDL_DestroyRenderer(sr);
    SDL_FreeSurface(s);
    if (masked)
        for (size_t i = 0; i < pixels_.size(); ++i)
            if (!mask_[i % 4]) pixels_[i] = before[i];
}

void TextureCanvas::end() {
    begun_ = false;
}

void TextureCanvas::setColorMask(bool r, bool g, bool b, bool a) {
    mask_[0] = r;
    mask_[1] = g;
    mask_[2] = b;
    mask_[3] = a;
}

// Returns w x h RGBA pixels with the bottom row first. Parts outside the canvas stay zero, and a
// negative width or height gives an empty result.
std::vector<uint8_t> TextureCanvas::readPixels(int x, int y, int w, int h) const {
    std::vector<uint8_t> out(size_t(std::max(0, w)) * std::max(0, h) * 4, 0);
    for (int row = 0; row < h; ++row) {
        // Rows are stored from the top, so y counts back from the last one: in a canvas 100 high,
        // y 0 reads row 99.
        int sy = h_ - 1 - (y + row);
        if (sy < 0 || sy >= h_) continue;
        for (int col = 0; col < w; ++col) {
            int sx = x + col;
            if (sx < 0 || sx >= w_) continue;
            std::copy_n(&pixels_[(size_t(sy) * w_ + sx) * 4], 4, &out[(size_t(row) * w + col) * 4]);
        }
    }
    return out;
}

// --- captureFrame -----------------------------------------------------------------------------

void captureFrame(std::function<void(bool, const std::string&)> done, const std::string& filename) {
    if (Canvas* c = Canvas::current()) {
        c->requestCapture(std::move(done), filename);
        return;
    }
    log("capture: no canvas to capture \"%s\" from", filename.c_str());
    Trace::get().record("capture", {{"path", jsonText(filename)}, {"ok", json_false()}});
    // The failure is reported on the next frame, never from inside this call, so the caller can
    // finish its own work before done runs.
    if (done) Stage::instance()->scheduler()->runNextFrame([done] { done(false, ""); });
}

}  // namespace engine
