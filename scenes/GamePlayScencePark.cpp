/*
 * Makes the party invitation: the player picks a restaurant in the book, the card's text is
 * written, pictures are put on the card, and the result is photographed. The book and writing
 * stages run as chains, each tap starting Steps that arm the next tap. After writing, the player
 * moves freely between categories, whose flags stay set, and pictures chosen from the grid. The
 * camera hides the controls, captures a frame and gets them back in onScreenShot(). photoUnsaved
 * links that callback with savePhoto() and onExit(), so that a photo taken is still saved when the
 * scene is left early.
 */
#include "scenes/GamePlayScencePark.h"

#include "ads/JavaBridge.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/Steps.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .startPrompt = "invitation-card/speaking/start.mp3",
    .promptDelay = 0.2,
    .nextPlace = {300, 900},
    .soundPlace = {590, 900},
};

// Shared by the capture, which is given this name, and flyPhoto(), which loads the picture back
// from the data folder; the two must agree.
constexpr const char* kPhotoFile = "GalleryImageName.png";

// The text lines' places on the card, line 1 to 4.
const Vec2 kLinePlaces[4] = {{225, 364}, {246, 326}, {263, 288}, {307, 214}};
// The grid pictures' places along the grid, picture 1 to 6.
const Vec2 kGridPlaces[6] = {{137, 73}, {212, 73}, {300, 73}, {385, 73}, {472, 73}, {555, 73}};

}  // namespace

GamePlayScencePark::GamePlayScencePark() : StoryScene("GamePlayScencePark", kRow) {}

Scene* GamePlayScencePark::createScene() {
    return storyScene<GamePlayScencePark>();
}

void GamePlayScencePark::build() {
    father = seek(sceneRoot, "boy");
    fatherTimeline = playTimeline(father, "Skel_dady.csb");
    mother = seek(sceneRoot, "mommy");
    motherTimeline = playTimeline(mother, "Skel_MomyChild_1.csb");
    bubbles = seek(sceneRoot, "popup");
    bubblesTimeline = playTimeline(bubbles, "S1_popupLayer.csb");
    book = seek(sceneRoot, "book");
    bookTimeline = playTimeline(book, "S1_bookLayer.csb");
    bookButton = seek(book, "book");
    card = seek(sceneRoot, "card");
    cardTimeline = playTimeline(card, "S1_invitationCard.csb");
    card->setVisible(false);

    for (int i = 0; i < 4; ++i) {
        cardButtons[i] = seek(card, "btn" + std::to_string(i));
        RevealBar* line = RevealBar::create(Sprite::create("ParkScene/tx" + std::to_string(i + 1) + ".png"));
        // Axis, start point and anchor all lie at the left edge, so a line grows rightwards from
        // its place. At 0 percent nothing of it shows until fillLine() runs.
        line->setRevealAxes({1, 0});
        line->setRevealFrom({0, 0.5f});
        line->setAnchorPoint({0, 0.5f});
        line->setPercent(0);
        line->setPosition(kLinePlaces[i]);
        addChild(line, 10);
        textLines[i] = line;
    }
    camera = seek(sceneRoot, "camera");

    itemGrid = seek(card, "grid2");
    itemGrid->setVisible(false);
    itemGrid->setZOrder(20);
    // Every picture starts hidden, as gridFunOut leaves them: a hidden grid takes no taps.
    for (int c = 0; c < categoryCount; ++c)
        for (int n = 0; n < gridColumns; ++n) {
            // Only row 0 is filled, which is why the other loops test each entry for null. Column
            // 2 shows "small/3.png"; choosing it puts "3.png" from the same category path on the
            // card.
            Sprite* picture = Sprite::create(categoryPaths[c] + "small/" + std::to_string(n + 1) + ".png");
            picture->setName(numbered("gridPicture", n + 1));
            picture->setPosition(kGridPlaces[n]);
            picture->setVisible(false);
            itemGrid->addChild(picture, 3);
            gridPictures[c][0][n] = picture;
        }
    for (int c = 0; c < categoryCount; ++c) cardItems[c] = seekAs<Sprite>(card, "item" + std::to_string(c));

    penLayer = SceneFile::loadNode("S1_penLayer.csb");
    penLayer->setPosition(373, 500);
    penLayer->setAnchorPoint({0, 0});
    // One above the text lines' order of 10, so the pen is drawn over the writing.
    addChild(penLayer, 11);
    penLayer->setVisible(false);
    penTimeline = playTimeline(penLayer, "S1_penLayer.csb");
    // The pen rests at its start, hidden, until writeCard() plays its clips.
    penTimeline->holdAt(0);
    // The camera's place takes the photo from the start, whether the camera is shown or not.
    armTap(cameraOn, camera);
}

