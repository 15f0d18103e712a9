#include "shell/GamePlaySceneSelection.h"

#include <string>

#include "ads/exitMenu.h"
#include "engine/core/action.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/media/menu.h"
#include "engine/media/texture.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/GamePlayScenceBabyFirstDay.h"
#include "scenes/GamePlayScenceBabySpa.h"
#include "scenes/GamePlayScenceBabyTreatment.h"
#include "scenes/GamePlayScenceChildBirth.h"
#include "scenes/GamePlayScenceKindergarden.h"
#include "scenes/GamePlayScencePark.h"
#include "scenes/GamePlayScenceShoping.h"
#include "scenes/GamePlayScenceZoo.h"
#include "scenes/GamePlaySceneBirthday.h"
#include "scenes/GamePlayScenePicking.h"
#include "shell/MainMenu.h"

using namespace engine;

namespace {

constexpr const char* kMapFile = "SelectionScene.csb";

// The story scene of each place, by index ("btnClick" + n is index n - 1). The map's own order:
// the last three places differ from the level numbers of the router.
Scene* (*const kPlaceScenes[])() = {
    &GamePlayScencePark::createScene,         &GamePlayScenceChildBirth::createScene,
    &GamePlayScenceBabyFirstDay::createScene, &GamePlayScenceBabySpa::createScene,
    &GamePlayScenceShoping::createScene,      &GamePlayScenceBabyTreatment::createScene,
    &GamePlayScenceKindergarden::createScene, &GamePlaySceneBirthday::createScene,
    &GamePlayScenePicking::createScene,       &GamePlayScenceZoo::createScene,
};
constexpr int kPlaces = int(std::size(kPlaceScenes));

// Runs a layer file's timeline on a node and plays one of its animations, looped.
Timeline* animate(Node* node, const char* file, const char* animation) {
    Timeline* tl = SceneFile::loadTimeline(file);
    node->runAction(tl);
    if (animation) tl->play(animation, true);
    return tl;
}

}  // namespace

Scene* GamePlaySceneSelection::createScene() {
    return screenScene<GamePlaySceneSelection>();
}

bool GamePlaySceneSelection::init() {
    if (!Layer::init()) return false;
    TextureStore::instance()->dropAll();

    homeButton = ImageButton::create("home.png", "home.png", [this](Ref* sender) { eventHandler(sender); });
    homeButton->setPosition(80, 60);
    addSoundButton(320, 60, this);
    menu = Menu::create(homeButton);
    menu->setPosition(0, 0);
    addChild(menu, 4);

    map = SceneFile::loadNode(kMapFile);
    addChild(map, 1);
    mapTimeline = animate(map, kMapFile, "TreeAni");

    Node* birds = seek(map, "birdNode");
    animate(birds, "Sel_birdLayer.csb", "animation0");
    Node* bg = seek(map, "bg");
    animate(seek(bg, "duck"), "Sel_duckLayer.csb", "Sel_DuckAnim");
    Node* boat = seek(bg, "boat");
    Timeline* boatTimeline = animate(boat, "Sel_boatLayer.csb", nullptr);
    Node* arrow = seek(map, "arrow");
    animate(arrow, "Sel_arrowHead.csb", "arrowAnim");
    arrow->setVisible(false);
    arrow->setOpacity(0);
    boatTimeline->play("boatAnim", true);
    for (int k = 1; k <= 3; ++k)
        animate(seek(birds, "Bird" + std::to_string(k)),
                ("Sel_birdLayer_" + std::to_string(k - 1) + ".csb").c_str(), "animation0");

    // A place the map lacks cannot be picked; the others still work.
    for (int n = 1; n <= kPlaces; ++n) {
        std::string name = "btnClick" + std::to_string(n);
        auto* area = dynamic_cast<TouchArea*>(map->childNamed(name));
        if (!area) {
            reportMissing("node", name, kMapFile);
            continue;
        }
        area->setTouchHandler([this, index = n - 1](Ref*, TouchPhase) { onPlaceTouched(index); });
    }

    exitDialog = exitMenu::createExitMenu(menu, this);
    if (exitDialog) addChild(exitDialog, 10);

    addBlackBand();
    return true;
}

// Runs for every event of a touch on a place, the touch going down first.
void GamePlaySceneSelection::onPlaceTouched(int index) {
    selectedIndex = index;
    if (!isSceneTouchEnable()) return;
    Stage::instance()->inputRouter()->removeAllListeners();
    runAction(Call::create([this] {
        playEffect("selection.mp3", false);
        runScene(kPlaceScenes[selectedIndex]());
    }));
}

void GamePlaySceneSelection::eventHandler(Ref* sender) {
    if (sender != homeButton) return;
    stopAllActions();
    stopAllEffect();
    homeButton->setEnabled(false);
    playEffect("sounds/selection.mp3", false);
    Stage::instance()->inputRouter()->removeAllListeners();
    runScene(MainMenu::createScene());
}
