/*
 * Runs the start-up panel over the main menu and shares touches and the back key among the
 * promotion picture, the thumbnail, the privacy notice and the exit dialog. Creation loads the
 * panel, then either opens the notice or requests the start file, whose reply decides what slides
 * in. Closing steps shut the touch gate, start an outgoing clip and leave it to reopenAfter to
 * open the gate again. What is up is judged from the nodes themselves, by the picture's opacity
 * and the privacy button's visibility, together with noticeOpen and exitDialog.shown.
 */
#include "ads/mainAd.h"

#include "services/JavaBridge.h"
#include "engine/core/action.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "engine/media/menu.h"
#include "engine/media/sprite.h"
#include "engine/net/url.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "services/SettingsKeys.h"

using namespace engine;

namespace {
const char* const kPrivacyPage = "/PrivacyPolicy.php";
}  // namespace

mainAd* mainAd::createmainAd(Menu* menu, Layer* layer) {
    return createScreen<mainAd>(menu, layer);
}

mainAd::~mainAd() = default;

bool mainAd::init(Menu* menu, Layer* layer) {
    if (!Layer::init()) return false;
    menuMenu = menu;
    menuLayer = layer;
    Settings* s = Settings::instance();
    onMain = s->readBool(key::isOnMain, false);
    exitReady = s->readBool(key::downloadExitImageComplete, false);
    adReady = s->readBool(key::downloadAdImageComplete, false);
    thumbReady = s->readBool(key::downloadThumbImageComplete, false);

    auto* touch = TouchListener::create();
    touch->setExclusive(true);
    touch->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    Stage::instance()->inputRouter()->addForNode(touch, this);
    s->writeBool(key::isAdShowing, false);
    firstBack = true;

    panel = SceneFile::loadNode("mainAdPort.csb");
    panel->setPosition(320, 480);
    panel->setAnchorPoint({0.5f, 0.5f});
    panel->setDrawLayer(20);
    addChild(panel, 0);
    timeline = SceneFile::loadTimeline("mainAdPort.csb");
    panel->runAction(timeline);
    timeline->holdAt(0);
    ad = seekAs<Sprite>(panel, "ad");
    // Both the picture and the notice have a node called "cross", so each search starts from its
    // own parent.
    adCross = seek(ad, "cross");
    newImg = seekAs<Sprite>(panel, "newImg");
    newAppImages = seek(newImg, "newAppImages");
    privacyBtn = seek(panel, "privacyBtn");
    modal = seek(panel, "modal");
    modalCross = seek(modal, "cross");
    link = seek(modal, "link");
    btnOk = seek(modal, "btnOk");

    if (!adReady) {
        ad->setVisible(false);
        // Opacity matters beyond drawing: touch and back handling take the picture as up from 251,
        // so at 0 it gets no taps.
        ad->setOpacity(0);
    }
    if (!thumbReady) {
        newImg->setVisible(false);
        newImg->setOpacity(0);
    }
    // The gate opens after a second even if the start file has not been answered by then.
    runAction(Sequence::create(Wait::create(1.0), Call::create([this] { enableSceneTouch(); })));

    if (s->readString(key::rulesMetaResponce, "NULL") == "NULL")
        noticeAtStart();
    else
        Promotion::get(kStartFile, this, [this](const HttpResponse& r) { startReceived(r); });

    exitDialog.build(this, exitReady, [this] { onBack(); });
    if (!exitReady) firstBack = false;
    return true;
}

void mainAd::noticeAtStart() {
    // The notice's cross, OK button and link answer taps only while this button is hidden, so it
    // has to go when the notice comes in.
    privacyBtn->setVisible(false);
    enableSceneTouch();
    if (menuLayer) menuLayer->setScaleY(1.0f);
    Settings::instance()->writeBool(key::isAdShowing, true);
    noticeOpen = true;
    runAction(Sequence::create(Wait::create(0.1),
                               Call::create([this] { timeline->play("policyInComing", false); })));
}

