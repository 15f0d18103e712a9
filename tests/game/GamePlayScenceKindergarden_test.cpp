// First day at school, played as a child would: five foods, four uniform pieces, five dress-up
// items, the classroom and three colouring steps, to the level-up overlay at level 7.
#include <string>
#include <vector>

#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/platform/driver.h"
#include "tests/game/story_timing.h"

namespace {

using engine::Driver;

const char* const kScene = "GamePlayScenceKindergarden";
const std::string kDress = "first-day-in-school/selection-dresses.mp3";

StoryPlay school() {
    return StoryPlay(kScene);
}

// The food item after the one just eaten: its hint, its sound and (after the fifth) the uniform.
std::vector<Expect> foodRows(int n) {
    std::vector<Expect> rows = {
        effect("selection.mp3", 0),    anim("item" + std::to_string(n + 1) + "Eat", 0),
        anim("BabyLIpsing", 0.5),      effect("first-day-in-school/" + std::to_string(n) + ".mp3", 0.5),
        effect("completion.mp3", 3.5), burst(3.5)};
    if (n < 4) {
        rows.push_back(anim("hanAnim" + std::to_string(n + 2), 3.5));
        rows.push_back(effect(
            n == 0 ? "first-day-in-school/speaking/1.mp3" : "first-day-in-school/speaking/2.mp3", 3.5));
    } else {
        rows.push_back(effect("first-day-in-school/speaking/when-start-being-ready.mp3", 5.51));
        rows.push_back(anim("animation0", 5.51));
        rows.push_back(effect("completion.mp3", 6.51));
        rows.push_back(burst(6.51));
        rows.push_back(anim("cAnim1", 6.51, "uniform"));
    }
    return rows;
}

// Taps every food item, uniform piece and dress-up item as its hint shows, checking each row.
void dressForSchool(StoryPlay& s, bool check = true) {
    ASSERT_TRUE(s.run.run("wait-for event anim name=hanAnim1"));
    for (int n = 0; n < 5; ++n) {
        size_t m = s.mark();
        double t =
            s.play("tap item" + std::to_string(n + 1) + "\nwait-for event " +
                   (n < 4 ? "anim name=hanAnim" + std::to_string(n + 2) : std::string("anim name=cAnim1")));
        if (check) s.expectRows(t, foodRows(n), m, "food " + std::to_string(n + 1));
    }
    for (int n = 0; n < 4; ++n) {
        size_t m = s.mark();
        double t =
            s.play("tap splash/c" + std::to_string(n + 1) + "\nwait-for event " +
                   (n < 3 ? "anim name=cAnim" + std::to_string(n + 2)
                          : std::string("anim name=bAnim1\nwait-for event effect file=completion.mp3")));
        std::vector<Expect> rows = {effect(kDress, 0), anim("cApply" + std::to_string(n + 1), 0)};
        if (n < 3)
            rows.insert(rows.end(), {effect("completion.mp3", 1.0), burst(1.0),
                                     anim("cAnim" + std::to_string(n + 2), 1.0)});
        else
            rows.insert(rows.end(), {anim("bAnim1", 2.0), effect("completion.mp3", 2.3), burst(2.3)});
        if (check) s.expectRows(t, rows, m, "uniform piece " + std::to_string(n + 1));
    }
    for (int n = 0; n < 5; ++n) {
        size_t m = s.mark();
        double t = s.play("tap splash1/bItem" + std::to_string(n + 1) + "\nwait-for event " +
                          (n < 4 ? "anim name=bAnim" + std::to_string(n + 2)
                                 : std::string("anim node=classNode name=hanAnim1 40")));
        std::vector<Expect> rows = {effect(kDress, 0), anim("bApply" + std::to_string(n + 1), 0)};
        if (n < 4)
            rows.insert(rows.end(), {effect("completion.mp3", 0.9), burst(0.9),
                                     anim("bAnim" + std::to_string(n + 2), 0.9)});
        else
            rows.insert(rows.end(),
                        {effect("completion.mp3", 2.2), burst(2.2),
                         effect("first-day-in-school/speaking/pop3.mp3", 5.6), anim("pop2Anim", 5.6),
                         anim("hanAnim1", 8.9, "classNode"), effect("completion.mp3", 8.9), burst(8.9)});
        if (check) s.expectRows(t, rows, m, "dress-up item " + std::to_string(n + 1));
    }
}

// The book, the card twice and the colour button, to the first crayon button's pulse.
void theClassroom(StoryPlay& s, bool check = true) {
    struct Tap {
        const char* target;
        const char* armedBy;  // the event that arms the next target
        std::vector<Expect> rows;
    };
    const std::vector<Tap> taps = {
        {"book",
         "anim name=handAnim2",
         {effect("first-day-in-school/speaking/when-enter-in-class.mp3", 0), anim("bPopAnim", 0.2),
          effect("completion.mp3", 1.3), burst(1.3), anim("handAnim2", 1.3)}},
        {"dumi_item",
         "anim name=handAnim3",
         {effect("selection.mp3", 0), effect("first-day-in-school/a.mp3", 0.2), anim("tickApperAnim1", 0.2),
          effect(kDress, 0.2), effect("completion.mp3", 2.2), burst(2.2), anim("handAnim3", 2.2)}},
        {"dumi_item",
         "anim name=colorBtnAnim",
         {effect("selection.mp3", 0), effect("first-day-in-school/B.mp3", 0.2), anim("tickApperAnim2", 0.2),
          effect(kDress, 0.2), effect("completion.mp3", 1.3), burst(1.3), anim("colotBtnMove", 1.3),
          anim("colorBtnAnim", 2.4)}},
        {"colorBtn",
         "event effect file=completion.mp3",
         {effect("selection.mp3", 0), anim("DriwingBgAppear", 0.2), effect("completion.mp3", 2.2),
          burst(2.2)}},
    };
    for (const Tap& tap : taps) {
        size_t m = s.mark();
        std::string wait = std::string(tap.armedBy).rfind("event ", 0) == 0
                               ? tap.armedBy
                               : std::string("event ") + tap.armedBy;
        double t = s.play(std::string("tap ") + tap.target + "\nwait-for " + wait);
        if (check) s.expectRows(t, tap.rows, m, tap.target);
        // Each tap is answered once: the card says "a" or "B", never both.
        EXPECT_LE(s.effects("first-day-in-school/a.mp3", m) + s.effects("first-day-in-school/B.mp3", m), 1u);
    }
}

// Game time of the n-th touch move (1-based) from trace index `from`.
double nthMove(StoryPlay& s, size_t n, size_t from) {
    auto moves = s.run.trace().find("touch", {{"phase", "moved"}}, from);
    return moves.size() >= n ? moves[n - 1]->t : -1;
}

engine::Node* node(const std::string& path) {
    return Driver::findPath(path);
}

TEST(GamePlayScenceKindergardenTest, PlaysFromTheEntryToTheLevelUpAtLevel7) {
    StoryPlay s = school();
    dressForSchool(s);
    s.expectRows(
        s.ready,
        {effect("first-day-in-school/speaking/start.mp3", 0),
         effect("first-day-in-school/speaking/pop1.mp3", 1.8), anim("pop1Anim", 1.8), anim("hanAnim1", 5.1)},
        s.begin, "entry");
    EXPECT_TRUE(node("classNode")->isVisible());
    EXPECT_FALSE(node("uniform")->isVisible());
    EXPECT_TRUE(node("cStand")->isVisible());
    theClassroom(s);

    // Step s: press the crayon button (the crayon comes out and is held), rub the area to done.
    const char* buttons[3] = {"dBg/cbtn1", "dBg/cbtn2", "dBg/cbtn1"};
    const char* crayons[3] = {"dBg/citem1", "dBg/citem2", "dBg/citem1"};
    const double putAway[3] = {0.29, 0.29, 0.3};  // from a release to the button armed again
    for (int step = 0; step < 3; ++step) {
        std::string area = "dBg/aItem" + std::to_string(step + 1);
        size_t m = s.mark();
        ASSERT_TRUE(s.run.run("press " + std::string(buttons[step])));
        EXPECT_EQ(s.effects("selection.mp3", m), 2u) << "the button's tap and the crayon's grab";
        EXPECT_TRUE(node(step == 0 ? "arrow1" : "arrow2")->isVisible());
        ASSERT_TRUE(s.run.run("move " + area + "\n" + "release " + area));
        // One press and move then a release: the crayon goes home, nothing is done yet.
        EXPECT_EQ(node(area)->getOpacity(), 1);
        double released = s.run.timeOf("touch", {{"phase", "ended"}}, m);
        s.waitToFrame(released, putAway[step] - kFrameSeconds);
        EXPECT_TRUE(node(crayons[step])->isVisible());
        EXPECT_FALSE(node(buttons[step])->isVisible());
        // Put away: the button is back and answers a press on this very frame.
        s.waitToFrame(released, putAway[step]);
        EXPECT_FALSE(node(crayons[step])->isVisible());
        EXPECT_TRUE(node(buttons[step])->isVisible());
        m = s.mark();
        ASSERT_TRUE(s.run.run("rub " + std::string(buttons[step]) + " " + area + " 250"));
        EXPECT_EQ(s.effects("selection.mp3", m), 2u) << "the button's tap and the crayon's grab";
        double done = nthMove(s, 240, m);  // opacity 1 + 239 moves = 240, and the 240th move after it
        EXPECT_EQ(node(area)->getOpacity(), 255);
        if (step == 0) {
            EXPECT_EQ(s.effects("first-day-in-school/Pencil Sounds.mp3", m), 6u);
        }
        if (step < 2) {
            ASSERT_TRUE(s.run.run("wait-for event effect file=completion.mp3"));
            s.expectRows(done, {effect("completion.mp3", 0.8), burst(0.8)}, m,
                         "colouring step " + std::to_string(step + 1));
        } else {
            ASSERT_TRUE(s.run.run("wait-for event effect file=congradulation.mp3\nwait 1"));
            s.expectRows(done, {effect("congradulation.mp3", 0.8), burst(0.8)}, m, "finish");
            EXPECT_EQ(s.particles("burst", m), 2u) << "the last step's and the finish's";
        }
    }
    EXPECT_TRUE(showsLevel(7));
    s.expectStrictClean();
}
}  // namespace

