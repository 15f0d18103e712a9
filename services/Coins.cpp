/*
 * Builds the coin display and a popup whose parts all start at opacity 0, and keeps the level
 * counter and coin total in the settings store. create() runs init(), which lays out the sprites,
 * advances the stored level and preloads every digit picture the popup can need. Creating the
 * object therefore changes saved data.
 */
#include "services/Coins.h"

#include <climits>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "engine/media/sprite.h"
#include "engine/media/widgets.h"
#include "services/SettingsKeys.h"

using namespace engine;

Coins* Coins::create() {
    auto* c = new Coins();
    if (!c->init()) {
        // The object has not been given to releaseLater() yet, so it is deleted directly.
        delete c;
        return nullptr;
    }
    // The caller gets an object that is already due for release and must add it to a parent or
    // retain it to keep it.
    c->releaseLater();
    return c;
}

bool Coins::init() {
    if (!Layer::init()) return false;
    visibleSize = Stage::instance()->getVisibleSize();
    const float W = visibleSize.width, H = visibleSize.height;

    basket = Sprite::create(folder + "basket/basket.png");
    basket->setPosition(W / 2, H - 100);
    basket->setScale(0.65f);
    addChild(basket, 1);
    bar = Sprite::create(folder + "basket/bar.png");
    // The position is in the basket's own coordinates, so the bar and its label move and scale
    // with the basket.
    bar->setPosition(basket->getContentSize().width / 2, 0);
    basket->addChild(bar, 1);

    popup = Sprite::create(folder + "popup.png");
    popup->setPosition(W / 2, H / 2);
    popup->setScale(0.9f);
    popup->setOpacity(0);
    addChild(popup, 2);
    const float pw = popup->getContentSize().width, ph = popup->getContentSize().height;
    // Places are relative to the popup, and each piece gets its own zero opacity, so it can be
    // revealed separately.
    auto hidden = [this](const std::string& picture, Vec2 at) {
        Sprite* s = Sprite::create(folder + picture);
        s->setPosition(at);
        s->setOpacity(0);
        popup->addChild(s, 2);
        return s;
    };
    levelText = hidden("text/level.png", {pw / 2 - 42, ph / 2 + 30});
    completeText = hidden("text/complete.png", {pw / 2, ph / 2 - 32});
    congratsText = hidden("text/congrats.png", {pw / 2, ph / 2 + 46});
    congratsText->setScale(0.8078f);
    youEarnText = hidden("text/youEarn.png", {pw / 2, ph / 2});

    // The level counter goes one up at every creation; a negative stored value counts as 0, and
    // the counter stops at the largest integer instead of wrapping round to a negative level.
    Settings* store = Settings::instance();
    // A first run reads 0 and stores 1; a stored -3 also becomes 1. The field level is not changed
    // here, so getLevel() returns 0 until setLevel() is called.
    int stored = store->readInt(key::currentLevel, 0);
    if (stored < 0) stored = 0;
    if (stored == INT_MAX) log("coins: the level counter stays at %d", stored);
    store->writeInt(key::currentLevel, stored == INT_MAX ? stored : stored + 1);
    totalCoins = store->readInt(key::totalCoins, 20);
    // Writing the value back makes the default of 20 a stored total on the first run.
    store->writeInt(key::totalCoins, totalCoins);

    coinLabel = Label::withFont(std::to_string(totalCoins), "fonts/ARLRDBD_0.TTF", 18);
    coinLabel->setTextColor({0, 0, 0, 255});
    coinLabel->setPosition(bar->getContentSize().width / 2 - 5, bar->getContentSize().height / 2 + 4);
    bar->addChild(coinLabel);

    SpriteSheets::instance()->loadSheet(folder + "text/countPlist.plist", folder + "text/countPlist.png");
    // Indexes 0 and 1 are the level's places, 2 to 4 those of the coins. The order must match the
    // second index of digits.
    const Vec2 places[kLevelDigits + kCoinDigits] = {{248, 235},
                                                     {293, 235},
                                                     {pw / 2 - 51, ph / 2 - 65},
                                                     {pw / 2, ph / 2 - 65},
                                                     {pw / 2 + 50, ph / 2 - 65}};
    // Every digit gets a sprite in every place, 10 * 5 = 50 in all, so a number can be shown by
    // opacity alone. A level of 37 needs digits[3][0] and digits[7][1].
    for (int d = 0; d < 10; ++d) {
        for (int i = 0; i < kLevelDigits + kCoinDigits; ++i) {
            Sprite* s = Sprite::fromSheetFrame(std::string("c").append(std::to_string(d)).append(".png"));
            s->setPosition(places[i]);
            s->setOpacity(0);
            popup->addChild(s, 2);
            digits[d][i] = s;
        }
    }

    completion = ParticleSystem::create(folder + "complition.plist");
    completion->setPosition(popup->getPosition());
    addChild(completion, 1);
    // Stopped at once, so that no particles are emitted while the popup is still hidden.
    completion->stopEmitting();
    return true;
}

// The next creation counts on from this value: after setLevel(5) it stores 6.
void Coins::setLevel(int l) {
    level = l;
    Settings::instance()->writeInt(key::currentLevel, level);
}

void Coins::setBucketPosition(Vec2 p) {
    basket->setPosition(p);
}
