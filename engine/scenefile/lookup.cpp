/*
 * Looks up nodes by name and hands back a hidden substitute when one is absent or of the wrong
 * type. Each substitute goes through adopt into one shared list, which holds it until the
 * runtime's shutdown callback ends it.
 */
#include "engine/scenefile/lookup.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

namespace {

// Reachable until the process ends; emptied when a runtime shuts down.
std::vector<RefPtr<Node>>& standIns() {
    static auto* nodes = new std::vector<RefPtr<Node>>();
    return *nodes;
}

void releaseStandIns() {
    std::vector<RefPtr<Node>> nodes;
    nodes.swap(standIns());
    for (auto& n : nodes) {
        if (n->getParent()) continue;  // the game put it in a tree: the tree ends it
        if (n->isRunning()) n->onExit();
        n->cleanup();
    }
}

void keepForThisRun(Node* n) {
    static Runtime* registeredWith = nullptr;
    Runtime* rt = Runtime::current();
    // One callback per runtime; clearing registeredWith in it lets the next runtime register
    // again, even at the same address.
    if (rt && rt != registeredWith) {
        registeredWith = rt;
        rt->atShutdown([] {
            releaseStandIns();
            registeredWith = nullptr;
        });
    }
    standIns().emplace_back(n);
}

// The scene file a node came from: the nearest one recorded on it or an ancestor.
std::string sourceOf(const Node* n) {
    for (; n; n = n->getParent())
        if (!n->getSourceFile().empty()) return n->getSourceFile();
    return "?";
}

const char* nameOf(const Node* n) {
    return n ? n->getName().c_str() : "(none)";
}

}  // namespace

namespace lookup_detail {

void reportAbsent(const Node* parent, const std::string& name, const Node* found, const char* wanted) {
    std::string where = sourceOf(parent);
    if (found)
        log("node '%s' under '%s' (%s) is a %s, not a %s; using a stand-in", name.c_str(), nameOf(parent),
            where.c_str(), found->kind(), wanted);
    else
        log("no node '%s' under '%s' (%s); using a stand-in", name.c_str(), nameOf(parent), where.c_str());
    reportMissing("node", name, where);
}

void adopt(Node* n, const std::string& name) {
    n->setName(name);
    n->setVisible(false);
    n->setContentSize({0, 0});
    n->setScale(0);
    // Entered by hand, as no parent will do it; releaseStandIns pairs it with onExit.
    n->onEnter();
    keepForThisRun(n);
}

}  // namespace lookup_detail

Node* seek(Node* parent, const std::string& name) {
    return seekAs<Node>(parent, name);
}

Node* seekPath(Node* root, std::span<const char* const> names) {
    Node* n = root;
    std::string path;
    for (const char* name : names) {
        path += path.empty() ? name : std::string("/") + name;
        Node* child = n ? n->childNamed(name) : nullptr;
        if (!child) {
            lookup_detail::reportAbsent(root, path, nullptr, "node");
            return lookup_detail::makeStandIn<Node>(name);
        }
        n = child;
    }
    return n ? n : lookup_detail::makeStandIn<Node>("");
}

}  // namespace engine
