#include "ads/exitMenu.h"

#include <cstdlib>

#include "services/JavaBridge.h"
#include "engine/core/action.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "engine/media/menu.h"
#include "engine/media/sprite.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "services/SettingsKeys.h"

using namespace engine;

namespace {
const char* const kOwnPackage = "com.lumora.Quillonbergstead";
// Side of one tile in the promotion picture, which is read as two columns by two rows.
constexpr float kTile = 200;
}  // namespace

// --- ExitDialog ---------------------------------------------------------------------------------

ExitDialog::~ExitDialog() {
    // A fixed-priority listener belongs to no node: it goes with the dialog.
    Stage* d = Stage::instance();
    // keys is null when the dialog was never built, and the stage may already be gone at teardown.
    if (keys && d) d->inputRouter()->removeEventListener(keys.get());
}

void ExitDialog::build(Layer* owner, bool promotion, std::function<void()> backHandler) {
    host = owner;
    promotionReady = promotion;
    onBack = std::move(backHandler);
    ready = shown = false;
    row = 0;
    if (!promotionReady) {
        loadDefault();
        return;
    }
    // With host as owner, the answer is dropped once the host is gone; the callback uses this and
    // must not run after that.
    Promotion::get(kExitFile, host, [this](const HttpResponse& r) { promotionReceived(r); });
}

void ExitDialog::listen() {
    keys = KeyListener::create();
    WeakRef<Node> alive(host);
    keys->onKeyReleased = [this, alive](KeyCode k, Event*) {
        // onBack reaches into the owner, so the key is ignored once the host no longer exists.
        if (!alive) return;
        if (k == KeyCode::Escape || k == KeyCode::Back || k == KeyCode::Backspace) onBack();
    };
    Stage::instance()->inputRouter()->addWithPriority(keys.get(), 3);
}

void ExitDialog::load(const char* file) {
    root = SceneFile::loadNode(file);
    root->setPosition(320, 480);
    root->setAnchorPoint({0.5f, 0.5f});
    root->setDrawLayer(20);
    host->addChild(root, 0);
    timeline = SceneFile::loadTimeline(file);
    root->runAction(timeline);
    // Holds the animation at its start until show() plays "exitIn".
    timeline->holdAt(0);
    text = seek(root, "text");
    yes = seek(text, "yes");
    no = seek(text, "no");
}

// Leaves rateus and the tiles null, which is how the other methods recognise the plain dialog.
void ExitDialog::loadDefault() {
    ready = true;
    shown = false;
    listen();
    load("exitMenu.csb");
}

void ExitDialog::promotionReceived(const HttpResponse& r) {
    if (!r.succeed || r.status != 200 || !promotionReady) {
        log("exit dialog: no exit promotion (status %ld): the plain dialog", r.status);
        loadDefault();
        return;
    }
    load("exitMenuPort.csb");
    rateus = seek(text, "rateus");
    tile0 = seekAs<Sprite>(text, "exitAd_0");
    tile1 = seekAs<Sprite>(text, "exitAd_1");
    Settings* s = Settings::instance();
    rules = ExitRules::parse(s->readString(key::rulesExitMetaResponce, "NULL"));
    ready = true;
    shown = false;
    listen();
    std::string picture = s->readString(key::exitImagePath, "NULL");
    tile0->setTexture(picture);
    tile1->setTexture(picture);
    setTiles();
}

void ExitDialog::setTiles() {
    // Row 1 puts tile0 at (0, 200) and tile1 at (200, 200) in the shared picture.
    tile0->setTextureRect({0, row * kTile, kTile, kTile});
    tile1->setTextureRect({kTile, row * kTile, kTile, kTile});
}

void ExitDialog::drawTiles() {
    if (!tile0) return;
    // openStorePage() uses the same row, so the picture shown and the app opened stay in step.
    row = int(lrand48() % 2);
    setTiles();
}

void ExitDialog::show() {
    shown = true;
    // timeline is null until load() has run; an earlier call only sets the flag.
    if (timeline) timeline->play("exitIn", false);
}

void ExitDialog::hide() {
    shown = false;
    if (timeline) timeline->play("exitOut", false);
}

