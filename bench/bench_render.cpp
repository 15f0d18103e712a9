// Drawing costs headless at 640x960 with the real-size pictures of the benchmark content set (a
// painted full-screen background and 30 soft-edged sprites of 100-300 px): a story frame through
// the engine's renderer against SDL's own software blit of the same pictures measured like for like
// (the opaque background copied, the sprites blended, all upright), the same frame with every third
// sprite turned as story screens have them (at fixed angles, and by an angle that changes every
// frame), each measured interleaved with the blit; a full-screen PNG decode, and captures of a
// steady frame and of a new screen's first frame.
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

// A story frame through the engine's renderer: the real-size screen on a headless canvas.
// `turning` turns the screen's turned sprites (every third) a little further every frame, as a
// spinning or wobbling sprite does; without it they keep the fixed angles of the scene file.
struct EngineFrame {
    enum class Sprites { Upright, FixedTurns, ChangingTurns };
    explicit EngineFrame(Sprites how) : turning(how == Sprites::ChangingTurns) {
        startScreen(how != Sprites::Upright);
        canvas = Canvas::createHeadless(640, 960);
        if (turning)
            for (const auto& n : Stage::instance()->sceneToDraw()->findDescendant("s00")->getParent()->getChildren())
                if (n->getRotation() != 0) turned.push_back({n.get(), n->getRotation()});
    }
    void draw() {
        ++frame;
        for (auto& [node, base] : turned) node->setRotation(base + 2.5f * float(frame % 144));
        canvas->draw();
    }
    std::unique_ptr<Canvas> canvas;
    bool turning;
    std::vector<std::pair<Node*, float>> turned;
    int frame = 0;
};

// The same pictures at the same places with SDL_BlitSurface: the background copied (it is opaque,
// as the engine draws it), the sprites alpha-blended, all upright.
struct SdlBlitFrame {
    SdlBlitFrame() {
        target = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888);
        bg = surfaceOf("bench/background.png", SDL_BLENDMODE_NONE);
        for (int i = 0; i < kSprites; ++i) {
            SDL_Surface* s = surfaceOf(spriteName(i), SDL_BLENDMODE_BLEND);
            int x = 60 + (i * 97) % 520, y = 80 + (i * 151) % 800;  // as in bench/screen.csb
            places.push_back({x - s->w / 2, 960 - y - s->h / 2, s->w, s->h});
            sprites.push_back(s);
        }
    }
    ~SdlBlitFrame() {
        for (SDL_Surface* s : sprites) SDL_FreeSurface(s);
        SDL_FreeSurface(bg);
        SDL_FreeSurface(target);
    }
    void draw() {
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        SDL_BlitSurface(bg, nullptr, target, nullptr);
        for (int i = 0; i < kSprites; ++i) {
            SDL_Rect dst = places[size_t(i)];
            SDL_BlitSurface(sprites[size_t(i)], nullptr, target, &dst);
        }
        benchmark::DoNotOptimize(target->pixels);
    }
    SDL_Surface* target = nullptr;
    SDL_Surface* bg = nullptr;
    std::vector<SDL_Surface*> sprites;
    std::vector<SDL_Rect> places;
};

// The engine's frame and the SDL blit in one run, frame by frame in turn.
benchgoal::Sides storyFrames(EngineFrame::Sprites how) {
    struct Both {
        explicit Both(EngineFrame::Sprites how) : engine(how) {}
        Runtime rt{options()};  // outlives both frames
        EngineFrame engine;
        SdlBlitFrame blit;
    };
    auto both = std::make_shared<Both>(how);
    return {[both] { both->engine.draw(); }, [both] { both->blit.draw(); }};
}

void BM_DecodeBackground(benchmark::State& state) {
    Runtime rt(options());
    std::vector<uint8_t> png, out;
    Files::instance()->readBytes(Files::instance()->resolvePath("bench/background.png"), png);
    int w = 0, h = 0;
    for (auto _ : state) benchmark::DoNotOptimize(decodeImage(png, w, h, out));
    state.SetLabel("640x960 painted background, " + std::to_string(png.size() / 1024) + " KB");
}

// A capture of a real-size frame as the game makes one: drawn, encoded and written atomically (a
// headless frame is encoded straight from the canvas's surface; a window's is read back first).
// Steady: the same screen captured again and again (its pictures uploaded, its turned copies made).
void BM_CaptureSteady(benchmark::State& state) {
    Runtime rt(options());
    startScreen(true);
    auto canvas = Canvas::createHeadless(640, 960);
    std::string path = rt.dataDir() + "/capture.png";
    canvas->screenshot(path);
    for (auto _ : state) benchmark::DoNotOptimize(canvas->screenshot(path));
    std::vector<uint8_t> bytes;
    Files::instance()->readBytes(path, bytes);
    state.SetLabel("steady frame: drawn, encoded from the surface, written; PNG of " +
                   std::to_string(bytes.size() / 1024) + " KB");
}

// Cold: the first frame of a freshly built screen (its pictures decoded but not uploaded yet, no
// turned copy made), as the game's first capture of a screen is. The screen's build is not timed.
void BM_CaptureCold(benchmark::State& state) {
    Runtime rt(options());
    auto canvas = Canvas::createHeadless(640, 960);
    std::string path = rt.dataDir() + "/capture.png";
    for (auto _ : state) {
        state.PauseTiming();
        TextureStore::instance()->dropAll();
        startScreen(true);
        canvas->endFrame();  // the frame of the switch: the screen left is swept
        DeferredRelease::drain();
        state.ResumeTiming();
        benchmark::DoNotOptimize(canvas->screenshot(path));
    }
    state.SetLabel("first frame of a new screen: uploads, turned copies, encode from the surface, write");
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
    benchgoal::pairedGoal("BM_StoryFrameUpright", "engine", "SDL blit",
                          [] { return storyFrames(EngineFrame::Sprites::Upright); }, 1.5,
                          "story frame, 30 upright sprites / the like-for-like SDL blit"),
    benchgoal::pairedGoal("BM_StoryFrameFixedTurns", "engine", "SDL blit",
                          [] { return storyFrames(EngineFrame::Sprites::FixedTurns); }, 1.5,
                          "story frame, every third sprite turned at a fixed angle / the upright SDL blit"),
    benchgoal::pairedGoal("BM_StoryFrameChangingTurns", "engine", "SDL blit",
                          [] { return storyFrames(EngineFrame::Sprites::ChangingTurns); }, 1.3,
                          "story frame, every third sprite turned by a changing angle / the upright SDL blit"),
    benchgoal::measured("BM_DecodeBackground", BM_DecodeBackground),
    benchgoal::measured("BM_EncodeRealFrame", BM_EncodeRealFrame),
    benchgoal::withGoal("BM_CaptureSteady", BM_CaptureSteady, 8, "steady capture of a real-size frame"),
    benchgoal::withGoal("BM_CaptureCold", BM_CaptureCold, 15, "cold capture: a new screen's first frame"),
};

}  // namespace

QB_BENCH_MAIN()
