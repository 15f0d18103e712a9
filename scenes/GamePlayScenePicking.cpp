/*
 * Plays a vacation story in four chapters: packing eight items, setting up a camp, clearing five
 * pieces of litter and catching two fish. Timed step sequences arm a target, the touch handlers
 * match touches against the armed flags and start the next sequence, and its last row arms the
 * next target or opens the next chapter. The rows read the chapter's index when they run, not when
 * they are queued, so an index may advance only after the rows that still need the old item. The
 * last catch calls finish().
 */
#include "scenes/GamePlayScenePicking.h"

#include <string>

#include "engine/core/action.h"
#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/Steps.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .startPrompt = "vacations-on-mountain/speaking/start-packing.mp3",
};

}  // namespace

GamePlayScenePicking::GamePlayScenePicking() : StoryScene("GamePlayScenePicking", kRow) {}

Scene* GamePlayScenePicking::createScene() {
    return storyScene<GamePlayScenePicking>();
}

// The later steps use these pointers without a null check, so the node names here have to match
// the scene file. The timelines of the camping, cleaning, fishing and popup layers are kept
// because later steps play named animations on them.
void GamePlayScenePicking::build() {
    baby = seek(sceneRoot, "child");
    playTimeline(baby, "Skel_Child.csb", "babyBreathAnim", true);
    camping = seek(sceneRoot, "capming");
    campingTimeline = playTimeline(camping, "S9_campingLayer.csb");
    cleaning = seek(sceneRoot, "cleaning");
    cleaningTimeline = playTimeline(cleaning, "S9_CleaningLayer.csb");
    fishing = seek(sceneRoot, "fishing");
    fishingTimeline = playTimeline(fishing, "S9_fishingLayer.csb");
    addEyeLens(seek(sceneRoot, "child"), kBabyEye);
    popup = seek(sceneRoot, "pop");
    popupTimeline = playTimeline(popup, "NewLayerPopup.csb");
    father = seek(sceneRoot, "dady");
    playTimeline(father, "Skel_dady.csb", "dadyAnim", true);
    mother = seek(sceneRoot, "mommy");
    playTimeline(mother, "Skel_MomyChild_1.csb", "momAnim", true);
    addEyeLens(seek(sceneRoot, "mommy"), kMotherEye);
    addEyeLens(seek(sceneRoot, "dady"), kFatherEye);
    arrow = seek(sceneRoot, "arrow");
    hammer = seek(camping, "hamber");
    fishingBaby = seek(fishing, "baby");
    fishingRod = seek(fishing, "stick");
    Node* bag = seek(sceneRoot, "bagOpen");
    // Node numbers start at 1 and array slots at 0, so slot 0 is number 1. Both arrays share the
    // index: packing() hides packItems[i] and shows bagItems[i] in its stead.
    for (int i = 0; i < 8; ++i) {
        packItems[i] = seek(sceneRoot, numbered("item", i + 1, ""));
        bagItems[i] = seek(bag, numbered("bItem", i + 1, ""));
    }
    for (int i = 0; i < 5; ++i) litter[i] = seek(cleaning, numbered("dItem", i + 1, ""));
    // Camping nodes are numbered from 0, so i is passed as it is; slot 0 is the tent. The search
    // starts at the camping node because the packing pieces use the same name stems.
    for (int i = 0; i < 7; ++i) {
        campItems[i] = seek(camping, numbered("bItem", i, ""));
        campPlaces[i] = seek(camping, numbered("item", i, ""));
    }
}

// The popup plays at 1.9 s and the first item is armed at 4.9 s, together with its looping
// animation.
void GamePlayScenePicking::opening() {
    Steps(this)
        .after(1.9,
               [this] {
                   popupTimeline->play("pop3Anim", false);
                   playEffect("vacations-on-mountain/speaking/popup.mp3", false);
               })
        .after(3,
               [this] {
                   armTap(packOn[packIndex], packItems[packIndex]);
                   sceneTimeline->play(numbered("item", packIndex + 1, "Anim"), true);
               })
        .run();
}

