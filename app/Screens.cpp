// The table of the game's screens by class name: the one place that names every screen, above
// all of them; the application object gives it to the screen switch (shell/Screens.h).
#include "app/App.h"
#include "scenes/GamePlayScenceBabyFirstDay.h"
#include "scenes/GamePlayScenceBabySpa.h"
#include "scenes/GamePlayScenceBabyTreatment.h"
#include "scenes/GamePlayScenceCallingFriend.h"
#include "scenes/GamePlayScenceChildBirth.h"
#include "scenes/GamePlayScenceChildBirth1.h"
#include "scenes/GamePlayScenceKindergarden.h"
#include "scenes/GamePlayScencePark.h"
#include "scenes/GamePlayScenceShoping.h"
#include "scenes/GamePlayScenceZoo.h"
#include "scenes/GamePlaySceneBirthday.h"
#include "scenes/GamePlayScenePicking.h"
#include "shell/GamePlaySceneSelection.h"
#include "shell/GamePlaySceneSnapShot.h"
#include "shell/MainMenu.h"
#include "shell/Policy.h"
#include "shell/Screens.h"
#include "shell/Splash.h"

namespace {

const ScreenEntry kScreens[] = {
    {"Policy", &Policy::createScene},
    {"Splash", &Splash::createScene},
    {"MainMenu", &MainMenu::createScene},
    {"GamePlaySceneSelection", &GamePlaySceneSelection::createScene},
    {"GamePlaySceneSnapShot", &GamePlaySceneSnapShot::createScene},
    {"GamePlayScencePark", &GamePlayScencePark::createScene},
    {"GamePlayScenceChildBirth", &GamePlayScenceChildBirth::createScene},
    {"GamePlayScenceChildBirth1", &GamePlayScenceChildBirth1::createScene},
    {"GamePlayScenceBabyFirstDay", &GamePlayScenceBabyFirstDay::createScene},
    {"GamePlayScenceBabySpa", &GamePlayScenceBabySpa::createScene},
    {"GamePlayScenceShoping", &GamePlayScenceShoping::createScene},
    {"GamePlayScenceBabyTreatment", &GamePlayScenceBabyTreatment::createScene},
    {"GamePlayScenceKindergarden", &GamePlayScenceKindergarden::createScene},
    {"GamePlayScenceZoo", &GamePlayScenceZoo::createScene},
    {"GamePlayScenePicking", &GamePlayScenePicking::createScene},
    {"GamePlaySceneBirthday", &GamePlaySceneBirthday::createScene},
    {"GamePlayScenceCallingFriend", &GamePlayScenceCallingFriend::createScene},
};

}  // namespace

void installScreenTable() {
    setScreenTable(kScreens);
}
