#pragma once
// Menus of tappable items, and the touch-area widget of scene files.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/media/sprite.h"

namespace engine {

// One tappable entry of a menu. Anchored at its centre; a tap that begins and ends on an enabled
// item activates it, which runs its callback with the item as the sender.
class MenuButton : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;
    MenuButton();
    const char* kind() const override { return "menuitem"; }

    void setCallback(Callback cb) { callback_ = std::move(cb); }
    virtual void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    // Pressed look while a finger is on the item.
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    bool isSelected() const { return selected_; }
    // Runs the callback when enabled.
    virtual void activate();

protected:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// An item drawn with a picture, and another one while pressed (optional). The item's content
// size is the normal picture's; both are drawn as children filling the item.
class SpriteButton : public MenuButton {
public:
    static SpriteButton* create(Sprite* normal, Sprite* pressed, Callback cb = {});
    void setUpImage(Sprite* s);
    void setDownImage(Sprite* s);
    Sprite* upImage() const { return normal_.get(); }
    Sprite* downImage() const { return pressed_.get(); }
    void selected() override;
    void unselected() override;

protected:
    void replaceImage(RefPtr<Sprite>& slot, Sprite* s);
    void showImages();
    RefPtr<Sprite> normal_, pressed_;
};

class ImageButton : public SpriteButton {
public:
    // Picture names resolved like Sprite::create; "" for no pressed picture.
    static ImageButton* create(const std::string& normalPicture, const std::string& pressedPicture,
                               Callback cb = {});
};

// A layer of the design size holding menu items. While it runs it takes the touches that begin on
// one of its enabled, visible items (front item first) and swallows them.
class Menu : public Layer {
public:
    // Menu::create(), Menu::create(a, b) or Menu::create(a, b, nullptr); null items are skipped.
    template <class... Items>
    static Menu* create(Items... items) {
        return ofList({static_cast<MenuButton*>(items)...});
    }
    static Menu* ofList(const std::vector<MenuButton*>& items);
    const char* kind() const override { return "menu"; }

    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }

    void onEnter() override;
    void onExit() override;

private:
    bool takesTouches() const { return enabled_ && isVisibleInTree(); }
    MenuButton* itemAt(Touch* touch) const;
    void dropTracked();
    bool enabled_ = true;
    RefPtr<TouchListener> listener_;
    RefPtr<MenuButton> tracked_;  // the item the current touch began on
};

// The touch-area widget of scene files: a box that reports every event of a touch that begins in
// it (while visible and touch-enabled), and swallows that touch.
class TouchArea : public Node {
public:
    using Callback = std::function<void(Ref* sender, TouchPhase phase)>;
    static TouchArea* create();
    const char* kind() const override { return "toucharea"; }

    void setTouchHandler(Callback cb);
    void setTouchEnabled(bool e) { touchEnabled_ = e; }
    bool isTouchEnabled() const { return touchEnabled_; }

    void onEnter() override;
    void onExit() override;

private:
    void listen();
    Callback callback_;
    bool touchEnabled_ = true;
    RefPtr<TouchListener> listener_;
};

}  // namespace engine
