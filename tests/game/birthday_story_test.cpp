// The birthday party played through the driver from its entry to the snapshot screen: foods, cake,
// oven, decorations and the photo at the times of the story's tables; a failed capture that the
// child can try again; the camera's place before the camera is there; taps out of turn, twice,
// home during a pending step and the hidden next button.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/media/texture.h"
#include "tests/game/story_play.h"

namespace {

using engine::Driver;
using S = StoryDrive;

constexpr double kFrame = StoryDrive::kFrame;
const char* const kScene = "GamePlaySceneBirthday";
// The order the child takes the ten decorations in; choice 3 lies where the camera will be.
const int kDecorations[] = {10, 3, 1, 9, 2, 8, 7, 4, 6, 5};

std::string n(const char* word, int i, const char* suffix = "") {
    return word + std::to_string(i) + suffix;
}

bool shown(const char* path) {
    engine::Node* node = Driver::findPath(path);
    return node && node->isVisibleInTree();
}

class BirthdayStory : public ::testing::Test {
protected:
    StoryDrive p{kScene};

    // A row: the event came `after` seconds after t0, within one frame.
    void row(const std::string& ev, const S::Fields& f, double t0, double after) {
        EXPECT_NEAR(p.since(ev, f) - t0, after, kFrame) << ev << " " << (f.empty() ? "" : f.back().second);
    }

    // From the entry to the camera, checking each row when `check` is set. The last two
    // decorations come as quickly as the gate allows when `quickLast` is set.
    void playToTheCamera(bool check, bool quickLast = false) {
        ASSERT_TRUE(p.play("wait-for event anim name=item1Anim 10"));
        if (check) {
            row("anim", S::anim("FoodItemAnim"), p.ready, 1);
            row("anim", S::anim("popup", "pop4Anim"), p.ready, 2.8);
            row("effect", S::effect("birthday-scene/speaking/pop1.mp3"), p.ready, 2.8);
            row("anim", S::anim("item1Anim"), p.ready, 6.1);
        }
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(n("food ", k + 1));
            std::string next = k < 3    ? "wait-for event anim name=" + n("item", k + 2, "Anim") + " 5"
                               : k == 3 ? "wait-for event anim name=item5Anim 8"
                                        : "wait-for event effect file=birthday-scene/speaking/abc.mp3 10";
            ASSERT_TRUE(p.play("tap " + n("bg/item", k + 1) + "\n" + next));
            if (!check) continue;
            double t = p.tapped();
            row("effect", S::effect(n("birthday-scene/speaking/", k, ".mp3")), t, 0);
            row("anim", S::anim(n("item", k + 1, "Apply")), t, 0.3);
            row("effect", S::effect(n("birthday-scene/", k, ".mp3")), t, 0.8);
            if (k < 3) row("anim", S::anim(n("item", k + 2, "Anim")), t, 3.3);
            if (k == 3) {
                row("anim", S::anim("FoodItemBack"), t, 4.3);
                row("anim", S::anim("item5Anim"), t, 6.5);
            }
            if (k == 4) {
                EXPECT_TRUE(shown("bg1"));
                row("anim", S::anim("bowlMoveBack"), t, 5.81);
                row("anim", S::anim("mixtureBlink"), t, 7.31);
                row("effect", S::effect("birthday-scene/speaking/abc.mp3"), t, 7.31);
            }
        }
        // The cake: the mixture, the bowl, the oven on and off; each armed 0.3 s after its burst.
        struct Step {
            const char* target;
            const char* played;  // at the tap
            const char* armed;   // the animation of the burst row
            double burst;
        };
        const Step cake[] = {{"bg1/mixture", "mixtureMove", "cakeAnim", 3},
                             {"bg1/bowl", "cakeMove", "oweanBtnOnAnim", 2.5},
                             {"bg1/maicrowavw_253", "owenRunning", "oweanBtnOFAnim", 2.5}};
        for (const Step& s : cake) {
            SCOPED_TRACE(s.target);
            ASSERT_TRUE(p.play(std::string("tap ") + s.target + "\nwait-for event anim name=" + s.armed +
                               " 4\nwait 0.35"));
            if (!check) continue;
            double t = p.tapped();
            row("anim", S::anim(s.played), t, 0);
            row("anim", S::anim(s.armed), t, s.burst);
            if (std::string(s.played) == "mixtureMove") {
                row("effect", {{"file", "birthday-scene/cream-pour.mp3"}, {"loop", "true"}}, t, 0);
                row("effect-stop-all", {}, t, 3);
            }
        }
        ASSERT_TRUE(
            p.play("tap bg1/maicrowavw_253\nwait-for event anim node=deco name=SplashAnim 5\nwait 0.35"));
        if (check) {
            double t = p.tapped();
            row("anim", S::anim("animation0"), t, 0);
            row("anim", S::anim("deco", "SplashAnim"), t, 3.5);
        }

