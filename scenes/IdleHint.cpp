#include "scenes/IdleHint.h"

#include <jansson.h>

#include <algorithm>
#include <cmath>

#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "engine/platform/application.h"
#include "engine/platform/targets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/StoryScene.h"
#include "services/SettingsKeys.h"

using namespace engine;

namespace {

constexpr const char* kHandFile = "hintHand.csb";
constexpr float kWay = 100;  // the length of the hand's way in the scene file's unit frame
// The idle time before the first hint, then the gaps before the next ones.
constexpr double kFirst = 6, kSecond = 10, kLater = 15;

// The hand's animation of a gesture has the gesture's name: "tap", "drag", "rub".
const char* animationOf(Gesture g) {
    return gestureName(targetGesture(g));
}

}  // namespace

IdleHint* IdleHint::addTo(StoryScene* story) {
    auto* hint = new IdleHint(story);
    hint->releaseLater();
    hint->setName("hint");
    story->addChild(hint, 30);
    hint->startUpdates();
    return hint;
}

bool IdleHint::enabled() {
    std::string option = LaunchOptions::current().gameOption("hints");
    if (!option.empty()) return option == "on";
    return Settings::instance()->readBool(key::hints, true);
}

IdleHint::IdleHint(StoryScene* s) : story(s) {
    root = SceneFile::loadNode(kHandFile);
    addChild(root);
    timeline = SceneFile::loadTimeline(kHandFile);
    root->runAction(timeline);  // the loaded pose shows nothing (hand and box at opacity 0)
    way = seek(root, "way");
    keep = seekPath(way, {"hand", "keep"});
    turn = seek(keep, "turn");
    area = seek(root, "area");
    setVisible(false);
}

void IdleHint::restart() {
    end();
    idle = 0;
    due = kFirst;
    shown = 0;
    startedAt = Stage::instance()->getGameTime();
}

void IdleHint::end() {
    if (shownFor.empty()) return;
    shownFor.clear();
    timeline->pause();
    setVisible(false);
}

void IdleHint::targetArmed() {
    restart();
}

void IdleHint::targetTook() {
    lastTake = Stage::instance()->getGameTime();
    restart();
}

void IdleHint::update(float dt) {
    const std::vector<ArmedTarget>& armed = story->armedTargets();
    bool changed = armed.size() != seen.size();
    for (size_t i = 0; !changed && i < armed.size(); ++i) changed = armed[i].node != seen[i].node;
    if (changed) {
        // The prompt that armed a new target: the last one asked for since the take before.
        std::vector<Seen> now;
        for (const ArmedTarget& t : armed) {
            auto old = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.node == t.node; });
            std::string prompt = old != seen.end() ? old->prompt
                                 : story->lastSpeechAt() >= lastTake ? story->lastSpeech()
                                                                     : std::string();
            now.push_back({t.node, prompt});
        }
        seen = std::move(now);
        // A hint whose target was taken back ends.
        if (!shownFor.empty() && std::none_of(armed.begin(), armed.end(), [&](const ArmedTarget& t) {
                return t.node->getName() == shownFor;
            }))
            end();
    }
    if (!story->childCanAct()) return end();
    if (!shownFor.empty() && !timeline->isPlaying()) end();  // played to its end
    // The count runs while a target can be seen (armed targets hidden for now wait for their turn).
    auto target = std::find_if(armed.begin(), armed.end(), [this](const ArmedTarget& t) {
        return onScreen({.node = t.node, .box = story->toWorldTransform().applyToRect(boxOf(t))});
    });
    if (target == armed.end()) return;
    // The frame the count started in (an arming by a step of this frame) does not count.
    if (Stage::instance()->getGameTime() > startedAt + 1e-9) idle += dt;
    if (idle + 1e-6 < due || story->speaking() || !enabled()) return;
    show(*target);
    due += shown++ == 0 ? kSecond : kLater;
}

// The layer's coordinates (the story's hit boxes, places and areas are in them).
Rect IdleHint::boxOf(const ArmedTarget& t) const {
    return t.ownBox ? t.box : story->fromWorldTransform().applyToRect(worldBoxOf(t.node));
}

void IdleHint::fit(const ArmedTarget& t) {
    Rect box = boxOf(t);
    Vec2 from{box.getMidX(), box.getMidY()};
    float rotation = 0, stretchX = 1, stretchY = 1;
    if (t.gesture == Gesture::Drag) {
        Vec2 to{t.place.getMidX(), t.place.getMidY()};
        Vec2 d = to - from;
        float length = std::max(1.0f, std::sqrt(d.x * d.x + d.y * d.y));
        rotation = -float(std::atan2(d.y, d.x) * 180 / M_PI);
        stretchX = length / kWay;
    } else if (t.gesture == Gesture::Rub) {
        from = {t.area.getMidX(), t.area.getMidY()};
        stretchX = std::max(1.0f, t.area.size.width) / kWay;
    }
    way->setPosition(from);
    way->setRotation(rotation);
    way->setScale(stretchX, stretchY);
    keep->setScale(1 / stretchX, 1 / stretchY);
    turn->setRotation(-rotation);
    const Rect& shownBox = t.gesture == Gesture::Drag ? t.place : t.gesture == Gesture::Rub ? t.area : box;
    Size unit = area->getContentSize();
    area->setPosition(shownBox.getMidX(), shownBox.getMidY());
    if (unit.width > 0 && unit.height > 0)
        area->setScale(shownBox.size.width / unit.width, shownBox.size.height / unit.height);
}

void IdleHint::show(const ArmedTarget& t) {
    fit(t);
    shownFor = t.node->getName();
    setVisible(true);
    timeline->play(animationOf(t.gesture), false);
    Trace::get().record("hint", {{"node", jsonText(shownFor)}, {"gesture", json_string(animationOf(t.gesture))}});
    auto prompt = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.node == t.node; });
    if (prompt != seen.end() && !prompt->prompt.empty()) story->playEffect(prompt->prompt, false);
}
