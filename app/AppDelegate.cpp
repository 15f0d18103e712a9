/*
 * Connects the Java bridge, configures the director and runs the policy scene, stopping the
 * animation while the application is in the background. The view has to exist before its design
 * resolution is set, and the search paths are added before the scene is created.
 */
#include "app/AppDelegate.h"

#include "ads/JavaBridge.h"
#include "engine/core/director.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "shell/Policy.h"

using namespace engine;

AppDelegate* quillonStartupHook() {
    logTag("main", "quillonStartupHook");
    return new AppDelegate();
}

AppDelegate::AppDelegate() {
    JavaBridge::install();
}

void AppDelegate::initGLContextAttrs() {
    Application::setGLContextAttrs({8, 8, 8, 8, 24, 8});
}

bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    // A view that is already set is kept; only its design resolution is applied again.
    if (!director->getOpenGLView()) director->setOpenGLView(new GLView("thisGame"));
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 30);
    director->getOpenGLView()->setDesignResolutionSize(640, 960);
    for (const char* path : {"Armatures", "misc", "scenes", "sounds", "starsPop"})
        FileUtils::getInstance()->addSearchPath(path);
    director->runWithScene(Policy::createScene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
}
