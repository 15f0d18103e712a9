// The invitation card played as a child plays it: the opening, the book, the restaurant and its
// tick, the writing, the decorations and the photo, against the story's steps and their delays; then the
// taps out of turn, home during a pending step, the hidden grid and the photo's own rules.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/media/widgets.h"
#include "engine/platform/driver.h"
#include "tests/game/story_timing.h"

namespace {

using engine::Driver;

const char* const kSavePhoto = R"({"calling_method_name":"savePhoto"})";

StoryPlay park() {
    return StoryPlay("GamePlayScencePark");
}

// How much of each text line is shown, line 1 to 4.
std::vector<float> lines() {
    std::vector<float> out;
    for (auto& c : Driver::findPath("GamePlayScenePark")->getParent()->getChildren())
        if (auto* bar = dynamic_cast<engine::RevealBar*>(c.get())) out.push_back(bar->percent());
    return out;
}
size_t saves(StoryPlay& s) {
    return s.run.trace().count("bridge-out", {{"json", kSavePhoto}});
}

// Plays from the entry to the moment the category buttons answer.
void playToTheDecorations(StoryPlay& s) {
    ASSERT_TRUE(
        s.run.run("wait-for event anim name=bookAnimate 20\n"
                  "tap book/book\nwait-for event anim name=arowPointer 3\n"
                  "tap book/page2\nwait-for event anim name=pageTurn1 3\nwait 1.3\n"
                  "tap book/tick1\nwait-for event anim name=pageTurh2 3\nwait 3.6\n"
                  "tap book/tick1\nwait-for event anim name=fateOutAnim 15\nwait 1.6\n"
                  "tap card/btn3\nwait-for event effect file=completion.mp3 10"));
}

TEST(GamePlayScenceParkTest, PlaysFromTheOpeningToThePhotoAtItsStepsTimes) {
    StoryPlay s = park();
    ASSERT_TRUE(s.run.run("wait-for event anim name=bookAnimate 20"));
    // The opening; the story base plays the start prompt once, at 0.2 s (the row's delay).
    s.expectRows(
        s.ready,
        {effect("invitation-card/speaking/start.mp3", 0.2), anim("characterAnim", 0.2), anim("momAnim", 1.3),
         anim("dadyAnim", 1.3), anim("popAnim1", 2.9), effect("invitation-card/speaking/popups (2).mp3", 3.4),
         effect("invitation-card/speaking/popups (1).mp3", 5.7), anim("popAnim2", 9.0),
         effect("invitation-card/speaking/popup-3.mp3", 9.2),
         effect("invitation-card/speaking/popup-4.mp3", 12.1), anim("bookBtnMove", 13.4),
         anim("bookAnimate", 14.5).with("loop", "true")},
        s.begin, "opening", StoryPlay::Once);
    EXPECT_TRUE(visible("popup"));

    size_t mark = s.mark();
    double t = s.play("tap book/book\nwait-for event anim name=arowPointer 3");
    s.expectRows(t,
                 {effect("selection.mp3", 0), anim("bookBtnBack", 0.1),
                  effect("invitation-card/speaking/choosing-retaurant.mp3", 0.7),
                  anim("arowPointer", 1.3).with("loop", "true")},
                 mark, "book", StoryPlay::Once);
    EXPECT_TRUE(visible("card"));

    // The tick is armed 1.6 s after the page's tap, and again 4.0 s after the tick's first tap; each
    // tap from here on comes on the very frame its target is armed.
    mark = s.mark();
    t = s.play("tap book/page2");
    s.waitToFrame(t, 1.6);
    s.expectRows(t, {effect("invitation-card/restaurant-selection.mp3", 0), anim("pageTurn1", 0.4)}, mark,
                 "restaurant page", StoryPlay::Once);

    mark = s.mark();
    t = s.play("tap book/tick1");
    s.waitToFrame(t, 4.0);
    s.expectRows(t,
                 {effect("invitation-card/restaurant-selection.mp3", 0), effect("completion.mp3", 0.5),
                  burst(0.5), anim("pageTurh2", 0.5)},
                 mark, "restaurant tick", StoryPlay::Once);

    mark = s.mark();
    t = s.play("tap book/tick1");
    s.waitToFrame(t, 12.4);  // the writing button is armed: its tap below comes on that frame
    s.expectRows(t,
                 {effect("selection.mp3", 0), anim("animation0", 0.4), anim("popAnim3", 3.8),
                  effect("invitation-card/speaking/popup-5.mp3", 4.5),
                  effect("invitation-card/speaking/popup-6.mp3", 7.4), anim("fateOutAnim", 10.9)},
                 mark, "tick again", StoryPlay::Once);
    // Praised twice, each time with the burst.
    s.expectRows(t, {effect("completion.mp3", 0.4), burst(0.4), effect("completion.mp3", 2.6), burst(2.6)},
                 mark, "tick again");
    EXPECT_EQ(s.effects("completion.mp3", mark), 2u);
    EXPECT_EQ(s.particles("burst", mark), 2u);
    EXPECT_FALSE(visible("book"));

    mark = s.mark();
    t = s.play("tap card/btn3\nwait 4.0");  // halfway through line 3
    std::vector<float> halfway = lines();
    ASSERT_EQ(halfway.size(), 4u);
    EXPECT_FLOAT_EQ(halfway[0], 100);
    EXPECT_FLOAT_EQ(halfway[1], 100);
    // Line 3 fills in 1 s from 3.5 s after the tap; the tap took two frames and the wait 4 s.
    EXPECT_NEAR(halfway[2], 100 * (0.5 + 2 * kFrameSeconds), 0.01);
    EXPECT_FLOAT_EQ(halfway[3], 0);
    ASSERT_TRUE(s.run.run("wait 0.6"));  // line 4 is shown whole at once
    EXPECT_EQ(lines(), std::vector<float>(4, 100));
    ASSERT_TRUE(s.run.run("wait-for event effect file=completion.mp3 3"));
    s.expectRows(
        t,
        {effect("selection.mp3", 0), effect("invitation-card/Pencil Sounds.mp3", 0.5).with("loop", "true"),
         anim("penAnim1", 0.5), anim("penAnim2", 2.5), anim("penAnim3", 3.5), anim("penAnim4", 4.5),
         event("effect-stop-all", 5.5), effect("completion.mp3", 6.5), burst(6.5)},
        mark, "writing", StoryPlay::Once);
    EXPECT_FALSE(visible("card/btn3"));

    // Decorating: a category shows its own six pictures only; a pick dresses that category's item.
    ASSERT_TRUE(s.run.run("tap card/btn2"));
    EXPECT_TRUE(visible("card/grid2"));
    EXPECT_TRUE(visible("camera"));
    size_t shownPictures = 0;
    for (auto& c : Driver::findPath("card/grid2")->getChildren()) shownPictures += c->isVisible();
    EXPECT_EQ(shownPictures, 6u);
    ASSERT_TRUE(s.run.run("tap 385,73"));
    EXPECT_FALSE(visible("card/grid2"));
    auto* hearts = dynamic_cast<engine::Sprite*>(Driver::findPath("card/item2"));
    ASSERT_TRUE(hearts && hearts->isVisible());
    EXPECT_NE(hearts->getTexture()->key().find("ParkScene/card items/2/4.png"), std::string::npos);
    EXPECT_FALSE(visible("card/item0"));
    ASSERT_TRUE(s.run.run("tap card/btn2\ntap 137,73"));  // a category opens again
    EXPECT_NE(hearts->getTexture()->key().find("ParkScene/card items/2/1.png"), std::string::npos);

    // The photo: captured, shown, flown away and saved; a second one is saved again.
    for (size_t photo = 1; photo <= 2; ++photo) {
        SCOPED_TRACE("photo " + std::to_string(photo));
        mark = s.mark();
        t = s.play("tap camera\nwait-for event capture ok=true 1\nwait 3.5");
        s.expectRows(t, {effect("camera.mp3", 0)}, mark, "camera", StoryPlay::Once);
        // The photo's flight is timed from the capture's completion, with the first frame drawn
        // after the tap.
        double captured = s.run.timeOf("capture", {{"ok", "true"}}, mark);
        EXPECT_ON_FRAME(captured, t, kFrameSeconds);
        // The banner shrink twice, as at the birthday: each asks the Java side for the banner (no
        // banner has been reported).
        EXPECT_EQ(s.bridgeOutsRightAfter("capture", mark), 2u);
        s.expectRows(captured,
                     {event("bridge-out", 2.2).with("json", kSavePhoto), effect("congradulation.mp3", 3.2)},
                     mark, "photo", StoryPlay::Once);
        EXPECT_EQ(saves(s), photo);
        EXPECT_TRUE(visible("next") && visible("home") && visible("camera"));
        EXPECT_TRUE(s.run.settings()->readBool("touchState", false));
        EXPECT_EQ(s.run.trace().count("activity", {{"what", "photo-saved"}}), photo);
    }
    s.expectStrictClean();
}

// Home right after the photo stops the scene's pending steps, but not the photo's way to the
// gallery: it is sent as the scene leaves, once.
TEST(GamePlayScenceParkTest, HomeRightAfterThePhotoStillSavesIt) {
    StoryPlay s = park();
    playToTheDecorations(s);
    ASSERT_TRUE(s.run.run("tap card/btn0\ntap camera\nwait-for event capture ok=true 1\nwait 0.5"));
    EXPECT_EQ(saves(s), 0u);
    ASSERT_TRUE(s.run.run("tap home\nwait-for scene GamePlaySceneSelection 2\nwait 3"));
    EXPECT_EQ(saves(s), 1u);
}

}  // namespace

