/*
 * Turns a screen name into a scene and puts it on the stage. showScreen calls makeScreen, which
 * searches the shell's table first and then the story table, so a shell screen wins if a name is
 * in both; screenNames lists the two in the same order.
 */
#include "shell/Screens.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "scenes/Stories.h"
#include "shell/GamePlaySceneSelection.h"
#include "shell/GamePlaySceneSnapShot.h"
#include "shell/MainMenu.h"
#include "shell/Policy.h"
#include "shell/Splash.h"

using engine::Scene;

namespace {

// The screens of the shell; the stories follow from the story table.
using Factory = Scene* (*)();
const std::pair<const char*, Factory> kScreens[] = {
    {"Policy", &Policy::createScene},
    {"Splash", &Splash::createScene},
    {"MainMenu", &MainMenu::createScene},
    {"GamePlaySceneSelection", &GamePlaySceneSelection::createScene},
    {"GamePlaySceneSnapShot", &GamePlaySceneSnapShot::createScene},
};

}  // namespace

Scene* makeScreen(const std::string& name) {
    for (const auto& [screen, make] : kScreens)
        if (name == screen) return make();
    if (const StoryEntry* story = storyNamed(name)) return story->make();
    engine::log("no screen named %s", name.c_str());
    return nullptr;
}

const std::vector<std::string>& screenNames() {
    // Built once, on the first call, and returned by reference from then on.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& s : kScreens) all.push_back(s.first);
        for (const StoryEntry& s : stories()) all.push_back(s.className);
        return all;
    }();
    return names;
}

void showScreen(const std::string& name, double fade) {
    engine::Stage* stage = engine::Stage::instance();
    // Tested before makeScreen, so a dropped request builds no scene.
    if (stage->isFading()) {
        engine::log("scene switch to %s dropped: a transition is already running", name.c_str());
        return;
    }
    // An unknown name gives null, and the current screen stays.
    if (Scene* scene = makeScreen(name)) stage->replaceWith(scene, fade);
}
