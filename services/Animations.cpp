/*
 * Helpers that screens inherit: a stored touch flag, endless pulse and shake loops, timeline
 * attachment, an eye lens that follows the touch, and a pixel test. The touch flag lives in the
 * settings store rather than in the object, so all screens share one value. The loops run on the
 * node until its actions are stopped.
 */
#include "services/Animations.h"

#include "engine/core/action.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "engine/media/sprite.h"
#include "engine/scenefile/scenefile.h"
#include "services/PixelCollision.h"
#include "services/SettingsKeys.h"

using namespace engine;

Animations::Animations() {
    // Each new screen switches the stored flag back on, so touch left disabled by an earlier
    // screen does not carry over. Inside a constructor the call reaches this class's version, even
    // when a derived class overrides it.
    enableSceneTouch();
}

void Animations::enableSceneTouch() {
    Settings::instance()->writeBool(key::touchState, true);
}
void Animations::disableSceneTouch() {
    Settings::instance()->writeBool(key::touchState, false);
}
bool Animations::isSceneTouchEnable() const {
    return Settings::instance()->readBool(key::touchState, true);
}

void Animations::runScene(Scene* scene) {
    Stage::instance()->replaceWith(scene, 0.5f);
}

void Animations::scaleUpDown(Node* node, float t, float s1, float s2) {
    // One cycle takes 4 * t: with t = 0.5 the node pulses every 2 seconds. The scales are
    // absolute, so repeats do not add up.
    auto* pulse =
        Sequence::create(Wait::create(t), ScaleTo::create(t, s1), Wait::create(t), ScaleTo::create(t, s2));
    node->runAction(Forever::create(BounceInOut::create(pulse)));
}

void Animations::shakeNode(Node* node, float dx, float dy, float t) {
    // The two moves cancel out, so the node is back at its start after 2 * t and does not drift.
    node->runAction(
        Forever::create(Sequence::create(MoveBy::create(t, {dx, dy}), MoveBy::create(t, {-dx, -dy}))));
}

void Animations::shakeNodeEase(Node* node, float dx, float dy, float t) {
    auto* pair = Sequence::create(MoveBy::create(t, {dx, dy}), MoveBy::create(t, {-dx, -dy}));
    // The easing spans the pair, not each move, so the fastest part falls at the turning point.
    node->runAction(Forever::create(ExpoInOut::create(pair)));
}

void Animations::changeTexture(Sprite* sprite, const std::string& picture) {
    if (sprite) sprite->setTexture(picture);
}

Timeline* Animations::playTimeline(Node* node, const char* file, const char* animation, bool loop) {
    Timeline* timeline = SceneFile::loadTimeline(file);
    node->runAction(timeline);
    if (animation) timeline->play(animation, loop);
    return timeline;
}

Rect Animations::getChildRect(Node* parent, Node* child) {
    Rect box = child->getBoundingBox();
    box.origin = parent->toParentTransform().apply(box.origin);
    return box;
}

void Animations::iMover(float reach, Node* node, Vec2 rest, Vec2 touch) {
    // A running shake or other action would go on changing the position set below.
    node->stopAllActions();
    Vec2 eye = node->localToWorld(node->getPosition());
    log("eye position  = %f,%f", eye.x, eye.y);
    int quadrant = 0;
    if (touch.x > eye.x && touch.y > eye.y)
        quadrant = 1;
    else if (touch.x < eye.x && touch.y > eye.y)
        quadrant = 2;
    else if (touch.x < eye.x && touch.y < eye.y)
        quadrant = 3;
    else if (touch.x > eye.x && touch.y < eye.y)
        quadrant = 4;
    if (quadrant == 0) {
        node->setPosition(eye);
    } else {
        // The shift is scaled by the distance to the right and top edges; an eye standing on (or
        // past) an edge does not shift along that axis.
        float toRight = 640 - eye.x, toTop = 960 - eye.y;
        // With reach 10, eye.x 320 and touch.x 480 the shift is 10 * 160 / 320 = 5. The sign of
        // the difference gives the direction, so all four quadrants share the formula.
        float x = toRight > 0 ? rest.x + reach * (touch.x - eye.x) / toRight : rest.x;
        float y = toTop > 0 ? rest.y + reach * (touch.y - eye.y) / toTop : rest.y;
        node->setPosition(x, y);
    }
    log("%d", quadrant);
}

void Animations::addBlackBand() {
    Sprite* band = Sprite::create("black.png");
    band->setName("black");
    band->setContentSize({640, 960});  // the picture stretched over a screen, whatever its own size
    band->setAnchorPoint({0, 0});
    band->setScale(9.8f, 10);
    band->setPosition(0, 960);
    addChild(band, 20);
}

bool Animations::isPixelTransparentAtLocation(Vec2 point, Sprite* sprite) {
    // A null sprite collides with nothing and therefore counts as transparent.
    return !PixelCollision::getInstance()->collidesWithPoint(sprite, point);
}
