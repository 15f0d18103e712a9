#include "shell/Splash.h"

using namespace engine;

Scene* Splash::createScene() {
    Scene* scene = Scene::create();
    if (Splash* layer = createScreen<Splash>()) scene->addChild(layer);
    return scene;
}

bool Splash::init() { return Layer::init(); }
