/*
 * Checks how touches reach menu items and touch areas, by sending them through the stage's input
 * router and looking at what the callbacks recorded. The fixture puts one layer on a running
 * scene, and the tests hang a menu or an area on it, then dispatch began, moved and ended by hand.
 * Item callbacks append names to a shared string, so a missing, doubled or wrong call shows as
 * different text. Table-driven tests reuse that layer and string for all their cases, so each case
 * has to clear what the one before it left.
 */
#include "engine/media/menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/runtime.h"
#include "engine/core/stage.h"
#include "engine/media/texture.h"
#include "tests/support/engine_test.h"

namespace {

using namespace engine;

using enginetest::quiet;

using enginetest::view;

// A running scene with a layer, and real PNG buttons in the writable folder.
class MenuTest : public ::testing::Test {
public:
    // The scene is started and stepped once before a test adds anything, so nodes later put on the
    // layer join a scene that is already running. The tests themselves dispatch touches without
    // stepping again.
    void SetUp() override {
        Scene* scene = Scene::create();
        layer = Layer::create();
        scene->addChild(layer);
        Stage::instance()->startWith(scene);
        Stage::instance()->step();
        d = Stage::instance()->inputRouter();
        // The two button pictures share one size, so pressing does not change the item's area. The
        // bigger one is there for the test that swaps pictures.
        normal = png("button.png", 100, 40);
        pressed = png("button_on.png", 100, 40);
        big = png("big.png", 120, 60);
    }

    // All bytes are 200, alpha included: these tests depend on a picture's size and not on its
    // colours. The files are real because the buttons load them by path.
    std::string png(const std::string& name, int w, int h) {
        std::vector<uint8_t> rgba(size_t(w) * h * 4, 200), bytes;
        EXPECT_TRUE(encodePng(w, h, rgba, bytes));
        std::string path = Files::instance()->dataFolder() + name;
        EXPECT_TRUE(Files::instance()->writeFileAtomic(path, bytes.data(), bytes.size()));
        return path;
    }

    // An item centred on (200, 300): it covers x 150..250, y 280..320. Taps on it add its name to `fired`.
    ImageButton* item(const std::string& name, Vec2 at = {200, 300}) {
        // The name is captured by value because the callback runs long after this call returns. It
        // appends, so two calls on one item would read "aa".
        auto* i = ImageButton::create(normal, pressed, [this, name](Ref*) { fired += name; });
        i->setPosition(at);
        return i;
    }

    // Takes design coordinates, which view() converts to what the router expects. The number 1 is
    // the same in all calls, so a began, its moves and its end belong to one touch.
    void touch(TouchPhase phase, Vec2 design) { d->dispatchTouch(phase, 1, view(design.x, design.y)); }

