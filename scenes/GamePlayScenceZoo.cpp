/*
 * Leads the child through a fixed chain of taps: the mother, the ticket counter, three rounds of
 * stamp and ticket, the mother again, then four taps on the zoo. storyTouchBegan() holds nearly
 * the whole story: each tap starts a timed Steps sequence that plays the animations and sounds and
 * ends by arming the next flag. ticketCompletion() closes a ticket round and either starts the
 * next one or opens the way into the zoo. Scene-wide animations run on sceneTimeline until the
 * family is in the zoo, and on zooTimeline after that.
 */
#include "scenes/GamePlayScenceZoo.h"

#include <string>

#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/Steps.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .startPrompt = "trip-to-zoo/speaking/start.mp3",
};

}  // namespace

GamePlayScenceZoo::GamePlayScenceZoo() : StoryScene("GamePlayScenceZoo", kRow) {}

Scene* GamePlayScenceZoo::createScene() {
    return storyScene<GamePlayScenceZoo>();
}

void GamePlayScenceZoo::build() {
    mommy = seek(sceneRoot, "mommy");
    mommyTimeline = playTimeline(mommy, "Skel_MomyChild.csb");
    zoo = seek(sceneRoot, "zoo");
    zooTimeline = playTimeline(zoo, "S12_ZooLayer.csb");
    // Keeps the zoo still at its start; the first animation played on this timeline is
    // "parientMove", after the mother's second tap.
    zooTimeline->holdAt(0);
    dad = seek(sceneRoot, "dad");
    dadTimeline = playTimeline(dad, "Skel_dady.csb");

    // The zoo layer has its own copies of the parents, separate from mommy and dad. Nothing refers
    // to their timelines later, so they are started here and not stored.
    playTimeline(seek(zoo, "girl"), "Skel_MomyChild.csb")->play("mommyAnim", true);
    playTimeline(seek(zoo, "dady"), "Skel_dady.csb")->play("dadyAnim", true);

    addEyeLens(mommy, kMotherEye);
    addEyeLens(dad, kFatherEye);
    addEyeLens(seek(zoo, "girl"), kMotherEye);
    addEyeLens(seek(zoo, "dady"), kFatherEye);

    // The animals lie below the zoo's background, and their node numbers don't follow the order of
    // these lines.
    Node* animals = seek(zoo, "bg");
    playTimeline(seek(animals, "animal3"), "S12_loinLayer.csb")->play("lionAnim", true);
    playTimeline(seek(animals, "animal1"), "S12_BearLayer.csb")->play("animation0", true);
    playTimeline(seek(animals, "animal2"), "S12_PonyLayer.csb")->play("ponyAnim", true);

    counter = seek(sceneRoot, "counter");
    splash = seek(sceneRoot, "splash");
    // Index i stands for the nodes numbered i + 1, so ticketIndex 0 means "tBtn1" and "ticket1".
    for (int i = 0; i < 3; ++i) {
        stampButtons[i] = seek(splash, numbered("tBtn", i + 1));
        tickets[i] = seek(splash, numbered("ticket", i + 1));
    }
}

// The mother is armed last, 0.8 + 1.3 + 0.2 = 2.3 s in, so a tap while the parents are still
// walking in does nothing.
void GamePlayScenceZoo::opening() {
    Steps(this)
        .after(0.8, [this] { sceneTimeline->play("parentMove", false); })
        .after(1.3,
               [this] {
                   mommyTimeline->play("mommyAnim", true);
                   dadTimeline->play("dadyAnim", true);
                   sceneTimeline->play("handPoint1", true);
               })
        .after(0.2, [this] { armTap(motherTap1On, mommy); })
        .run();
}

