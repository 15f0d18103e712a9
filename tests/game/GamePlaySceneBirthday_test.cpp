// The birthday party played through the driver from its entry to the snapshot screen: foods, cake,
// oven, decorations and the photo at the times of the story's steps; a failed capture that the
// child can try again; the camera's place before the camera is there; taps out of turn, twice,
// home during a pending step and the hidden next button.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/media/texture.h"
#include "engine/platform/driver.h"
#include "tests/game/story_timing.h"

namespace {

using engine::Driver;

const char* const kScene = "GamePlaySceneBirthday";
// The order the child takes the ten decorations in; choice 3 lies where the camera will be.
const int kDecorations[] = {10, 3, 1, 9, 2, 8, 7, 4, 6, 5};

std::string n(const char* word, int i, const char* suffix = "") {
    return word + std::to_string(i) + suffix;
}

Expect touchState(const char* value, double at) {
    return event("setting", at).with("key", "touchState").with("value", value);
}

class GamePlaySceneBirthdayTest : public ::testing::Test {
protected:
    StoryPlay s{kScene};
    double lastTap = -1;  // the tap on the last decoration
    size_t lastMark = 0;  // the trace index before it

    // From the entry to the camera, checking each row when `check` is set. The last two
    // decorations come as quickly as the gate allows when `quickLast` is set.
    void playToTheCamera(bool check, bool quickLast = false) {
        ASSERT_TRUE(s.run.run("wait-for event anim name=item1Anim 10"));
        if (check) {
            s.expectRows(s.ready,
                         {anim("FoodItemAnim", 1), anim("pop4Anim", 2.8, "popup"),
                          effect("birthday-scene/speaking/pop1.mp3", 2.8), anim("item1Anim", 6.1)},
                         s.begin, "entry", StoryPlay::Once);
        }
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(n("food ", k + 1));
            std::string next = k < 3    ? "wait-for event anim name=" + n("item", k + 2, "Anim") + " 5"
                               : k == 3 ? "wait-for event anim name=item5Anim 8"
                                        : "wait-for event effect file=birthday-scene/speaking/abc.mp3 10";
            size_t m = s.mark();
            double t = s.play("tap " + n("bg/item", k + 1) + "\n" + next);
            if (!check) continue;
            std::vector<Expect> rows = {effect(n("birthday-scene/speaking/", k, ".mp3"), 0),
                                        anim(n("item", k + 1, "Apply"), 0.3),
                                        effect(n("birthday-scene/", k, ".mp3"), 0.8)};
            if (k < 3) rows.push_back(anim(n("item", k + 2, "Anim"), 3.3));
            if (k == 3) {
                rows.push_back(anim("FoodItemBack", 4.3));
                rows.push_back(anim("item5Anim", 6.5));
            }
            if (k == 4) {
                EXPECT_TRUE(visible("bg1"));
                rows.push_back(anim("bowlMoveBack", 5.81));
                rows.push_back(anim("mixtureBlink", 7.31));
                rows.push_back(effect("birthday-scene/speaking/abc.mp3", 7.31));
            }
            s.expectRows(t, rows, m, "food", StoryPlay::Once);
        }
        // The cake: the mixture, the bowl, the oven on and off; each armed 0.3 s after its burst,
        // and the next tap comes on that very frame.
        struct Step {
            const char* target;
            const char* played;  // at the tap
            const char* armed;   // the animation of the burst row
            double burst;
        };
        const Step cake[] = {{"bg1/mixture", "mixtureMove", "cakeAnim", 3},
                             {"bg1/bowl", "cakeMove", "oweanBtnOnAnim", 2.5},
                             {"bg1/maicrowavw_253", "owenRunning", "oweanBtnOFAnim", 2.5}};
        for (const Step& c : cake) {
            SCOPED_TRACE(c.target);
            size_t m = s.mark();
            double t = s.play(std::string("tap ") + c.target);
            s.waitToFrame(t, c.burst + 0.3);
            if (!check) continue;
            std::vector<Expect> rows = {anim(c.played, 0), anim(c.armed, c.burst)};
            if (std::string(c.played) == "mixtureMove") {
                rows.push_back(effect("birthday-scene/cream-pour.mp3", 0).with("loop", "true"));
                rows.push_back(event("effect-stop-all", 3));
            }
            s.expectRows(t, rows, m, "cake", StoryPlay::Once);
        }
        size_t m = s.mark();
        double t = s.play("tap bg1/maicrowavw_253");
        s.waitToFrame(t, 3.8);  // the choices are armed: the first decoration's tap comes on that frame
        if (check) {
            s.expectRows(t, {anim("animation0", 0), anim("SplashAnim", 3.5, "deco")}, m, "oven off",
                         StoryPlay::Once);
        }

