#pragma once
// Shared set-up of the drawing tests: a runtime, a current headless canvas and pictures written
// as real PNG files into the run's writable folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/runtime.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "engine/media/canvas.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"

namespace mediatest {

using engine::Rgba;

inline constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kClear{0, 0, 0, 0};

inline std::string str(Rgba c) {
    char text[24];
    std::snprintf(text, sizeof text, "(%d,%d,%d,%d)", c.r, c.g, c.b, c.a);
    return text;
}

// Channels within `tol` of each other.
inline bool near(Rgba a, Rgba b, int tol = 2) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

template <class Pixels>  // a std::vector of bytes, or a picture's own buffer
Rgba at(const Pixels& px, int w, int x, int y) {
    const uint8_t* p = &px[(size_t(y) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

class MediaTest : public ::testing::Test {
protected:
    MediaTest() : canvas(engine::Canvas::createHeadless()) { canvas->makeCurrent(); }

    // Writes a w x h PNG whose pixels come from fn(x, y) (y from the top); returns its full path.
    std::string picture(const std::string& name, int w, int h, const std::function<Rgba(int, int)>& fn) {
        std::vector<uint8_t> rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgba c = fn(x, y);
                rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
            }
        std::vector<uint8_t> png;
        EXPECT_TRUE(engine::encodePng(w, h, rgba, png));
        std::string path = engine::Files::instance()->dataFolder() + name;
        EXPECT_TRUE(engine::Files::instance()->writeFileAtomic(path, png.data(), png.size()));
        return path;
    }
    std::string solid(const std::string& name, int w, int h, Rgba c) {
        return picture(name, w, h, [c](int, int) { return c; });
    }
    // A scene run by the stage; nodes added to it are drawn by the canvas.
    engine::Scene* runScene() {
        engine::Scene* s = engine::Scene::create();
        engine::Stage::instance()->startWith(s);
        return s;
    }
    engine::Runtime rt;
    std::unique_ptr<engine::Canvas> canvas;
};

}  // namespace mediatest
