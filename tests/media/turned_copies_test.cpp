// Turned pictures drawn from kept turned copies against SDL's own turned drawing, pixel for pixel.
#include "engine/media/turned_copies.h"

#include <SDL.h>

#include <cstring>
#include <string>

#include "media_fixture.h"

using namespace engine;
using namespace mediatest;

namespace {

constexpr int kSize = 160;

// A software renderer on its own surface, the way the headless canvas draws.
struct Target {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    ~Target() {
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(surface);
    }
    // A busy background of varied colour and alpha, the same every time.
    void paintBackground() {
        auto* px = static_cast<uint32_t*>(surface->pixels);
        for (int i = 0; i < kSize * kSize; ++i) px[i] = uint32_t(i) * 2654435761u | (i % 7 ? 0xFF000000u : 0);
    }
    // A w x h picture: soft edges (alpha falling to 0, with colour left in the clear texels) around
    // an opaque middle, or opaque all over.
    SDL_Texture* picture(int w, int h, bool opaque, uint32_t seed) {
        SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        void* data;
        int pitch;
        SDL_LockTexture(t, nullptr, &data, &pitch);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
                uint32_t a = opaque ? 255 : uint32_t(std::min(255, edge * 40));
                uint32_t rgb = (uint32_t(x * 37 + y * 11) * 2654435761u ^ seed) & 0xFFFFFF;
                static_cast<uint32_t*>(static_cast<void*>(static_cast<uint8_t*>(data) + y * pitch))[x] =
                    a << 24 | rgb;
            }
        SDL_UnlockTexture(t);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
        return t;
    }
};

struct Draw {
    SDL_Rect src;
    SDL_FRect dst;
    double angle;
    SDL_RendererFlip flip;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    Rgba mod{255, 255, 255, 255};
};

void setState(SDL_Texture* t, const Draw& d) {
    SDL_SetTextureBlendMode(t, d.blend);
    SDL_SetTextureColorMod(t, d.mod.r, d.mod.g, d.mod.b);
    SDL_SetTextureAlphaMod(t, d.mod.a);
}

// Where the two pictures differ: the number of pixels and the first of them.
std::string difference(const Target& a, const Target& b) {
    auto* pa = static_cast<const uint32_t*>(a.surface->pixels);
    auto* pb = static_cast<const uint32_t*>(b.surface->pixels);
    int count = 0, first = -1;
    for (int i = 0; i < kSize * kSize; ++i)
        if (pa[i] != pb[i] && count++ == 0) first = i;
    if (!count) return "";
    char text[120];
    std::snprintf(text, sizeof text, "%d pixels differ, the first at (%d,%d): %08x, SDL drew %08x", count,
                  first % kSize, first / kSize, pb[first], pa[first]);
    return text;
}

}  // namespace

class TurnedCopiesTest : public MediaTest {
protected:
    Target sdl, kept;  // SDL's own turned drawing, and the one through kept copies
    TurnedCopies copies{kept.r};

    // One frame on both: the background, then the draw.
    std::string frame(SDL_Texture* sdlTex, SDL_Texture* keptTex, const Draw& d) {
        copies.endFrame();
        sdl.paintBackground();
        kept.paintBackground();
        setState(sdlTex, d);
        setState(keptTex, d);
        SDL_RenderCopyExF(sdl.r, sdlTex, &d.src, &d.dst, d.angle, nullptr, d.flip);
        copies.draw(keptTex, d.src, d.dst, d.angle, d.flip);
        SDL_RenderFlush(sdl.r);
        SDL_RenderFlush(kept.r);
        return difference(sdl, kept);
    }
};

