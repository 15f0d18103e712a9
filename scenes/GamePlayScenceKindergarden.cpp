/*
 * Plays the first school day as one long run of taps: foods, uniform, dress-up items, book, card,
 * colour button and three colouring steps. Each stage has its own armed flag; a tap uses the flag
 * up and starts a chain of Steps, which arms what comes next. The after...() methods move an index
 * on within a stage or hand over to the following one. Colouring also spans several touches, so
 * crayonOut and crayonGrabbed carry its state from the grab through the moves to the release, and
 * finish() comes after the last area.
 */
#include "scenes/GamePlayScenceKindergarden.h"

#include <algorithm>
#include <string>

#include "engine/media/sprite.h"
#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/Steps.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .startPrompt = "first-day-in-school/speaking/start.mp3",
};

// The colouring steps: which crayon (and its button and home), which area, which arrow, and how
// long after an early release the crayon is put away.
struct ColouringStep {
    // Indexes crayons, crayonButtons and crayonHomes alike, so those three arrays must keep one
    // order.
    int crayon;
    int area;
    int arrow;
    double putAway;
};
// The last step takes crayon 0 again, for area 2, which is why the marks are kept per step and not
// per crayon.
const ColouringStep kColouring[3] = {
    {0, 0, 0, 0.29},
    {1, 1, 1, 0.29},
    {0, 2, 1, 0.3},
};

// Also played with the ticks on the classroom card, not just for the clothes.
const char* const kDressSound = "first-day-in-school/selection-dresses.mp3";

}  // namespace

GamePlayScenceKindergarden::GamePlayScenceKindergarden() : StoryScene("GamePlayScenceKindergarden", kRow) {}

Scene* GamePlayScenceKindergarden::createScene() {
    return storyScene<GamePlayScenceKindergarden>();
}

void GamePlayScenceKindergarden::build() {
    baby = seek(sceneRoot, "baby");
    babyTimeline = playTimeline(baby, "Skel_ChildTreatment.csb");
    babyTimeline->play("babyBreathAnim", true);
    addEyeLens(baby, kBabyEye);
    uniform = seek(sceneRoot, "uniform");
    uniformTimeline = playTimeline(uniform, "S8_UniformLayer.csb");
    classNode = seek(sceneRoot, "classNode");
    classTimeline = playTimeline(classNode, "S8_ClassRoomLay.csb");
    stand = seek(sceneRoot, "cStand");
    book = seek(classNode, "book");
    card = seekPath(classNode, {"bPopup", "dumi_item"});
    colorBtn = seek(classNode, "colorBtn");
    popup = seek(sceneRoot, "pop");
    popupTimeline = playTimeline(popup, "NewLayerPopup.csb");

    const Vec2 arrowPlaces[2] = {{200, 600}, {475, 600}};
    // The arrows are children of the scene, not of the drawing, so their places are scene
    // coordinates. They are set shaking here but stay hidden until a crayon is grabbed.
    for (int i = 0; i < 2; ++i) {
        arrows[i] = Sprite::create("arrow-1.png");
        arrows[i]->setName(numbered("arrow", i + 1));
        arrows[i]->setPosition(arrowPlaces[i]);
        addChild(arrows[i], 20);
        shakeNode(arrows[i], 0, 10, 0.5);
        arrows[i]->setVisible(false);
    }

    Node* splash = seek(uniform, "splash");
    Node* splash1 = seek(uniform, "splash1");
    Node* drawing = seek(classNode, "dBg");
    // Node names count from 1 and the arrays from 0, so "c1" lands in uniformPieces[0]. Uniform
    // pieces sit under splash and dress-up items under splash1.
    for (int n = 1; n <= 5; ++n) {
        foodItems[n - 1] = seek(sceneRoot, numbered("item", n));
        uniformPieces[n - 1] = seek(splash, numbered("c", n));
        dressItems[n - 1] = seek(splash1, numbered("bItem", n));
    }
    for (int n = 1; n <= 4; ++n) {
        crayonButtons[n - 1] = seek(drawing, numbered("cbtn", n));
        crayons[n - 1] = seek(drawing, numbered("citem", n));
    }
    for (int n = 1; n <= 3; ++n) areas[n - 1] = seek(drawing, numbered("aItem", n));
}

