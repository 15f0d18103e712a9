/*
 * Runs a story scene in four touch stages: three broken things are dragged into a bin, two things
 * are tapped back into place, three cleaning tools are tapped in turn, and three bed pieces are
 * joined. Progress lives in the flags itemOn, placeOn, toolOn and bedItemOn: touches act only on
 * raised flags, and a timed Steps chain raises the next ones when a stage is done. build() has to
 * come first, since the chains use the nodes and timelines it stores.
 */
#include "scenes/GamePlayScenceBabyFirstDay.h"

#include <string>

#include "engine/core/action.h"
#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/Steps.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .startPrompt = "sounds/startSP.mp3",
    .burst = "expo.plist",
    .openingAtLoad = true,
};

// A dropped thing is put at the top point and falls to the bottom one; both share x, so it falls
// straight down, 251.97 - 115.38 = 136.59 units.
const Vec2 kBinTop{541.26f, 251.97f};
const Vec2 kBinBottom{541.26f, 115.38f};

}  // namespace

GamePlayScenceBabyFirstDay::GamePlayScenceBabyFirstDay() : StoryScene("GamePlayScenceBabyFirstDay", kRow) {}

Scene* GamePlayScenceBabyFirstDay::createScene() {
    return storyScene<GamePlayScenceBabyFirstDay>();
}

// Buttons are sought below toolLayer and bed pieces below the bed's "bg", so those parents are
// found first. The popup, tool and bed timelines are kept for later steps; the two skeletons just
// loop from here on. Names count from 1, slots from 0: "item1" goes to item[0].
void GamePlayScenceBabyFirstDay::build() {
    popup = seek(sceneRoot, "popup");
    popupTimeline = playTimeline(popup, "S4_popup.csb");
    toolLayer = seek(sceneRoot, "Btn");
    toolTimeline = playTimeline(toolLayer, "S4_BtnLayer.csb");
    bed = seek(sceneRoot, "bed");
    bedTimeline = playTimeline(bed, "S4_bedLayer.csb");
    dady = seek(sceneRoot, "dady");
    playTimeline(dady, "Skel_dady.csb", "dadyAnim", true);
    girl = seek(sceneRoot, "Girl");
    playTimeline(girl, "Skel_MomyChild_3.csb", "momAnim", true);
    addEyeLens(girl, kMotherEye);
    addEyeLens(dady, kFatherEye);
    dmgBasket = seek(sceneRoot, "dmgBasket");
    Node* bedBack = seek(bed, "bg");
    for (int n = 1; n <= 3; ++n) {
        item[n - 1] = seek(sceneRoot, numbered("item", n));
        btn[n - 1] = seek(toolLayer, numbered("btn", n));
        sItem[n - 1] = seek(bedBack, numbered("sItem", n));
    }
    for (int n = 1; n <= 2; ++n) {
        pItem[n - 1] = seek(sceneRoot, numbered("pItem", n));
        pItemShadow[n - 1] = seek(sceneRoot, numbered("pItemShadow", n));
    }
}

// The waits add up to 0.8, 3.8, 8.8, 10.0 and 11.2 s; the broken things are armed only in the last
// step, so nothing can be dragged before then.
void GamePlayScenceBabyFirstDay::opening() {
    Steps(this)
        .after(0.8,
               [this] {
                   sceneTimeline->play("girlMove", false);
                   playEffect("room-cleaning/speaking/start.mp3", false);
               })
        .after(3,
               [this] {
                   popupTimeline->play("popupAnim1", false);
                   playEffect("room-cleaning/speaking/popup.mp3", false);
               })
        .after(5, [this] { sceneTimeline->play("girlMoveBack", false); })
        .after(1.2, [this] { popupTimeline->play("bMove", false); })
        .after(1.2,
               [this] {
                   for (int i = 0; i < 3; ++i) {
                       armDrag(itemOn[i], item[i], dmgBasket);
                       scaleUpDown(item[i], 0.1f, 1.0f, 1.2f);
                   }
               })
        .run();
}

