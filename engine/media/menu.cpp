#include "engine/media/menu.h"

#include <algorithm>

#include "engine/core/director.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// Whether a design-space point lies on the node: its bounding box, in its parent's space.
bool hits(const Node* n, Vec2 world) {
    Vec2 p = n->getParent() ? n->getParent()->convertToNodeSpace(world) : world;
    return n->getBoundingBox().containsPoint(p);
}

EventDispatcher* dispatcher() {
    Director* d = Director::getInstance();
    return d ? d->getEventDispatcher() : nullptr;
}

}  // namespace

// --- Items -------------------------------------------------------------------------------------

MenuItem::MenuItem() {
    setAnchorPoint({0.5f, 0.5f});
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    Callback cb = callback_;  // the callback may replace itself or remove this item
    cb(this);
}

MenuItemSprite* MenuItemSprite::create(Sprite* normal, Sprite* pressed, Callback cb) {
    auto* item = new MenuItemSprite();
    if (!normal) log("MenuItemSprite: no normal picture; the item has no size");
    item->setNormalImage(normal);
    item->setSelectedImage(pressed);
    item->setCallback(std::move(cb));
    item->autorelease();
    return item;
}

void MenuItemSprite::setNormalImage(Sprite* s) {
    replaceImage(normal_, s);
    setContentSize(s ? s->getContentSize() : Size{});
}

void MenuItemSprite::setSelectedImage(Sprite* s) {
    replaceImage(pressed_, s);
}

void MenuItemSprite::replaceImage(RefPtr<Sprite>& slot, Sprite* s) {
    if (slot.get() == s) return;
    if (slot) removeChild(slot.get(), true);
    slot = s;
    if (s) {
        s->setAnchorPoint({0, 0});
        s->setPosition(0, 0);
        addChild(s);
    }
    showImages();
}

void MenuItemSprite::showImages() {
    bool pressedLook = selected_ && pressed_;
    if (normal_) normal_->setVisible(!pressedLook);
    if (pressed_) pressed_->setVisible(pressedLook);
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    showImages();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    showImages();
}

MenuItemImage* MenuItemImage::create(const std::string& normalPicture, const std::string& pressedPicture,
                                     Callback cb) {
    auto* item = new MenuItemImage();
    item->setNormalImage(Sprite::create(normalPicture));
    if (!pressedPicture.empty()) item->setSelectedImage(Sprite::create(pressedPicture));
    item->setCallback(std::move(cb));
    item->autorelease();
    return item;
}

// --- Menu --------------------------------------------------------------------------------------

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    auto* menu = new Menu();
    for (MenuItem* item : items)
        if (item) menu->addChild(item);
    menu->autorelease();
    return menu;
}

MenuItem* Menu::itemAt(Touch* touch) const {
    Vec2 at = touch->getLocation();
    std::vector<Node*> kids = sortedChildren();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {  // front to back
        auto* item = dynamic_cast<MenuItem*>(*it);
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
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) {
        if (tracked_ || !takesTouches()) return false;  // one finger at a time
        MenuItem* item = itemAt(t);
        if (!item) return false;
        tracked_ = item;
        item->selected();
        return true;
    };
    listener_->onTouchMoved = [this](Touch* t, Event*) {
        if (!tracked_) return;
        bool on = hits(tracked_.get(), t->getLocation());
        if (on && !tracked_->isSelected()) tracked_->selected();
        if (!on && tracked_->isSelected()) tracked_->unselected();
    };
    listener_->onTouchEnded = [this](Touch* t, Event*) {
        RefPtr<MenuItem> item = std::move(tracked_);
        if (!item) return;
        item->unselected();
        // The callback may remove this menu: nothing of it is used after.
        if (takesTouches() && item->isVisible() && hits(item.get(), t->getLocation())) item->activate();
    };
    listener_->onTouchCancelled = [this](Touch*, Event*) { dropTracked(); };
    if (EventDispatcher* d = dispatcher()) d->addEventListenerWithSceneGraphPriority(listener_.get(), this);
}

void Menu::onExit() {
    if (EventDispatcher* d = dispatcher(); d && listener_) d->removeEventListener(listener_.get());
    listener_ = {};
    dropTracked();
    Layer::onExit();
}

// --- Touch area --------------------------------------------------------------------------------

TouchArea* TouchArea::create() {
    auto* area = new TouchArea();
    area->autorelease();
    return area;
}

void TouchArea::addTouchEventListener(Callback cb) {
    callback_ = std::move(cb);
    if (isRunning() && !listener_) listen();
}

void TouchArea::listen() {
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    auto report = [this](TouchPhase phase) {
        Callback cb = callback_;  // the callback may replace itself or remove this widget
        if (cb) cb(this, phase);
    };
    listener_->onTouchBegan = [this, report](Touch* t, Event*) {
        if (!callback_ || !touchEnabled_ || !isVisibleInTree() || !hits(this, t->getLocation())) return false;
        report(TouchPhase::Began);
        return true;
    };
    listener_->onTouchMoved = [report](Touch*, Event*) { report(TouchPhase::Moved); };
    listener_->onTouchEnded = [report](Touch*, Event*) { report(TouchPhase::Ended); };
    listener_->onTouchCancelled = [report](Touch*, Event*) { report(TouchPhase::Cancelled); };
    if (EventDispatcher* d = dispatcher()) d->addEventListenerWithSceneGraphPriority(listener_.get(), this);
}

void TouchArea::onEnter() {
    Node::onEnter();
    if (callback_) listen();
}

void TouchArea::onExit() {
    if (EventDispatcher* d = dispatcher(); d && listener_) d->removeEventListener(listener_.get());
    listener_ = {};
    Node::onExit();
}

}  // namespace engine