// Pictures drawn the same way three frames running: the first is SDL's drawing, the next two come
// from the kept copy. The blend modes, modulations, scales, mirrorings, turns and clippings the
// renderer meets.
TEST_F(TurnedCopiesTest, KeptCopiesDrawWhatSdlDraws) {
    const SDL_Rect whole{0, 0, 50, 36};
    const SDL_RendererFlip none = SDL_FLIP_NONE;
    struct Case {
        const char* name;
        bool opaque;
        Draw draw;
    };
    const Case cases[] = {
        {"turned 31, blended", false, {whole, {40.3f, 50.7f, 50, 36}, 31, none}},
        {"turned -73, mirrored, tinted, half transparent",
         false,
         {whole, {52, 41.5f, 50, 36}, -73, SDL_FLIP_HORIZONTAL, SDL_BLENDMODE_BLEND, {200, 120, 60, 140}}},
        {"turned 90, flipped", false, {whole, {61, 60, 50, 36}, 90, SDL_FLIP_VERTICAL}},
        {"turned 180, both mirrorings", false, {whole, {61, 60, 50, 36}, 180, SDL_RendererFlip(3)}},
        {"a rectangle of the picture turned 45 and enlarged",
         false,
         {{5, 4, 30, 20}, {47.2f, 55.9f, 45.6f, 30.2f}, 45, none}},
        {"turned 12, shrunk", false, {whole, {60, 60, 33.3f, 24.8f}, 12, none}},
        {"turned 20, additive, tinted",
         false,
         {whole, {55, 57, 50, 36}, 20, none, SDL_BLENDMODE_ADD, {255, 180, 90, 200}}},
        {"opaque picture without blending, turned 52, tinted",
         true,
         {whole, {50, 50, 50, 36}, 52, none, SDL_BLENDMODE_NONE, {90, 200, 255, 255}}},
        {"opaque picture without blending, flipped",
         true,
         {whole, {50, 50, 50, 36}, 0, SDL_FLIP_VERTICAL, SDL_BLENDMODE_NONE}},
        {"partly off the top left", false, {whole, {-30.5f, -20.2f, 50, 36}, 160, none}},
        {"upright box off the left edge, the turn reaching in", false, {whole, {-52, 60, 50, 36}, 45, none}},
        {"partly off the bottom right", false, {whole, {139.6f, 151.1f, 50, 36}, -20, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Texture* a = sdl.picture(50, 36, c.opaque, 7);
        SDL_Texture* b = kept.picture(50, 36, c.opaque, 7);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(frame(a, b, c.draw), "") << "frame " << i;
        EXPECT_EQ(copies.keptCopies(), 1u);
        copies.forget(b);
        SDL_DestroyTexture(a);
        SDL_DestroyTexture(b);
        EXPECT_EQ(copies.keptCopies(), 0u);
    }
}

// A kept copy serves only the same picture drawn the same way: each change below is drawn right the
// frame it happens. A copy not drawn for a frame is freed.
TEST_F(TurnedCopiesTest, AChangedDrawIsNotServedFromAnOldCopy) {
    SDL_Texture* a = sdl.picture(50, 36, false, 1);
    SDL_Texture* b = kept.picture(50, 36, false, 1);
    Draw d{{0, 0, 50, 36}, {50, 50, 50, 36}, 30, SDL_FLIP_NONE};
    struct Change {
        const char* name;
        void (*apply)(Draw&);
    };
    const Change changes[] = {
        {"turned a hundredth of a degree further", [](Draw& d) { d.angle += 0.01; }},
        {"mirrored", [](Draw& d) { d.flip = SDL_FLIP_HORIZONTAL; }},
        {"half a pixel wider (the turn's centre moves)", [](Draw& d) { d.dst.w += 0.5f; }},
        {"another rectangle of the picture",
         [](Draw& d) {
             d.src = {2, 1, 46, 34};
         }},
        {"moved by a pixel and a half", [](Draw& d) { d.dst.x += 1.5f; }},
        {"tinted and faded",
         [](Draw& d) {
             d.mod = {100, 255, 30, 90};
         }},
        {"additive", [](Draw& d) { d.blend = SDL_BLENDMODE_ADD; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        frame(a, b, d);
        frame(a, b, d);
        c.apply(d);
        EXPECT_EQ(frame(a, b, d), "");
        EXPECT_EQ(frame(a, b, d), "");
    }

    // The picture destroyed and another made in its place (often at the same address).
    copies.forget(b);
    SDL_DestroyTexture(a);
    SDL_DestroyTexture(b);
    a = sdl.picture(50, 36, false, 99);
    b = kept.picture(50, 36, false, 99);
    EXPECT_EQ(frame(a, b, d), "") << "a new picture";
    EXPECT_EQ(frame(a, b, d), "") << "a new picture, its own copy";

    copies.endFrame();
    EXPECT_EQ(copies.keptCopies(), 1u);
    copies.endFrame();
    EXPECT_EQ(copies.keptCopies(), 0u) << "not drawn for a frame";
    EXPECT_EQ(copies.keptBytes(), 0u);
    SDL_DestroyTexture(a);
    SDL_DestroyTexture(b);
}