// The tap branches don't return, so control runs on through the later checks; only the two drag
// branches leave early with claimQuietly(). The indices stay at their last valid value when a
// chapter ends, which keeps these lookups in range during the later chapters.
bool GamePlayScenePicking::storyTouchBegan(Vec2 p) {
    if (tapped(packOn[packIndex], p)) {
        playEffect("selection.mp3", false);
        sceneTimeline->pause();
        arrow->setVisible(false);
        packing();
    }
    // The tent has a flag of its own, so this branch uses slot 0 directly. The branch for the
    // other camping items works from campIndex, which hammering() moves to 1.
    if (hit(campItems[0], p) && tentOn) {
        playEffect("selection.mp3", false);
        campDrag[0] = true;
        campPlaces[0]->setOpacity(150);
        return claimQuietly();
    }
    if (tapped(hammerOn, p)) {
        playEffect("selection.mp3", false);
        hammering();
    }
    if (hit(campItems[campIndex], p) && campOn[campIndex]) {
        playEffect("selection.mp3", false);
        campDrag[campIndex] = true;
        campPlaces[campIndex]->setOpacity(150);
        return claimQuietly();
    }
    if (tapped(dirtOn[dirtIndex], p)) {
        playEffect("selection.mp3", false);
        cleaningTimeline->play(numbered("item", dirtIndex + 1, "Move"), false);
        playEffect("vacations-on-mountain/put-in-basket.mp3", false);
        // The 1.2 s leave time for the litter's move before dirtIndex advances and the next piece
        // is armed.
        Steps(this).after(1.2, [this] { cleaningStepEnd(); }).run();
    }
    if (tapped(fishOn[fishIndex], p)) {
        playEffect("selection.mp3", false);
        cast();
    }
    if (tapped(stickOn[fishIndex], p)) {
        playEffect("selection.mp3", false);
        catchFish();
    }
    return true;
}

// The first movement at which the held item's box meets its place puts it there.
void GamePlayScenePicking::storyTouchMoved(Vec2 p) {
    auto reaches = [this](int k) { return meets(campItems[k], campPlaces[k]); };
    // Both flags are needed: the item must be armed, and this touch must have started on it.
    if (tentOn && campDrag[0]) {
        campItems[0]->setPosition(p);
        if (reaches(0)) {
            placed(tentOn);
            tentPlaced();
        }
    }
    if (campOn[campIndex] && campDrag[campIndex]) {
        campItems[campIndex]->setPosition(p);
        if (reaches(campIndex)) {
            placed(campOn[campIndex]);
            itemPlaced();
        }
    }
}

// An item let go before it reached its place goes back to the offer point.
void GamePlayScenePicking::storyTouchEnded(Vec2) {
    // campIndex is still 0 while the tent is being dragged, so this one lookup covers the tent and
    // the later items alike. The outline shown at opacity 150 during the drag is hidden again.
    if (campDrag[campIndex] && (tentOn || campOn[campIndex])) {
        campDrag[campIndex] = false;
        campItems[campIndex]->runAction(MoveTo::create(0.5, offerPoint));
        campPlaces[campIndex]->setOpacity(0);
    }
}

// From the tap, the item is swapped for its copy in the bag at 0.5 s, praise comes at 0.8 s and
// the next item is armed at 1.8 s. The index advances in that last row, after the swap has used
// the old one.
void GamePlayScenePicking::packing() {
    Steps(this)
        .after(0.5,
               [this] {
                   arrow->setOpacity(0);
                   playEffect("vacations-on-mountain/packing-items.mp3", false);
                   packItems[packIndex]->setVisible(false);
                   bagItems[packIndex]->setVisible(true);
               })
        .after(0.3, [this] { praise(); })
        .after(1,
               [this] {
                   // Index 7 is the eighth and last item; it isn't advanced further, so
                   // packOn[packIndex] stays inside the array.
                   if (packIndex < 7) {
                       ++packIndex;
                       armTap(packOn[packIndex], packItems[packIndex]);
                       sceneTimeline->play(numbered("item", packIndex + 1, "Anim"), true);
                       arrow->setOpacity(255);
                   } else {
                       campingOpening();
                   }
               })
        .run();
}

// The camp appears at 0.5 s, the mother walks in at 2.5 s and out at 5.5 s, the tent is offered at
// 7.5 s and armed at 8 s. The last 0.5 s match the length of the tent's move, so it can be dragged
// only once it has arrived.
void GamePlayScenePicking::campingOpening() {
    Steps(this)
        .after(0.5, [this] { sceneTimeline->play("campWindopAppear", false); })
        .visit(2, mother, {400, 300}, {-400, 300}, say("expr/exp10.mp3"))
        .after(2, [this] { offerCampItem(); })
        .after(0.5, [this] { armDrag(tentOn, campItems[0], campPlaces[0]); })
        .run();
}

// Camping item campIndex, at the offer point, is armed to be dragged to its place.
void GamePlayScenePicking::armCampItem() {
    armDrag(campOn[campIndex], campItems[campIndex], campPlaces[campIndex]);
}

// Camping item campIndex pops and comes to the offer point.
void GamePlayScenePicking::offerCampItem() {
    scaleUpDown(campItems[campIndex], 0.2f, 0.8f, 1.1f);
    campItems[campIndex]->runAction(MoveTo::create(0.5, offerPoint));
}

// The dragged tent is hidden and its place made fully opaque, so the placed tent is really the
// place node. The hammer is armed 2.8 s after the placement, once the nail and hammer animations
// have had their turns.
void GamePlayScenePicking::tentPlaced() {
    Steps(this)
        .after(0.1,
               [this] {
                   campItems[0]->setVisible(false);
                   campPlaces[0]->setOpacity(255);
               })
        .after(0.2, [this] { praise(); })
        .after(0.5, [this] { campingTimeline->play("nailComeAnim", false); })
        .after(1, [this] { campingTimeline->play("hamberCone", false); })
        .after(1,
               [this] {
                   campingTimeline->play("hamberBlink", true);
                   armTap(hammerOn, hammer);
               })
        .run();
}