        // Ten decorations in any order, the gate closed for 0.2 s after each.
        for (int i : kDecorations) {
            SCOPED_TRACE(n("decoration ", i));
            bool last = i == kDecorations[std::size(kDecorations) - 1];
            bool quick = quickLast && i == kDecorations[std::size(kDecorations) - 2];
            lastMark = s.mark();
            lastTap = s.play("tap " + n("deco/splash/sItem", i) + (quick ? "\nwait 0.2" : "\nwait 0.35"));
            if (!check) continue;
            s.expectRows(lastTap,
                         {effect("birthday-scene/selection-things.mp3", 0), touchState("false", 0),
                          touchState("true", 0.2)},
                         lastMark, "decoration");
            EXPECT_TRUE(visible(n("deco/item", i)));
            EXPECT_FALSE(visible(n("deco/splash/sItem", i)));
            EXPECT_FALSE(visible("deco/camera"));
            if (!last) {
                EXPECT_EQ(s.effects("birthday-scene/speaking/lets-celebrate.mp3", 0), 0u);
            }
        }
        ASSERT_TRUE(s.run.run("wait-for event effect file=birthday-scene/speaking/pop2.mp3 3"));
        EXPECT_TRUE(visible("deco/item4"));
        EXPECT_FALSE(visible("deco/splash"));
        for (const char* who : {"deco/mommy", "deco/dady", "deco/baby", "deco/camera"})
            EXPECT_TRUE(visible(who)) << who;
        EXPECT_EQ(s.effects("birthday-scene/speaking/lets-celebrate.mp3", 0), 1u);
        // Choice 3 lay where the camera is now; its tap took no photo.
        EXPECT_EQ(s.run.trace().count("capture"), 0u);
    }

    std::string photoPath() { return s.run.dataDir() + "/GalleryImageName.png"; }
};