std::vector<ExitDialog::Button> ExitDialog::buttonsAt(Touch* touch) const {
    std::vector<Button> hits;
    if (!ready) return hits;
    // The buttons' boxes are compared in the space of text, so the touch is converted to it first.
    Vec2 p = text->worldToLocal(touch->getLocation());
    const std::pair<Node*, Button> boxes[] = {{no, Button::No},
                                              {rateus, Button::RateUs},
                                              {tile0, Button::Tile0},
                                              {tile1, Button::Tile1},
                                              {yes, Button::Yes}};
    for (auto& [node, button] : boxes)
        if (node && node->getBoundingBox().containsPoint(p)) hits.push_back(button);
    return hits;
}

void ExitDialog::openStorePage(Button b) const {
    if (b == Button::RateUs) Promotion::openStorePage(kOwnPackage);
    // The ids run row by row: row 0 uses ids 0 and 1, row 1 uses ids 2 and 3.
    if (b == Button::Tile0) Promotion::openStorePage(rules.ids[row == 0 ? 0 : 2]);
    if (b == Button::Tile1) Promotion::openStorePage(rules.ids[row == 0 ? 1 : 3]);
}

void ExitDialog::quit() {
    log("exit dialog: yes, the game ends");
    Stage::instance()->end(0);  // commits the stored settings, then the main loop ends
}

// --- exitMenu -----------------------------------------------------------------------------------

exitMenu* exitMenu::createExitMenu(Menu* menu, Layer* layer) {
    return createScreen<exitMenu>(menu, layer);
}

exitMenu::~exitMenu() = default;

bool exitMenu::init(Menu* menu, Layer* layer) {
    if (!Layer::init()) return false;
    screenMenu = menu;
    screenLayer = layer;
    Settings* s = Settings::instance();
    onMain = s->readBool(key::isOnMain, false);
    onLoading = s->readBool(key::isOnLoading, false);
    bool promotionReady = s->readBool(key::downloadExitImageComplete, false);

    auto* touch = TouchListener::create();
    touch->setExclusive(true);
    touch->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    Stage::instance()->inputRouter()->addForNode(touch, this);

    Promotion::instance()->callForLinks();

    JavaBridge::sendMessage("showAd");
    setSceneScale(screenLayer);
    if ((onMain || onLoading) && screenLayer) {
        JavaBridge::sendMessage("hideAd");
        screenLayer->setScaleY(1.0f);
    }
    dialog.build(this, promotionReady, [this] { onBack(); });
    return true;
}

void exitMenu::onBack() {
    if (dialog.shown) {
        closeDialog();
        return;
    }
    // Drawn before show(), so each opening picks its row anew.
    dialog.drawTiles();
    JavaBridge::sendMessage("hideAd");
    if (screenLayer) screenLayer->setScaleY(1.0f);
    disableSceneTouch();
    dialog.show();
    if (screenMenu) screenMenu->setEnabled(false);
}

void exitMenu::closeDialog() {
    onLoading = Settings::instance()->readBool(key::isOnLoading, false);
    JavaBridge::sendMessage("showAd");
    setSceneScale(screenLayer);
    if ((onMain || onLoading) && screenLayer) {
        JavaBridge::sendMessage("hideAd");
        screenLayer->setScaleY(1.0f);
    }
    dialog.hide();
    if (screenMenu) screenMenu->setEnabled(true);
    // Opened again meanwhile: the screen below stays shut until the dialog closes.
    runAction(Sequence::create(Wait::create(0.5), Call::create([this] {
                                   if (!dialog.shown) enableSceneTouch();
                               })));
}

bool exitMenu::onTouchBegan(Touch* touch, Event*) {
    // Sliding out (after "no" or a second back) it is no longer shown, and "yes" must not answer.
    if (!dialog.shown) return false;
    for (ExitDialog::Button b : dialog.buttonsAt(touch)) {
        if (b == ExitDialog::Button::Yes) {
            ExitDialog::quit();
            continue;
        }
        closeDialog();
        dialog.openStorePage(b);
    }
    return false;  // the screen below gets the touch too
}
