/*
 * Plays a story in three stages: five groceries dragged to the trolley, the stove and three
 * kitchen tools tapped in order, then five foods tapped in order. build() looks up the nodes and
 * starts the idle animations, and opening() leads in to the first grocery. From then on the touch
 * handlers act on the target that is armed, and the method they call runs its animations through
 * timed Steps, whose later steps arm the next target. The story moves on only through this chain,
 * so a step that fails to arm its successor leaves the child with nothing to do.
 */
#include "scenes/GamePlayScenceShoping.h"

#include <algorithm>

#include "engine/core/action.h"
#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/Steps.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .startPrompt = "eating-scene/speaking/start.mp3",
};

// The jug and the two plates: the kitchen animation of the tap, the sound that follows it, and
// (separately) when the next tool is offered with its hint. The second plate's own follow-up leads
// to the eating instead.
struct KitchenTool {
    const char* move;
    // Seconds from the tap.
    double soundAfter;
    const char* sound;
    // Also seconds from the tap, not from the sound: for the jug the sound comes at 0.5 s and the
    // first plate is armed at 3.5 s.
    double nextAfter;
    // Null in the last row, where kitchenStep() takes the branch that doesn't read it.
    const char* nextHint;
};
const KitchenTool kKitchen[3] = {
    {"jugMove", 0.5, "eating-scene/pouring-liquid.mp3", 3.5, "plate1Anim"},
    {"plate1Move", 0.6, "eating-scene/nugets-put-in-bowl.mp3", 2.2, "plate2Anim"},
    {"plate2Move", 0.6, "eating-scene/nugets-put-in-bowl.mp3", 2.2, nullptr},
};

// The five foods: the sound of eating or drinking, how long the baby chews before the next food is
// offered, and whether that stops the sounds still playing.
struct Food {
    const char* sound;
    // Counted from the start of the sound, which eat() plays 0.5 s after the tap: the first food
    // ends at 0.5 + 2.5 = 3.0 s.
    double chews;
    bool hushes;
};
const Food kFoods[5] = {
    {"eating-scene/eat1.mp3", 2.5, false}, {"eating-scene/eat2.mp3", 1.8, false},
    {"eating-scene/eat2.mp3", 1.8, false}, {"eating-scene/drink.mp3", 1.7, true},
    {"eating-scene/drink.mp3", 1.7, true},
};

}  // namespace

GamePlayScenceShoping::GamePlayScenceShoping() : StoryScene("GamePlayScenceShoping", kRow) {}

Scene* GamePlayScenceShoping::createScene() {
    return storyScene<GamePlayScenceShoping>();
}

void GamePlayScenceShoping::build() {
    Node* girl = seek(sceneRoot, "girl");
    playTimeline(girl, "Skel_MomyShoping.csb", "momAnim", true);
    kitchenLayer = seek(sceneRoot, "kitchenL");
    kitchenTimeline = playTimeline(kitchenLayer, "S6_KitchLayer.csb");
    eatingLayer = seek(sceneRoot, "eatingL");
    eatingTimeline = playTimeline(eatingLayer, "S6_EatingLayer.csb");
    // Both layers have a child named "bg", so each is looked up below its own layer; a search from
    // the scene root could not tell them apart.
    Node* kitchen = seek(kitchenLayer, "bg");
    Node* eating = seek(eatingLayer, "bg");
    Node* kitchenGirl = seek(kitchen, "girl");
    playTimeline(kitchenGirl, "Skel_MomyShoping.csb", "momAnim", true);
    Node* baby = seek(eating, "Baby");
    babyTimeline = playTimeline(baby, "Skel_ChildEating.csb", "babyBreathAnim", true);
    fireTimeline = playTimeline(seek(kitchen, "fire"), "S6_FireLayer.csb");
    popupTimeline = playTimeline(seek(sceneRoot, "pop"), "S6_popup.csb");
    stove = seek(kitchen, "stove");

    addEyeLens(girl, kMotherEye);
    addEyeLens(kitchenGirl, kMotherEye);
    addEyeLens(baby, kBabyEye);
    // Node names count from 1 and the arrays from 0. The groceries and the foods share the names
    // item1 to item5 and differ only in where the search starts.
    for (int n = 1; n <= 5; ++n) {
        grocery[n - 1] = seek(sceneRoot, numbered("item", n));
        food[n - 1] = seek(eating, numbered("item", n));
    }
    // The node "plate1" is the jug: index 0 goes with the "jugMove" row of kKitchen, while the
    // animation "plate1Move" belongs to index 1, the node "plate2".
    for (int n = 1; n <= 3; ++n) kitchenTool[n - 1] = seek(kitchen, numbered("plate", n));
}