namespace {

// Out of turn, a tap does nothing but the sparkle; an accepted tap answers once.
TEST(GamePlayScenceKindergardenTest, TapsOutOfTurnDoNothingAndEachStepRunsOnce) {
    StoryPlay s = school();
    ASSERT_TRUE(s.run.run("wait-for event anim name=hanAnim1"));
    size_t m = s.mark();
    for (const char* target : {"item2", "item5", "splash/c1", "splash1/bItem1", "book", "dumi_item",
                               "colorBtn", "dBg/cbtn1", "dBg/citem1"})
        ASSERT_TRUE(s.run.run(std::string("tap ") + target)) << target;
    EXPECT_EQ(s.effects("selection.mp3", m), 0u);
    EXPECT_EQ(s.run.trace().count("anim", {}, m), 0u);
    ASSERT_TRUE(s.run.run("tap item1\ntap item1\nwait 0.2\ntap item1\nwait 4"));
    EXPECT_EQ(s.anims("item1Eat", m), 1u);
    EXPECT_EQ(s.effects("first-day-in-school/0.mp3", m), 1u);
    EXPECT_EQ(s.effects("completion.mp3", m), 1u);
}

// Home while a food's rows are pending: none of them runs in the old scene.
TEST(GamePlayScenceKindergardenTest, HomeDuringAPendingStepCancelsItsLaterRows) {
    StoryPlay s = school();
    ASSERT_TRUE(s.run.run("wait-for event anim name=hanAnim1\ntap item1\nwait 0.3"));
    size_t m = s.mark();
    ASSERT_TRUE(s.run.run("tap home\nwait-for scene GamePlaySceneSelection 2\nwait 4"));
    EXPECT_EQ(s.anims("BabyLIpsing", m), 0u);
    EXPECT_EQ(s.effects("first-day-in-school/0.mp3", m), 0u);
    EXPECT_EQ(s.effects("completion.mp3", m), 0u);
}

// A crayon released early glides home and is put away; the colour stays, the button is armed
// again, and (the out mark staying set) the crayon's place grabs it again at once.
TEST(GamePlayScenceKindergardenTest, AnEarlyReleaseKeepsTheColourAndTheOutMark) {
    StoryPlay s = school();
    dressForSchool(s, false);
    theClassroom(s, false);
    engine::Node* crayon = node("dBg/citem1");
    engine::Node* button = node("dBg/cbtn1");
    engine::Node* area = node("dBg/aItem1");
    ASSERT_TRUE(s.run.run("rub dBg/cbtn1 dBg/aItem1 99"));  // 100 moves over the area, then the release
    EXPECT_EQ(area->getOpacity(), 100);
    EXPECT_FALSE(node("arrow1")->isVisible());
    EXPECT_TRUE(crayon->isVisible());
    ASSERT_TRUE(s.run.run("wait 0.3"));
    EXPECT_FALSE(crayon->isVisible());
    EXPECT_TRUE(button->isVisible());
    EXPECT_NEAR(crayon->getPosition().x, 186.3, 0.01);
    EXPECT_NEAR(crayon->getPosition().y, 152, 0.01);
    // The area reaches 240 and is done only on the move after that.
    size_t m = s.mark();
    ASSERT_TRUE(s.run.run("press dBg/cbtn1\nmove dBg/aItem1"));
    EXPECT_EQ(s.effects("selection.mp3", m), 2u);
    for (int i = 0; i < 139; ++i) ASSERT_TRUE(s.run.run("move dBg/aItem1"));
    EXPECT_EQ(area->getOpacity(), 240);
    ASSERT_TRUE(s.run.run("move dBg/aItem1"));
    EXPECT_EQ(area->getOpacity(), 255);
    ASSERT_TRUE(s.run.run("release dBg/aItem1\nwait 1"));
    EXPECT_FALSE(crayon->isVisible());
    // Done steps stay done: the crayon's place no longer grabs it.
    m = s.mark();
    ASSERT_TRUE(s.run.run("press dBg/citem1\nmove dBg/aItem2\nrelease dBg/aItem2"));
    EXPECT_EQ(s.effects("selection.mp3", m), 0u);
}

}  // namespace
