/*
 * Maps screen names to scene factories and does the switching between screens. kScreens is the one
 * source: makeScreen searches it and screenNames copies its names. showScreen asks the stage
 * whether a fade is running before it lets makeScreen build anything, then hands the new scene
 * over to the stage.
 */
#include "shell/Screens.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/core/stage.h"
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
#include "shell/Splash.h"

using engine::Scene;

namespace {

using Factory = Scene* (*)();
// Holds function pointers, so listing a screen builds nothing until makeScreen calls its factory.
// A new screen needs a row here and its header above; names should stay unique, since the search
// stops at the first match.
const std::pair<const char*, Factory> kScreens[] = {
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

Scene* makeScreen(const std::string& name) {
    // The comparison is by content and exact, including case: "mainmenu" would not find
    // "MainMenu".
    for (const auto& [screen, make] : kScreens)
        if (name == screen) return make();
    engine::log("no screen named %s", name.c_str());
    return nullptr;
}

const std::vector<std::string>& screenNames() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The strings are copies of the table's names.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& s : kScreens) all.push_back(s.first);
        return all;
    }();
    return names;
}

void showScreen(const std::string& name, double fade) {
    engine::Stage* stage = engine::Stage::instance();
    if (stage->isFading()) {
        engine::log("scene switch to %s dropped: a transition is already running", name.c_str());
        return;
    }
    // An unknown name gives null, and the current screen then stays up; makeScreen has already
    // logged it.
    if (Scene* scene = makeScreen(name)) stage->replaceWith(scene, fade);
}
