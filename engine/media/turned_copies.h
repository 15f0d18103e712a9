#pragma once
// Turned pictures on SDL's software renderer, kept from one drawing to the next.
//
// SDL's software renderer draws a turned rectangle by building a turned copy of the picture, every
// time. A picture drawn the same way (the same texture, rectangle, size, turn and mirroring) a second
// time, in the same frame or the next, gets that copy built once, on a texture of its own, and from
// then on drawn as plain copies of its visible part: bands of rows, each cut to the columns that hold
// a texel that is not fully transparent. The picture drawn is the one SDL draws.
//
// A kept copy lives while it is drawn: one not drawn between two calls of endFrame() is freed, and
// copies are kept only within a fixed memory budget (drawn the slow way beyond it).
#include <SDL_rect.h>
#include <SDL_render.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class TurnedCopies {
public:
    static constexpr size_t kBudgetBytes = 24u << 20;

    explicit TurnedCopies(SDL_Renderer* target);
    ~TurnedCopies();
    TurnedCopies(const TurnedCopies&) = delete;
    TurnedCopies& operator=(const TurnedCopies&) = delete;

    // Draws as SDL_RenderCopyExF(target, tex, &src, &dst, angle, nullptr, flip) does with the
    // texture's colour and alpha modulation and blend mode (blending or additive; no blending is
    // drawn as blending, which is the same for pictures whose texels are all opaque, the only ones
    // the renderer copies without blending).
    void draw(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, double angle,
              SDL_RendererFlip flip);
    // The texture is about to be destroyed (its address may come back as another picture).
    void forget(SDL_Texture* tex);
    // Frees the copies (and the remembered draws) not drawn since the previous call.
    void endFrame();

    size_t keptCopies() const;
    size_t keptBytes() const { return bytes_; }

private:
    struct Key {
        SDL_Texture* tex;
        SDL_Rect src;
        uint32_t w, h;  // the bits of the float target size (its centre is the turn's centre)
        double angle;
        int flip;
        bool operator==(const Key& o) const;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Kept {
        SDL_Texture* copy = nullptr;  // null: seen once, or not buildable (drawn the slow way)
        bool failed = false;
        bool used = true;  // drawn since the last endFrame
        int marginX = 0, marginY = 0;
        std::vector<SDL_Rect> bands;
        size_t bytes = 0;
    };
    bool build(const Key& k, SDL_Texture* tex, const SDL_FRect& dst, Kept& kept);
    void release(Kept& kept);

    SDL_Renderer* r_;
    std::unordered_map<Key, Kept, KeyHash> kept_;
    size_t bytes_ = 0;
};

}  // namespace engine