TEST_F(GamePlaySceneBirthdayTest, PlaysFromTheEntryToThePhotoAtItsStepsTimes) {
    playToTheCamera(true);
    s.expectRows(lastTap,
                 {effect("birthday-scene/speaking/lets-celebrate.mp3", 0.8), anim("pop5Anim", 1.8, "popup")},
                 lastMark, "the family");

    size_t m = s.mark();
    double t = s.play("tap deco/camera\nwait-for scene GamePlaySceneSnapShot 3");
    s.expectRows(t, {effect("camera.mp3", 0), effect("completion.mp3", 0)}, m, "camera");
    double captured = s.run.timeOf("capture", {{"ok", "true"}}, m);
    EXPECT_ON_FRAME(captured, t, kFrameSeconds);  // with the first frame drawn after the tap
    EXPECT_EQ(s.bridgeOutsRightAfter("capture", m), 2u) << "the banner shrink twice, as at the card's photo";
    double enter = s.run.timeOf("scene", {{"name", "GamePlaySceneSnapShot"}, {"phase", "enter"}}, m);
    EXPECT_ON_FRAME(enter, captured, 0);
    s.expectRows(enter, {event("scene", 0.8).with("name", "GamePlaySceneSnapShot").with("phase", "ready")}, m,
                 "snapshot");

    // The photo shows the party without the home button or the camera.
    std::ifstream in(photoPath(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(engine::decodeImage(bytes, w, h, rgba));
    ASSERT_EQ(w, 640);
    auto pixel = [&](int x, int y) {
        size_t i = (size_t(960 - y) * w + x) * 4;
        return std::vector<int>{rgba[i], rgba[i + 1], rgba[i + 2]};
    };
    EXPECT_NE(pixel(60, 900), (std::vector<int>{0x5b, 0x8d, 0xef})) << "the home button is in the photo";
    EXPECT_NE(pixel(320, 160), (std::vector<int>{0x34, 0x3a, 0x40})) << "the camera is in the photo";
    s.expectStrictClean();
}

// A capture that cannot be written (a folder stands where the photo goes) leaves the party as it
// was before the tap: the gate open, home and the camera shown, the scene answering; the next tap
// on the camera takes the photo. The last two decorations come quickly; the family comes once.
TEST_F(GamePlaySceneBirthdayTest, AFailedCaptureCanBeTriedAgain) {
    playToTheCamera(false, true);
    std::filesystem::create_directories(photoPath());
    size_t m = s.mark();
    ASSERT_TRUE(s.run.run("tap deco/camera\nwait-for event capture ok=false 2\nwait 1"));
    EXPECT_EQ(
        s.run.trace().count(
            "log", {{"text", "birthday: the photo could not be taken; the camera waits for another tap"}}, m),
        1u);
    EXPECT_EQ(s.screen(), kScene);
    EXPECT_TRUE(s.run.settings()->readBool("touchState", false));
    EXPECT_TRUE(visible("home"));
    EXPECT_TRUE(visible("deco/camera"));

    std::filesystem::remove_all(photoPath());
    ASSERT_TRUE(s.run.run("tap deco/camera\nwait-for scene GamePlaySceneSnapShot 3"));
    EXPECT_EQ(s.run.trace().count("capture", {{"ok", "true"}}), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(photoPath()));
}

// Taps at the first food's moments and at the camera's place; what must and must not follow.
TEST(GamePlaySceneBirthdayTapsTest, CountOnlyInTurnOnceAndUntilHomeAndTheCameraWaitsForTheFamily) {
    struct Case {
        const char* what;
        const char* script;  // from the moment the first food is armed
        size_t selections, spoken, applied;
        const char* screen;
        size_t partyEntries;  // the party built again by the hidden next button
    };
    const Case cases[] = {
        {"the second food out of turn", "tap bg/item2\nwait 4", 0, 0, 0, kScene, 1},
        {"the first food twice", "tap bg/item1\ntap bg/item1\nwait 4", 1, 1, 1, kScene, 1},
        {"the camera's place before the camera is there", "tap 320,160\nwait 4", 0, 0, 0, kScene, 1},
        {"home while the food is pending", "tap bg/item1\nwait 0.2\ntap home\nwait 4", 2, 1, 0,
         "GamePlaySceneSelection", 1},
        {"the hidden next button", "tap 500,900\nwait 0.2\nwait-for scene GamePlaySceneBirthday 3", 0, 0, 0,
         kScene, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoryPlay s(kScene);
        size_t m = s.mark();
        ASSERT_TRUE(s.run.run("wait-for event anim name=item1Anim 10\n" + std::string(c.script)));
        EXPECT_EQ(s.effects("selection.mp3", m), c.selections);
        EXPECT_EQ(s.effects("birthday-scene/speaking/0.mp3", m), c.spoken);
        EXPECT_EQ(s.anims("item1Apply", m), c.applied);
        EXPECT_EQ(s.effects("camera.mp3", 0), 0u);
        EXPECT_EQ(s.run.trace().count("capture"), 0u);
        EXPECT_EQ(s.screen(), c.screen);
        EXPECT_EQ(s.run.trace().count("scene", {{"name", kScene}, {"phase", "enter"}}), c.partyEntries);
    }
}

}  // namespace