void GamePlayScenceKindergarden::opening() {
    // The first food takes taps 5.1 s after this call.
    Steps(this)
        .after(1.8,
               [this] {
                   playEffect("first-day-in-school/speaking/pop1.mp3", false);
                   popupTimeline->play("pop1Anim", false);
               })
        .after(3.3,
               [this] {
                   armTap(foodArmed[0], foodItems[0]);
                   sceneTimeline->play("hanAnim1", true);
               })
        .run();
}

// The checks run one after another without else. Stages 2 to 7 are armed from delayed Steps, so
// the touch that completes one stage cannot also trigger the next.
bool GamePlayScenceKindergarden::storyTouchBegan(Vec2 p) {
    // 1. The food item whose turn it is.
    if (tapped(foodArmed[foodIndex], p)) {
        playEffect("selection.mp3", false);
        // Clips count from 1 but the sounds below from 0: the first food plays "item1Eat" and,
        // half a second later, "first-day-in-school/0.mp3".
        sceneTimeline->play(numbered("item", foodIndex + 1, "Eat"), false);
        Steps(this)
            .after(0.5,
                   [this] {
                       babyTimeline->play("BabyLIpsing", true);
                       playEffect(numbered("first-day-in-school/", foodIndex, ".mp3"), false);
                   })
            .after(3.0, [this] { afterFood(); })
            .run();
    }
    // 2. The uniform piece whose turn it is.
    if (tapped(uniformArmed[uniformIndex], p)) {
        playEffect(kDressSound, false);
        uniformTimeline->play(numbered("cApply", uniformIndex + 1), false);
        Steps(this).after(1.0, [this] { afterUniformPiece(); }).run();
    }
    // 3. The dress-up item whose turn it is.
    if (tapped(dressArmed[dressIndex], p)) {
        playEffect(kDressSound, false);
        uniformTimeline->play(numbered("bApply", dressIndex + 1), false);
        Steps(this).after(0.9, [this] { afterDressItem(); }).run();
    }
    // 4. The book.
    if (tapped(bookArmed, p)) {
        playEffect("first-day-in-school/speaking/when-enter-in-class.mp3", false);
        Steps(this)
            .after(0.2, [this] { classTimeline->play("bPopAnim", false); })
            .after(1.1,
                   [this] {
                       praise();
                       classTimeline->play("handAnim2", true);
                       armTap(firstCardTapArmed, card);
                   })
            .run();
    }
    // 5. The card, first time: "a".
    if (tapped(firstCardTapArmed, p)) {
        playEffect("selection.mp3", false);
        Steps(this)
            .after(0.2,
                   [this] {
                       playEffect("first-day-in-school/a.mp3", false);
                       classTimeline->play("tickApperAnim1", false);
                       playEffect(kDressSound, false);
                   })
            .after(2.0,
                   [this] {
                       praise();
                       classTimeline->play("handAnim3", true);
                       armTap(secondCardTapArmed, card);
                   })
            .run();
    }
    // 6. The card, second time: "B".
    if (tapped(secondCardTapArmed, p)) {
        playEffect("selection.mp3", false);
        Steps(this)
            .after(0.2,
                   [this] {
                       playEffect("first-day-in-school/B.mp3", false);
                       classTimeline->play("tickApperAnim2", false);
                       playEffect(kDressSound, false);
                   })
            .after(1.1,
                   [this] {
                       praise();
                       classTimeline->play("colotBtnMove", false);
                   })
            .after(1.1,
                   [this] {
                       classTimeline->play("colorBtnAnim", true);
                       armTap(colourButtonArmed, colorBtn);
                   })
            .run();
    }
    // 7. The colour button: the drawing board.
    if (tapped(colourButtonArmed, p)) {
        playEffect("selection.mp3", false);
        Steps(this)
            .after(0.2, [this] { classTimeline->play("DriwingBgAppear", false); })
            .after(2.0, [this] { armColouringStep(0); })
            .run();
    }
    // 8 to 13. Each colouring step's crayon button, then its crayon (grabbed on the same touch).
    for (int s = 0; s < 3; ++s) {
        // The button test goes first because it sets crayonOut[s] at once, which lets crayonGrab()
        // succeed on the same touch. Its result is not needed: a button tap that misses the crayon
        // just runs on to the plain return.
        crayonButtonTap(s, p);
        if (crayonGrab(s, p)) return claimQuietly();  // the finger holds the crayon: no sparkle
    }
    return true;
}

