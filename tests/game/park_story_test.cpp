// The invitation card played as a child plays it: the opening, the book, the restaurant and its
// tick, the writing, the decorations and the photo, against the story's timing tables; then the
// taps out of turn, home during a pending step, the hidden grid and the photo's own rules.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/media/widgets.h"
#include "engine/platform/driver.h"
#include "scenes/GamePlayScencePark.h"
#include "tests/game/game_harness.h"

namespace {

using engine::Driver;
using Fields = std::vector<std::pair<std::string, std::string>>;

constexpr double kFrame = 1.0 / 30 + 1e-6;
const char* const kSavePhoto = R"({"calling_method_name":"savePhoto"})";

// One row of a timing table: an event and when it comes, in seconds after the row's anchor.
struct Row {
    double at;
    const char* ev;
    Fields fields;
};

class ParkStory : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void start() {
        engine::clearMissingReports();
        run.settings()->writeBool("effectState", true);
        run.stage()->startWith(GamePlayScencePark::createScene());
        ASSERT_TRUE(run.run("wait-for scene GamePlayScencePark 5"));
        ready = run.timeOf("scene", {{"name", "GamePlayScencePark"}, {"phase", "ready"}});
    }
    // Taps the target and answers the time of the touch.
    double tap(const std::string& target) {
        size_t mark = run.trace().size();
        EXPECT_TRUE(run.run("tap " + target));
        return run.timeOf("touch", {{"phase", "began"}}, mark);
    }
    // Each row's event comes once, at the anchor plus its delay, within one frame.
    void expectRows(double anchor, const std::vector<Row>& rows, size_t from = 0) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.ev) + " " + (r.fields.empty() ? "" : r.fields.front().second));
            auto found = run.trace().find(r.ev, r.fields, from);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_NEAR(found.front()->t - anchor, r.at, kFrame);
        }
    }
    static Fields anim(const char* name) { return {{"name", name}}; }
    static Fields effect(const char* file) { return {{"file", file}}; }
    bool shown(const char* path) {
        engine::Node* n = Driver::findPath(path);
        return n && n->isVisible();
    }
    // How much of each text line is shown, line 1 to 4.
    std::vector<float> lines() {
        std::vector<float> out;
        for (auto& c : Driver::findPath("GamePlayScenePark")->getParent()->getChildren())
            if (auto* bar = dynamic_cast<engine::RevealBar*>(c.get())) out.push_back(bar->percent());
        return out;
    }
    size_t saves() { return run.trace().count("bridge-out", {{"json", kSavePhoto}}); }

    // Plays from the entry to the moment the category buttons answer.
    void playToTheDecorations() {
        ASSERT_TRUE(run.run("wait-for event anim name=bookAnimate 20"));
        tap("book/book");
        ASSERT_TRUE(run.run("wait-for event anim name=arowPointer 3"));
        tap("book/page2");
        ASSERT_TRUE(run.run("wait-for event anim name=pageTurn1 3\nwait 1.3"));
        tap("book/tick1");
        ASSERT_TRUE(run.run("wait-for event anim name=pageTurh2 3\nwait 3.6"));
        tap("book/tick1");
        ASSERT_TRUE(run.run("wait-for event anim name=fateOutAnim 15\nwait 1.6"));
        tap("card/btn3");
        ASSERT_TRUE(run.run("wait-for event effect file=completion.mp3 10"));
    }

    GameRun run{{.launch = false}};
    double ready = -1;
};

