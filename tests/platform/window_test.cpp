// The game in a real window (under a virtual X server) draws the same picture as headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/process.h"
#include "engine/core/runtime.h"
#include "engine/media/texture.h"

namespace {

TEST(Window, DrawsTheSamePictureAsHeadless) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    engine::RuntimeOptions ro;
    ro.openSettings = false;
    engine::Runtime rt(ro);
    const std::string dir = rt.dataDir();
    const std::string game = std::string(QB_BINARY_DIR) + "/quillonbergstead";
    // The same script and seed in both: the main menu 6 s after it came in.
    auto shoot = [&](const std::string& name, const std::string& prefix, const std::string& options) {
        std::ofstream(dir + "/" + name + ".script")
            << "wait-for scene MainMenu 20\nwait 6\nshot " << dir << "/" << name << ".png\n";
        std::string cmd = prefix + " " + game + " " + options + " --size 640x960 --seed 3 --data " + dir +
                          "/" + name + "-data --script " + dir + "/" + name + ".script > " + dir + "/" +
                          name + ".log 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::vector<uint8_t> bytes, rgba;
        int w = 0, h = 0;
        engine::Files::instance()->readBytes(dir + "/" + name + ".png", bytes);
        EXPECT_TRUE(engine::decodeImage(bytes, w, h, rgba)) << name;
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 960);
        return rgba;
    };
    // The X server's client libraries keep allocations to the end: no leak check in the children.
    // Under an emulator the window draws with SDL's software renderer: Mesa's llvmpipe compiles its
    // rasteriser at run time, and that code then runs through the emulator's own translation (minutes
    // for the run; under qemu-arm every picture in the colour of one corner texel, where Mesa's
    // softpipe draws the same GL calls right).
    const std::string renderer = engine::underEmulation() ? " SDL_RENDER_DRIVER=software" : "";
    auto window = shoot("window",
                        "env SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0" + renderer +
                            " xvfb-run -a -s '-screen 0 1280x1024x24'",
                        "");
    auto headless = shoot("headless", "env ASAN_OPTIONS=detect_leaks=0", "--headless");
    ASSERT_EQ(window.size(), headless.size());
    ASSERT_FALSE(window.empty());
    // Renderers may round a colour differently at an edge; the picture is the same.
    size_t differ = 0;
    for (size_t i = 0; i < window.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(window[i + c]) - int(headless[i + c])) > 8) {
                ++differ;
                break;
            }
    EXPECT_LT(double(differ) / double(window.size() / 4), 0.01) << differ << " pixels differ";
}

}  // namespace