bool GamePlayScenceKindergarden::crayonButtonTap(int s, Vec2 p) {
    if (!tapped(colouringStepArmed[s], p)) return false;
    const ColouringStep& step = kColouring[s];
    playEffect("selection.mp3", false);
    // Each counted move adds one to the area's opacity up to 240; the move after that is done.
    Node* area = areas[step.area];
    // An area at opacity 0 needs 241 moves: 240 that add one and one that finishes. Picked up
    // again at 100 it needs 141. From 240 upwards min() holds the count at 1, where 255 would
    // otherwise give -14.
    armRub(crayonOut[s], crayons[step.crayon], area, 241 - std::min<int>(area->getOpacity(), 240));
    // Button and crayon swap places here; colouringDone() or storyTouchEnded() swaps them back.
    crayonButtons[step.crayon]->setVisible(false);
    crayons[step.crayon]->setVisible(true);
    return true;
}

bool GamePlayScenceKindergarden::crayonGrab(int s, Vec2 p) {
    // The out mark stands in for an armed mark and the grab clears nothing.
    if (!crayonOut[s] || !hit(crayons[kColouring[s].crayon], p)) return false;
    playEffect("selection.mp3", false);
    crayonGrabbed[s] = true;
    arrows[kColouring[s].arrow]->setVisible(true);
    return true;
}

void GamePlayScenceKindergarden::afterFood() {
    praise();
    // Indexes 0 to 3 lead to another food and 4 to the uniform. After the last food the index
    // stays at 4 with its flag used up, so the food check no longer answers.
    if (foodIndex < 4) {
        ++foodIndex;
        armTap(foodArmed[foodIndex], foodItems[foodIndex]);
        sceneTimeline->play(numbered("hanAnim", foodIndex + 1), true);
        // foodIndex has already moved on: the second food gets 1.mp3, the third to fifth all get
        // 2.mp3.
        playEffect(
            foodIndex == 1 ? "first-day-in-school/speaking/1.mp3" : "first-day-in-school/speaking/2.mp3",
            false);
        return;
    }
    // The first uniform piece takes taps 3.01 s after the last food is done.
    Steps(this)
        .after(2.01,
               [this] {
                   playEffect("first-day-in-school/speaking/when-start-being-ready.mp3", false);
                   sceneTimeline->play("animation0", false);
               })
        .after(1.0,
               [this] {
                   praise();
                   uniformTimeline->play("cAnim1", true);
                   uniformIndex = 0;
                   armTap(uniformArmed[0], uniformPieces[0]);
               })
        .run();
}

void GamePlayScenceKindergarden::afterUniformPiece() {
    // Index 3 is the last piece, so four taps complete the uniform. The index moves before it is
    // used: coming from 0, piece 1 is armed and "cAnim2" plays.
    if (uniformIndex < 3) {
        praise();
        ++uniformIndex;
        armTap(uniformArmed[uniformIndex], uniformPieces[uniformIndex]);
        uniformTimeline->play(numbered("cAnim", uniformIndex + 1), true);
        return;
    }
    // The hint clip starts at 1 s, and the first dress-up item takes taps at 1.3 s.
    Steps(this)
        .after(1.0, [this] { uniformTimeline->play("bAnim1", true); })
        .after(0.3,
               [this] {
                   praise();
                   dressIndex = 0;
                   armTap(dressArmed[0], dressItems[0]);
               })
        .run();
}

void GamePlayScenceKindergarden::afterDressItem() {
    // Here all five items are used, so the hand-over waits for index 4.
    if (dressIndex < 4) {
        praise();
        ++dressIndex;
        armTap(dressArmed[dressIndex], dressItems[dressIndex]);
        uniformTimeline->play(numbered("bAnim", dressIndex + 1), true);
        return;
    }
    // Changes the setting from dressing to classroom: the stand shows at 1 s, the uniform goes at
    // 1.3 s, the classroom appears at 3.4 s and the book takes taps at 8 s.
    Steps(this)
        .after(1.0, [this] { stand->setVisible(true); })
        .after(0.3,
               [this] {
                   praise();
                   uniform->setVisible(false);
               })
        .after(2.1, [this] { classNode->setVisible(true); })
        .after(1.3,
               [this] {
                   playEffect("first-day-in-school/speaking/pop3.mp3", false);
                   popupTimeline->play("pop2Anim", false);
               })
        .after(3.3,
               [this] {
                   classTimeline->play("hanAnim1", true);
                   praise();
                   armTap(bookArmed, book);
               })
        .run();
}