// All four stages are tested on each touch. The handlers raise flags only in delayed steps, so one
// touch cannot run on from a stage, or a bed piece, into the next.
bool GamePlayScenceBabyFirstDay::storyTouchBegan(Vec2 p) {
    // Every broken thing under the finger is marked grabbed; the last one found is the one dragged.
    for (int i = 0; i < 3; ++i)
        if (itemOn[i] && hit(item[i], p)) grabItem(i);
    for (int j = 0; j < 2; ++j)
        if (tapped(placeOn[j], p)) putBack(j);
    for (int t = 0; t < 3; ++t)
        if (tapped(toolOn[t], p)) takeTool(t);
    for (int b = 0; b < 3; ++b)
        if (tapped(bedItemOn[b], p)) joinBedPiece(b);
    return true;
}

// Once dropInBin has lowered the flags, further moves of the same finger are ignored, so a thing
// drops once and stays in the bin.
void GamePlayScenceBabyFirstDay::storyTouchMoved(Vec2 p) {
    int i = selectedItem;
    if (!itemOn[i] || !itemGrabbed[i]) return;
    item[i]->setPosition(p);
    if (meets(item[i], dmgBasket)) dropInBin(i);
}

// Let go outside the bin, the thing returns to its resting place with itemOn still up, so it can
// be grabbed again.
void GamePlayScenceBabyFirstDay::storyTouchEnded(Vec2) {
    int i = selectedItem;
    if (!itemOn[i] || !itemGrabbed[i]) return;
    itemGrabbed[i] = false;
    popupTimeline->play("bClose", false);
    item[i]->setPosition(itemRest[i]);
}

void GamePlayScenceBabyFirstDay::grabItem(int i) {
    selectedItem = i;
    itemGrabbed[i] = true;
    popupTimeline->play("bOpen", false);
    playEffect("room-cleaning/speaking/put-in-dustbin.mp3", false);
}

// Taken the moment its box meets the bin's, before the finger lifts.
void GamePlayScenceBabyFirstDay::dropInBin(int i) {
    // Has to precede the working out of last, which counts this thing as gone by its lowered flag.
    placed(itemOn[i]);
    itemGrabbed[i] = false;
    // Ends the pulsing begun in opening(), which would work against the shrinking to 0.
    item[i]->stopAllActions();
    item[i]->setPosition(kBinTop);
    playEffect("vacations-on-mountain/put-in-basket.mp3", false);
    // Decided now, so that two things dropped close together lead on once.
    const bool last = !itemOn[0] && !itemOn[1] && !itemOn[2];
    Steps steps(this);
    steps
        .after(0.2,
               [this, i] {
                   // Fall and turn take 0.5 s, the shrinking 1 s, so the thing lands at half its
                   // size and is gone 1.2 s after the drop; bClose already starts at 1.0 s.
                   item[i]->runAction(Spawn::create(MoveTo::create(0.5, kBinBottom), ScaleTo::create(1, 0),
                                                    RotateTo::create(0.5, 360)));
               })
        .after(0.8, [this, last] {
            popupTimeline->play("bClose", false);
            if (last) disableSceneTouch();
        });
    // The same last guards switching touch off and on, so the two stay paired: off at 1.0 s after
    // the final drop, on again at 3.0 s.
    if (last) {
        steps
            .after(0.2,
                   [this] {
                       praise();
                       popupTimeline->play("bMoveBack", false);
                   })
            .after(1.8, [this] {
                enableSceneTouch();
                for (int j = 0; j < 2; ++j) {
                    armTap(placeOn[j], pItem[j]);
                    scaleUpDown(pItem[j], 0.3f, 1.1f, 1.0f);
                }
            });
    }
    steps.run();
}

// The hidden shadow still gives the position the thing jumps to. last relies on the tap having
// lowered placeOn[j]. With taps 0.2 s apart the first gets false and the second true; read 0.8 s
// later, both would get true and the father would walk twice.
void GamePlayScenceBabyFirstDay::putBack(int j) {
    playEffect("selection.mp3", false);
    selectedPlaceItem = j;
    pItemShadow[j]->setVisible(false);
    pItem[j]->stopAllActions();
    // Decided now, so that two things put back close together start the tools once.
    const bool last = !placeOn[0] && !placeOn[1];
    Steps(this)
        .after(0.3,
               [this, j] {
                   playEffect("room-cleaning/speaking/place-items.mp3", false);
                   pItem[j]->setPosition(pItemShadow[j]->getPosition());
               })
        .after(0.5,
               [this, last] {
                   if (!last) return;
                   praise();
                   fatherWalks();
               })
        .run();
}

