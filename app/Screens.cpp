// The table of the game's screens by class name, above all of them: the shell's screens here, the
// stories from the story table; the application object gives it to the screen switch (shell/Screens.h).
#include <iterator>
#include <vector>

#include "app/App.h"
#include "scenes/Stories.h"
#include "shell/GamePlaySceneSelection.h"
#include "shell/GamePlaySceneSnapShot.h"
#include "shell/MainMenu.h"
#include "shell/Policy.h"
#include "shell/Screens.h"
#include "shell/Splash.h"

namespace {

// The screens of the shell; the stories follow from the story table.
const ScreenEntry kShellScreens[] = {
    {"Policy", &Policy::createScene},
    {"Splash", &Splash::createScene},
    {"MainMenu", &MainMenu::createScene},
    {"GamePlaySceneSelection", &GamePlaySceneSelection::createScene},
    {"GamePlaySceneSnapShot", &GamePlaySceneSnapShot::createScene},
};

}  // namespace

void installScreenTable() {
    static const std::vector<ScreenEntry> screens = [] {
        std::vector<ScreenEntry> all(std::begin(kShellScreens), std::end(kShellScreens));
        for (const StoryEntry& s : stories()) all.push_back({s.className, s.make, s.mapPlace});
        return all;
    }();
    setScreenTable(screens);
}