void mainAd::startReceived(const HttpResponse& r) {
    if (!r.succeed || r.status != 200) {
        noticeAtStart();
        return;
    }
    Settings* s = Settings::instance();
    // The rules come from the settings, not from the reply's body; the reply itself is checked
    // only for success.
    std::string text = s->readString(key::rulesMetaResponce, "NULL");
    if (text.empty() || text == "NULL") {
        newImg->setOpacity(0);
        noticeAtStart();
        return;
    }
    rules = StartRules::parse(text);
    rules.storePolicy();

    std::string thumb = s->readString(key::newImagePath, "NULL");
    if (thumbReady && thumb != "NULL") showThumbnail(thumb);

    // Both switches on leave the privacy button and "isAdShowing" as they are.
    if (!(rules.first && rules.second)) {
        privacyBtn->setVisible(rules.first && !rules.second);
        s->writeBool(key::isAdShowing, true);
    }

    std::string picture = s->readString(key::adImagePath, "NULL");
    if (!adReady || picture == "NULL") return;
    ad->setTexture(picture);
    enableSceneTouch();
    // Second off brings in the picture whatever first says; first off with second on brings in the
    // notice; both on sets the texture but slides nothing in.
    if (!rules.second) {
        runAction(Sequence::create(Wait::create(0.1),
                                   Call::create([this] { timeline->play("adIncoming", false); })));
    } else if (!rules.first) {
        noticeOpen = true;
        runAction(Sequence::create(Wait::create(0.1),
                                   Call::create([this] { timeline->play("policyInComing", false); })));
    }
}

void mainAd::showThumbnail(const std::string& picture) {
    newImg->setTexture(picture);
    tileIndex = 0;
    showTile();
    newImg->setVisible(true);
    newImg->setOpacity(255);
    newAppImages->setPosition(60.22f, 67.58f);
    newAppImages->setVisible(true);
    newAppImages->setOpacity(255);
    newImg->runAction(Forever::create(Sequence::create(Wait::create(0.7), Call::create([this] {
                                                           // Counts 0, 1, 2, 3 and back to 0. A tap uses the
                                                           // same index into rules.newIds, which therefore
                                                           // needs an entry for each of the four tiles.
                                                           tileIndex = (tileIndex + 1) % 4;
                                                           showTile();
                                                       }))));
}

// Cuts one tile from a two-by-two sheet: the remainder gives the column and the quotient the row,
// so index 1 starts at (120, 0), 2 at (0, 120) and 3 at (120, 120).
void mainAd::showTile() {
    newImg->setTextureRect(
        {float(tileIndex % 2) * kTileSize, float(tileIndex / 2) * kTileSize, kTileSize, kTileSize});
}

void mainAd::restorePrivacyButton() {
    // Wider than the rule in startReceived: with both switches off the button is hidden there, yet
    // this shows it.
    privacyBtn->setVisible(rules.first || !rules.second);
}

void mainAd::closeNotice() {
    restorePrivacyButton();
    // Played only when the notice is in: played on a notice that is out, it would flash across.
    if (noticeOpen) timeline->play("policyOutGoing", false);
    // Where the button stays hidden, a tap at the cross can come here again; the cleared flag
    // keeps the clip from running twice.
    noticeOpen = false;
}

void mainAd::reopenAfter(double seconds, bool adGone, std::function<void()> then) {
    // The delay gives the outgoing clip time to play with the gate shut; the callback is copied
    // because the parameter is gone when the call runs.
    runAction(Sequence::create(Wait::create(seconds), Call::create([this, adGone, then] {
                                   // The exit dialog opened meanwhile: the menu stays shut until it closes.
                                   bool exitUp = exitDialog.shown;
                                   if (!exitUp) enableSceneTouch();
                                   if (then) then();
                                   if (adGone) Settings::instance()->writeBool(key::isAdShowing, false);
                                   if (menuMenu && !exitUp) menuMenu->setEnabled(true);
                               })));
}

void mainAd::closeAd(bool openAdvertisedApp) {
    disableSceneTouch();
    timeline->play("adOutGoing", false);
    reopenAfter(0.5, true, [this, openAdvertisedApp] {
        if (openAdvertisedApp) Promotion::openStorePage(rules.adId);
        exitDialog.shown = false;
    });
}

void mainAd::closeExit() {
    JavaBridge::sendMessage("hideAd");
    if (menuLayer) menuLayer->setScaleY(1.0f);
    exitDialog.hide();
    reopenAfter(0.5, false);
}

