// Drawing costs headless at 640x960: a typical story frame through the engine's renderer against
// SDL's own plain software blit of the same pictures, a 512x512 PNG decode, and a capture.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/stage.h"
#include "engine/media/canvas.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"

using namespace engine;

namespace {

constexpr int kSprites = 60, kSide = 100;

// An opaque painted background.
std::vector<uint8_t> background() {
    std::vector<uint8_t> px(640 * 960 * 4);
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 640; ++x) {
            uint8_t* p = &px[(y * 640 + x) * 4];
            p[0] = uint8_t(x * 255 / 640);
            p[1] = uint8_t(y * 255 / 960);
            p[2] = uint8_t((x ^ y) & 0xFF);
            p[3] = 255;
        }
    return px;
}

// A soft-edged disc: opaque inside, transparent corners, a ramp of alpha at the rim.
std::vector<uint8_t> disc(int i) {
    std::vector<uint8_t> px(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            float d = std::hypot(x - 49.5f, y - 49.5f);
            float a = std::clamp((50 - d) / 8, 0.0f, 1.0f);
            uint8_t* p = &px[(y * kSide + x) * 4];
            p[0] = uint8_t(40 * i);
            p[1] = uint8_t(255 - 3 * i);
            p[2] = uint8_t(x * 2);
            p[3] = uint8_t(a * 255);
        }
    return px;
}

Vec2 spot(int i) {
    return {float(60 + (i * 97) % 520), float(60 + (i * 151) % 840)};
}

// The story frame as a scene run by the stage.
void buildStory() {
    Scene* scene = Scene::create();
    Sprite* bg = Sprite::withTexture(Texture::createWithPixels(640, 960, background(), "bg"));
    bg->setPosition(320, 480);
    scene->addChild(bg);
    for (int i = 0; i < kSprites; ++i) {
        Sprite* s = Sprite::withTexture(Texture::createWithPixels(kSide, kSide, disc(i % 6), "disc"));
        s->setPosition(spot(i));
        if (i % 3 == 0) s->setRotation(float(10 + 7 * i));
        scene->addChild(s);
    }
    Stage::instance()->startWith(scene);
}

SDL_Surface* surfaceOf(int w, int h, const std::vector<uint8_t>& rgba) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4, SDL_PIXELFORMAT_ARGB8888, s->pixels,
                      s->pitch);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    return s;
}

}  // namespace

static void BM_StoryFrameEngine(benchmark::State& state) {
    Runtime rt;
    buildStory();
    auto canvas = Canvas::createHeadless(640, 960);
    for (auto _ : state) canvas->draw();
}
BENCHMARK(BM_StoryFrameEngine)->Unit(benchmark::kMillisecond);

// The same pictures with SDL_BlitSurface and alpha blending, none of them turned.
static void BM_StoryFrameSdlBlit(benchmark::State& state) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* bg = surfaceOf(640, 960, background());
    std::vector<SDL_Surface*> discs;
    for (int i = 0; i < kSprites; ++i) discs.push_back(surfaceOf(kSide, kSide, disc(i % 6)));
    for (auto _ : state) {
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        SDL_BlitSurface(bg, nullptr, target, nullptr);
        for (int i = 0; i < kSprites; ++i) {
            Vec2 p = spot(i);
            SDL_Rect dst{int(p.x) - kSide / 2, 960 - int(p.y) - kSide / 2, kSide, kSide};
            SDL_BlitSurface(discs[size_t(i)], nullptr, target, &dst);
        }
        benchmark::DoNotOptimize(target->pixels);
    }
    for (SDL_Surface* s : discs) SDL_FreeSurface(s);
    SDL_FreeSurface(bg);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_StoryFrameSdlBlit)->Unit(benchmark::kMillisecond);

static void BM_DecodePng512(benchmark::State& state) {
    std::vector<uint8_t> rgba(512 * 512 * 4), png;
    uint32_t noise = 1;
    for (size_t i = 0; i < rgba.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        rgba[i] = uint8_t((i / 4 % 512) / 2 + (noise >> 29));  // a gradient with a little grain
    }
    encodePng(512, 512, rgba, png);
    state.counters["png_bytes"] = double(png.size());
    int w = 0, h = 0;
    std::vector<uint8_t> out;
    for (auto _ : state) benchmark::DoNotOptimize(decodeImage(png, w, h, out));
}
BENCHMARK(BM_DecodePng512)->Unit(benchmark::kMillisecond);

// A capture: the frame drawn and written as a PNG file.
static void BM_CaptureStoryFrame(benchmark::State& state) {
    Runtime rt;
    buildStory();
    auto canvas = Canvas::createHeadless(640, 960);
    std::string path = rt.dataDir() + "/capture.png";
    for (auto _ : state) benchmark::DoNotOptimize(canvas->screenshot(path));
}
BENCHMARK(BM_CaptureStoryFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