bool GamePlayScenceZoo::storyTouchBegan(Vec2 p) {
    // The selection sound is tied to an accepted tap; a touch that meets no armed target stays
    // silent.
    auto taken = [&](bool& on) {
        if (!tapped(on, p)) return false;
        playEffect("selection.mp3", false);
        return true;
    };
    // Wraps praise() so that it can be handed over as a step.
    auto done = [this] { praise(); };
    // Read once and captured by value in the steps below, so they keep to the ticket that was
    // tapped even when ticketIndex moves on.
    const int i = ticketIndex;

    // 1. The mother, first time: the ticket popup.
    if (taken(motherTap1On)) {
        // The counter is armed 0.1 + 3.4 = 3.5 s after the tap. Here as in the later stages the
        // arming is delayed, so one touch can't pass through several of the tests in a row.
        Steps(this)
            .after(0.1,
                   [this] {
                       sceneTimeline->play("popup1", false);
                       playEffect("trip-to-zoo/speaking/popup.mp3", false);
                   })
            .after(3.4,
                   [this] {
                       praise();
                       armTap(counterTapOn, counter);
                       sceneTimeline->play("handPoint2", true);
                   })
            .run();
    }
    // 2. The ticket counter: the ticket window.
    if (taken(counterTapOn)) {
        Steps(this)
            .after(0.1, [this] { sceneTimeline->play("SplashShown", false); })
            .alongside(0.6, say("trip-to-zoo/speaking/buy-tickets.mp3"))
            .after(1.1,
                   [this] {
                       praise();
                       armTap(stampOn[0], stampButtons[0]);
                       sceneTimeline->play("tickBtnBlink1", true);
                   })
            .run();
    }
    // 3. The stamp button whose turn it is.
    if (taken(stampOn[i])) {
        // For i = 1 this plays "ticketAnim2", then 1.7 s after the tap starts "tickBlink2" and
        // arms the second ticket.
        Steps(this)
            .after(0.1,
                   [this, i] {
                       sceneTimeline->play(numbered("ticketAnim", i + 1), false);
                       playEffect("trip-to-zoo/stamp-apply.mp3", false);
                   })
            .after(1.6,
                   [this, i] {
                       sceneTimeline->play(numbered("tickBlink", i + 1), true);
                       armTap(ticketOn[i], tickets[i]);
                   })
            .run();
    }
    // 4. The stamped ticket.
    if (taken(ticketOn[i])) {
        // ticketCompletion() runs as a step of its own, 0.6 s after the ticket starts to move
        // back, since it may start the next hint on the same timeline.
        Steps(this)
            .after(0.1, [this, i] { sceneTimeline->play(numbered("tickMoveBack", i + 1), false); })
            .after(0.6, [this] { ticketCompletion(); })
            .run();
    }
    // 5. The mother, second time: into the zoo.
    if (taken(motherTap2On)) {
        // The same node as in the first stage, told apart by its own flag. The first zoo tap is
        // armed after 0.1 + 3.4 + 0.5 + 1.2 = 5.2 s.
        Steps(this)
            .after(0.1, [this] { sceneTimeline->play("animation0", false); })
            .after(3.4, done)
            .after(0.5, [this] { zooTimeline->play("parientMove", false); })
            .after(1.2,
                   [this] {
                       playEffect("trip-to-zoo/speaking/in middle-of-zoo.mp3", false);
                       zooTimeline->play("handAnim", true);
                       armTap(zooTap1On, zoo);
                   })
            .run();
    }
    // 6 to 9. The four taps in the zoo.
    if (taken(zooTap1On)) {
        // All four zoo taps use the whole zoo node as their target; only the flags keep their
        // order. This one arms the next after 3.6 s.
        Steps(this)
            .after(0.1,
                   [this] {
                       zooTimeline->play("bgAnim1", false);
                       playEffect("trip-to-zoo/taking-step.mp3", false);
                   })
            .after(3, done)
            .after(0.5,
                   [this] {
                       zooTimeline->play("handAnim2", true);
                       armTap(zooTap2On, zoo);
                   })
            .run();
    }
    // The second walk takes longer, so the first feeding is armed after 0.1 + 3.4 + 0.5 = 4.0 s.
    if (taken(zooTap2On)) {
        Steps(this)
            .after(0.1,
                   [this] {
                       zooTimeline->play("bgAnim2", false);
                       playEffect("trip-to-zoo/taking-step.mp3", false);
                   })
            .after(3.4, done)
            .after(0.5,
                   [this] {
                       zooTimeline->play("handAnim3", true);
                       playEffect("trip-to-zoo/speaking/give-food-to-tiger.mp3", false);
                       armTap(zooTap3On, zoo);
                   })
            .run();
    }
    if (taken(zooTap3On)) {
        // The next feeding is armed after 0.1 + 2 + 0.5 = 2.6 s.
        Steps(this)
            .after(0.1,
                   [this] {
                       zooTimeline->play("Item1Move", false);
                       playEffect("trip-to-zoo/eat2.mp3", false);
                   })
            .after(2, done)
            .after(0.5,
                   [this] {
                       zooTimeline->play("handAnim4", true);
                       armTap(zooTap4On, zoo);
                   })
            .run();
    }
    // The last tap arms nothing: it ends the scene through finish() after 0.1 + 2.2 + 0.5 = 2.8 s.
    if (taken(zooTap4On)) {
        Steps(this)
            .after(0.1,
                   [this] {
                       zooTimeline->play("Item2Move", false);
                       playEffect("trip-to-zoo/eat2.mp3", false);
                   })
            .after(2.2, done)
            .after(0.5,
                   [this] {
                       praise(Praise::Sound);
                       finish();
                   })
            .run();
    }
    return true;
}

// 0.7 s after a ticket tap: the next stamp button, or after the third the way into the zoo.
void GamePlayScenceZoo::ticketCompletion() {
    // After the first ticket the index goes from 0 to 1, and "tickBtnBlink2" plays with
    // stampButtons[1] armed. After the third it stays at 2, so the arrays are never read past
    // their end.
    if (ticketIndex < 2) {
        praise();
        ++ticketIndex;
        sceneTimeline->play(numbered("tickBtnBlink", ticketIndex + 1), true);
        armTap(stampOn[ticketIndex], stampButtons[ticketIndex]);
        return;
    }
    // The mother is armed 1.2 + 0.2 = 1.4 s from here, about 2.1 s after the third ticket was
    // tapped.
    Steps(this)
        .after(1.2,
               [this] {
                   praise();
                   sceneTimeline->play("splashMoveBack", true);
               })
        .after(0.2, [this] { armTap(motherTap2On, mommy); })
        .run();
}
