#pragma once
// Small helpers shared by the engine's tests.
#include "engine/core/geometry.h"
#include "engine/core/runtime.h"

namespace enginetest {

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