// The start prompt itself is the story base's (the StoryRow's promptDelay), 0.2 s after the entry.
void GamePlayScencePark::opening() {
    // Steps given to alongside() do not hold up the chain. The third line is spoken at 9.2 s and
    // the fourth at 12.1 s, the book slides in at 13.4 s and its button takes taps at 14.5 s.
    Steps(this)
        .after(0.2, [this] { sceneTimeline->play("characterAnim", false); })
        .after(1.1,
               [this] {
                   motherTimeline->play("momAnim", true);
                   fatherTimeline->play("dadyAnim", true);
               })
        .after(1.6,
               [this] {
                   bubbles->setVisible(true);
                   bubblesTimeline->play("popAnim1", false);
               })
        .after(0.5, [this] { playEffect("invitation-card/speaking/popups (2).mp3", false); })
        .after(2.3, [this] { playEffect("invitation-card/speaking/popups (1).mp3", false); })
        .after(3.3, [this] { bubblesTimeline->play("popAnim2", false); })
        .alongside(0.2, say("invitation-card/speaking/popup-3.mp3"))
        .wait(2.9)
        .alongside(0.2, say("invitation-card/speaking/popup-4.mp3"))
        .after(1.5, [this] { bookTimeline->play("bookBtnMove", false); })
        .after(1.1,
               [this] {
                   bookTimeline->play("bookAnimate", true);
                   armTap(bookTapOn, bookButton);
               })
        .run();
}

bool GamePlayScencePark::storyTouchBegan(Vec2 p) {
    if (tapped(bookTapOn, p)) openBook();
    if (tapped(pageTapOn, p)) pickRestaurant();
    if (tapped(tickTapOn, p)) tickRestaurant();
    if (tapped(tickTap2On, p)) confirmRestaurant();
    if (tapped(writeTapOn, p)) writeCard();
    // Passing true lets a category's flag survive the tap, so the button's visibility is tested as
    // well: a hidden button must not open its category.
    for (int j = firstCategoryButton; j < firstCategoryButton + categoryButtonCount; ++j) {
        if (cardButtons[j]->isVisible() && tapped(categoryOn[j - firstCategoryButton], p, true)) {
            openCategory(j - firstCategoryButton);
            // Leaving here matters: openCategory() arms the grid pictures at once, and going on
            // would test this same touch against them.
            return false;
        }
    }
    for (int row = 0; row < gridRows; ++row)
        for (int n = 0; n < gridColumns; ++n) {
            // pictureOn is kept per column only; the chosen category and the row decide which
            // picture a column stands for.
            Sprite* picture = gridPictures[selectedCategory][row][n];
            if (picture && tapped(pictureOn[n], p)) {
                dressCard(n + 1);
                // The break leaves only the column loop, so row is pushed to its end to stop the
                // outer loop too.
                row = gridRows;
                break;
            }
        }
    // The camera's place takes the photo whether the camera is shown or not.
    if (tapped(cameraOn, p, true)) takePhoto();
    return true;
}

void GamePlayScencePark::openBook() {
    playEffect("selection.mp3", false);
    // The spoken hint comes at 0.7 s, beside the chain, and the page takes taps at 1.3 s.
    Steps(this)
        .after(0.1,
               [this] {
                   card->setVisible(true);
                   bookTimeline->play("bookBtnBack", false);
               })
        .alongside(0.6, say("invitation-card/speaking/choosing-retaurant.mp3"))
        .after(1.2,
               [this] {
                   bookTimeline->play("arowPointer", true);
                   restaurantPage = seek(book, "page2");
                   armTap(pageTapOn, restaurantPage);
               })
        .run();
}

void GamePlayScencePark::pickRestaurant() {
    playEffect("invitation-card/restaurant-selection.mp3", false);
    Steps(this)
        .after(0.4, [this] { bookTimeline->play("pageTurn1", false); })
        .after(1.2,
               [this] {
                   // Kept in a member because tickRestaurant() arms this same node again, under a
                   // second flag. pickRestaurant() therefore has to come before it.
                   restaurantTick = seek(book, "tick1");
                   armTap(tickTapOn, restaurantTick);
               })
        .run();
}

void GamePlayScencePark::tickRestaurant() {
    playEffect("invitation-card/restaurant-selection.mp3", false);
    // The tick takes its second tap only 4 s after the first, when the page turn started at 0.5 s
    // has had 3.5 s to play.
    Steps(this)
        .after(0.5,
               [this] {
                   praise();
                   bookTimeline->play("pageTurh2", false);
               })
        .after(3.5, [this] { armTap(tickTap2On, restaurantTick); })
        .run();
}