namespace {

// Taps out of turn, and a step that cannot run twice: nothing but the sparkle.
TEST(GamePlayScenceParkTest, TargetsOutOfTurnDoNothing) {
    struct Case {
        const char* what;
        const char* waitFor;  // the moment of the tap
        const char* target;
        const char* mustNotFollow;  // an animation the tap would have started
    };
    const Case cases[] = {
        {"the book during the opening", "wait 5", "book/book", "bookBtnBack"},
        {"the page before the book is open", "wait 5", "book/page2", "pageTurn1"},
        {"the writing button before the card is shown", "wait 5", "card/btn3", "penAnim1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoryPlay s = park();
        ASSERT_TRUE(s.run.run(c.waitFor));
        size_t mark = s.mark();
        ASSERT_TRUE(s.run.run(std::string("tap ") + c.target + "\nwait 2"));
        EXPECT_EQ(s.anims(c.mustNotFollow, mark), 0u);
        EXPECT_EQ(s.effects("selection.mp3", mark), 0u);
    }
    // Once opened, the book's button does not open it again.
    StoryPlay s = park();
    ASSERT_TRUE(s.run.run("wait-for event anim name=bookAnimate 20\ntap book/book\nwait 2"));
    size_t mark = s.mark();
    ASSERT_TRUE(s.run.run("tap book/book\nwait 2"));
    EXPECT_EQ(s.anims("bookBtnBack", mark), 0u);
}

TEST(GamePlayScenceParkTest, HomeDuringTheBooksClosingCancelsEveryLaterRow) {
    StoryPlay s = park();
    ASSERT_TRUE(s.run.run(
        "wait-for event anim name=bookAnimate 20\ntap book/book\nwait-for event anim name=arowPointer 3\n"
        "tap book/page2\nwait-for event anim name=pageTurn1 3\nwait 1.3\ntap book/tick1\n"
        "wait-for event anim name=pageTurh2 3\nwait 3.6\ntap book/tick1\nwait 1"));
    size_t mark = s.mark();
    ASSERT_TRUE(s.run.run("tap home\nwait 12"));
    for (const char* later : {"popAnim3", "fateOutAnim"}) EXPECT_EQ(s.anims(later, mark), 0u);
    EXPECT_EQ(s.effects("invitation-card/speaking/popup-5.mp3", mark), 0u);
    EXPECT_EQ(s.screen(), "GamePlaySceneSelection");
}

// The grid's pictures are hidden until a category opens: a tap at their places dresses nothing.
TEST(GamePlayScenceParkTest, TheHiddenGridTakesNoTaps) {
    StoryPlay s = park();
    playToTheDecorations(s);
    for (auto& c : Driver::findPath("card/grid2")->getChildren()) EXPECT_FALSE(c->isVisible());
    size_t mark = s.mark();
    ASSERT_TRUE(s.run.run("tap 137,73\ntap 555,73"));
    for (const char* item : {"card/item0", "card/item1", "card/item2"}) EXPECT_FALSE(visible(item));
    EXPECT_EQ(s.effects("selection.mp3", mark), 0u);
}

// The camera's place takes the photo even before the camera is shown; the photo hides the card's
// buttons and brings back each one that was shown (the writing button too, when not yet used).
TEST(GamePlayScenceParkTest, APhotoBeforeTheWritingBringsBackEveryButtonThatWasShown) {
    StoryPlay s = park();
    ASSERT_TRUE(s.run.run("wait 3"));
    ASSERT_FALSE(visible("camera"));
    ASSERT_TRUE(s.run.run("tap camera\nwait-for event capture ok=true 1\nwait 3"));
    EXPECT_EQ(saves(s), 1u);
    // The card itself is not out yet: each button's own flag is what the photo brought back.
    for (const char* button : {"card/btn0", "card/btn1", "card/btn2", "card/btn3"})
        EXPECT_TRUE(Driver::findPath(button)->isVisible()) << button;
    EXPECT_TRUE(visible("camera"));
    EXPECT_TRUE(visible("burst"));
}

// A capture that cannot be written (a folder stands where the photo goes): everything comes back as
// after a photo, except the photo itself, with one log line.
TEST(GamePlayScenceParkTest, AFailedCaptureLeavesTheSceneAsItWasWithoutAPhoto) {
    StoryPlay s = park();
    std::string photo = s.run.dataDir() + "/GalleryImageName.png";
    std::filesystem::create_directories(photo);
    playToTheDecorations(s);
    size_t mark = s.mark();
    ASSERT_TRUE(s.run.run("tap card/btn0\ntap camera\nwait-for event capture ok=false 1\nwait 4"));
    EXPECT_EQ(saves(s), 0u);
    EXPECT_EQ(s.run.trace().count(
                  "log", {{"text", "invitation card: the photo could not be written to " + photo}}, mark),
              1u);
    EXPECT_TRUE(s.run.settings()->readBool("touchState", false));
    for (const char* node : {"next", "home", "camera", "card/btn0", "card/btn1", "card/btn2"})
        EXPECT_TRUE(visible(node)) << node;
    EXPECT_FALSE(visible("card/btn3"));
    EXPECT_EQ(s.effects("congradulation.mp3", mark), 0u);
    // The scene goes on: the next button answers.
    ASSERT_TRUE(s.run.run("tap next\nwait-for scene GamePlayScenceChildBirth 2"));
}

}  // namespace
