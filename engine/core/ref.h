#pragma once
// Reference counting for engine objects: nodes, actions, listeners.
//
// An object starts with one reference owned by whoever created it; create() functions hand that
// reference to the deferred releases, which drops it at the end of the frame. Parents retain their
// children and nodes retain their actions, so a node that was created and added survives, and one
// that was created and never added is freed after the frame. Screens keep plain pointers to nodes
// they looked up; anything that completes later keeps a WeakRef instead.
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Ref {
public:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain() { ++refs_; }
    void release();
    // Hands the creator's reference to the pool (dropped when the current frame ends).
    Ref* releaseLater();
    int referenceCount() const { return refs_; }

    // Shared flag that turns false when this object is destroyed (see WeakRef).
    const std::shared_ptr<bool>& aliveFlag();

    // How many Ref objects exist right now (leak checks in tests).
    static long liveObjects();

private:
    int refs_ = 1;
    std::shared_ptr<bool> alive_;
};

// Drops the references handed to it by releaseLater(); the stage drains it at the end of every frame.
class DeferredRelease {
public:
    static void add(Ref* r);
    static void drain();
};

// Owning pointer: retains on copy, releases on destruction.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~RefPtr() {
        if (p_) p_->release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const RefPtr& o) const { return p_ == o.p_; }

private:
    T* p_ = nullptr;
};

// Non-owning handle that knows whether its object still exists. A reply, an HTTP completion or a
// capture bound to a screen holds one of these and is dropped when the screen is gone.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* p) : p_(p) {
        if (p_) alive_ = static_cast<Ref*>(p_)->aliveFlag();
    }
    T* get() const { return (alive_ && *alive_) ? p_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    bool expired() const { return get() == nullptr; }

private:
    T* p_ = nullptr;
    std::shared_ptr<bool> alive_;
};

}  // namespace engine
