// Drawing costs headless at 640x960 with the real-size pictures of the benchmark content set (a
// painted full-screen background and 30 soft-edged sprites of 100-300 px): a story frame through
// the engine's renderer against SDL's own software blit of the same pictures measured like for like
// (the opaque background copied, the sprites blended, all upright), the same frame with every third
// sprite turned as story screens have them, a full-screen PNG decode, and a capture.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "engine/core/files.h"
#include "engine/core/runtime.h"
#include "engine/core/stage.h"
#include "engine/media/canvas.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/scenefile/scenefile.h"

using namespace engine;

namespace {

constexpr int kSprites = 30;

RuntimeOptions options() {
    RuntimeOptions o;
    o.contentRoot = QB_BENCH_CONTENT_DIR;
    return o;
}

std::string spriteName(int i) {
    return "bench/sprite" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".png";
}

// The real-size screen running on the stage; `turned` keeps the rotations of its scene file.
void startScreen(bool turned) {
    Scene* scene = Scene::create();
    Node* root = SceneFile::loadNode("bench/screen.csb");
    if (!turned)
        for (int i = 0; i < kSprites; ++i)
            if (Node* s = root->childNamed("s" + std::string(i < 10 ? "0" : "") + std::to_string(i)))
                s->setRotation(0);
    scene->addChild(root);
    Stage::instance()->startWith(scene);
}

SDL_Surface* surfaceOf(const std::string& name, SDL_BlendMode mode) {
    std::vector<uint8_t> bytes, rgba;
    int w = 0, h = 0;
    if (!Files::instance()->readBytes(Files::instance()->resolvePath(name), bytes) ||
        !decodeImage(bytes, w, h, rgba))
        std::abort();  // the benchmark content set is part of the build
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4, SDL_PIXELFORMAT_ARGB8888, s->pixels,
                      s->pitch);
    SDL_SetSurfaceBlendMode(s, mode);
    return s;
}

void BM_StoryFrameEngine(benchmark::State& state) {
    Runtime rt(options());
    startScreen(false);
    auto canvas = Canvas::createHeadless(640, 960);
    for (auto _ : state) canvas->draw();
    state.SetLabel("real-size frame, 30 upright sprites");
}

void BM_StoryFrameEngineTurned(benchmark::State& state) {
    Runtime rt(options());
    startScreen(true);
    auto canvas = Canvas::createHeadless(640, 960);
    for (auto _ : state) canvas->draw();
    state.SetLabel("real-size frame, every third sprite turned");
}

// The same pictures at the same places with SDL_BlitSurface: the background copied (it is opaque,
// as the engine draws it), the sprites alpha-blended.
void BM_StoryFrameSdlBlit(benchmark::State& state) {
    Runtime rt(options());
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* bg = surfaceOf("bench/background.png", SDL_BLENDMODE_NONE);
    std::vector<SDL_Surface*> sprites;
    std::vector<SDL_Rect> places;
    for (int i = 0; i < kSprites; ++i) {
        SDL_Surface* s = surfaceOf(spriteName(i), SDL_BLENDMODE_BLEND);
        int x = 60 + (i * 97) % 520, y = 80 + (i * 151) % 800;  // as in bench/screen.csb
        places.push_back({x - s->w / 2, 960 - y - s->h / 2, s->w, s->h});
        sprites.push_back(s);
    }
    for (auto _ : state) {
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        SDL_BlitSurface(bg, nullptr, target, nullptr);
        for (int i = 0; i < kSprites; ++i) {
            SDL_Rect dst = places[size_t(i)];
            SDL_BlitSurface(sprites[size_t(i)], nullptr, target, &dst);
        }
        benchmark::DoNotOptimize(target->pixels);
    }
    for (SDL_Surface* s : sprites) SDL_FreeSurface(s);
    SDL_FreeSurface(bg);
    SDL_FreeSurface(target);
    state.SetLabel("SDL blit of the same pictures, like for like");
}

void BM_DecodeBackground(benchmark::State& state) {
    Runtime rt(options());
    std::vector<uint8_t> png, out;
    Files::instance()->readBytes(Files::instance()->resolvePath("bench/background.png"), png);
    int w = 0, h = 0;
    for (auto _ : state) benchmark::DoNotOptimize(decodeImage(png, w, h, out));
    state.SetLabel("640x960 painted background, " + std::to_string(png.size() / 1024) + " KB");
}

// A capture of the real-size frame: drawn, read back, encoded and written atomically.
void BM_CaptureRealFrame(benchmark::State& state) {
    Runtime rt(options());
    startScreen(true);
    auto canvas = Canvas::createHeadless(640, 960);
    std::string path = rt.dataDir() + "/capture.png";
    for (auto _ : state) benchmark::DoNotOptimize(canvas->screenshot(path));
    std::vector<uint8_t> bytes;
    Files::instance()->readBytes(path, bytes);
    state.SetLabel("real-size frame, PNG of " + std::to_string(bytes.size() / 1024) + " KB");
}

// Part of the capture: the frame's pixels encoded (no drawing, no file).
void BM_EncodeRealFrame(benchmark::State& state) {
    Runtime rt(options());
    startScreen(true);
    auto canvas = Canvas::createHeadless(640, 960);
    std::vector<uint8_t> px = canvas->readScreen(), png;
    for (auto _ : state) benchmark::DoNotOptimize(encodePng(640, 960, px, png));
    state.SetLabel("share of the capture: the PNG encode alone");
}

const benchmark::internal::Benchmark* const kRegistered[] = {
    benchgoal::measured("BM_StoryFrameEngine", BM_StoryFrameEngine),
    benchgoal::measured("BM_StoryFrameSdlBlit", BM_StoryFrameSdlBlit),
    benchgoal::measured("BM_StoryFrameEngineTurned", BM_StoryFrameEngineTurned),
    benchgoal::measured("BM_DecodeBackground", BM_DecodeBackground),
    benchgoal::measured("BM_EncodeRealFrame", BM_EncodeRealFrame),
    benchgoal::withGoal("BM_CaptureRealFrame", BM_CaptureRealFrame, 20, "capture of a real-size frame"),
};
const bool kRatios[] = {
    benchgoal::ratioGoal("BM_StoryFrameEngine", "BM_StoryFrameSdlBlit", 1.5,
                         "story frame against the like-for-like SDL blit"),
    benchgoal::ratioGoal("BM_StoryFrameEngineTurned", "BM_StoryFrameSdlBlit", 1.5,
                         "story frame with turned sprites against the upright SDL blit"),
};

}  // namespace

QB_BENCH_MAIN()
