/*
 * Finds the running scene's Expectations and turns its armed targets into JSON fields and into a
 * yes or no on whether a finger can find them. Boxes are compared and written in design
 * coordinates, which worldBoxOf yields for a node.
 */
#include "engine/platform/targets.h"

#include <jansson.h>

#include "engine/core/node.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"

namespace engine {

const char* gestureName(TargetGesture g) {
    switch (g) {
        case TargetGesture::Drag: return "drag";
        case TargetGesture::Rub: return "rub";
        case TargetGesture::Tap: break;
    }
    return "tap";
}

Expectations* Expectations::ofRunningScene() {
    Scene* s = Stage::instance()->runningScene();
    if (!s) return nullptr;
    // Only direct children of the scene are tried, and the first match wins.
    for (auto& c : s->getChildren())
        if (auto* e = dynamic_cast<Expectations*>(c.get())) return e;
    return nullptr;
}

json_t* targetFields(const ExpectedTarget& t) {
    auto box = [](const Rect& r) { return json_pack("[ffff]", r.origin.x, r.origin.y, r.size.width, r.size.height); };
    json_t* o = json_object();
    json_object_set_new(o, "node", jsonText(t.node ? t.node->getName() : ""));
    json_object_set_new(o, "gesture", json_string(gestureName(t.gesture)));
    json_object_set_new(o, "box", box(t.box));
    if (t.gesture == TargetGesture::Drag) json_object_set_new(o, "place", box(t.place));
    if (t.gesture == TargetGesture::Rub) {
        json_object_set_new(o, "area", box(t.area));
        json_object_set_new(o, "moves", json_integer(t.moves));
    }
    return o;
}

Rect worldBoxOf(const Node* n) {
    Node* p = n->getParent();
    Rect box = n->getBoundingBox();
    // A bounding box is in the parent's coordinates, so the parent's transform is applied; the
    // node's own would count its position and scale twice.
    return p ? p->toWorldTransform().applyToRect(box) : box;
}

bool onScreen(const ExpectedTarget& t) {
    Node* n = t.node;
    if (!n || !n->isRunning() || !n->isVisibleInTree() || n->shownOpacity() == 0) return false;
    const Rect& b = t.box;
    Size design = Stage::instance()->designSize();
    // The size test comes on top of the intersection, so an empty box inside the design area does
    // not count.
    return b.size.width > 0 && b.size.height > 0 && b.intersectsRect(Rect(0, 0, design.width, design.height));
}

}  // namespace engine
