#pragma once
// Input events and the input router.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"

namespace engine {

class Node;

// One finger. Positions are kept in view coordinates (screen pixels, origin top left); the
// location is in design coordinates (origin bottom left), as the stage converts it.
class Touch {
public:
    int getId() const { return id_; }
    Vec2 viewPoint() const { return view_; }
    Vec2 getLocation() const;
    Vec2 previousPoint() const;
    Vec2 startPoint() const;
    Vec2 getDelta() const { return getLocation() - previousPoint(); }

    void setTouchInfo(int id, Vec2 view);  // used by the dispatcher

private:
    friend class InputRouter;
    int id_ = 0;
    Vec2 view_, prevView_, startView_;
    bool started_ = false;
};

enum class KeyCode { None, Escape, Back, Backspace, Enter, Space, Other };
const char* keyName(KeyCode k);  // "back" for the back key (escape, backspace, back)

struct Acceleration {
    double x = 0, y = 0, z = 0, timestamp = 0;
};

class Event {
public:
    enum class Type { Touch, Keyboard, Acceleration, Custom };
    explicit Event(Type t) : type_(t) {}
    Type getType() const { return type_; }
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    Node* targetNode() const { return target_; }
    void setCurrentTarget(Node* n) { target_ = n; }

private:
    Type type_;
    bool stopped_ = false;
    Node* target_ = nullptr;
};

class Listener : public Ref {
public:
    enum class Type { Touch, Keyboard, Acceleration, PhysicsContact };
    Type getType() const { return type_; }
    Node* boundNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }
    bool isRegistered() const { return registered_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }

protected:
    explicit Listener(Type t) : type_(t) {}

private:
    friend class InputRouter;
    Type type_;
    Node* node_ = nullptr;   // scene-graph priority when set
    int fixedPriority_ = 0;  // fixed priority otherwise (< 0 before nodes, > 0 after)
    bool registered_ = false;
    bool removed_ = false;  // removed while a dispatch runs; dropped when it ends
    bool enabled_ = true;
    unsigned order_ = 0;
};

class TouchListener : public Listener {
public:
    static TouchListener* create();
    void setExclusive(bool s) { swallow_ = s; }
    bool isExclusive() const { return swallow_; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    TouchListener() : Listener(Type::Touch) {}
    friend class InputRouter;
    bool swallow_ = false;
};

class KeyListener : public Listener {
public:
    static KeyListener* create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

private:
    KeyListener() : Listener(Type::Keyboard) {}
};

class TiltListener : public Listener {
public:
    static TiltListener* create(std::function<void(Acceleration*, Event*)> fn);
    std::function<void(Acceleration*, Event*)> onAcceleration;

private:
    TiltListener() : Listener(Type::Acceleration) {}
};

// Contacts never fire here (there is no simulation); the game only registers one.
class PhysicsContact;
class ContactListener : public Listener {
public:
    static ContactListener* create();
    std::function<bool(PhysicsContact&)> onContactBegin;
    std::function<bool(PhysicsContact&)> onContactPreSolve;
    std::function<void(PhysicsContact&)> onContactPostSolve;

private:
    ContactListener() : Listener(Type::PhysicsContact) {}
};

// The device's accelerometer, switched on by screens that listen to tilts. A desktop has none, so
// acceleration events only come from dispatchAcceleration.
void setTiltEnabled(bool on);
bool isTiltEnabled();

enum class TouchPhase { Began, Moved, Ended, Cancelled };
const char* touchPhaseName(TouchPhase p);

// Delivers input to listeners. Node-bound listeners (scene-graph priority) are ordered front to
// back by their node's drawing order and get nothing while their node is not running; of two
// listeners on the same node the one added later comes first. Fixed-priority listeners with
// priority < 0 come before them, > 0 after them (ascending; same priority in the order added).
// Removing listeners is safe from inside a callback: a removed listener gets nothing more.
//
// A touch goes on Began to the touch listeners in that order until one that swallows claims it;
// its moves, end and cancel go only to the listeners that claimed it, in the same order. Every
// touch and key that arrives is recorded in the trace, also while the dispatcher is disabled;
// a disabled dispatcher delivers nothing, except that a touch claimed before ends with a cancel
// so no listener is left holding it.
class InputRouter {
public:
    ~InputRouter();
    void addForNode(Listener* l, Node* node);
    void addWithPriority(Listener* l, int priority);
    void removeEventListener(Listener* l);
    void removeListenersOf(Node* node, bool recursive = false);
    void removeAllListeners();
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    size_t listenerCount() const;

    // Input from the platform layer or the driver. Positions in view coordinates (pixels).
    void dispatchTouch(TouchPhase phase, int id, Vec2 viewPos);
    void dispatchKey(KeyCode key, bool pressed);
    void dispatchAcceleration(const Acceleration& acc);
    // Ends every touch in progress with a cancel (used when the app goes to the background).
    void cancelAllTouches();
    // Touches that began while input was on, and those of them that a listener claimed.
    unsigned long touchesOffered() const { return offered_; }
    unsigned long touchesClaimed() const { return claimed_; }

private:
    // A touch in progress and the listeners that claimed it (in delivery order).
    struct TouchState {
        Touch touch;
        std::vector<TouchListener*> claimants;
    };
    class Dispatching;
    bool admit(Listener* l);
    static void markRemoved(Listener* l);
    void markForTarget(Node* node, bool recursive);
    std::vector<Listener*> ordered(Listener::Type type);
    void deliver(const TouchState& state, TouchPhase phase);
    void purgeRemoved();
    std::vector<RefPtr<Listener>> listeners_;
    std::vector<TouchState> touches_;
    bool enabled_ = true;
    unsigned long offered_ = 0, claimed_ = 0;
    int dispatching_ = 0;
    unsigned nextOrder_ = 0;
};

}  // namespace engine