void GamePlayScencePark::confirmRestaurant() {
    playEffect("selection.mp3", false);
    // The book goes at 1.9 s and the bubble clip starts at 3.8 s. The nested chain speaks at 4.5 s
    // and 7.4 s without delaying the outer one, which starts the card's clip at 10.9 s and arms
    // the write button at 12.4 s.
    Steps(this)
        .after(0.4,
               [this] {
                   bookTimeline->play("animation0", false);
                   praise();
               })
        .after(1.5, [this] { book->setVisible(false); })
        .after(0.7, [this] { praise(); })
        .after(1.2, [this] { bubblesTimeline->play("popAnim3", false); })
        .alongside(Steps(this)
                       .after(0.7, say("invitation-card/speaking/popup-5.mp3"))
                       .after(2.9, say("invitation-card/speaking/popup-6.mp3")))
        .after(7.1, [this] { cardTimeline->play("fateOutAnim", false); })
        .after(1.5,
               [this] {
                   armTap(writeTapOn, cardButtons[3]);
                   scaleUpDown(cardButtons[3], 0.5f, 1.0f, 1.2f);
               })
        .run();
}

void GamePlayScencePark::fillLine(int line, double seconds) {
    textLines[line]->runAction(RevealFromTo::create(seconds, 0, 100));
}

void GamePlayScencePark::writeCard() {
    playEffect("selection.mp3", false);
    // The write button is used once and stays hidden; takePhoto() records that state so that the
    // photo does not bring it back.
    cardButtons[3]->setVisible(false);
    // The lines start at 0.5, 2.5, 3.5 and 4.5 s, each with its own pen clip. The pencil sound
    // loops the whole time and needs the stop at 5.5 s. The categories open up at 6.5 s.
    Steps(this)
        .after(0.5,
               [this] {
                   penLayer->setVisible(true);
                   playEffect("invitation-card/Pencil Sounds.mp3", true);
                   penTimeline->play("penAnim1", false);
                   fillLine(0, 1);
               })
        .after(2,
               [this] {
                   penTimeline->play("penAnim2", false);
                   fillLine(1, 1);
               })
        .after(1,
               [this] {
                   penTimeline->play("penAnim3", false);
                   fillLine(2, 1);
               })
        .after(1,
               [this] {
                   penTimeline->play("penAnim4", false);
                   fillLine(3, 0);
               })
        .after(1,
               [this] {
                   stopAllEffect();
                   penLayer->setVisible(false);
               })
        .after(1,
               [this] {
                   praise();
                   for (int c = 0; c < categoryButtonCount; ++c) {
                       // Category c belongs to card button firstCategoryButton + c;
                       // storyTouchBegan() subtracts the same offset to get back to the category.
                       armTap(categoryOn[c], cardButtons[firstCategoryButton + c]);
                       scaleUpDown(cardButtons[firstCategoryButton + c], 0.5f, 1.0f, 1.2f);
                   }
               })
        .run();
}

// The flags stay set: a category opens again any number of times.
void GamePlayScencePark::openCategory(int category) {
    // Set before gridFun(), which reads it to decide which pictures to show.
    selectedCategory = category;
    cardTimeline->pause();
    itemGrid->setVisible(true);
    gridFun();
    // Played after gridFun(), whose stopAllEffect() would otherwise cut it off.
    playEffect("selection.mp3", false);
    camera->setVisible(true);
}

// A shown picture takes a tap in its box in layer coordinates (through the grid).
void GamePlayScencePark::gridFun() {
    // Every category is hidden first, because the player may switch from one to another without
    // choosing a picture, and the categories share the same places in the grid.
    for (int c = 0; c < categoryCount; ++c)
        for (int row = 0; row < gridRows; ++row)
            for (int n = 0; n < gridColumns; ++n)
                if (gridPictures[c][row][n]) gridPictures[c][row][n]->setVisible(false);
    stopAllEffect();
    for (int n = 0; n < gridColumns; ++n)
        if (Sprite* picture = gridPictures[selectedCategory][gridRow][n]) {
            picture->setVisible(true);
            armTap(pictureOn[n], picture, getChildRect(itemGrid, picture));
        }
}

void GamePlayScencePark::gridFunOut() {
    for (int c = 0; c < categoryCount; ++c)
        for (int row = 0; row < gridRows; ++row)
            for (int n = 0; n < gridColumns; ++n)
                if (gridPictures[c][row][n]) gridPictures[c][row][n]->setVisible(false);
    // storyTouchBegan() does not look at a picture's visibility, so hiding the pictures is not
    // enough: their flags must go too.
    for (bool& on : pictureOn) disarm(on);
    itemGrid->setVisible(false);
}