TEST_F(ParkStory, PlaysFromTheOpeningToThePhotoAsTheTablesSay) {
    ASSERT_TRUE(run.run("wait-for event anim name=bookAnimate 20"));
    // The opening; the frame's row plays the start prompt once, at 0.2 s.
    expectRows(ready, {{0.2, "effect", effect("invitation-card/speaking/start.mp3")},
                       {0.2, "anim", anim("characterAnim")},
                       {1.3, "anim", anim("momAnim")},
                       {1.3, "anim", anim("dadyAnim")},
                       {2.9, "anim", anim("popAnim1")},
                       {3.4, "effect", effect("invitation-card/speaking/popups (2).mp3")},
                       {5.7, "effect", effect("invitation-card/speaking/popups (1).mp3")},
                       {9.0, "anim", anim("popAnim2")},
                       {9.2, "effect", effect("invitation-card/speaking/popup-3.mp3")},
                       {12.1, "effect", effect("invitation-card/speaking/popup-4.mp3")},
                       {13.4, "anim", anim("bookBtnMove")},
                       {14.5, "anim", {{"name", "bookAnimate"}, {"loop", "true"}}}});
    EXPECT_TRUE(shown("popup"));

    size_t mark = run.trace().size();
    double t = tap("book/book");
    ASSERT_TRUE(run.run("wait-for event anim name=arowPointer 3"));
    expectRows(t,
               {{0, "effect", effect("selection.mp3")},
                {0.1, "anim", anim("bookBtnBack")},
                {0.7, "effect", effect("invitation-card/speaking/choosing-retaurant.mp3")},
                {1.3, "anim", {{"name", "arowPointer"}, {"loop", "true"}}}},
               mark);
    EXPECT_TRUE(shown("card"));

    mark = run.trace().size();
    t = tap("book/page2");
    ASSERT_TRUE(run.run("wait-for event anim name=pageTurn1 3\nwait 1.3"));
    expectRows(
        t,
        {{0, "effect", effect("invitation-card/restaurant-selection.mp3")}, {0.4, "anim", anim("pageTurn1")}},
        mark);

    mark = run.trace().size();
    t = tap("book/tick1");
    ASSERT_TRUE(run.run("wait-for event anim name=pageTurh2 3\nwait 3.6"));
    expectRows(t,
               {{0, "effect", effect("invitation-card/restaurant-selection.mp3")},
                {0.5, "effect", effect("completion.mp3")},
                {0.5, "anim", anim("pageTurh2")}},
               mark);

    mark = run.trace().size();
    t = tap("book/tick1");
    ASSERT_TRUE(run.run("wait-for event anim name=fateOutAnim 15\nwait 1.6"));
    expectRows(t,
               {{0, "effect", effect("selection.mp3")},
                {0.4, "anim", anim("animation0")},
                {3.8, "anim", anim("popAnim3")},
                {4.5, "effect", effect("invitation-card/speaking/popup-5.mp3")},
                {7.4, "effect", effect("invitation-card/speaking/popup-6.mp3")},
                {10.9, "anim", anim("fateOutAnim")}},
               mark);
    auto praise = run.trace().find("effect", effect("completion.mp3"), mark);
    ASSERT_EQ(praise.size(), 2u);
    EXPECT_NEAR(praise[0]->t - t, 0.4, kFrame);
    EXPECT_NEAR(praise[1]->t - t, 2.6, kFrame);
    EXPECT_FALSE(shown("book"));

    mark = run.trace().size();
    t = tap("card/btn3");
    ASSERT_TRUE(run.run("wait 4.0"));  // halfway through line 3
    std::vector<float> halfway = lines();
    ASSERT_EQ(halfway.size(), 4u);
    EXPECT_FLOAT_EQ(halfway[0], 100);
    EXPECT_FLOAT_EQ(halfway[1], 100);
    EXPECT_NEAR(halfway[2], 50, 7);  // within the tap's release frame and one more
    EXPECT_FLOAT_EQ(halfway[3], 0);
    ASSERT_TRUE(run.run("wait 0.6"));  // line 4 is shown whole at once
    EXPECT_EQ(lines(), std::vector<float>(4, 100));
    ASSERT_TRUE(run.run("wait-for event effect file=completion.mp3 3"));
    expectRows(t,
               {{0, "effect", effect("selection.mp3")},
                {0.5, "effect", {{"file", "invitation-card/Pencil Sounds.mp3"}, {"loop", "true"}}},
                {0.5, "anim", anim("penAnim1")},
                {2.5, "anim", anim("penAnim2")},
                {3.5, "anim", anim("penAnim3")},
                {4.5, "anim", anim("penAnim4")},
                {5.5, "effect-stop-all", {}},
                {6.5, "effect", effect("completion.mp3")}},
               mark);
    EXPECT_FALSE(shown("card/btn3"));

    // Decorating: a category shows its own six pictures only; a pick dresses that category's item.
    ASSERT_TRUE(run.run("tap card/btn2"));
    EXPECT_TRUE(shown("card/grid2"));
    EXPECT_TRUE(shown("camera"));
    size_t visible = 0;
    for (auto& c : Driver::findPath("card/grid2")->getChildren()) visible += c->isVisible();
    EXPECT_EQ(visible, 6u);
    ASSERT_TRUE(run.run("tap 385,73"));
    EXPECT_FALSE(shown("card/grid2"));
    auto* hearts = dynamic_cast<engine::Sprite*>(Driver::findPath("card/item2"));
    ASSERT_TRUE(hearts && hearts->isVisible());
    EXPECT_NE(hearts->getTexture()->key().find("ParkScene/card items/2/4.png"), std::string::npos);
    EXPECT_FALSE(shown("card/item0"));
    ASSERT_TRUE(run.run("tap card/btn2\ntap 137,73"));  // a category opens again
    EXPECT_NE(hearts->getTexture()->key().find("ParkScene/card items/2/1.png"), std::string::npos);

    // The photo: captured, shown, flown away and saved; a second one is saved again.
    for (size_t photo = 1; photo <= 2; ++photo) {
        SCOPED_TRACE("photo " + std::to_string(photo));
        mark = run.trace().size();
        t = tap("camera");
        ASSERT_TRUE(run.run("wait-for event capture ok=true 1\nwait 3.5"));
        expectRows(t,
                   {{0, "effect", effect("camera.mp3")},
                    {2.2, "bridge-out", {{"json", kSavePhoto}}},
                    {3.2, "effect", effect("congradulation.mp3")}},
                   mark);
        EXPECT_EQ(saves(), photo);
        EXPECT_TRUE(shown("next") && shown("home") && shown("camera"));
        EXPECT_TRUE(run.settings()->readBool("touchState", false));
        EXPECT_EQ(run.trace().count("activity", {{"what", "photo-saved"}}), photo);
    }
    EXPECT_TRUE(engine::missingReports().empty()) << engine::missingReports().front();
}

}  // namespace

