#pragma once
// The exit dialog the back key opens on the map, the snapshot screen and every story scene:
// "yes" ends the game, "no" closes it; with the maker's exit promotion it also shows two app tiles
// and a rate-us button.
#include <functional>
#include <string>
#include <vector>

#include "ads/Promotion.h"
#include "ads/loadAd.h"
#include "engine/core/event.h"

namespace engine {
class Sprite;
class Timeline;
}  // namespace engine

// The dialog itself, shared by the exit dialog screen and the main menu's promotion panel: its
// scene file (plain or with the promotion), the back-key listener, the tiles and the buttons.
// Each owner decides what its back key and buttons do around it.
class ExitDialog {
public:
    enum class Button { No, RateUs, Tile0, Tile1, Yes };

    ExitDialog() = default;
    ExitDialog(const ExitDialog&) = delete;
    ExitDialog& operator=(const ExitDialog&) = delete;
    ~ExitDialog();

    // Builds the plain dialog in `host` now, or, when the exit promotion is ready, asks the maker's
    // server for the exit file and builds the promotion dialog when it answers (the plain one when
    // it fails). Once built, the back key calls onBack.
    void build(engine::Layer* host, bool promotionReady, std::function<void()> onBack);
    // The plain dialog: "exitMenu.csb" with "yes" and "no".
    void loadDefault();

    // Draws the row of the promotion picture the tiles show (promotion dialog only).
    void drawTiles();
    void show();  // marks it shown and plays "exitIn"
    void hide();  // marks it hidden and plays "exitOut"
    // The buttons under a touch, in the order they are tested (none until the dialog is built).
    std::vector<Button> buttonsAt(engine::Touch* touch) const;
    // The store page a button opens: this game's for "rateus", the tile's app for a tile.
    void openStorePage(Button b) const;
    // "yes": ends the main loop (the stored settings are committed first).
    static void quit();

    bool ready = false;  // the dialog's scene file is loaded
    bool shown = false;
    bool hasTiles() const { return tile0 != nullptr; }
    int row = 0;  // the drawn row of the promotion picture (0 or 1)

private:
    void promotionReceived(const engine::HttpResponse& r);
    void load(const char* file);
    void listen();
    void setTiles();

    engine::Layer* host = nullptr;
    bool promotionReady = false;
    std::function<void()> onBack;
    engine::Node* root = nullptr;
    engine::Timeline* timeline = nullptr;
    engine::Node* text = nullptr;
    engine::Node* yes = nullptr;
    engine::Node* no = nullptr;
    engine::Node* rateus = nullptr;
    engine::Sprite* tile0 = nullptr;
    engine::Sprite* tile1 = nullptr;
    ExitRules rules;
    engine::RefPtr<engine::KeyListener> keys;
};

class exitMenu : public loadAd {
public:
    // Creates the dialog for that screen (the caller adds it to its layer).
    static exitMenu* createExitMenu(engine::Menu* menu, engine::Layer* layer);
    using loadAd::init;
    bool init(engine::Menu* menu, engine::Layer* layer);
    ~exitMenu() override;

    // The back key: opens the dialog, or closes it when shown.
    void onBack();
    // Closes the dialog: the banner comes back (except on the main menu and under the ad cover).
    void closeDialog();
    // The dialog's buttons, only while it is shown (never while it slides in its hidden pose).
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    // The dialog is shown (from the back key until it closes).
    bool isOpen() const { return dialog.shown; }

private:
    engine::Menu* screenMenu = nullptr;
    engine::Layer* screenLayer = nullptr;
    bool onMain = false;
    bool onLoading = false;
    ExitDialog dialog;
};