bool mainAd::inside(Node* node, Touch* touch) const {
    Node* parent = node->getParent();
    // The bounding box is in the parent's coordinates, so the touch is converted to them first; a
    // node without a parent is never hit.
    return parent && node->getBoundingBox().containsPoint(parent->worldToLocal(touch->getLocation()));
}

bool mainAd::onTouchBegan(Touch* touch, Event*) {
    bool adUp = ad->getOpacity() >= 251;
    bool exitButtons = false;
    // The order decides overlaps: the cross comes before the picture it belongs to, so a tap on
    // both closes without opening the store page, and a shown exit dialog keeps taps from the
    // thumbnail and the notice.
    if (adUp && inside(adCross, touch)) {
        closeAd(false);
    } else if (adUp && inside(ad, touch)) {
        closeAd(true);
    } else if (exitDialog.shown) {
        exitButtons = true;
    } else if (newImg->isVisible() && !noticeOpen && inside(newImg, touch)) {
        disableSceneTouch();
        Promotion::openStorePage(rules.newIds[tileIndex]);
        reopenAfter(0.5, false);
    } else if (privacyBtn->isVisible() && inside(privacyBtn, touch)) {
        disableSceneTouch();
        privacyBtn->setVisible(false);
        link->setVisible(true);
        timeline->play("policyInComing", false);
        Settings::instance()->writeBool(key::isAdShowing, true);
        noticeOpen = true;
        reopenAfter(0.5, false);
    } else if (!privacyBtn->isVisible() && (inside(modalCross, touch) || inside(btnOk, touch))) {
        disableSceneTouch();
        link->setVisible(false);
        closeNotice();
        reopenAfter(0.5, true);
    } else if (!privacyBtn->isVisible() && link->isVisible() && inside(link, touch)) {
        link->setVisible(false);
        disableSceneTouch();
        std::string site = Promotion::host();
        // Without a host only a log line is written; the notice closes and the gate reopens either
        // way.
        if (site.empty())
            log("privacy page not opened: no web host is set");
        else
            openUrl(site + kPrivacyPage);
        reopenAfter(0.2, false);
        closeNotice();
    } else {
        exitButtons = true;
    }
    if (!exitButtons) return false;
    for (ExitDialog::Button b : exitDialog.buttonsAt(touch)) {
        if (b == ExitDialog::Button::Yes) {
            ExitDialog::quit();
            continue;
        }
        closeExit();
        exitDialog.openStorePage(b);
    }
    return false;  // the menu below gets the touch too
}

void mainAd::onBack() {
    bool picture = adReady || thumbReady;
    if (ad->getOpacity() >= 251 && picture) {
        closeAd(false);
    } else if (!privacyBtn->isVisible() && !picture && !noticeClosedOnce) {
        // Lets this step run once: when closeNotice leaves the button hidden (first off, second
        // on), the next press falls through to the branches below.
        noticeClosedOnce = true;
        disableSceneTouch();
        link->setVisible(false);
        closeNotice();
        reopenAfter(0.5, true);
    } else if (privacyBtn->isVisible() || picture || !firstBack) {
        if (exitDialog.shown) {
            bool onLoading = Settings::instance()->readBool(key::isOnLoading, false);
            if (onMain || onLoading) {
                JavaBridge::sendMessage("hideAd");
                if (menuLayer) menuLayer->setScaleY(1.0f);
            }
            exitDialog.hide();
            reopenAfter(0.5, false);
            return;
        }
        exitDialog.drawTiles();
        // Taken before closeNotice clears noticeOpen, since the choice to reopen the menu still
        // needs it. A press with the notice in only closes it; the dialog waits for another press.
        bool closingNotice = noticeOpen;
        if (!closingNotice) {
            exitDialog.show();
            JavaBridge::sendMessage("hideAd");
            if (menuLayer) menuLayer->setScaleY(1.0f);
        }
        closeNotice();
        disableSceneTouch();
        if (menuMenu) menuMenu->setEnabled(false);
        // Only the notice went out: the menu comes back as with every other way of closing it.
        if (closingNotice) reopenAfter(0.5, true);
    } else {
        // Reached with no picture, the button still hidden and the one-time notice step spent; the
        // next press then goes to the exit dialog.
        firstBack = false;
        disableSceneTouch();
        link->setVisible(false);
        closeNotice();
        reopenAfter(0.5, true);
    }
}