    Runtime rt{quiet()};
    // Borrowed pointers: the fixture does not delete them, and SetUp fills them anew for each
    // test.
    Layer* layer = nullptr;
    InputRouter* d = nullptr;
    std::string normal, pressed, big, fired;
};

TEST_F(MenuTest, AnItemFiresWhenATouchBeginsAndEndsOnIt) {
    // setup gets the fixture as well as the menu and its item, so a case can reach the layer or
    // make a second item. fired is the whole text expected afterwards, empty when nothing may be
    // called.
    struct Case {
        const char* what;
        std::function<void(MenuTest&, Menu*, MenuButton*)> setup;
        Vec2 began, ended;
        const char* fired;
    };
    auto none = [](MenuTest&, Menu*, MenuButton*) {};
    const Case cases[] = {
        {"began and ended on the item", none, {160, 290}, {240, 310}, "a"},
        {"ended off the item", none, {200, 300}, {200, 330}, ""},
        {"began off the item", none, {200, 330}, {200, 300}, ""},
        {"disabled menu",
         [](MenuTest&, Menu* m, MenuButton*) { m->setEnabled(false); },
         {200, 300},
         {200, 300},
         ""},
        {"disabled item",
         [](MenuTest&, Menu*, MenuButton* i) { i->setEnabled(false); },
         {200, 300},
         {200, 300},
         ""},
        {"hidden item",
         [](MenuTest&, Menu*, MenuButton* i) { i->setVisible(false); },
         {200, 300},
         {200, 300},
         ""},
        {"hidden ancestor",
         [](MenuTest& t, Menu*, MenuButton*) { t.layer->setVisible(false); },
         {200, 300},
         {200, 300},
         ""},
        {"the menu moved: the item is hit where it is drawn",
         [](MenuTest&, Menu* m, MenuButton*) { m->setPosition(100, 50); },
         {300, 350},
         {300, 350},
         "a"},
        {"the menu moved: not where it was",
         [](MenuTest&, Menu* m, MenuButton*) { m->setPosition(100, 50); },
         {200, 300},
         {200, 300},
         ""},
        // The item's own scale and turn count, as a pulsing button's does (x 145..255, y 278..322).
        {"scaled to 1.1: hit on its grown edge",
         [](MenuTest&, Menu*, MenuButton* i) { i->setScale(1.1f); },
         {253, 321},
         {253, 321},
         "a"},
        {"turned a quarter: hit where it is drawn (x 180..220, y 250..350)",
         [](MenuTest&, Menu*, MenuButton* i) { i->setRotation(90); },
         {200, 345},
         {200, 345},
         "a"},
        {"turned a quarter: not where it lay",
         [](MenuTest&, Menu*, MenuButton* i) { i->setRotation(90); },
         {240, 300},
         {240, 300},
         ""},
        {"overlapping items: the front one",
         [](MenuTest& t, Menu* m, MenuButton*) {
             // The second item covers x 160..260, so the touch at (200, 300) lies on both. It was
             // added later and is therefore in front.
             m->addChild(t.item("b", {210, 300}));
         },
         {200, 300},
         {200, 300},
         "b"},
        {"overlapping items: a disabled front one lets the touch through",
         [](MenuTest& t, Menu* m, MenuButton*) {
             MenuButton* b = t.item("b", {210, 300});
             // Same overlap as the case above, but a disabled item must not block the one behind
             // it, so "a" is expected.
             b->setEnabled(false);
             m->addChild(b);
         },
         {200, 300},
         {200, 300},
         "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous case: its menu goes, the layer is shown again after the hidden
        // ancestor case, and the recorded names are dropped. Without this a case could pass or
        // fail because of its neighbour.
        layer->removeAllChildren();
        layer->setVisible(true);
        fired.clear();
        MenuButton* a = item("a");
        Menu* menu = Menu::create(a, nullptr);
        // With the menu at the origin, item positions are design points. The cases that move it by
        // (100, 50) therefore expect the item centred on (300, 350).
        menu->setPosition(0, 0);
        layer->addChild(menu);
        // Runs once the menu is on the layer, so disabling, hiding, moving or turning has to work
        // on a menu already on screen.
        c.setup(*this, menu, a);
        touch(TouchPhase::Began, c.began);
        touch(TouchPhase::Ended, c.ended);
        EXPECT_EQ(fired, c.fired);
    }
}

TEST_F(MenuTest, TheTouchedItemShowsItsPressedPictureAndSwallowsTheTouch) {
    ImageButton* a = item("a");
    Menu* menu = Menu::create(a);
    layer->addChild(menu);
    int behind = 0;
    auto* l = TouchListener::create();
    // Counts the touches the menu lets through. Returning false means this listener claims none of
    // them, so it cannot affect what follows.
    l->onTouchBegan = [&behind](Touch*, Event*) {
        ++behind;
        return false;
    };
    d->addWithPriority(l, 1);

    touch(TouchPhase::Began, {200, 300});
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(a->downImage()->isVisible());
    EXPECT_FALSE(a->upImage()->isVisible());
    // y = 340 is above the item's top edge at 320, so the item shows its normal picture while the
    // finger is still down.
    touch(TouchPhase::Moved, {200, 340});
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(a->upImage()->isVisible());
    // Sliding back selects the item again within the same touch, and the end on it then counts as
    // a tap.
    touch(TouchPhase::Moved, {210, 300});
    EXPECT_TRUE(a->isSelected());
    touch(TouchPhase::Ended, {210, 300});
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(fired, "a");
    // The listener heard nothing of the whole touch, so the menu was asked first and kept it.
    EXPECT_EQ(behind, 0);

    touch(TouchPhase::Began, {20, 20});  // off every item: the menu lets it through
    touch(TouchPhase::Ended, {20, 20});
    EXPECT_EQ(behind, 1);

    touch(TouchPhase::Began, {200, 300});  // cancelled: unselected, no callback
    d->cancelAllTouches();
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(fired, "a");

    menu->detachFromParent(true);  // a menu that left the screen takes no touches
    touch(TouchPhase::Began, {200, 300});
    touch(TouchPhase::Ended, {200, 300});
    EXPECT_EQ(fired, "a");
    // One from the touch at (20, 20) and one from this last touch. The cancelled touch began on
    // the item, so the menu kept it and it is not counted.
    EXPECT_EQ(behind, 2);
}

TEST_F(MenuTest, SwappingTheNormalPictureResizesTheItem) {
    ImageButton* a = item("a");
    EXPECT_EQ(a->getContentSize(), Size(100, 40));
    // The children are the normal and the pressed picture. A swap must take the old normal picture
    // out, so the count stays 2 afterwards.
    EXPECT_EQ(a->getChildrenCount(), 2u);
    a->setUpImage(Sprite::create(big));
    EXPECT_EQ(a->getContentSize(), Size(120, 60));
    EXPECT_EQ(a->getChildrenCount(), 2u);

    layer->addChild(Menu::create(a));
    // The old size covered x 150..250 and y 280..320, so this point would miss on both axes.
    touch(TouchPhase::Began, {255, 325});  // inside 140..260 x 270..330 only with the new size
    touch(TouchPhase::Ended, {255, 325});
    EXPECT_EQ(fired, "a");
}

TEST_F(MenuTest, TouchAreaReportsEveryEventOfATouchThatBeganInIt) {
    struct Case {
        const char* what;
        std::function<void(TouchArea*)> setup;
        // Whether the handler is set before or after the area is added to the layer; touches must
        // be reported either way.
        bool listenBeforeEntering;
        Vec2 began, ended;
        const char* phases;
    };
    auto none = [](TouchArea*) {};
    // The area's position is its lower left corner, so scaling grows it up and to the right and a
    // turn swings it about that corner. The expected text has a space after each phase because the
    // handler writes one.
    const Case cases[] = {
        {"inside", none, false, {110, 110}, {120, 120}, "began moved ended "},
        {"ended outside still reports the end", none, false, {110, 110}, {400, 400}, "began moved ended "},
        {"callback set before entering", none, true, {110, 110}, {120, 120}, "began moved ended "},
        {"began outside", none, false, {160, 110}, {120, 120}, ""},
        {"touch disabled",
         [](TouchArea* a) { a->setTouchEnabled(false); },
         false,
         {110, 110},
         {120, 120},
         ""},
        {"hidden", [](TouchArea* a) { a->setVisible(false); }, false, {110, 110}, {120, 120}, ""},
        // Its own scale and turn count: 100..155 scaled, x 100..150 and y 50..100 turned clockwise.
        {"scaled to 1.1: inside its grown edge",
         [](TouchArea* a) { a->setScale(1.1f); },
         false,
         {153, 153},
         {153, 153},
         "began moved ended "},
        {"turned a quarter: where it is drawn",
         [](TouchArea* a) { a->setRotation(90); },
         false,
         {125, 75},
         {125, 75},
         "began moved ended "},
        {"turned a quarter: not where it lay",
         [](TouchArea* a) { a->setRotation(90); },
         false,
         {125, 125},
         {125, 125},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's area, whose handler refers to a string that ended with that
        // case.
        layer->removeAllChildren();
        std::string phases;
        TouchArea* area = TouchArea::create();
        area->setContentSize({50, 50});
        area->setPosition(100, 100);  // covers 100..150 on both axes
        auto cb = [&phases, area](Ref* sender, TouchPhase p) {
            EXPECT_EQ(sender, area);
            phases += std::string(touchPhaseName(p)) + " ";
        };
        if (c.listenBeforeEntering) area->setTouchHandler(cb);
        layer->addChild(area);
        if (!c.listenBeforeEntering) area->setTouchHandler(cb);
        // Applied last, so turning touch off or hiding must silence an area that is already
        // listening.
        c.setup(area);
        touch(TouchPhase::Began, c.began);
        // The move goes straight to the end point. In the case that ends at (400, 400) it is
        // already outside, and it is still reported because the touch began inside.
        touch(TouchPhase::Moved, c.ended);
        touch(TouchPhase::Ended, c.ended);
        EXPECT_EQ(phases, c.phases);
    }
}

}  // namespace