void GamePlayScenceShoping::moreButtons() {
    // offerGrocery() and storyTouchMoved() use this pointer, so it must be set before the first
    // grocery is offered, 1.6 + 1.3 + 4.0 = 6.9 s into the opening.
    troly = seek(sceneRoot, "troly");
}

void GamePlayScenceShoping::opening() {
    Steps(this)
        .after(1.6, [this] { sceneTimeline->play("girlMove", false); })
        .after(1.3,
               [this] {
                   playEffect("eating-scene/speaking/popup.mp3", false);
                   popupTimeline->play("popupAnim1", false);
               })
        .after(4.0, [this] { offerGrocery(); })
        .run();
}

void GamePlayScenceShoping::offerGrocery() {
    scaleUpDown(grocery[groceryIndex], 0.2f, 0.8f, 1.1f);
    armDrag(groceryArmed[groceryIndex], grocery[groceryIndex], troly);
}

bool GamePlayScenceShoping::storyTouchBegan(Vec2 p) {
    const int g = groceryIndex;
    // hit() is used here rather than tapped(), because the armed flag has to outlast the touch:
    // the move and end handlers both require it.
    if (groceryArmed[g] && hit(grocery[g], p)) {
        playEffect("selection.mp3", false);
        groceryGrabbed[g] = true;
        return claimQuietly();
    }
    // Each armed target under the finger takes the tap once.
    auto taken = [&](bool& armed) {
        if (!tapped(armed, p)) return false;
        playEffect("selection.mp3", false);
        return true;
    };
    // The next target is armed from a delayed step, so one touch can't run through two stages
    // although the tests below follow each other without a return.
    if (taken(stoveArmed)) stoveOn();
    const int k = kitchenIndex;
    if (taken(kitchenArmed[k])) kitchenStep(k);
    for (int f = 0; f < 5; ++f)
        if (taken(foodArmed[f])) eat(f);
    return true;
}

void GamePlayScenceShoping::storyTouchMoved(Vec2 p) {
    const int g = groceryIndex;
    if (!groceryArmed[g] || !groceryGrabbed[g]) return;
    grocery[g]->setPosition(p);
    // Tested on every move, so the grocery drops in as soon as it meets the trolley, without
    // waiting for the finger to lift.
    if (meets(grocery[g], troly)) groceryPlaced();
}

void GamePlayScenceShoping::groceryPlaced() {
    const int g = groceryIndex;
    placed(groceryArmed[g]);
    // Cleared before the any_of() below, so that the fifth grocery finds none missing and goes on
    // to the kitchen. groceryIndex then stays at 4, still inside the arrays the touch handlers
    // read.
    groceryMissing[g] = false;
    grocery[g]->setVisible(false);
    playEffect("eating-scene/put-items-in-basket.mp3", false);
    sceneTimeline->play(numbered("item", g + 1, "Anim"), false);

    if (std::any_of(std::begin(groceryMissing), std::end(groceryMissing), [](bool m) { return m; })) {
        Steps(this)
            .after(0.5,
                   [this] {
                       praise();
                       ++groceryIndex;
                       offerGrocery();
                   })
            .run();
        return;
    }
    // After the last grocery: the kitchen appears at 1.8 + 2.1 = 3.9 s and the stove takes a tap
    // at 6.1 s.
    Steps(this)
        .after(1.8,
               [this] {
                   praise();
                   sceneTimeline->play("girlMoveBack", false);
               })
        .after(2.1,
               [this] {
                   kitchenLayer->setVisible(true);
                   playEffect("eating-scene/speaking/start-cooking.mp3", false);
                   kitchenTimeline->play("KitchAnim1", false);
               })
        .after(2.2,
               [this] {
                   armTap(stoveArmed, stove);
                   playEffect("eating-scene/speaking/turn-on.mp3", false);
                   kitchenTimeline->play("clickAnim", true);
               })
        .run();
}