// btn1Move and offerTool's looping animation share one timeline, which plays one range at a time,
// so the 0.8 s wait is what lets the button move in.
void GamePlayScenceBabyFirstDay::fatherWalks() {
    Steps(this)
        .visit(0.5, dady, {180, 350}, {-400, 350})
        .after(0.9, [this] { toolTimeline->play("btn1Move", false); })
        .after(0.8, [this] { offerTool(0); })
        .run();
}

// Tool 0 leads to tool 1, tool 1 to tool 2, and tool 2 to the bed.
void GamePlayScenceBabyFirstDay::takeTool(int t) {
    playEffect("selection.mp3", false);
    toolTimeline->play(numbered("btn", t + 1, "MoveBack"), false);
    switch (t) {
        case 0:  // the cleaner against the spider webs
            Steps(this)
                .after(1.5, [this] { clean("cleanerAnim", "room-cleaning/spider-cleaning.mp3"); })
                .after(6,
                       [this] {
                           cleaned();
                           toolTimeline->play("btn2Move", false);
                       })
                .after(1, [this] { offerTool(1); })
                .run();
            break;
        case 1:  // the wash with water; the mother walks by
            Steps(this)
                .after(1, [this] { clean("paintAnim", "room-cleaning/water-clean.mp3"); })
                .after(6,
                       [this] {
                           cleaned();
                           praise(Praise::Sound);
                       })
                .visit(0.5, girl, {400, 147.49f}, {-400, 147.49f})
                .then([this] { toolTimeline->play("btn3Move", false); })
                .after(1,
                       [this] {
                           playEffect("room-cleaning/speaking/mirrors-clean.mp3", false);
                           offerTool(2);
                       })
                .run();
            break;
        default:  // the soap and the duster; then the bed comes in
            // The waits add up to 10.9 s from the tap until the first bed piece can be tapped.
            Steps(this)
                .after(1, [this] { clean("soapAnim", "room-cleaning/dust-clean.mp3"); })
                .after(6.5, [this] { cleaned(); })
                .after(2, [this] { sceneTimeline->play("bedCome", false); })
                .after(1, [this] { bedTimeline->play("bedItem1Anim", true); })
                .after(0.4,
                       [this] {
                           armTap(bedItemOn[0], sItem[0]);
                           playEffect("room-cleaning/speaking/arrange-bed.mp3", false);
                       })
                .run();
            break;
    }
}

// The sound loops, so each call needs a later cleaned() to end it.
void GamePlayScenceBabyFirstDay::clean(const char* anim, const char* loopSound) {
    sceneTimeline->play(anim, false);
    playEffect(loopSound, true);
}

// Stops the effects before praising, so that nothing praise() starts is cut off.
void GamePlayScenceBabyFirstDay::cleaned() {
    stopAllEffect();
    praise();
}

void GamePlayScenceBabyFirstDay::offerTool(int t) {
    toolTimeline->play(numbered("btn", t + 1, "Anim"), true);
    armTap(toolOn[t], btn[t]);
}

void GamePlayScenceBabyFirstDay::joinBedPiece(int b) {
    playEffect("selection.mp3", false);
    Steps steps(this);
    steps.after(0.5, [this, b] { bedTimeline->play(numbered("bedItem", b + 1, "Move"), false); })
        .alongside(0.8, say("room-cleaning/join-pieces.wav"));
    // Pieces 0 and 1 arm their successor: b = 0 plays "bedItem2Anim" and arms slot 1. For b = 2
    // the next slot would be 3, past the last piece, so the scene ends instead.
    if (b < 2) {
        steps.after(1.2, [this, b] {
            bedTimeline->play(numbered("bedItem", b + 2, "Anim"), true);
            armTap(bedItemOn[b + 1], sItem[b + 1]);
        });
    } else {
        steps.after(1.5, [this] { sceneTimeline->play("bedMove", false); })
            .after(0.8, [this] { praise(); })
            .after(0.8, [this] { finish(); });
    }
    steps.run();
}
