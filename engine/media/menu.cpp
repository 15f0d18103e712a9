/*
 * Turns touches into button callbacks and touch-area reports. Menu and TouchArea each register an
 * exclusive listener on entering the scene and remove it on leaving; its handlers capture the
 * node, so it must not outlast the node's time there. Menu follows a single button from touch-down
 * to release and activates it if the finger is still on it. SpriteButton shows the selected flag
 * by switching which of its two child sprites is visible.
 */
#include "engine/media/menu.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/stage.h"

namespace engine {

namespace {

// Whether a design-space point lies on the node: its bounding box, in its parent's space.
bool hits(const Node* n, Vec2 world) {
    // The bounding box is in the parent's space, so the point is converted there; a node without a
    // parent is tested with the point unchanged.
    Vec2 p = n->getParent() ? n->getParent()->worldToLocal(world) : world;
    return n->getBoundingBox().containsPoint(p);
}

InputRouter* dispatcher() {
    Stage* d = Stage::instance();
    return d ? d->inputRouter() : nullptr;
}

}  // namespace

// --- Items -------------------------------------------------------------------------------------

MenuButton::MenuButton() {
    setAnchorPoint({0.5f, 0.5f});
}

void MenuButton::activate() {
    if (!enabled_ || !callback_) return;
    Callback cb = callback_;  // the callback may replace itself or remove this item
    cb(this);
}

SpriteButton* SpriteButton::create(Sprite* normal, Sprite* pressed, Callback cb) {
    auto* item = new SpriteButton();
    if (!normal) log("SpriteButton: no normal picture; the item has no size");
    item->setUpImage(normal);
    item->setDownImage(pressed);
    item->setCallback(std::move(cb));
    item->releaseLater();
    return item;
}

void SpriteButton::setUpImage(Sprite* s) {
    replaceImage(normal_, s);
    // Runs even when the picture is the same sprite, so the size is read afresh; a null picture
    // gives an empty size.
    setContentSize(s ? s->getContentSize() : Size{});
}

void SpriteButton::setDownImage(Sprite* s) {
    replaceImage(pressed_, s);
}

void SpriteButton::replaceImage(RefPtr<Sprite>& slot, Sprite* s) {
    if (slot.get() == s) return;
    if (slot) removeChild(slot.get(), true);
    slot = s;
    if (s) {
        // With anchor and position both zero, the picture's corner meets the item's origin, so it
        // covers the content box that setUpImage() sized.
        s->setAnchorPoint({0, 0});
        s->setPosition(0, 0);
        addChild(s);
    }
    showImages();
}

void SpriteButton::showImages() {
    // Without a pressed picture this stays false, so the normal one remains visible during a
    // press.
    bool pressedLook = selected_ && pressed_;
    if (normal_) normal_->setVisible(!pressedLook);
    if (pressed_) pressed_->setVisible(pressedLook);
}

void SpriteButton::selected() {
    // The base call sets the flag that showImages() reads, so it goes first.
    MenuButton::selected();
    showImages();
}

void SpriteButton::unselected() {
    MenuButton::unselected();
    showImages();
}

ImageButton* ImageButton::create(const std::string& normalPicture, const std::string& pressedPicture,
                                 Callback cb) {
    auto* item = new ImageButton();
    item->setUpImage(Sprite::create(normalPicture));
    if (!pressedPicture.empty()) item->setDownImage(Sprite::create(pressedPicture));
    item->setCallback(std::move(cb));
    item->releaseLater();
    return item;
}

// --- Menu --------------------------------------------------------------------------------------

Menu* Menu::ofList(const std::vector<MenuButton*>& items) {
    auto* menu = new Menu();
    for (MenuButton* item : items)
        if (item) menu->addChild(item);
    menu->releaseLater();
    return menu;
}

// A hidden or disabled button in front does not block the one behind it. Only the button's own
// visibility is tested here; takesTouches() covers the menu and its ancestors.
MenuButton* Menu::itemAt(Touch* touch) const {
    Vec2 at = touch->getLocation();
    std::vector<Node*> kids = sortedChildren();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {  // front to back
        auto* item = dynamic_cast<MenuButton*>(*it);
        if (item && item->isVisible() && item->isEnabled() && hits(item, at)) return item;
    }
    return nullptr;
}

void Menu::dropTracked() {
    if (tracked_) tracked_->unselected();
    tracked_ = {};
}

void Menu::onEnter() {
    Layer::onEnter();
    listener_ = TouchListener::create();
    listener_->setExclusive(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) {
        // Returning false leaves a second finger's touch unclaimed while the first is still down.
        if (tracked_ || !takesTouches()) return false;  // one finger at a time
        MenuButton* item = itemAt(t);
        if (!item) return false;
        tracked_ = item;
        item->selected();
        return true;
    };
    listener_->onTouchMoved = [this](Touch* t, Event*) {
        if (!tracked_) return;
        // Only the button the touch began on is tested: sliding off releases its look, sliding
        // back restores it, and passing over a neighbour does nothing.
        bool on = hits(tracked_.get(), t->getLocation());
        if (on && !tracked_->isSelected()) tracked_->selected();
        if (!on && tracked_->isSelected()) tracked_->unselected();
    };
    listener_->onTouchEnded = [this](Touch* t, Event*) {
        // Moving the reference out keeps the button alive through its callback and leaves the menu
        // free to track a new touch.
        RefPtr<MenuButton> item = std::move(tracked_);
        if (!item) return;
        // The look is reset before activation, and on a release outside the button as well.
        item->unselected();
        // The callback may remove this menu: nothing of it is used after.
        if (takesTouches() && item->isVisible() && hits(item.get(), t->getLocation())) item->activate();
    };
    listener_->onTouchCancelled = [this](Touch*, Event*) { dropTracked(); };
    if (InputRouter* d = dispatcher()) d->addForNode(listener_.get(), this);
}

void Menu::onExit() {
    if (InputRouter* d = dispatcher(); d && listener_) d->removeEventListener(listener_.get());
    listener_ = {};
    // Leaving in mid-touch removes the listener before the release arrives, so the button would
    // otherwise stay pressed and tracked.
    dropTracked();
    Layer::onExit();
}

// --- Touch area --------------------------------------------------------------------------------

TouchArea* TouchArea::create() {
    auto* area = new TouchArea();
    area->releaseLater();
    return area;
}

void TouchArea::setTouchHandler(Callback cb) {
    callback_ = std::move(cb);
    // onEnter() registers nothing without a handler, so one set while running has to start
    // listening here. Replacing a handler needs no new listener, since callback_ is read at each
    // report.
    if (isRunning() && !listener_) listen();
}

void TouchArea::listen() {
    listener_ = TouchListener::create();
    listener_->setExclusive(true);
    auto report = [this](TouchPhase phase) {
        Callback cb = callback_;  // the callback may replace itself or remove this widget
        if (cb) cb(this, phase);
    };
    listener_->onTouchBegan = [this, report](Touch* t, Event*) {
        // These conditions are checked at touch-down only. Once claimed, a touch is reported
        // through to its end or cancellation, even if the finger leaves the box.
        if (!callback_ || !touchEnabled_ || !isVisibleInTree() || !hits(this, t->getLocation())) return false;
        report(TouchPhase::Began);
        return true;
    };
    listener_->onTouchMoved = [report](Touch*, Event*) { report(TouchPhase::Moved); };
    listener_->onTouchEnded = [report](Touch*, Event*) { report(TouchPhase::Ended); };
    listener_->onTouchCancelled = [report](Touch*, Event*) { report(TouchPhase::Cancelled); };
    if (InputRouter* d = dispatcher()) d->addForNode(listener_.get(), this);
}

void TouchArea::onEnter() {
    Node::onEnter();
    if (callback_) listen();
}

void TouchArea::onExit() {
    if (InputRouter* d = dispatcher(); d && listener_) d->removeEventListener(listener_.get());
    // Cleared so that a handler set after a later entry can see whether a listener already exists.
    listener_ = {};
    Node::onExit();
}

}  // namespace engine
