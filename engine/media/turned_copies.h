#pragma once
// Turned pictures on SDL's software renderer, drawn pixel for pixel as SDL draws them, faster.
//
// SDL's software renderer draws a turned rectangle by building a turned copy of the picture in fresh
// surfaces, every time, and blending the whole turned box. Two ways here, by how the picture is drawn
// (the texture, rectangle, size, turn and mirroring):
// - drawn that way for the first time (a sprite whose angle changes every frame always is): turned
//   afresh, SDL's arithmetic redone over only the pixels that fall on the picture, into one scratch
//   texture reused by every draw, then blended by SDL's own copy in bands of rows cut to those
//   pixels. The uncommon cases (multiples of 90 degrees, linear scaling, other blend modes, a scaled
//   renderer) are left to SDL.
// - drawn that way again, in the same frame or the next: the turned copy is built once, on a texture
//   of its own, and from then on drawn as plain copies of bands of rows, each cut to the columns that
//   hold a texel that is not fully transparent.
//
// A kept copy lives while it is drawn: one not drawn between two calls of endFrame() is freed, and
// copies are kept only within a fixed memory budget (turned afresh beyond it).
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
    size_t freshTurns() const { return freshTurns_; }  // draws turned afresh here (not left to SDL)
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
    // Draws the turn afresh through the scratch texture; false where that is left to SDL.
    bool turn(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, double angle, SDL_RendererFlip flip);
    void release(Kept& kept);

    SDL_Renderer* r_;
    std::unordered_map<Key, Kept, KeyHash> kept_;
    size_t bytes_ = 0;

    SDL_Texture* scratch_ = nullptr;  // the fresh turns, each over the last
    int scratchW_ = 0, scratchH_ = 0;
    std::vector<Uint32> columns_;          // the picture's column for each column of the scaled picture
    std::vector<const uint32_t*> rows_;    // and its row for each row
    std::vector<SDL_Rect> bands_;
    size_t freshTurns_ = 0;
    volatile uint32_t warmed_ = 0;  // (what reading the picture ahead found, so the read is kept)
};

}  // namespace engine
