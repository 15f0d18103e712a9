// The story base, for every story class: the touch gate, the eyes and the touch sparkle, the home
// and next buttons, the finish, the ambience loop, each story's content, and the arming's hook.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/action.h"
#include "engine/core/log.h"
#include "engine/media/widgets.h"
#include "engine/platform/driver.h"
#include "scenes/GamePlayScenceBabySpa.h"
#include "scenes/GamePlayScenceShoping.h"
#include "scenes/Stories.h"
#include "tests/game/story_timing.h"

namespace {

using engine::Driver;
using engine::Vec2;

// What each story's StoryRow says, by class, held against the story base; the class, its factory,
// its next screen and its level come from the story table.
struct Row {
    const char* prompt;
    Vec2 nextPlace;
    bool nextSound;        // the next button plays "selection.mp3"
    const char* ambience;  // "" for none
    int ambienceCount;
    std::vector<std::string> lenses;  // driver paths
};

struct Story {
    const char* name;
    engine::Scene* (*make)();
    const char* prompt;
    const char* next;  // the screen the next button leads to
    Vec2 nextPlace;
    bool nextSound;
    const char* ambience;
    int ambienceCount;
    int level;  // of the level-up overlay; 0 for none
    std::vector<std::string> lenses;
};

// The driver path of the eye lens below the skeleton node `owner`.
std::string lens(const char* owner, const BoneChain& chain) {
    std::string path = owner;
    for (const char* bone : chain) path += std::string("/") + bone;
    return path;
}

const std::vector<Story>& framed() {
    static const std::vector<Story> all = [] {
        const Vec2 next{210, 900};
        const std::map<std::string, Row> rows = {
            {"GamePlayScencePark", {"invitation-card/speaking/start.mp3", {300, 900}, false, "ex_", 10, {}}},
            {"GamePlayScenceChildBirth",
             {"mommy-treatment-scene/speaking/start.mp3",
              next,
              false,
              "expr/exp",
              9,
              {lens("momy", kMotherEye)}}},
            {"GamePlayScenceChildBirth1",
             {"sounds/startSP.mp3", next, true, "ex_", 10, {lens("baby", kBabyEye)}}},
            {"GamePlayScenceBabyFirstDay",
             {"sounds/startSP.mp3",
              next,
              false,
              "ex_",
              10,
              {lens("Girl", kMotherEye), lens("dady", kFatherEye)}}},
            {"GamePlayScenceBabySpa",
             {"spa-scene/speaking/start.mp3", next, true, "ex_", 10, {lens("baby", kBabyEye)}}},
            {"GamePlayScenceShoping",
             {"eating-scene/speaking/start.mp3",
              next,
              false,
              "ex_",
              10,
              {lens("girl", kMotherEye), lens("kitchenL/bg/girl", kMotherEye),
               lens("eatingL/bg/Baby", kBabyEye)}}},
            {"GamePlayScenceBabyTreatment",
             {"first-visit-to-doctor/speaking/start.mp3", next, true, "ex_", 10, {lens("baby", kBabyEye)}}},
            {"GamePlayScenceKindergarden",
             {"first-day-in-school/speaking/start.mp3", next, false, "ex_", 10, {lens("baby", kBabyEye)}}},
            {"GamePlayScenceZoo",
             {"trip-to-zoo/speaking/start.mp3",
              next,
              false,
              "ex_",
              10,
              {lens("mommy", kMotherEye), lens("dad", kFatherEye), lens("zoo/girl", kMotherEye),
               lens("zoo/dady", kFatherEye)}}},
            {"GamePlayScenePicking",
             {"vacations-on-mountain/speaking/start-packing.mp3",
              next,
              false,
              "ex_",
              10,
              {lens("child", kBabyEye), lens("mommy", kMotherEye), lens("dady", kFatherEye)}}},
            {"GamePlaySceneBirthday",
             {"birthday-scene/speaking/start.mp3",
              {500, 900},
              false,
              "ex_",
              10,
              {lens("bg/girl", kMotherEye), lens("deco/mommy", kMotherEye), lens("deco/dady", kFatherEye),
               lens("deco/baby", kBabyEye)}}},
            {"GamePlayScenceCallingFriend",
             {"sounds/startSP.mp3", next, false, "", 0, {lens("girl", kCallingGirlEye)}}},
        };
        std::vector<Story> out;
        for (const StoryEntry& e : stories()) {
            const Row& r = rows.at(e.className);
            out.push_back({e.className, e.make, r.prompt, e.next, r.nextPlace, r.nextSound, r.ambience,
                           r.ambienceCount, e.level, r.lenses});
        }
        return out;
    }();
    return all;
}

// One story scene on its own (the story harness without the launch), with the base's parts.
class StoryRun : public StoryPlay {
public:
    // Without idle hints: the base's own timing, with the child idle for long stretches.
    explicit StoryRun(const Story& s, long seed = 1)
        : StoryPlay(s.name, {.launch = false, .seed = seed, .hints = "off"}), row(s) {}
    StoryScene* layer() { return story(); }
    engine::ParticleSystem* sparkle() {
        return dynamic_cast<engine::ParticleSystem*>(Driver::findPath("touchSparkle"));
    }
    std::vector<engine::Node*> lenses() {
        std::vector<engine::Node*> out;
        for (auto& p : row.lenses) out.push_back(Driver::findPath(p));
        return out;
    }
    // Effects recorded from trace index `from` on whose file starts with the prefix.
    std::vector<const engine::TraceEvent*> effectsStartingWith(const std::string& prefix, size_t from = 0) {
        std::vector<const engine::TraceEvent*> out;
        for (auto* e : run.trace().find("effect", {}, from))
            if (e->field("file").rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
    std::string at(Vec2 p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

    const Story& row;
};

TEST(StorySceneTest, ATouchWhileTheGateIsClosedIsNotClaimed) {
    // The eyes: the shift along an axis is the reach times the share of the way from the eye to the
    // design area's edge that the finger has gone, so a finger on the right edge shifts every lens
    // 3 units to the right, and one at the top right corner 3 up as well.
    const Vec2 pressAt{640, 960}, moveTo{640, 600}, parked{100, 100};
    const float reach = 3;
    for (const Story& s : framed()) {
        for (bool gateOpen : {false, true}) {
            SCOPED_TRACE(std::string(s.name) + (gateOpen ? " gate open" : " gate closed"));
            StoryRun r(s);
            ASSERT_TRUE(r.run.run("wait 1"));
            engine::ParticleSystem* sparkle = r.sparkle();
            ASSERT_NE(sparkle, nullptr);
            std::vector<engine::Node*> lenses = r.lenses();
            std::vector<Vec2> rest, parkedLens;
            for (engine::Node* l : lenses) {
                ASSERT_NE(l, nullptr);
                rest.push_back(l->getPosition());
                // Off its rest place: a touch end reaching the scene would put it back.
                l->setPosition(l->getPosition() + Vec2{4, 4});
                parkedLens.push_back(l->getPosition());
            }
            // Shown and emitting: a touch end reaching the scene would stop it.
            sparkle->setPosition(parked);
            sparkle->restart();

            r.run.settings()->writeBool("touchState", gateOpen);
            ASSERT_TRUE(r.run.run("press " + r.at(pressAt)));
            if (gateOpen) {
                EXPECT_EQ(sparkle->getPosition(), pressAt);
                for (size_t i = 0; i < lenses.size(); ++i) {
                    EXPECT_NEAR(lenses[i]->getPosition().x, rest[i].x + reach, 1e-3) << s.lenses[i];
                    EXPECT_NEAR(lenses[i]->getPosition().y, rest[i].y + reach, 1e-3) << s.lenses[i];
                }
            }
            // Opening the gate in the middle of the touch does not make it the scene's.
            r.run.settings()->writeBool("touchState", true);
            ASSERT_TRUE(r.run.run("move " + r.at(moveTo)));
            EXPECT_EQ(sparkle->getPosition(), gateOpen ? moveTo : parked);
            for (size_t i = 0; i < lenses.size(); ++i) {
                if (gateOpen)
                    EXPECT_NEAR(lenses[i]->getPosition().x, rest[i].x + reach, 1e-3) << s.lenses[i];
                else
                    EXPECT_EQ(lenses[i]->getPosition(), parkedLens[i]) << s.lenses[i];
            }
            ASSERT_TRUE(r.run.run("release " + r.at(moveTo)));
            EXPECT_EQ(sparkle->isActive(), !gateOpen);
            for (size_t i = 0; i < lenses.size(); ++i)
                EXPECT_EQ(lenses[i]->getPosition(), gateOpen ? rest[i] : parkedLens[i]);
            EXPECT_EQ(r.screen(), s.name);
        }
    }
}

// The interstitial request the ad cover sends 2 s after the scene was built.
size_t interstitials(engine::Trace& t, double from, double to) {
    size_t n = 0;
    for (auto* e : t.find("bridge-out"))
        if (e->t >= from && e->t <= to &&
            e->field("json").find("\"loadAdMobInterstitial\"") != std::string::npos)
            ++n;
    return n;
}

TEST(StorySceneTest, HomeDuringTheStartPromptStopsEverythingAndFadesToTheMap) {
    for (const Story& s : framed()) {
        SCOPED_TRACE(s.name);
        StoryRun r(s);
        ASSERT_TRUE(r.run.run("wait 0.8"));
        auto prompt = r.run.trace().find("effect", {{"file", s.prompt}});
        ASSERT_EQ(prompt.size(), 1u);
        unsigned promptId = unsigned(std::stoul(prompt[0]->field("id")));
        ASSERT_TRUE(engine::Audio::instance()->isEffectPlaying(promptId));

        size_t mark = r.run.trace().size();
        ASSERT_TRUE(r.run.run("tap home"));
        double tapped = r.run.trace().at(mark).t;
        EXPECT_FALSE(engine::Audio::instance()->isEffectPlaying(promptId));
        // Everything stopped and then "selection.mp3", at the tap.
        auto stopped = r.run.trace().find("effect-stop-all", {}, mark);
        auto selection = r.run.trace().find("effect", {{"file", "selection.mp3"}}, mark);
        ASSERT_FALSE(stopped.empty());
        ASSERT_FALSE(selection.empty());
        EXPECT_ON_FRAME(stopped.front()->t, tapped, 0);
        EXPECT_ON_FRAME(selection.front()->t, tapped, 0);
        EXPECT_LT(stopped.front(), selection.front());

        ASSERT_TRUE(r.run.run("wait-for scene GamePlaySceneSelection 2"));
        double mapReady =
            r.run.timeOf("scene", {{"name", "GamePlaySceneSelection"}, {"phase", "ready"}}, mark);
        EXPECT_ON_FRAME(mapReady, tapped, 0.5);
        // The old scene's interstitial request, due 2 s after it was built, never goes out.
        EXPECT_EQ(interstitials(r.run.trace(), tapped, mapReady), 0u);
    }
}

// Its camera picture lies beneath the next and home buttons. (Its home button leads to the map as
// in every story: closing the touch gate and leading nowhere left the scene deaf to every touch.)
TEST(StorySceneTest, CallingAFriendsCameraPictureLiesBeneathTheButtons) {
    StoryRun r(framed().back());
    ASSERT_TRUE(r.run.run("wait 1"));
    std::vector<std::string> order;
    for (auto& c : r.layer()->getChildren()) order.push_back(c->getName());
    auto place = [&](const char* name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    ASSERT_LT(place("camera"), ptrdiff_t(order.size()));
    EXPECT_LT(place("camera"), place("next"));
    EXPECT_LT(place("camera"), place("home"));
}

TEST(StorySceneTest, NextSkipsAtOnceWhileTheOldScenesPendingStepsGoOnThroughTheFade) {
    for (const Story& s : framed()) {
        SCOPED_TRACE(s.name);
        StoryRun r(s);
        ASSERT_TRUE(r.run.run("wait 1.8"));
        size_t mark = r.run.trace().size();
        ASSERT_TRUE(r.run.run("tap " + r.at(s.nextPlace)));
        double tapped = r.run.trace().at(mark).t;
        EXPECT_ON_FRAME(r.run.timeOf("scene", {{"name", s.next}, {"phase", "enter"}}, mark), tapped, 0);
        EXPECT_EQ(r.run.trace().count("effect", {{"file", "selection.mp3"}}, mark), s.nextSound ? 1u : 0u);

        ASSERT_TRUE(r.run.run(std::string("wait-for scene ") + s.next + " 2"));
        double replaced = r.run.timeOf("scene", {{"name", s.next}, {"phase", "ready"}}, mark);
        EXPECT_ON_FRAME(replaced, tapped, 0.5);
        // The old scene's request, due 2 s after it was built, went out during the fade.
        EXPECT_EQ(interstitials(r.run.trace(), tapped, replaced), 1u);
    }
}

// A step of the old scene that closes the touch gate while the fade to the next screen runs (as
// room cleaning's bin row can, see its own test) leaves that screen's gate alone: the next screen
// takes touches, in every story.
TEST(StorySceneTest, AStepThatClosesTheGateDuringTheFadeAfterNextLeavesTheNextScreenOpen) {
    for (const Story& s : framed()) {
        SCOPED_TRACE(s.name);
        StoryRun r(s);
        ASSERT_TRUE(r.run.run("wait 1.8"));
        StoryScene* old = r.layer();
        ASSERT_NE(old, nullptr);
        old->runAction(engine::Sequence::create(engine::Wait::create(0.3),
                                                engine::Call::create([old] { old->disableSceneTouch(); })));
        ASSERT_TRUE(r.run.run("tap " + r.at(s.nextPlace) + "\nwait-for scene " + s.next + " 2\nwait 1"));
        EXPECT_TRUE(r.run.settings()->readBool("touchState", false));
    }
}

TEST(StorySceneTest, AfterTheFinishHasStartedHomeAndNextDoNothing) {
    for (const Story& s : framed()) {
        if (s.level == 0) continue;
        SCOPED_TRACE(s.name);
        StoryRun r(s);
        ASSERT_TRUE(r.run.run("wait 1"));
        size_t mark = r.run.trace().size();
        r.layer()->finish();
        ASSERT_TRUE(r.run.run("wait 0.1"));
        auto* burst = dynamic_cast<engine::ParticleSystem*>(Driver::findPath("burst"));
        ASSERT_NE(burst, nullptr);
        EXPECT_TRUE(burst->isActive());
        ASSERT_TRUE(r.run.run("tap home\ntap " + r.at(s.nextPlace) + "\nwait 1\ntap home\ntap " +
                              r.at(s.nextPlace) + "\nwait 1"));
        EXPECT_EQ(r.screen(), s.name);
        EXPECT_FALSE(r.run.stage()->isFading());
        EXPECT_EQ(r.run.trace().count("effect", {{"file", "selection.mp3"}}, mark), 0u);
        EXPECT_TRUE(r.run.settings()->readBool("touchState", false));

        // The finish's sounds in order, and the overlay with the scene's level.
        std::vector<std::string> files;
        for (auto* e : r.run.trace().find("effect", {}, mark)) files.push_back(e->field("file"));
        ASSERT_GE(files.size(), 4u);
        EXPECT_EQ(files[0], "congradulation.mp3");
        auto drawn = [](const std::string& file, const std::string& stem, char last) {
            return file.size() == stem.size() + 5 && file.rfind(stem, 0) == 0 && file[stem.size()] >= '0' &&
                   file[stem.size()] <= last && file.substr(stem.size() + 1) == ".mp3";
        };
        EXPECT_TRUE(drawn(files[1], "sounds/success_", '2')) << files[1];
        EXPECT_TRUE(drawn(files[2], "sounds/mu_", '3')) << files[2];
        EXPECT_EQ(files[3], "congratulation.mp3");
        EXPECT_TRUE(showsLevel(s.level));
        EXPECT_TRUE(engine::missingReports().empty()) << engine::missingReports().front();
    }
}

TEST(StorySceneTest, TheStartPromptAndTheAmbienceFollowTheRowAndTheContentIsComplete) {
    for (const Story& s : framed()) {
        SCOPED_TRACE(s.name);
        StoryRun r(s);
        ASSERT_TRUE(r.run.run("wait 31"));
        auto ex = r.effectsStartingWith("ex_"), expr = r.effectsStartingWith("expr/exp");
        std::vector<const engine::TraceEvent*> played = std::strcmp(s.ambience, "ex_") == 0 ? ex : expr;
        if (!*s.ambience) {
            EXPECT_TRUE(ex.empty());
            EXPECT_TRUE(expr.empty());
        } else {
            EXPECT_TRUE((std::strcmp(s.ambience, "ex_") == 0 ? expr : ex).empty());
            ASSERT_EQ(played.size(), 3u);
            for (size_t i = 0; i < played.size(); ++i) {
                EXPECT_ON_FRAME(played[i]->t, r.ready, 10.0 * double(i + 1));
                std::string file = played[i]->field("file");
                int n = std::stoi(file.substr(std::strlen(s.ambience)));
                EXPECT_GE(n, 1);
                EXPECT_LE(n, s.ambienceCount);
                EXPECT_EQ(file, s.ambience + std::to_string(n) + ".mp3");
            }
        }
        // The start prompt once, when the entry has finished (the invitation card's 0.2 s later);
        // the initialisation silences what was playing, except in calling a friend.
        bool park = std::strcmp(s.name, "GamePlayScencePark") == 0;
        bool calling = std::strcmp(s.name, "GamePlayScenceCallingFriend") == 0;
        EXPECT_EQ(r.run.trace().count("effect", {{"file", s.prompt}}), 1u);
        EXPECT_ON_FRAME(r.run.timeOf("effect", {{"file", s.prompt}}), r.ready, park ? 0.2 : 0.0);
        EXPECT_EQ(r.run.trace().count("effect-stop-all"), calling ? 0u : 1u);
        EXPECT_TRUE(engine::missingReports().empty()) << engine::missingReports().front();
    }
}

// Over many rounds every number of the series comes up, and none outside it.
TEST(StorySceneTest, TheAmbienceDrawsTheWholeSeries) {
    for (int which : {0, 1}) {
        const Story& s = framed()[which];  // "ex_" 1..10, then "expr/exp" 1..9
        SCOPED_TRACE(s.name);
        StoryRun r(s);
        ASSERT_TRUE(r.run.run("wait 600"));
        std::vector<int> seen(s.ambienceCount + 2, 0);
        for (auto* e : r.effectsStartingWith(s.ambience)) {
            int n = std::stoi(e->field("file").substr(std::strlen(s.ambience)));
            ASSERT_TRUE(n >= 1 && n <= s.ambienceCount) << e->field("file");
            ++seen[n];
        }
        for (int n = 1; n <= s.ambienceCount; ++n) EXPECT_GT(seen[n], 0) << n;
    }
}

// A story that records what its armed targets took: the story base's hook.
template <class T>
class Probe : public T {
public:
    static engine::Scene* createScene() { return StoryScene::storyScene<Probe>(); }
    struct Took {
        std::string node;
        Gesture gesture;
        bool stillArmed;  // in the base's list when the hook ran
    };
    std::vector<Took> took;

protected:
    void onTargetTook(const ArmedTarget& t) override {
        bool listed = false;
        for (const ArmedTarget& a : this->armedTargets()) listed = listed || a.node == t.node;
        took.push_back({t.node->getName(), t.gesture, listed});
    }
};

// A story's scene on its own with the probe in its place.
template <class T>
Probe<T>* startProbe(StoryPlay& s) {
    return dynamic_cast<Probe<T>*>(s.story());
}

// The hook hears each tap taken and each drag placed once, after the target has left the list, and
// each counted move of a rub while the rub is still armed; nothing else (the tool's grab, the moves
// after the step is done, the moves toward the trolley).
TEST(StorySceneTest, TheHookHearsEachTapTakenDragPlacedAndRubMoveCounted) {
    {
        StoryPlay s("GamePlayScenceBabySpa", {.launch = false}, Probe<GamePlayScenceBabySpa>::createScene);
        GameRun& run = s.run;
        auto* spa = startProbe<GamePlayScenceBabySpa>(s);
        ASSERT_NE(spa, nullptr);
        ASSERT_TRUE(run.run("wait-for event armed node=btn1 3\ntap btn1"));
        ASSERT_EQ(spa->took.size(), 1u);
        EXPECT_EQ(spa->took[0].node, "btn1");
        EXPECT_EQ(spa->took[0].gesture, Gesture::Tap);
        EXPECT_FALSE(spa->took[0].stillArmed);
        ASSERT_TRUE(run.run("rub item1 faceSoap 300"));  // 241 counted moves finish the soap
        ASSERT_EQ(spa->took.size(), 1u + 241u);
        for (size_t i = 1; i < spa->took.size(); ++i) {
            EXPECT_EQ(spa->took[i].node, "item1");
            EXPECT_EQ(spa->took[i].gesture, Gesture::Rub);
            EXPECT_TRUE(spa->took[i].stillArmed);
        }
    }
    {
        StoryPlay s("GamePlayScenceShoping", {.launch = false}, Probe<GamePlayScenceShoping>::createScene);
        GameRun& run = s.run;
        auto* cooking = startProbe<GamePlayScenceShoping>(s);
        ASSERT_NE(cooking, nullptr);
        ASSERT_TRUE(run.run("wait-for event armed node=item1 10\ndrag item1 troly 20"));
        ASSERT_EQ(cooking->took.size(), 1u);
        EXPECT_EQ(cooking->took[0].node, "item1");
        EXPECT_EQ(cooking->took[0].gesture, Gesture::Drag);
        EXPECT_FALSE(cooking->took[0].stillArmed);
    }
}

}  // namespace
