#pragma once
// The application object: configures the view, the frame rate, the design resolution and the
// search paths, and runs the policy screen.
#include "engine/platform/application.h"

// The game's name: the desktop window's title, the HTTP user agent, the desktop data folder.
constexpr const char* kProductName = "Quillonbergstead";

class App : public engine::Application {
public:
    // Messages from the Java side reach the game's bridge, and screens can be made by name, from
    // the moment the application exists.
    App();
    void chooseSurfaceFormat() override;
    bool onLaunched() override;
    void onBackground() override;
    void onForeground() override;
    std::vector<std::string> screenNames() const override;
    // --hints on|off (the idle hints of the stories; the stored setting "hints" otherwise).
    std::vector<GameOption> gameOptions() const override;
    // The exit dialog's "yes", which ends the game on purpose.
    std::vector<std::string> untouchableNodes() const override;
    // Each story's finish (from the story table) and the photos saved on the snapshot screen.
    std::vector<PlayFigure> playFigures() const override;

private:
    static void startScreenWhenMenuReady(const std::string& name);
};

// Gives the screen switch (shell/Screens.h) the table of every screen (app/Screens.cpp); the
// application object does so when it is made.
void installScreenTable();

// The native start-up hook: one log line, then the application object.
App* quillonStartupHook();
