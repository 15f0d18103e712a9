#pragma once
// The coin basket with the player's coin total, a hidden level-complete popup, and the stored coin
// total and level counter ("totalCoins", "currentLevel").
#include <string>

#include "engine/core/node.h"
#include "services/Music.h"

namespace engine {
class Label;
class ParticleSystem;
class Sprite;
}  // namespace engine

class Coins : public engine::Layer, public Music {
public:
    static Coins* create();
    bool init() override;

    // Stores the level and writes it to "currentLevel".
    void setLevel(int level);
    void setBucketPosition(engine::Vec2 p);

    int getLevel() const { return level; }
    int getTotalCoins() const { return totalCoins; }
    engine::Sprite* getBasket() const { return basket; }

    static constexpr int kLevelDigits = 2;  // digit sprites per digit for the level number
    static constexpr int kCoinDigits = 3;   // and for the coins earned

private:
    engine::Size visibleSize;
    int totalCoins = 0;
    int level = 0;
    engine::Sprite* basket = nullptr;
    engine::Sprite* bar = nullptr;
    engine::Label* coinLabel = nullptr;
    engine::Sprite* popup = nullptr;
    engine::Sprite* levelText = nullptr;
    engine::Sprite* completeText = nullptr;
    engine::Sprite* congratsText = nullptr;
    engine::Sprite* youEarnText = nullptr;
    engine::Sprite* digits[10][kLevelDigits + kCoinDigits] = {};
    engine::ParticleSystem* completion = nullptr;
    std::string folder = "coins/";
};
