// Turned pictures, turned afresh and drawn from kept turned copies, against SDL's own turned
// drawing, pixel for pixel.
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
    // A w x h picture: a half-transparent border (so a texel too many or too few at the edge shows),
    // then soft edges (alpha rising from 0, with colour left in the clear texels) around an opaque
    // middle; or opaque all over.
    SDL_Texture* picture(int w, int h, bool opaque, uint32_t seed) {
        SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        void* data;
        int pitch;
        SDL_LockTexture(t, nullptr, &data, &pitch);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
                uint32_t a = opaque ? 255 : edge == 0 ? 96 : uint32_t(std::min(255, (edge - 1) * 40));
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
    Target sdl, kept;  // SDL's own turned drawing, and the one through TurnedCopies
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

// Pictures each drawn once, so turned afresh (or, where marked, left to SDL): the sizes, sheet
// rectangles, scales, mirrorings, turns, modulations, blend modes and clippings the renderer meets.
// Then one picture turned through a whole turn in small steps, from places and sizes with fractions.
TEST_F(TurnedCopiesTest, FreshTurnsDrawWhatSdlDraws) {
    const SDL_Rect whole{0, 0, 50, 36}, odd{3, 5, 37, 23}, even{10, 2, 30, 28};
    const SDL_RendererFlip none = SDL_FLIP_NONE, h = SDL_FLIP_HORIZONTAL, v = SDL_FLIP_VERTICAL;
    const SDL_BlendMode blend = SDL_BLENDMODE_BLEND, add = SDL_BLENDMODE_ADD;
    struct Case {
        const char* name;
        bool opaque;
        Draw draw;
        bool leftToSdl = false;
    };
    const Case cases[] = {
        {"whole picture turned 31", false, {whole, {40.3f, 50.7f, 50, 36}, 31, none}},
        {"odd rectangle of the sheet, turned -117", false, {odd, {60.5f, 41.2f, 37, 23}, -117, none}},
        {"even rectangle, mirrored across, turned 200.25", false, {even, {52, 61, 30, 28}, 200.25, h}},
        {"mirrored both ways, turned 333", false, {whole, {48.9f, 52.1f, 50, 36}, 333, SDL_RendererFlip(h | v)}},
        {"flipped, turned 12.5, tinted and faded",
         false,
         {whole, {55, 57, 50, 36}, 12.5, v, blend, {200, 120, 60, 140}}},
        {"odd rectangle enlarged to 71.6 x 40.3, turned 64", false, {odd, {40.2f, 50.6f, 71.6f, 40.3f}, 64, none}},
        {"even rectangle shrunk to 17.5 x 23.9, turned -40", false, {even, {70, 70, 17.5f, 23.9f}, -40, h}},
        {"stretched one way only, turned 150", false, {whole, {45, 60, 50, 52.5f}, 150, none}},
        {"a hundredth of a degree past 90", false, {whole, {55, 55, 50, 36}, 90.01, none}},
        {"a thousandth short of 180, mirrored", false, {whole, {55, 55, 50, 36}, 179.999, h}},
        {"a hundredth past 0", false, {odd, {55, 55, 37, 23}, 0.01, none}},
        {"just short of -270", false, {whole, {55.5f, 55.5f, 50, 36}, -269.995, none}},
        {"additive, tinted, turned 20", false, {whole, {55, 57, 50, 36}, 20, none, add, {255, 180, 90, 200}}},
        {"opaque picture without blending, turned 52", true, {whole, {50, 50, 50, 36}, 52, none, SDL_BLENDMODE_NONE}},
        {"partly off the top left", false, {whole, {-30.5f, -20.2f, 50, 36}, 160, none}},
        {"partly off the bottom right, mirrored", false, {whole, {139.6f, 151.1f, 50, 36}, -20, h}},
        {"upright box off the left edge, the turn reaching in", false, {whole, {-52, 60, 50, 36}, 45, none}},
        {"wholly off the target", false, {whole, {-300, 40, 50, 36}, 45, none}},
        {"a picture one texel wide", false, {{7, 3, 1, 30}, {60, 60, 1, 30}, 33, none}},
        {"exactly 90: SDL's own", false, {whole, {61, 60, 50, 36}, 90, v}, true},
        {"opaque without blending, tinted: SDL's own",
         true,
         {whole, {50, 50, 50, 36}, 52, none, SDL_BLENDMODE_NONE, {90, 200, 255, 255}},
         true},
    };
    SDL_Texture* a = sdl.picture(50, 36, false, 7);
    SDL_Texture* b = kept.picture(50, 36, false, 7);
    SDL_Texture* opaqueA = sdl.picture(50, 36, true, 7);
    SDL_Texture* opaqueB = kept.picture(50, 36, true, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = copies.freshTurns();
        EXPECT_EQ(frame(c.opaque ? opaqueA : a, c.opaque ? opaqueB : b, c.draw), "");
        bool drawnHere = c.draw.dst.x > -200;  // (nothing is drawn wholly off the target)
        EXPECT_EQ(copies.freshTurns() - before, c.leftToSdl || !drawnHere ? 0u : 1u);
    }

    size_t before = copies.freshTurns();
    for (int i = 0; i < 1440; ++i) {
        Draw d{whole, {40 + float(i % 7) * 0.37f, 44 + float(i % 5) * 0.29f, 50 + float(i % 3) * 0.45f, 36}, i * 0.25,
               SDL_RendererFlip(i % 4)};
        std::string diff = frame(a, b, d);
        ASSERT_EQ(diff, "") << "turned " << d.angle << ", mirrored " << i % 4;
    }
    EXPECT_GT(copies.freshTurns() - before, 1400u) << "all but the multiples of 90 degrees";
    for (SDL_Texture* t : {a, b, opaqueA, opaqueB}) SDL_DestroyTexture(t);
}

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