void GamePlayScenePicking::hammering() {
    Steps(this)
        .after(0.3,
               [this] {
                   campingTimeline->play("hamberAnim", false);
                   playEffect("Hammer Sounds.mp3", true);
               })
        .after(2,
               [this] {
                   // The stop comes before praise() because it applies to all effects, and would
                   // otherwise also end those started just before it.
                   stopAllEffect();
                   praise();
               })
        .visit(2, father, {180, 400}, {-370, 400}, say("expr/exp5.mp3"))
        .after(2,
               [this] {
                   // Slot 0 was the tent, so the general camping items start at 1. This must be
                   // set before offerCampItem() and armCampItem(), which both read campIndex.
                   campIndex = 1;
                   offerCampItem();
               })
        .after(0.5, [this] { armCampItem(); })
        .run();
}

void GamePlayScenePicking::itemPlaced() {
    Steps(this)
        .after(0.1,
               [this] {
                   campItems[campIndex]->setVisible(false);
                   campPlaces[campIndex]->setOpacity(255);
               })
        .after(0.1, [this] { praise(); })
        .after(1,
               [this] {
                   // The item in slot 6 is the last. After slot 1, for example, the index becomes
                   // 2 at 1.3 s from the placement and that item is armed at 1.8 s, when its move
                   // to the offer point is over.
                   if (campIndex < 6) {
                       Steps(this)
                           .after(0.1,
                                  [this] {
                                      ++campIndex;
                                      offerCampItem();
                                  })
                           .after(0.5, [this] { armCampItem(); })
                           .run();
                   } else {
                       cleaningOpening();
                   }
               })
        .run();
}

// The cleaning layer is shown at 1 s, the mother comes at 2 s and leaves at 5 s, and the first
// litter is armed at 5.5 s.
void GamePlayScenePicking::cleaningOpening() {
    Steps(this)
        .after(1, [this] { cleaning->setVisible(true); })
        .visit(1, mother, {400, 300}, {-400, 300}, say("expr/exp8.mp3"))
        .after(0.5,
               [this] {
                   cleaningTimeline->play("hand1Anim", true);
                   armTap(dirtOn[0], litter[0]);
               })
        .run();
}

void GamePlayScenePicking::cleaningStepEnd() {
    // Indices 0 to 3 lead to another piece; with dirtIndex 3, slot 4 is armed and hand animation 5
    // plays. At 4 all five pieces are done and the sequence below changes to the fishing layer.
    if (dirtIndex < 4) {
        praise();
        ++dirtIndex;
        armTap(dirtOn[dirtIndex], litter[dirtIndex]);
        cleaningTimeline->play(numbered("hand", dirtIndex + 1, "Anim"), true);
        return;
    }
    Steps(this)
        .after(1.2, [this] { cleaning->setVisible(false); })
        .after(1.2, [this] { fishing->setVisible(true); })
        .after(0.5,
               [this] {
                   fishingTimeline->play(numbered("hand", fishIndex + 1, "Anim"), false);
                   armTap(fishOn[fishIndex], fishingBaby);
                   playEffect("vacations-on-mountain/speaking/fish-picking.mp3", false);
               })
        .run();
}

// First half of a fishing round, started by a tap on the baby: the rod is armed 2.2 s later, and
// the tap on it leads to catchFish(). Both halves use the same fishIndex.
void GamePlayScenePicking::cast() {
    Steps(this)
        .after(0.5, [this] { fishingTimeline->play(numbered("fish", fishIndex + 1, "Anim"), false); })
        .after(1.2, [this] { praise(); })
        .after(0.3, [this] { fishingTimeline->play(numbered("fHand", fishIndex + 1, "Anim"), false); })
        .after(0.2, [this] { armTap(stickOn[fishIndex], fishingRod); })
        .run();
}

void GamePlayScenePicking::catchFish() {
    Steps(this)
        .after(0.5,
               [this] {
                   fishingTimeline->play(numbered("fUp", fishIndex + 1, "Anim"), false);
                   playEffect("vacations-on-mountain/fish-pick.mp3", false);
               })
        .after(1.2, [this] { praise(); })
        .after(0.3,
               [this] {
                   // The index moves only here, after both halves of the round. Index 0 leads to a
                   // second round with the animations numbered 2; index 1 ends the story.
                   if (fishIndex < 1) {
                       ++fishIndex;
                       armTap(fishOn[fishIndex], fishingBaby);
                       fishingTimeline->play(numbered("hand", fishIndex + 1, "Anim"), false);
                   } else {
                       Steps(this).after(0.5, [this] { praise(); }).after(0.1, [this] { finish(); }).run();
                   }
               })
        .run();
}
