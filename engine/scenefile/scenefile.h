#pragma once
// Scene files: a screen's node tree and its timeline, read from the JSON layout described in
// docs/SCENE_FORMAT.md. The files keep the names the game asks for (a ".csb" name).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/core/node.h"

namespace engine {

// A bone of a skeleton. Its sub-bones and the plain nodes it carries (an eye lens under the last
// bone of a chain) are ordinary children.
class Bone : public Node {
public:
    static Bone* create();
    const char* kind() const override { return "bone"; }
    // The direct child bone of that name, or null.
    Bone* childBone(const std::string& name) const;
};

// The root of a skeleton; its bones are ordinary children.
class Skeleton : public Node {
public:
    static Skeleton* create();
    const char* kind() const override { return "skeleton"; }
    // The first bone of that name at any depth below the skeleton (depth first), or null.
    Bone* boneNamed(const std::string& name) const;
};

// Keyframes and named animations of one scene file, shared by every timeline made from it.
struct TimelineData;

// The timeline of a scene file, run as an action of the node it animates
// (node->runAction(timeline)); stopping the node's actions stops it. Tracks name their nodes,
// looked up at the start of the run: the node itself when the name is its own, else the first
// node of that name below it.
//
// A play asked before the timeline runs on a node takes effect when it starts.
class Timeline : public Action {
public:
    // Plays a named animation from its first frame. Played once it stops on the range's last
    // frame (held there); looping wraps to the range's first frame. An unknown name only logs and
    // reports the animation missing.
    void play(const std::string& name, bool loop);
    // Shows the whole timeline's pose at a frame and holds it.
    void holdAt(int frame);
    // Plays from a frame to the end of the whole timeline.
    void playFrom(int start, bool loop);
    void pause();
    // Continues the last range from the current frame.
    void resume();
    bool isPlaying() const { return playing_; }
    int getCurrentFrame() const;
    bool hasAnimation(const std::string& name) const;
    // Length of the whole timeline in frames.
    int getDuration() const;
    double getFrameRate() const;
    // The scene file it was made from.
    const std::string& getFile() const;

    void startOn(Node* target) override;
    void step(double dt) override;
    void stop() override;
    // A timeline lives until it is stopped.
    bool isOver() const override { return false; }

private:
    friend class SceneFile;
    explicit Timeline(std::shared_ptr<const TimelineData> data);
    void setRange(int start, int end, bool loop);
    void announce();
    void apply();

    std::shared_ptr<const TimelineData> data_;
    WeakRef<Node> node_;                // the node it runs on
    std::vector<WeakRef<Node>> bound_;  // per track: its node below node_
    std::vector<int> shownPicture_;     // per track: key index of the picture last set
    std::vector<char> active_;          // per track: has a key in the range being played
    bool allTracks_ = false;            // a go-to-and-pause pose: every track
    double frame_ = 0;
    int start_ = 0, end_ = 0;
    bool loop_ = false, playing_ = false;
    bool posed_ = false;            // a play or go-to happened: the pose is applied
    bool pendingAnnounce_ = false;  // a play asked before the run, traced when it starts
    std::string playedName_;
};

class SceneFile {
public:
    // A fresh node tree from a scene file (resolved through the search paths); the root carries
    // the file name (Node::getSourceFile). A missing or unreadable file gives an empty node and a
    // "missing" event; never null.
    static Node* loadNode(const std::string& file);
    // The file's timeline; a file without one gives an empty timeline (no animations), and a
    // missing file also a "missing" event.
    static Timeline* loadTimeline(const std::string& file);
};

}  // namespace engine