void GamePlayScenceShoping::storyTouchEnded(Vec2) {
    const int g = groceryIndex;
    if (!groceryArmed[g] || !groceryGrabbed[g]) return;
    // Let go outside the trolley: back to the shelf, still the one to take.
    groceryGrabbed[g] = false;
    grocery[g]->runAction(MoveTo::create(0.3, groceryHome[g]));
}

void GamePlayScenceShoping::stoveOn() {
    playEffect("eating-scene/stove-1.mp3", true);  // frying until the eating starts
    kitchenTimeline->play("fripanAnim", false);
    Steps(this)
        .after(1.0, [this] { fireTimeline->play("fireAnim", true); })
        .after(0.3,
               [this] {
                   praise();
                   armTap(kitchenArmed[0], kitchenTool[0]);
                   playEffect("eating-scene/speaking/water-put.mp3", false);
                   kitchenTimeline->play("jugAnim", true);
               })
        .run();
}

void GamePlayScenceShoping::kitchenStep(int k) {
    // The delayed steps below keep this reference after the method returns; it points into the
    // constant table, which outlives them.
    const KitchenTool& t = kKitchen[k];
    kitchenTimeline->play(t.move, false);
    // A sequence of its own, so that changing soundAfter doesn't shift the offer of the next tool.
    Steps(this).after(t.soundAfter, [this, &t] { playEffect(t.sound, false); }).run();
    if (k < 2) {
        Steps(this)
            .after(t.nextAfter,
                   [this, k, &t] {
                       praise();
                       kitchenIndex = k + 1;
                       armTap(kitchenArmed[k + 1], kitchenTool[k + 1]);
                       kitchenTimeline->play(t.nextHint, true);
                   })
            .run();
        return;
    }
    // The second plate: the delays add up, so the first food is armed 2.2 + 1.0 + 2.5 + 2.0 + 1.0
    // = 8.7 s after the tap.
    Steps(this)
        .after(t.nextAfter, [this] { kitchenTimeline->play("spoonAnim", false); })
        .after(1.0, [this] { praise(); })
        .after(2.5,
               [this] {
                   popupTimeline->play("popupAnim2", false);
                   playEffect("eating-scene/pop1.mp3", false);
               })
        .after(2.0,
               [this] {
                   stopAllEffect();  // the stove's frying ends here
                   eatingLayer->setVisible(true);
                   eatingTimeline->play("ELAnim", false);
               })
        .after(1.0,
               [this] {
                   playEffect("eating-scene/speaking/babt-start-eating.mp3", false);
                   eatingTimeline->play("handAnim1", true);
                   armTap(foodArmed[0], food[0]);
               })
        .run();
}

void GamePlayScenceShoping::eat(int f) {
    // Hides the member array of the same name, hence this->food where the next node is armed.
    const Food& food = kFoods[f];
    const bool last = f == 4;
    eatingTimeline->play(numbered("item", f + 1, "Anim"), false);
    Steps steps(this);
    steps
        .after(0.5,
               [this, &food] {
                   babyTimeline->play("BabyLIpsing", true);
                   playEffect(food.sound, false);
               })
        .after(food.chews, [this, f, &food, last] {
            // Stops every effect, so it has to come before praise(), or it would cut off a sound
            // started there.
            if (food.hushes) stopAllEffect();
            babyTimeline->play("babyBreathAnim", true);
            // handAnim1 was started by kitchenStep(), so food f leads to hand f + 2: after the
            // first food, handAnim2.
            if (!last) eatingTimeline->play(numbered("handAnim", f + 2), true);
            praise();
            if (!last) armTap(foodArmed[f + 1], this->food[f + 1]);
        });
    // Added only for the fifth food, which ends the scene 0.5 + 1.7 + 1.7 = 3.9 s after its tap.
    if (last) steps.after(1.7, [this] { finish(); });
    steps.run();
}
