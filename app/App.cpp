#include "app/App.h"

#include "ads/JavaBridge.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "shell/Policy.h"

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
    stage->startWith(Policy::createScene());
    return true;
}

void App::onBackground() {
    Stage::instance()->freeze();
}

void App::onForeground() {
    Stage::instance()->unfreeze();
}
