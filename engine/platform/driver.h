#pragma once
// The automation driver: runs a script of commands against the running game (see docs/DRIVER.md).
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

class Node;
class Application;

class Driver {
public:
    explicit Driver(Application* app) : app_(app) {}
    // Runs every command of the script; false with a one-line reason at the first that failed.
    bool runFile(const std::string& path, std::string& error);
    bool runLines(const std::vector<std::string>& lines, std::string& error);
    bool runCommand(const std::string& line, std::string& error);
    // The driver is the trace's only reader (the game binary): the trace then holds only the
    // events a condition can still ask for.
    void setSoleReader(bool on) { soleReader_ = on; }

    // A node path: the first name is the first node of that name below the running scene (depth
    // first, in child order), each following name a direct child of the one before.
    static Node* findPath(const std::string& path);
    // Whether the node at that path is visible: it and its ancestors are, at a displayed opacity
    // above 0 (the condition `visible PATH`).
    static bool visiblePath(const std::string& path);
    // A target: "X,Y" in design units, or a node path (the centre of its world bounding box).
    static bool resolveTarget(const std::string& target, Vec2& design, std::string& error);
    // Whether the running screen has armed the node: a bare name matches an armed node of that name,
    // a longer path the one node at that path.
    static bool isArmed(const std::string& path);
    // The running scene's node tree as JSON (name, kind, world box, visible, opacity, z), and the
    // targets the screen has armed ("armed": node, gesture, box, place or area and moves).
    static std::string dumpTree();

private:
    void frame();
    void touch(int phase, Vec2 design);
    bool waitFor(const std::vector<std::string>& args, std::string& error);
    Application* app_;
    size_t mark_ = 0;  // trace index where the previous command began
    bool soleReader_ = false;
};

}  // namespace engine