namespace {

// Taps out of turn, and a step that cannot run twice: nothing but the sparkle.
TEST_F(ParkStory, TargetsOutOfTurnDoNothing) {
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
        start();
        ASSERT_TRUE(run.run(c.waitFor));
        size_t mark = run.trace().size();
        ASSERT_TRUE(run.run(std::string("tap ") + c.target + "\nwait 2"));
        EXPECT_EQ(run.trace().count("anim", anim(c.mustNotFollow), mark), 0u);
        EXPECT_EQ(run.trace().count("effect", effect("selection.mp3"), mark), 0u);
    }
    // Once opened, the book's button does not open it again.
    start();
    ASSERT_TRUE(run.run("wait-for event anim name=bookAnimate 20\ntap book/book\nwait 2"));
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("tap book/book\nwait 2"));
    EXPECT_EQ(run.trace().count("anim", anim("bookBtnBack"), mark), 0u);
}

TEST_F(ParkStory, HomeDuringTheBooksClosingCancelsEveryLaterRow) {
    ASSERT_TRUE(run.run(
        "wait-for event anim name=bookAnimate 20\ntap book/book\nwait-for event anim name=arowPointer 3\n"
        "tap book/page2\nwait-for event anim name=pageTurn1 3\nwait 1.3\ntap book/tick1\n"
        "wait-for event anim name=pageTurh2 3\nwait 3.6\ntap book/tick1\nwait 1"));
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("tap home\nwait 12"));
    for (const char* later : {"popAnim3", "fateOutAnim"})
        EXPECT_EQ(run.trace().count("anim", anim(later), mark), 0u);
    EXPECT_EQ(run.trace().count("effect", effect("invitation-card/speaking/popup-5.mp3"), mark), 0u);
    EXPECT_EQ(run.stage()->runningScene()->screenName(), "GamePlaySceneSelection");
}

// The grid's pictures are hidden until a category opens: a tap at their places dresses nothing.
TEST_F(ParkStory, TheHiddenGridTakesNoTaps) {
    playToTheDecorations();
    for (auto& c : Driver::findPath("card/grid2")->getChildren()) EXPECT_FALSE(c->isVisible());
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("tap 137,73\ntap 555,73"));
    for (const char* item : {"card/item0", "card/item1", "card/item2"}) EXPECT_FALSE(shown(item));
    EXPECT_EQ(run.trace().count("effect", effect("selection.mp3"), mark), 0u);
}

// The camera's place takes the photo even before the camera is shown; the photo hides the card's
// buttons and brings back each one that was shown (the writing button too, when not yet used).
TEST_F(ParkStory, APhotoBeforeTheWritingBringsBackEveryButtonThatWasShown) {
    ASSERT_TRUE(run.run("wait 3"));
    ASSERT_FALSE(shown("camera"));
    ASSERT_TRUE(run.run("tap camera\nwait-for event capture ok=true 1\nwait 3"));
    EXPECT_EQ(saves(), 1u);
    for (const char* button : {"card/btn0", "card/btn1", "card/btn2", "card/btn3"})
        EXPECT_TRUE(shown(button)) << button;
    EXPECT_TRUE(shown("camera"));
    EXPECT_TRUE(shown("burst"));
}

// A capture that cannot be written (a folder stands where the photo goes): everything comes back as
// after a photo, except the photo itself, with one log line.
TEST_F(ParkStory, AFailedCaptureLeavesTheSceneAsItWasWithoutAPhoto) {
    std::string photo = run.dataDir() + "/GalleryImageName.png";
    std::filesystem::create_directories(photo);
    playToTheDecorations();
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("tap card/btn0\ntap camera\nwait-for event capture ok=false 1\nwait 4"));
    EXPECT_EQ(saves(), 0u);
    EXPECT_EQ(run.trace().count(
                  "log", {{"text", "invitation card: the photo could not be written to " + photo}}, mark),
              1u);
    EXPECT_TRUE(run.settings()->readBool("touchState", false));
    for (const char* node : {"next", "home", "camera", "card/btn0", "card/btn1", "card/btn2"})
        EXPECT_TRUE(shown(node)) << node;
    EXPECT_FALSE(shown("card/btn3"));
    EXPECT_EQ(run.trace().count("effect", effect("congradulation.mp3"), mark), 0u);
    // The scene goes on: the next button answers.
    ASSERT_TRUE(run.run("tap next\nwait-for scene GamePlayScenceChildBirth 2"));
}

}  // namespace
