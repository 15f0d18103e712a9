#include "shell/Screens.h"

#include "engine/core/log.h"
#include "engine/core/stage.h"

using engine::Scene;

namespace {
std::span<const ScreenEntry> g_screens;
std::vector<std::string> g_names;
}  // namespace

void setScreenTable(std::span<const ScreenEntry> table) {
    g_screens = table;
    g_names.clear();
    for (const ScreenEntry& s : table) g_names.push_back(s.name);
}

Scene* makeScreen(const std::string& name) {
    for (const ScreenEntry& s : g_screens)
        if (name == s.name) return s.make();
    engine::log("no screen named %s", name.c_str());
    return nullptr;
}

const ScreenEntry* screenAtMapPlace(int place) {
    if (place <= 0) return nullptr;
    for (const ScreenEntry& s : g_screens)
        if (s.mapPlace == place) return &s;
    return nullptr;
}

const std::vector<std::string>& screenNames() {
    return g_names;
}

void showScreen(const std::string& name, double fade) {
    engine::Stage* stage = engine::Stage::instance();
    if (stage->isFading()) {
        engine::log("scene switch to %s dropped: a transition is already running", name.c_str());
        return;
    }
    if (Scene* scene = makeScreen(name)) stage->replaceWith(scene, fade);
}
