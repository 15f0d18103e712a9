/*
 * Sets up a story scene that follows whole drags as well as taps, because it overrides the began,
 * moved and ended touch handlers on top of build and opening. Its node and timeline pointers start
 * null and its flags start false, so a newly constructed scene refers to no nodes and has nothing
 * switched on.
 */
#pragma once
// Room cleaning: broken things into the dustbin, things put back, three cleaning tools and the
// baby's bed. Its opening starts from LoadButton.
#include "scenes/StoryScene.h"

class GamePlayScenceBabyFirstDay : public StoryScene {
public:
    GamePlayScenceBabyFirstDay();
    static engine::Scene* createScene();

protected:
    void build() override;
    void opening() override;
    bool storyTouchBegan(engine::Vec2 p) override;
    void storyTouchMoved(engine::Vec2 p) override;
    void storyTouchEnded(engine::Vec2 p) override;

private:
    void grabItem(int i);
    void dropInBin(int i);
    void putBack(int j);
    void fatherWalks();
    void takeTool(int t);
    void clean(const char* anim, const char* loopSound);
    void cleaned();
    void offerTool(int t);
    void joinBedPiece(int b);

    engine::Node* popup = nullptr;
    engine::Timeline* popupTimeline = nullptr;
    engine::Node* toolLayer = nullptr;
    engine::Timeline* toolTimeline = nullptr;
    engine::Node* bed = nullptr;
    engine::Timeline* bedTimeline = nullptr;
    engine::Node* dady = nullptr;
    engine::Node* girl = nullptr;
    engine::Node* dmgBasket = nullptr;
    engine::Node* item[3] = {};
    engine::Node* btn[3] = {};
    engine::Node* sItem[3] = {};
    engine::Node* pItem[2] = {};
    engine::Node* pItemShadow[2] = {};

    bool itemOn[3] = {};
    bool itemGrabbed[3] = {};
    int selectedItem = 0;
    // One point for each index that item, itemOn and itemGrabbed also have, so a change in the
    // number of items has to touch these arrays together.
    engine::Vec2 itemRest[3] = {{84.5f, 37.62f}, {375.06f, 282.64f}, {213.87f, 63.76f}};
    bool placeOn[2] = {};
    int selectedPlaceItem = 0;
    bool toolOn[3] = {};
    bool bedItemOn[3] = {};
};
