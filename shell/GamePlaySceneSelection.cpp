/*
 * Builds the map screen from a scene file, starts its looping animations and gives the places on
 * it touch handlers. A touch carries a zero-based index to onPlaceTouched, which keeps it in
 * selectedIndex and queues an action that reads it back to find the story. The two ways out, a
 * place and the home button, both remove the input listeners before they call showScreen.
 */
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
#include "scenes/Stories.h"
#include "shell/Screens.h"

using namespace engine;

namespace {

constexpr const char* kMapFile = "SelectionScene.csb";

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
    mapTimeline = playTimeline(map, kMapFile, "TreeAni", true);

    Node* birds = seek(map, "birdNode");
    playTimeline(birds, "Sel_birdLayer.csb", "animation0", true);
    Node* bg = seek(map, "bg");
    playTimeline(seek(bg, "duck"), "Sel_duckLayer.csb", "Sel_DuckAnim", true);
    Node* boat = seek(bg, "boat");
    Timeline* boatTimeline = playTimeline(boat, "Sel_boatLayer.csb");
    Node* arrow = seek(map, "arrow");
    playTimeline(arrow, "Sel_arrowHead.csb", "arrowAnim", true);
    // Hidden by flag and by opacity, so showing the arrow means undoing both.
    arrow->setVisible(false);
    arrow->setOpacity(0);
    boatTimeline->play("boatAnim", true);
    // Nodes count from 1 and files from 0: Bird1 plays Sel_birdLayer_0.csb, Bird3 plays
    // Sel_birdLayer_2.csb.
    for (int k = 1; k <= 3; ++k)
        playTimeline(seek(birds, "Bird" + std::to_string(k)),
                     ("Sel_birdLayer_" + std::to_string(k - 1) + ".csb").c_str(), "animation0", true);

    // The places of the map, "btnClick" + n, each with its story from the story table (the last
    // three differ from the router's numbers). A place the map lacks cannot be picked; the others
    // still work.
    for (int n = 1; storyAtPlace(n); ++n) {
        std::string name = "btnClick" + std::to_string(n);
        auto* area = dynamic_cast<TouchArea*>(map->childNamed(name));
        if (!area) {
            reportMissing("node", name, kMapFile);
            continue;
        }
        // The index is copied into the handler because n moves on: btnClick4 passes 3, and
        // onPlaceTouched adds 1 again to ask for place 4.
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
    // The sound and the switch are queued as an action; the story is looked up from selectedIndex
    // when that action runs, not when it is queued.
    runAction(Call::create([this] {
        playEffect("selection.mp3", false);
        if (const StoryEntry* story = storyAtPlace(selectedIndex + 1)) showScreen(story->className);
    }));
}

void GamePlaySceneSelection::eventHandler(Ref* sender) {
    if (sender != homeButton) return;
    stopAllActions();
    // Silenced before the tap sound starts, or the tap sound would be cut off too.
    stopAllEffect();
    homeButton->setEnabled(false);
    playEffect("sounds/selection.mp3", false);
    Stage::instance()->inputRouter()->removeAllListeners();
    showScreen("MainMenu");
}