        // Ten decorations in any order, the gate closed for 0.2 s after each.
        for (int i : kDecorations) {
            SCOPED_TRACE(n("decoration ", i));
            bool last = i == kDecorations[std::size(kDecorations) - 1];
            bool quick = quickLast && i == kDecorations[std::size(kDecorations) - 2];
            ASSERT_TRUE(p.play("tap " + n("deco/splash/sItem", i) + (quick ? "\nwait 0.2" : "\nwait 0.35")));
            if (!check) continue;
            double t = p.tapped();
            row("effect", S::effect("birthday-scene/selection-things.mp3"), t, 0);
            row("setting", {{"key", "touchState"}, {"value", "false"}}, t, 0);
            row("setting", {{"key", "touchState"}, {"value", "true"}}, t, 0.2);
            EXPECT_TRUE(shown(n("deco/item", i).c_str()));
            EXPECT_FALSE(shown(n("deco/splash/sItem", i).c_str()));
            EXPECT_EQ(shown("deco/camera"), false);
            if (!last) {
                EXPECT_EQ(p.count("effect", S::effect("birthday-scene/speaking/lets-celebrate.mp3")), 0u);
            }
        }
        ASSERT_TRUE(p.play("wait-for event effect file=birthday-scene/speaking/pop2.mp3 3"));
        EXPECT_TRUE(shown("deco/item4"));
        EXPECT_FALSE(shown("deco/splash"));
        for (const char* who : {"deco/mommy", "deco/dady", "deco/baby", "deco/camera"})
            EXPECT_TRUE(shown(who)) << who;
        EXPECT_EQ(p.count("effect", S::effect("birthday-scene/speaking/lets-celebrate.mp3")), 1u);
        // Choice 3 lay where the camera is now; its tap took no photo.
        EXPECT_EQ(p.count("capture"), 0u);
    }

    std::string photoPath() { return p.run.dataDir() + "/GalleryImageName.png"; }
};

TEST_F(BirthdayStory, PlaysFromTheEntryToThePhotoAtTheTablesTimes) {
    playToTheCamera(true);
    double lastTap = p.at("touch", {{"phase", "began"}}, 0);
    for (auto* e : p.run.trace().find("touch", {{"phase", "began"}})) lastTap = e->t;
    row("effect", S::effect("birthday-scene/speaking/lets-celebrate.mp3"), lastTap, 0.8);
    row("anim", S::anim("popup", "pop5Anim"), lastTap, 1.8);

    ASSERT_TRUE(p.play("tap deco/camera\nwait-for scene GamePlaySceneSnapShot 3"));
    double t = p.tapped();
    row("effect", S::effect("camera.mp3"), t, 0);
    row("effect", S::effect("completion.mp3"), t, 0);
    double captured = p.since("capture", {{"ok", "true"}});
    EXPECT_NEAR(captured - t, 0, 2 * kFrame);
    double enter = p.since("scene", {{"name", "GamePlaySceneSnapShot"}, {"phase", "enter"}});
    EXPECT_NEAR(enter, captured, kFrame);
    EXPECT_NEAR(p.since("scene", {{"name", "GamePlaySceneSnapShot"}, {"phase", "ready"}}) - enter, 0.8,
                kFrame);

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
    EXPECT_EQ(engine::missingReports(), std::vector<std::string>{});
}

// A capture that cannot be written (a folder stands where the photo goes) leaves the party as it
// was before the tap: the gate open, home and the camera shown, the scene answering; the next tap
// on the camera takes the photo. The last two decorations come quickly; the family comes once.
TEST_F(BirthdayStory, AFailedCaptureCanBeTriedAgain) {
    playToTheCamera(false, true);
    std::filesystem::create_directories(photoPath());
    ASSERT_TRUE(p.play("tap deco/camera\nwait-for event capture ok=false 2\nwait 1"));
    EXPECT_EQ(
        p.count("log", {{"text", "birthday: the photo could not be taken; the camera waits for another tap"}},
                p.mark),
        1u);
    EXPECT_EQ(p.screen(), kScene);
    EXPECT_TRUE(p.run.settings()->readBool("touchState", false));
    EXPECT_TRUE(shown("home"));
    EXPECT_TRUE(shown("deco/camera"));

    std::filesystem::remove_all(photoPath());
    ASSERT_TRUE(p.play("tap deco/camera\nwait-for scene GamePlaySceneSnapShot 3"));
    EXPECT_EQ(p.count("capture", {{"ok", "true"}}), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(photoPath()));
}

// Taps at the first food's moments and at the camera's place; what must and must not follow.
TEST(BirthdayStoryTaps, CountOnlyInTurnOnceAndUntilHomeAndTheCameraWaitsForTheFamily) {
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
        StoryDrive p(kScene);
        ASSERT_TRUE(p.play("wait-for event anim name=item1Anim 10\n" + std::string(c.script)));
        EXPECT_EQ(p.count("effect", S::effect("selection.mp3"), p.mark), c.selections);
        EXPECT_EQ(p.count("effect", S::effect("birthday-scene/speaking/0.mp3"), p.mark), c.spoken);
        EXPECT_EQ(p.count("anim", S::anim("item1Apply"), p.mark), c.applied);
        EXPECT_EQ(p.count("effect", S::effect("camera.mp3")), 0u);
        EXPECT_EQ(p.count("capture"), 0u);
        EXPECT_EQ(p.screen(), c.screen);
        EXPECT_EQ(p.count("scene", {{"name", kScene}, {"phase", "enter"}}), c.partyEntries);
    }
}

}  // namespace