// picture counts from 1, matching the file names, so column 0 arrives here as 1. A second choice
// in the same category replaces the first, since each category has a single item on the card.
void GamePlayScencePark::dressCard(int picture) {
    playEffect("selection.mp3", false);
    Sprite* item = cardItems[selectedCategory];
    item->setVisible(true);
    changeTexture(item, categoryPaths[selectedCategory] + std::to_string(picture) + ".png");
    gridFunOut();
}

void GamePlayScencePark::takePhoto() {
    // The camera's flag stays set after a tap, so closing the touch gate is what prevents a second
    // capture before onScreenShot() opens it again.
    disableSceneTouch();
    playEffect("camera.mp3", false);
    playEffect("completion.mp3", false);
    // The visibilities are recorded before the loop below hides everything; read afterwards they
    // would all be false.
    burstShownBeforePhoto = burstParticle->isVisible();
    for (int i = 0; i < 4; ++i) buttonShownBeforePhoto[i] = cardButtons[i]->isVisible();
    // The casts give the list a single element type, without which the loop could not deduce it
    // from the mixed pointer types.
    for (Node* n :
         {static_cast<Node*>(burstParticle), static_cast<Node*>(nextButton), static_cast<Node*>(homeButton),
          camera, cardButtons[0], cardButtons[1], cardButtons[2], cardButtons[3]})
        n->setVisible(false);
    // The frame is captured at scale 1; onScreenShot() puts the scene's own scale back through
    // setSceneScale().
    Node::setScale(1.0f);
    TextureStore::instance()->dropAll();
    // The capture completes after the frame is drawn; a scene left by then is gone.
    WeakRef<GamePlayScencePark> self(this);
    captureFrame(
        [self](bool ok, const std::string& path) {
            if (GamePlayScencePark* scene = self.get()) scene->onScreenShot(ok, path);
        },
        kPhotoFile);
}

// Whatever the capture's outcome, the scene comes back as the photo found it (the card buttons
// and the burst as they were, the gate open, next, home and the camera shown); only a photo
// taken flies away and is saved. The banner shrink comes before and after the buttons, as at the
// birthday's photo: each sends its message to the Java side.
void GamePlayScencePark::onScreenShot(bool succeeded, const std::string& path) {
    setSceneScale(this);
    // Restores each button from its record instead of showing all four, as the write button has
    // normally been used and hidden by now.
    for (int i = 0; i < 4; ++i) cardButtons[i]->setVisible(buttonShownBeforePhoto[i]);
    setSceneScale(this);
    burstParticle->setVisible(burstShownBeforePhoto);
    enableSceneTouch();
    nextButton->setVisible(true);
    homeButton->setVisible(true);
    camera->setVisible(true);
    if (!succeeded) {
        log("invitation card: the photo could not be written to %s", path.c_str());
        return;
    }
    // Set before the flight because the save comes only 2.2 s later. If the scene is left in
    // between, onExit() finds the mark and saves the photo then.
    photoUnsaved = true;
    flyPhoto();
}

void GamePlayScencePark::savePhoto() {
    // Cleared with the save, so that onExit() does not send the message a second time.
    photoUnsaved = false;
    JavaBridge::sendMessage("savePhoto");
}

void GamePlayScencePark::onExit() {
    if (photoUnsaved) savePhoto();
    StoryScene::onExit();
}

// Expects the captured file to be in the data folder, so it is called only after a capture that
// succeeded.
void GamePlayScencePark::flyPhoto() {
    Sprite* photo = Sprite::create(Files::instance()->dataFolder() + kPhotoFile);
    photo->setPosition(320, 480);
    addChild(photo, 40);
    Size window = Stage::instance()->pixelSize();
    // Measured while the photo still has its own size, before the scale is set from it.
    Size box = photo->getBoundingBox().size;
    // Fits the photo to half the window in each direction separately. With a window 720 wide, a
    // photo 720 wide gets 0.5 and one 1440 wide gets 0.25.
    photo->setScale(window.width / box.width * 0.5f, window.height / box.height * 0.5f);
    // Divides out the surface's vertical scale, so the photo shrinks to the same final size on any
    // surface: at a scale of 0.5 the target is 0.3, which comes out as 0.15 again.
    float away = 0.15f / Stage::instance()->surface()->getScaleY();
    // The flight takes 1 s (the scale; the move is over after 0.5 s).
    Steps(this)
        .after(1,
               [photo, away] {
                   photo->runAction(Spawn::create(CubicIn::create(MoveTo::create(0.5, {480, -130})),
                                                  ScaleTo::create(1, away)));
               })
        .after(1 + 0.2, [this] { savePhoto(); })
        .after(1, [this] { playEffect("congradulation.mp3", false); })
        .run();
}
