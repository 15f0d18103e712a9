#include "app/App.h"

#include "services/JavaBridge.h"
#include "engine/audio/audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/platform/application.h"
#include "scenes/Stories.h"
#include "shell/Screens.h"

using namespace engine;

App* quillonStartupHook() {
    logTag("main", "quillonStartupHook");
    return new App();
}

App::App() {
    JavaBridge::install();
    installScreenTable();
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
    // The narrator's language: its spoken files lie under "lang/<code>/sounds/" and are found
    // before the English ones of "sounds/" (a file it lacks is the English one).
    const std::string& language = LaunchOptions::current().language;
    log("language: %s", language.c_str());
    if (language != "en") Files::instance()->addSearchPath("lang/" + language + "/sounds");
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

// Each story's finish: the invitation card's photo saved, the mother's check-up handing over to the
// baby's, a level-up overlay (by the story whose level it shows), the birthday photo on the
// snapshot screen; and the photos saved there.
std::vector<Application::PlayFigure> App::playFigures() const {
    const StoryEntry* card = storyRouted(1);
    const StoryEntry* mother = storyRouted(2);
    const StoryEntry* birthday = storyRouted(10);
    std::vector<PlayFigure> figures = {
        {std::string(card->plainName) + " photos saved", card->className, "activity", {{"what", "photo-saved"}}},
    };
    for (const StoryEntry& s : stories()) {
        if (s.router == 0 && s.level > 0)  // reached only from the story before: its hand-over
            figures.push_back({std::string(mother->plainName) + " hand-overs", mother->className, "scene",
                               {{"name", s.className}, {"phase", "enter"}}});
    }
    for (const StoryEntry& s : stories())
        if (s.level > 0)
            figures.push_back({std::string(s.plainName) + " level-ups", "", "log",
                               {{"text", "level up: level " + std::to_string(s.level)}}});
    figures.push_back({std::string(birthday->plainName) + " photos on the snapshot screen", "", "scene",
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
        // The hook keeps its own `done` and is called on later frames too, so without the flag
        // each return to the main menu would jump to the start screen again. Waiting out a fade
        // keeps the jump from cutting into a running transition.
        if (done || stage->isFading() || !running || running->screenName() != "MainMenu") return;
        done = true;
        showScreen(name);
    });
}

// In the background the frame loop stops and the sounds hold (a phone's engine pauses its audio
// with its activity); an activity shown over the game (the interstitial) sends the same notices.
void App::onBackground() {
    Stage::instance()->freeze();
    Audio::instance()->pauseAll();
}

void App::onForeground() {
    Audio::instance()->resumeAll();
    Stage::instance()->unfreeze();
}
