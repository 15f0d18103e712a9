#pragma once
// Safe node lookup for screens: a node the scene file lacks is logged, reported missing (with the
// scene file it was looked for in) and replaced by a stand-in, so the screen goes on.
//
// A stand-in is detached, invisible, of size 0 and scale 0 (its bounding box is empty: no touch
// ever lands on it), and counts as running, so actions run on it finish and their callbacks fire.
// Anything may be done to it: run actions, add children, set pictures. Stand-ins live until the
// runtime shuts down.
#include <concepts>
#include <initializer_list>
#include <span>
#include <string>

#include "engine/core/node.h"

namespace engine {

namespace lookup_detail {
// Logs and reports the absent (or mistyped: `found` not null) child `name` of `parent`.
void reportAbsent(const Node* parent, const std::string& name, const Node* found, const char* wanted);
// Makes n a stand-in named `name` and keeps it for the rest of the run.
void adopt(Node* n, const std::string& name);

template <class T>
T* makeStandIn(const std::string& name) {
    T* n = nullptr;
    if constexpr (requires {
                      { T::create() } -> std::same_as<T*>;
                  }) {
        n = T::create();
    } else {
        n = new T();
        n->releaseLater();
    }
    adopt(n, name);
    return n;
}
}  // namespace lookup_detail

// The direct child of that name, or a stand-in.
Node* seek(Node* parent, const std::string& name);

// The direct child of that name when it is a T (Sprite, ParticleSystem, TouchArea, Skeleton,
// Bone...), else a stand-in T.
template <class T>
T* seekAs(Node* parent, const std::string& name) {
    Node* found = parent ? parent->childNamed(name) : nullptr;
    if (T* t = dynamic_cast<T*>(found)) return t;
    T* standIn = lookup_detail::makeStandIn<T>(name);
    lookup_detail::reportAbsent(parent, name, found, standIn->kind());
    return standIn;
}

// Follows a chain of direct children (bones included): seekPath(root, {"hero", "body_Bone", "lenz"}).
// The first absent link is reported with the whole path, and a stand-in returned.
Node* seekPath(Node* root, std::span<const char* const> names);
inline Node* seekPath(Node* root, std::initializer_list<const char*> names) {
    return seekPath(root, std::span<const char* const>(names.begin(), names.size()));
}

}  // namespace engine
