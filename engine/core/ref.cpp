/*
 * Counts live objects and deletes each when its last reference goes; releaseLater() parks a
 * reference in one shared pool until drain() releases it.
 */
#include "engine/core/ref.h"

#include <vector>

namespace engine {

namespace {
long g_live = 0;
std::vector<Ref*>& pool() {
    static std::vector<Ref*> p;
    return p;
}
}  // namespace

Ref::Ref() {
    ++g_live;
}

Ref::~Ref() {
    --g_live;
    if (alive_) *alive_ = false;
}

void Ref::release() {
    if (--refs_ == 0) delete this;
}

Ref* Ref::releaseLater() {
    DeferredRelease::add(this);
    return this;
}

// Created on first request, so an object nobody watches carries no flag.
const std::shared_ptr<bool>& Ref::aliveFlag() {
    if (!alive_) alive_ = std::make_shared<bool>(true);
    return alive_;
}

long Ref::liveObjects() {
    return g_live;
}

void DeferredRelease::add(Ref* r) {
    pool().push_back(r);
}

void DeferredRelease::drain() {
    // Releasing can destroy objects whose destructors releaseLater others: drain until empty.
    while (!pool().empty()) {
        std::vector<Ref*> batch;
        // Emptying the pool first lets destructors add to it without disturbing the loop below.
        batch.swap(pool());
        for (Ref* r : batch) r->release();
    }
}

}  // namespace engine
