#pragma once
// Invitation card: the parents plan a party, the child picks a restaurant, writes and decorates
// the card and takes its photo.
#include <array>
#include <string>

#include "scenes/StoryScene.h"

namespace engine {
class RevealBar;
}

class GamePlayScencePark : public StoryScene {
public:
    GamePlayScencePark();
    static engine::Scene* createScene();

    // Shows the pictures of row gridRow of the selected category, every other one hidden.
    void gridFun();
    // Hides every grid picture and the grid.
    void gridFunOut();
    // The end of the photo's capture.
    void onScreenShot(bool succeeded, const std::string& path);
    // A photo taken but not yet sent to the gallery goes there when the scene is left (home stops
    // the pending send).
    void onExit() override;

protected:
    void build() override;
    void opening() override;
    bool storyTouchBegan(engine::Vec2 p) override;

private:
    void openBook();
    void pickRestaurant();
    void tickRestaurant();
    void confirmRestaurant();
    void writeCard();
    void openCategory(int category);
    void dressCard(int picture);
    void takePhoto();
    void fillLine(int line, double seconds);
    void flyPhoto();
    void savePhoto();

    engine::Node* father = nullptr;
    engine::Node* mother = nullptr;
    engine::Node* bubbles = nullptr;
    engine::Node* book = nullptr;
    engine::Node* bookButton = nullptr;
    engine::Node* restaurantPage = nullptr;
    engine::Node* restaurantTick = nullptr;
    engine::Node* card = nullptr;
    engine::Node* camera = nullptr;
    engine::Node* penLayer = nullptr;
    engine::Node* itemGrid = nullptr;
    engine::Timeline* fatherTimeline = nullptr;
    engine::Timeline* motherTimeline = nullptr;
    engine::Timeline* bubblesTimeline = nullptr;
    engine::Timeline* bookTimeline = nullptr;
    engine::Timeline* cardTimeline = nullptr;
    engine::Timeline* penTimeline = nullptr;
    std::array<engine::Node*, 4> cardButtons{};
    std::array<engine::RevealBar*, 4> textLines{};
    std::array<engine::Sprite*, 3> cardItems{};
    engine::Sprite* gridPictures[3][10][10] = {};
    const std::array<std::string, 3> categoryPaths{"ParkScene/card items/0/", "ParkScene/card items/1/",
                                                   "ParkScene/card items/2/"};

    bool bookTapOn = false;
    bool pageTapOn = false;
    bool tickTapOn = false;
    bool tickTap2On = false;
    bool writeTapOn = false;
    std::array<bool, 3> categoryOn{};
    bool pictureOn[10] = {};  // grid picture n of the selected category is shown and takes a tap
    bool cameraOn = false;    // the camera's place takes the photo
    int selectedCategory = 0;
    int gridRow = 0;
    int gridRows = 1;
    int gridColumns = 6;
    int firstCategoryButton = 0;
    int categoryButtonCount = 3;
    int categoryCount = 3;

    // What a photo hides and brings back as it was: the card buttons and the burst.
    std::array<bool, 4> buttonShownBeforePhoto{};
    bool burstShownBeforePhoto = false;
    bool photoUnsaved = false;  // captured, "savePhoto" not sent yet
};