void GamePlayScenceKindergarden::armColouringStep(int s) {
    praise();
    // The scaling put on the button here is ended by colouringDone(), which stops the button's
    // actions.
    scaleUpDown(crayonButtons[kColouring[s].crayon], 0.2f, 0.8f, 1.1f);
    armTap(colouringStepArmed[s], crayonButtons[kColouring[s].crayon]);
}

void GamePlayScenceKindergarden::storyTouchMoved(Vec2 p) {
    for (int s = 0; s < 3; ++s) {
        // Both marks are needed: crayonOut stays set after a release, so only crayonGrabbed tells
        // whether the finger still holds the crayon.
        if (!crayonOut[s] || !crayonGrabbed[s]) continue;
        Node* crayon = crayons[kColouring[s].crayon];
        Node* area = areas[kColouring[s].area];
        crayon->setPosition(p);
        // The crayon follows the finger anywhere, but a move counts only where it meets the area.
        if (!meets(crayon, area)) continue;
        // Runs on across releases and steps without a reset, so the pencil sound falls on every
        // 40th counted move overall. If the first area starts at opacity 0, that is at moves 40,
        // 80 and so on up to 240.
        ++strokeCounter;
        // The move is reported before the branch below, since colouringDone() clears this same
        // mark.
        rubbed(crayonOut[s]);
        if (area->getOpacity() < 240) {
            area->setOpacity(area->getOpacity() + 1);
            if (strokeCounter % 40 == 0) playEffect("first-day-in-school/Pencil Sounds.mp3", false);
        } else {
            colouringDone(s);
        }
    }
}

// Runs on the first counted move once the opacity has reached 240. It leaves no mark set for step
// s, so later moves of the same finger pass it by and storyTouchEnded() does not send the crayon
// home a second time.
void GamePlayScenceKindergarden::colouringDone(int s) {
    const ColouringStep& step = kColouring[s];
    Node* button = crayonButtons[step.crayon];
    Node* crayon = crayons[step.crayon];
    arrows[step.arrow]->setVisible(false);
    // Old actions are stopped before the move home starts; in the other order the stop would
    // cancel that move as well.
    button->stopAllActions();
    crayon->stopAllActions();
    areas[step.area]->setOpacity(255);
    disarm(colouringStepArmed[s]);
    // Step 2 uses crayon 0 again. With step 0's mark still set, step 0 would answer first in the
    // touch loop and step 2 would not get the crayon.
    disarm(crayonOut[s]);
    crayonGrabbed[s] = false;
    crayon->runAction(MoveTo::create(0.3, crayonHomes[step.crayon]));
    // The first delay equals the move's 0.3 s, so the crayon is swapped for its button on arrival.
    // The button has to come back because step 2 needs button 0 again. The next step is armed 0.8
    // s after the area is done.
    Steps(this)
        .after(0.3,
               [crayon, button] {
                   crayon->setVisible(false);
                   button->setVisible(true);
               })
        .after(0.5,
               [this, s] {
                   if (s < 2) {
                       armColouringStep(s + 1);
                   } else {
                       praise(Praise::Burst);
                       finish();
                   }
               })
        .run();
}

// Handles only a release before the area is done, because a finished step has both marks cleared.
void GamePlayScenceKindergarden::storyTouchEnded(Vec2) {
    for (int s = 0; s < 3; ++s) {
        if (!crayonOut[s] || !crayonGrabbed[s]) continue;
        const ColouringStep& step = kColouring[s];
        Node* crayon = crayons[step.crayon];
        crayonGrabbed[s] = false;
        arrows[step.arrow]->setVisible(false);
        crayon->runAction(MoveTo::create(0.3, crayonHomes[step.crayon]));
        // The out mark stays set and the area keeps its colour.
        Steps(this)
            .after(step.putAway,
                   [this, s, crayon] {
                       // Once the button is back, its tap goes through crayonButtonTap() again,
                       // which works out the moves still needed from the opacity the area kept.
                       crayon->setVisible(false);
                       armTap(colouringStepArmed[s], crayonButtons[kColouring[s].crayon]);
                       crayonButtons[kColouring[s].crayon]->setVisible(true);
                   })
            .run();
    }
}
