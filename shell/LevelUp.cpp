/*
 * Lays a level-complete panel over a screen and sends the player to the map, the same level or the
 * next one. init builds the panel with its stars stopped and active false, so touches are ignored
 * until showLevel reaches its second step. onTouchBegan then turns a touch into a level number,
 * checks it with isSceneNumber and hands it to runSceneNumber.
 */
#include "shell/LevelUp.h"

#include <cstdlib>
#include <string>

#include "ads/loadAd.h"
#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/media/menu.h"
#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/Steps.h"
#include "scenes/Stories.h"
#include "shell/Screens.h"

using namespace engine;

LevelUp* LevelUp::createLevelUp(Menu* menu, Layer* layer, int level) {
    return createScreen<LevelUp>(menu, layer, level);
}

bool LevelUp::init(Menu* menu, Layer*, int lvl) {
    if (!Layer::init()) return false;
    level = lvl;
    auto* listener = TouchListener::create();
    listener->setExclusive(true);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    Stage::instance()->inputRouter()->addForNode(listener, this);
    active = false;

    overlay = SceneFile::loadNode("levelUpMenu.csb");
    // The caller's menu may be null; otherwise it is switched off and hidden, and nothing here
    // turns it back on.
    if (menu) {
        menu->setEnabled(false);
        menu->setVisible(false);
    }
    overlay->setPosition(320, 480);
    overlay->setAnchorPoint({0.5f, 0.5f});
    addChild(overlay, 15);
    overlay->setDrawLayer(10);
    timeline = SceneFile::loadTimeline("levelUpMenu.csb");
    overlay->runAction(timeline);

    bg = seek(overlay, "bg");
    home = seek(bg, "home");
    next = seek(bg, "next");
    refresh = seek(bg, "refresh");
    levelNo = seekAs<Sprite>(bg, "levelNo");
    // The number is a picture named after the level: level 3 needs levelupNumebrs/3.png.
    levelNo->setTexture("levelupNumebrs/" + std::to_string(level) + ".png");
    for (int i = 0; i < 3; ++i) {
        stars[i] = seekAs<ParticleSystem>(bg, "particleStar" + std::to_string(i + 1));
        stars[i]->stopEmitting();
    }
    return true;
}

void LevelUp::showLevel() {
    Steps(this)
        .then([this] {
            playEffect("congratulation.mp3", false);
            timeline->play("enter", false);
            // The level shown, for the trace (the number itself is only a picture).
            log("level up: level %d", level);
        })
        .after(0,
               [this] {
                   active = true;
                   // The remainder is 0 or 1, so s is 1 or 2: 1 plays star1 and restarts the first
                   // emitter, 2 plays star2 and restarts the second as well.
                   long s = lrand48() % 2 + 1;
                   timeline->play("star" + std::to_string(s), false);
                   Steps(this)
                       .then([this] { stars[0]->restart(); })
                       .after(0,
                              [this, s] {
                                  if (s == 2) stars[1]->restart();
                              })
                       .run();
               })
        .run();
}

bool LevelUp::onTouchBegan(Touch* touch, Event*) {
    if (!active) return false;
    // Into bg's own space, because the three buttons are looked up under it and their boxes are
    // compared there.
    Vec2 p = bg->worldToLocal(Stage::instance()->viewToDesign(touch->viewPoint()));
    playEffect("sounds/selection.mp3", false);
    InputRouter* dispatcher = Stage::instance()->inputRouter();
    if (home->getBoundingBox().containsPoint(p)) {
        dispatcher->removeAllListeners();
        showScreen("GamePlaySceneSelection");
        return false;
    }
    // Zero stands for a touch on neither button. At level 4, refresh gives 4 and next gives 5;
    // refresh wins if the boxes overlap.
    int target = refresh->getBoundingBox().containsPoint(p) ? level
                 : next->getBoundingBox().containsPoint(p)  ? level + 1
                                                            : 0;
    if (target == 0) return false;
    // A level the router does not know leaves the overlay answering, rather than a screen
    // without any input.
    if (!isSceneNumber(target)) {
        log("level up: no scene for level %d", target);
        return false;
    }
    dispatcher->removeAllListeners();
    runSceneNumber(target);
    return false;
}

bool LevelUp::isSceneNumber(int n) {
    return storyRouted(n) != nullptr;
}

void LevelUp::runSceneNumber(int n) {
    // Looked up again, so a number outside the table only logs and the current screen stays.
    const StoryEntry* story = storyRouted(n);
    if (!story) {
        log("level up: no scene for level %d", n);
        return;
    }
    showScreen(story->className);
}
