#include "app/App.h"

#include "ads/JavaBridge.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/platform/application.h"
#include "shell/Screens.h"

using namespace engine;

App* quillonStartupHook() {
    logTag("main", "quillonStartupHook");
    return new App();
}

App::App() {
    JavaBridge::install();
}

void App::chooseSurfaceFormat() {
    Application::setSurfaceFormat({8, 8, 8, 8, 24, 8});
}

bool App::onLaunched() {
    Stage* stage = Stage::instance();
    if (!stage->surface()) stage->setSurface(new Surface("thisGame"));
    stage->setShowStats(false);
    stage->setFrameInterval(1.0 / 30);
    stage->surface()->setDesignSize(640, 960);
    for (const char* path : {"Armatures", "misc", "scenes", "sounds", "starsPop"})
        Files::instance()->addSearchPath(path);
    stage->startWith(makeScreen("Policy"));
    startScreenWhenMenuReady(LaunchOptions::current().startScreen);
    return true;
}

std::vector<std::string> App::screenNames() const {
    return ::screenNames();
}

std::vector<Application::GameOption> App::gameOptions() const {
    return {{"hints", {"on", "off"}}};
}

std::vector<std::string> App::untouchableNodes() const {
    return {"yes"};
}

std::vector<Application::PlayFigure> App::playFigures() const {
    std::vector<PlayFigure> figures = {
        {"invitation card photos saved", "GamePlayScencePark", "activity", {{"what", "photo-saved"}}},
        {"mother's check-ups handed over", "GamePlayScenceChildBirth", "scene",
         {{"name", "GamePlayScenceChildBirth1"}, {"phase", "enter"}}},
    };
    for (int level = 2; level <= 9; ++level)
        figures.push_back({"level-ups at level " + std::to_string(level), "", "log",
                           {{"text", "level up: level " + std::to_string(level)}}});
    figures.push_back({"birthday photos on the snapshot screen", "", "scene",
                       {{"name", "GamePlaySceneSnapShot"}, {"phase", "ready"}}});
    figures.push_back({"photos saved there", "GamePlaySceneSnapShot", "activity", {{"what", "photo-saved"}}});
    return figures;
}

// A tester's start screen (--scene) replaces the main menu once the menu is first ready, so the
// launch (policy, splash, menu) has run as usual.
void App::startScreenWhenMenuReady(const std::string& name) {
    if (name.empty()) return;
    Stage::instance()->addFrameHook([name, done = false]() mutable {
        Stage* stage = Stage::instance();
        Scene* running = stage->runningScene();
        if (done || stage->isFading() || !running || running->screenName() != "MainMenu") return;
        done = true;
        showScreen(name);
    });
}

void App::onBackground() {
    Stage::instance()->freeze();
}

void App::onForeground() {
    Stage::instance()->unfreeze();
}
