/*
 * Plays a phone call as a script that pauses for four taps: one on the phone button, then three on
 * the phone itself. Each tap is accepted through its own flag, and the delayed steps it starts arm
 * the next one. The third dialling tap starts friendsCall, which ends the story. The girl's idle
 * loop runs beside all this on her own timeline, so the script never has to restart it.
 */
#include "scenes/GamePlayScenceCallingFriend.h"

#include "engine/core/action.h"
#include "engine/media/sprite.h"
#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/Steps.h"

using namespace engine;

namespace {

// Designated initialisers must keep the order in which StoryRow declares its fields, so a new
// entry goes in at its declared place.
const StoryRow kRow{
    .startPrompt = "sounds/startSP.mp3",
    .ambience = nullptr,
    .stopsEffects = false,
    .sparkleFirst = true,
};

}  // namespace

GamePlayScenceCallingFriend::GamePlayScenceCallingFriend()
    : StoryScene("GamePlayScenceCallingFriend", kRow) {}

Scene* GamePlayScenceCallingFriend::createScene() {
    return storyScene<GamePlayScenceCallingFriend>();
}

void GamePlayScenceCallingFriend::build() {
    backLight = seek(sceneRoot, "backlight");
    girl = seek(sceneRoot, "girl");
    playTimeline(backLight, "CallingLight.csb", "lightAni", true);
    phoneButton = seek(sceneRoot, "Button1");
    mobilePhone = seek(sceneRoot, "Moble1");
    for (int i = 0; i < 3; ++i) dialledNumbers[i] = seek(sceneRoot, "MobiNo" + std::to_string(i + 1));
    for (int i = 0; i < 2; ++i) friends[i] = seek(sceneRoot, "girlpop" + std::to_string(i + 1));
    friendTimelines[0] = playTimeline(friends[0], "CallingPop1.csb");
    friendTimelines[1] = playTimeline(friends[1], "CallingPop2.csb");
    addEyeLens(seek(sceneRoot, "girl"), kCallingGirlEye);

    handHint = Sprite::create("hand-XS.png");
    handHint->setName("hand");
    handHint->setPosition(320, 660);
    addChild(handHint, 3);
    // The hand stays hidden until armDial shows it, and a dialling tap hides it again, so it is
    // seen only while a dialling tap is awaited.
    handHint->setVisible(false);
    shakeNodeEase(handHint, 0, 5, 0.3f);

    // The girl's idle loop, on her own timeline.
    girlTimeline = playTimeline(girl, "Skel_CallingGirl.csb");
    // One round lasts 1.5 + 4 + 5.5 + 6 = 17 s. The closing wait gives the cap animation its time
    // before the round starts again; without it "Breath" would cut in after 1.5 s.
    Steps(this)
        .after(1.5, [this] { girlTimeline->play("Breath", false); })
        .after(4, [this] { girlTimeline->play("lipandHair", false); })
        .after(5.5, [this] { girlTimeline->play("CapAni", false); })
        .wait(6)
        .forever();
}

// A camera picture without behaviour, beneath the next and home buttons.
void GamePlayScenceCallingFriend::leadingButtons() {
    Sprite* camera = Sprite::create("camera.png");
    camera->setName("camera");
    camera->setPosition(410, 900);
    addChild(camera, 1);
}

// A frame nothing shows.
void GamePlayScenceCallingFriend::moreButtons() {
    Sprite* frame = Sprite::create("frame.png");
    frame->setAnchorPoint({0, 0});
    frame->setPosition(0, 0);
    frame->setVisible(false);
    addChild(frame, 20);
}

// The phone button takes a tap only after 1 + 1.5 + 3 + 2 + 1.5 = 9 s. Before that the four flags
// are false and a touch has no effect on the script.
void GamePlayScenceCallingFriend::opening() {
    Steps(this)
        .after(1, [this] { sceneTimeline->play("GirlPopUpComing", false); })
        .after(1.5, [this] { friendTimelines[0]->play("lipsAni", true); })
        .after(3,
               [this] {
                   praise(Praise::Burst);
                   // "lipsAni" was started as a loop, so it must be held here or the friend would
                   // go on talking while the pop-up leaves.
                   friendTimelines[0]->holdAt(50);
                   sceneTimeline->play("GirlPopUpout", false);
               })
        .after(2,
               [this] {
                   friendTimelines[0]->play("ShowText", false);
                   sceneTimeline->play("PhoneButtonComing", false);
               })
        .after(1.5,
               [this] {
                   sceneTimeline->play("PhoneButtonAni", true);
                   armTap(phoneButtonOn, phoneButton);
               })
        .run();
}

bool GamePlayScenceCallingFriend::storyTouchBegan(Vec2 p) {
    if (tapped(phoneButtonOn, p)) {
        sceneTimeline->pause();
        sceneTimeline->play("RemovePhoneButton", false);
        mobilePhone->setVisible(true);
        Steps(this).after(1, [this] { armDial(0); }).run();
    }
    // The three dialling taps share one target, the whole phone, so only the flags tell them
    // apart. The 1 s delay before the next flag is armed keeps one touch from counting twice.
    for (int dial = 0; dial < 3; ++dial) {
        if (!tapped(*dialOn[dial], p)) continue;
        handHint->setVisible(false);
        dialledNumbers[dial]->setVisible(true);
        // Dial 0 arms 1 and dial 1 arms 2. Dial 2 must branch off, because armDial(3) would index
        // past the end of dialOn.
        if (dial < 2)
            Steps(this).after(1, [this, dial] { armDial(dial + 1); }).run();
        else
            friendsCall();
    }
    return true;
}

// Takes 0 to 2. The flag is reached through a pointer, so armTap works on the member itself.
void GamePlayScenceCallingFriend::armDial(int dial) {
    praise(Praise::Burst);
    handHint->setVisible(true);
    armTap(*dialOn[dial], mobilePhone);
}

// The move takes 1 s and does not block, so callers leave at least that long before a step that
// relies on the friend having arrived.
void GamePlayScenceCallingFriend::moveFriend(int friendIndex, Vec2 to) {
    friends[friendIndex]->runAction(ElasticInOut::create(MoveTo::create(1, to)));
}

void GamePlayScenceCallingFriend::friendsCall() {
    // The friends talk in turn: the first from 2.5 s to 5.5 s, the second from 6.5 s to 9.5 s
    // after the last dialling tap. Each lip loop is paused explicitly, since it would not stop by
    // itself.
    Steps(this)
        .after(1,
               [this] {
                   praise(Praise::Burst);
                   moveFriend(0, {204, 355.99f});
               })
        .after(1.5, [this] { friendTimelines[0]->play("lipsAni1", true); })
        .after(3,
               [this] {
                   friendTimelines[0]->pause();
                   moveFriend(1, {702, 177.59f});
               })
        .after(1, [this] { friendTimelines[1]->play("lipAni", true); })
        .after(3,
               [this] {
                   for (Node* number : dialledNumbers) number->setVisible(false);
                   mobilePhone->setVisible(false);
                   friendTimelines[1]->pause();
                   // Each friend leaves along one axis: the first keeps x at 204 and moves in y,
                   // the second keeps y at 177.59 and moves in x. The story ends 1 s later, when
                   // both moves are through.
                   moveFriend(0, {204, 1200.99f});
                   moveFriend(1, {1200, 177.59f});
               })
        .after(1,
               [this] {
                   praise(Praise::Burst);
                   storyOver();
               })
        .run();
}
