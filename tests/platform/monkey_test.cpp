// The monkey against a small screen that says what it expects (engine/platform/targets.h): the
// gestures it plays at an armed target, the progress check (a screen with nothing to reach, a
// target that answers nothing), and the node the application names untouchable.
#include "engine/platform/monkey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/files.h"
#include "engine/core/node.h"
#include "engine/core/stage.h"
#include "engine/media/sprite.h"
#include "engine/platform/application.h"
#include "engine/platform/targets.h"
#include "tests/support/engine_test.h"

namespace {

using namespace engine;

enum class Kind {
    Answering,  // the target takes every touch that begins on it, and arms again at once
    Deaf,       // the target stays armed and takes nothing
    Stuck,      // nothing is armed and no step is under way
};

// A screen with one target (a tap, a drag to a place or a rub over an area) and a "quit" node
// whose touch ends the game.
class ExpectingScreen : public Layer, public Expectations {
public:
    ExpectingScreen(Kind kind, TargetGesture gesture) : kind_(kind), gesture_(gesture) {
        Layer::init();
        target_ = Sprite::create();
        target_->setName("target");
        target_->setContentSize({120, 120});
        target_->setPosition(200, 480);
        addChild(target_);
        Sprite* quit = Sprite::create();
        quit->setName("quit");
        quit->setContentSize({100, 100});
        quit->setPosition(500, 480);
        addChild(quit);
        // A take is the whole gesture: a tap begun and ended on the target; a drag begun on it and
        // ended in its place; a rub begun on it with its moves inside the area.
        auto* touches = TouchListener::create();
        auto at = [](Touch* t) { return Stage::instance()->viewToDesign(t->viewPoint()); };
        touches->onTouchBegan = [this, quit, at](Touch* t, Event*) {
            if (quit->getBoundingBox().containsPoint(at(t))) Stage::instance()->end(0);
            onTarget_ = target_->getBoundingBox().containsPoint(at(t));
            movesInArea_ = 0;
            return true;
        };
        touches->onTouchMoved = [this, at](Touch* t, Event*) {
            if (kArea.containsPoint(at(t))) ++movesInArea_;
        };
        touches->onTouchEnded = [this, at](Touch* t, Event*) {
            Vec2 p = at(t);
            bool whole = gesture_ == TargetGesture::Tap    ? target_->getBoundingBox().containsPoint(p)
                         : gesture_ == TargetGesture::Drag ? kPlace.containsPoint(p)
                                                           : movesInArea_ >= kMoves;
            if (kind_ == Kind::Answering && onTarget_ && whole) ++takes_;
        };
        Stage::instance()->inputRouter()->addForNode(touches, this);
    }

    std::vector<ExpectedTarget> expectedTargets() const override {
        if (kind_ == Kind::Stuck) return {};
        return {{.node = target_,
                 .box = worldBoxOf(target_),
                 .gesture = gesture_,
                 .place = kPlace,
                 .area = kArea,
                 .moves = kMoves,
                 .takes = takes_}};
    }
    bool stepUnderWay() const override { return false; }
    bool touchesReachTargets() const override { return true; }
    bool dialogOpen() const override { return false; }
    bool expectsNothingMore() const override { return false; }

private:
    static constexpr Rect kPlace{400, 100, 100, 100};
    static constexpr Rect kArea{100, 700, 200, 100};
    static constexpr int kMoves = 40;
    Kind kind_;
    TargetGesture gesture_;
    Sprite* target_ = nullptr;
    unsigned long takes_ = 0;
    bool onTarget_ = false;
    int movesInArea_ = 0;
};

class ExpectingApp : public Application {
public:
    ExpectingApp(Kind kind, TargetGesture gesture) : kind_(kind), gesture_(gesture) {}
    bool onLaunched() override {
        Scene* s = Scene::create();
        auto* l = new ExpectingScreen(kind_, gesture_);
        l->releaseLater();
        s->addChild(l);
        Stage::instance()->startWith(s);
        return true;
    }
    std::vector<std::string> untouchableNodes() const override { return {"quit"}; }

private:
    Kind kind_;
    TargetGesture gesture_;
};

struct Case {
    const char* name;
    Kind kind;
    TargetGesture gesture;
    const char* failure;  // "" = the run passes
};

class MonkeyProgress : public ::testing::TestWithParam<Case> {};

TEST_P(MonkeyProgress, ChecksWhatTheScreenExpects) {
    const Case& c = GetParam();
    std::string dir = enginetest::tempFolder("quillon-monkey");
    ASSERT_FALSE(dir.empty());
    std::vector<std::string> args = {"quillonbergstead", "--headless", "--data", dir, "--monkey", "3000", "--seed", "3"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    GameBinary game{.makeApp = [&] { return new ExpectingApp(c.kind, c.gesture); }, .contentDir = QB_CONTENT_DIR};
    int status = runMain(int(argv.size()), argv.data(), game);
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    std::filesystem::remove_all(dir);
    if (!*c.failure) {
        EXPECT_EQ(status, 0) << err;
        // Its gestures at the target are part of the play.
        auto at = out.find(" gestures at armed targets");
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_GT(std::stol(out.substr(out.rfind('(', at) + 1)), 500) << out;
    } else {
        EXPECT_EQ(status, 1);
        EXPECT_NE(err.find(c.failure), std::string::npos) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, MonkeyProgress,
    ::testing::Values(
        // Never the untouchable "quit", also where a gesture lands near it.
        Case{"a tap target that answers", Kind::Answering, TargetGesture::Tap, ""},
        Case{"a drag target that answers", Kind::Answering, TargetGesture::Drag, ""},
        Case{"a rub target that answers", Kind::Answering, TargetGesture::Rub, ""},
        Case{"nothing to reach", Kind::Stuck, TargetGesture::Tap,
             "soft lock: no step under way and no armed target to reach for 10 s (nothing armed)"},
        Case{"a target that answers nothing", Kind::Deaf, TargetGesture::Tap,
             "target target answers nothing: armed for 60 s, offered its tap"}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

}  // namespace
