#pragma once
// Small helpers shared by the engine's and the game's tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/core/geometry.h"
#include "engine/core/runtime.h"

namespace enginetest {

// A new folder of the test's own, "/tmp/<prefix>-XXXXXX". When it cannot be made the test fails
// with the reason, and the answer is "" (never a folder shared with anything else).
[[nodiscard]] inline std::string tempFolder(const std::string& prefix) {
    std::string path = "/tmp/" + prefix + "-XXXXXX";
    if (!mkdtemp(path.data())) {
        ADD_FAILURE() << "no temporary folder " << path << ": " << std::strerror(errno);
        return "";
    }
    return path;
}

// A runtime without a settings file (the tests that need one open their own).
inline engine::RuntimeOptions quiet() {
    engine::RuntimeOptions o;
    o.openSettings = false;
    return o;
}

// View pixels of a design point with the default 640x960 frame.
inline engine::Vec2 view(float x, float y) {
    return {x, 960 - y};
}

}  // namespace enginetest
