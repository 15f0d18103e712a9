/*
 * Declares the scene's step methods and the state they share: node and timeline pointers filled by
 * build(), and for each activity a progress index with flags for what may be touched now. The
 * steps run as delayed actions, so this state has to live in the scene rather than in local
 * variables.
 */
#pragma once
// Mountain vacation: packing, camping, litter picking and fishing.
#include "scenes/StoryScene.h"

class GamePlayScenePicking : public StoryScene {
public:
    GamePlayScenePicking();
    static engine::Scene* createScene();

protected:
    void build() override;
    void opening() override;
    bool storyTouchBegan(engine::Vec2 p) override;
    void storyTouchMoved(engine::Vec2 p) override;
    void storyTouchEnded(engine::Vec2 p) override;

private:
    void packing();
    void campingOpening();
    void tentPlaced();
    void hammering();
    void itemPlaced();
    void offerCampItem();
    void armCampItem();
    void cleaningOpening();
    void cleaningStepEnd();
    void cast();
    void catchFish();

    engine::Node* baby = nullptr;
    engine::Node* camping = nullptr;
    engine::Node* cleaning = nullptr;
    engine::Node* fishing = nullptr;
    engine::Node* popup = nullptr;
    engine::Node* father = nullptr;
    engine::Node* mother = nullptr;
    engine::Node* arrow = nullptr;
    engine::Node* hammer = nullptr;
    engine::Node* fishingBaby = nullptr;
    engine::Node* fishingRod = nullptr;
    engine::Timeline* campingTimeline = nullptr;
    engine::Timeline* cleaningTimeline = nullptr;
    engine::Timeline* fishingTimeline = nullptr;
    engine::Timeline* popupTimeline = nullptr;
    engine::Node* packItems[8] = {};
    engine::Node* bagItems[8] = {};
    engine::Node* litter[5] = {};
    engine::Node* campItems[7] = {};
    engine::Node* campPlaces[7] = {};

    // Where each camping item waits to be dragged, and where it goes back to when dropped elsewhere.
    engine::Vec2 offerPoint{495, 83};
    int packIndex = 0;
    bool packOn[8] = {};
    // The tent is armed through this flag and not through campOn[0].
    bool tentOn = false;
    bool hammerOn = false;
    // Stays 0 through the tent and the hammering, then runs from 1 to 6.
    int campIndex = 0;
    bool campOn[7] = {};
    bool campDrag[7] = {};
    int dirtIndex = 0;
    bool dirtOn[5] = {};
    // One round uses fishOn for the tap on the baby, then stickOn for the tap on the rod, at the
    // same index.
    int fishIndex = 0;
    bool fishOn[5] = {};
    bool stickOn[5] = {};
};
