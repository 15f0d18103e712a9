/*
 * Turns JSON scene files into node trees and into timelines that animate them. load parses a file,
 * compiles its timeline and keeps both under the resolved path, so that loadNode and loadTimeline
 * share one parse while the file is unchanged. build makes a new tree at each call, but the
 * compiled timeline data is shared and read-only. A Timeline looks up its track nodes by name when
 * it starts on a target, then writes the values at its current frame to them at each step. Bad
 * parts of a file are logged and skipped, and the rest still loads.
 */
#include "engine/scenefile/scenefile.h"

#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/trace.h"
#include "engine/media/menu.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/media/widgets.h"

namespace engine {

// --- Timeline data -------------------------------------------------------------------------------
enum class Property { Position, Scale, Rotation, Opacity, Visible, Picture };

struct Key {
    int frame = 0;
    float x = 0, y = 0;   // position, scale (x, y); rotation, opacity, visible (0/1) in x
    std::string picture;  // picture keys
};

// The values one property of one named node takes over time. compileTimeline drops a track left
// without keys, so keyAt and valueAt can read the first and last key without a check.
struct Track {
    std::string node;
    Property property = Property::Position;
    std::vector<Key> keys;  // sorted by frame
};

struct Animation {
    std::string name;
    int start = 0, end = 0;
};

// Timelines hold this through a shared pointer to const, so a running one keeps its data when the
// file is parsed again or the kept files are cleared.
struct TimelineData {
    std::string file;
    double fps = 60;
    int duration = 0;
    std::vector<Track> tracks;
    std::vector<Animation> animations;
};

namespace {

namespace fs = std::filesystem;

// --- Reading fields ------------------------------------------------------------------------------
// Field readers for one part of a file: a value of the wrong type is logged and left at its default.
struct Fields {
    // A reference: the file name must outlive the reader.
    const std::string& file;
    std::string where;  // "node 'book'", "timeline"

    void bad(const char* key, const char* expected) const {
        log("scene file %s: %s: '%s' should be %s; ignored", file.c_str(), where.c_str(), key, expected);
    }
    // The readers return true only when the key is present with the right type, and otherwise
    // leave out as it was. A missing key is silent, as fields are optional here; callers that need
    // one log it themselves.
    bool number(json_t* obj, const char* key, double& out) const {
        json_t* v = json_object_get(obj, key);
        if (!v) return false;
        if (!json_is_number(v)) return bad(key, "a number"), false;
        out = json_number_value(v);
        return true;
    }
    bool boolean(json_t* obj, const char* key, bool& out) const {
        json_t* v = json_object_get(obj, key);
        if (!v) return false;
        if (!json_is_boolean(v)) return bad(key, "true or false"), false;
        out = json_is_true(v);
        return true;
    }
    bool string(json_t* obj, const char* key, std::string& out) const {
        json_t* v = json_object_get(obj, key);
        if (!v) return false;
        if (!json_is_string(v)) return bad(key, "a string"), false;
        out.assign(json_string_value(v), json_string_length(v));
        return true;
    }
    // [a, b]; with `scalar`, a single number n also reads as [n, n].
    bool pair(json_t* obj, const char* key, float& a, float& b, bool scalar = false) const {
        json_t* v = json_object_get(obj, key);
        if (!v) return false;
        if (!readPair(v, a, b, scalar)) return bad(key, scalar ? "a number or [x, y]" : "[x, y]"), false;
        return true;
    }
    // Does not log, so that readKeyValue can use it too and leave the message, with track and key
    // number, to compileTimeline.
    static bool readPair(json_t* v, float& a, float& b, bool scalar) {
        if (scalar && json_is_number(v)) {
            a = b = float(json_number_value(v));
            return true;
        }
        if (!json_is_array(v) || json_array_size(v) != 2 || !json_is_number(json_array_get(v, 0)) ||
            !json_is_number(json_array_get(v, 1)))
            return false;
        a = float(json_number_value(json_array_get(v, 0)));
        b = float(json_number_value(json_array_get(v, 1)));
        return true;
    }
};

uint8_t toByte(double v) {
    // Rounds before clamping: 127.6 gives 128, 300 gives 255 and -4 gives 0.
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// --- Building node trees -------------------------------------------------------------------------
Node* makeOfKind(const std::string& kind, json_t* desc, const Fields& f) {
    if (kind == "node") return Node::create();
    if (kind == "layer") return Layer::create();
    if (kind == "sprite") {
        std::string picture;
        f.string(desc, "picture", picture);
        return picture.empty() ? Sprite::create() : Sprite::create(picture);
    }
    if (kind == "label") {
        std::string text, font;
        double size = 24;
        f.string(desc, "text", text);
        f.string(desc, "font", font);
        f.number(desc, "fontSize", size);
        return Label::withFont(text, font, float(size));
    }
    if (kind == "particle") {
        std::string file;
        if (!f.string(desc, "file", file))
            log("scene file %s: %s: a particle needs a 'file'", f.file.c_str(), f.where.c_str());
        return ParticleSystem::create(file);
    }
    if (kind == "toucharea") return TouchArea::create();
    if (kind == "skeleton") return Skeleton::create();
    if (kind == "bone") return Bone::create();
    log("scene file %s: %s: unknown kind '%s', made a plain node", f.file.c_str(), f.where.c_str(),
        kind.c_str());
    return Node::create();
}

// Builds the node with its whole subtree, depth first. A field the file leaves out is not set, so
// the node keeps the default its class gave it. A wrong field costs only itself, and a wrong child
// only its own subtree.
Node* build(json_t* desc, const std::string& file) {
    std::string name, kind = "node";
    Fields f{file, "node"};
    f.string(desc, "name", name);
    // Set as soon as the name is known, so later messages say which node they are about.
    f.where = "node '" + name + "'";
    f.string(desc, "kind", kind);
    Node* n = makeOfKind(kind, desc, f);
    n->setName(name);

    float a = 0, b = 0;
    double v = 0;
    bool flag = false;
    if (f.pair(desc, "position", a, b)) n->setPosition(a, b);
    if (f.pair(desc, "anchor", a, b)) n->setAnchorPoint({a, b});
    // A sprite with a picture and a label take their size from what they show.
    bool sizedByContent =
        (kind == "sprite" && json_string_length(json_object_get(desc, "picture")) > 0) || kind == "label";
    // The pair is read first even when the size will not be used, so that a malformed one is still
    // logged.
    if (f.pair(desc, "size", a, b) && !sizedByContent) n->setContentSize({a, b});
    // A single number scales both axes: 2 reads as [2, 2].
    if (f.pair(desc, "scale", a, b, true)) n->setScale(a, b);
    if (f.number(desc, "rotation", v)) n->setRotation(float(v));
    if (f.boolean(desc, "visible", flag)) n->setVisible(flag);
    if (f.number(desc, "opacity", v)) n->setOpacity(toByte(v));
    if (json_t* c = json_object_get(desc, "color")) {
        if (json_is_array(c) && json_array_size(c) == 3)
            n->setColor({toByte(json_number_value(json_array_get(c, 0))),
                         toByte(json_number_value(json_array_get(c, 1))),
                         toByte(json_number_value(json_array_get(c, 2)))});
        else
            f.bad("color", "[r, g, b]");
    }
    if (f.number(desc, "z", v)) n->setZOrder(int(std::lround(v)));
    if (f.number(desc, "tag", v)) n->setTag(int(std::lround(v)));

    if (json_t* children = json_object_get(desc, "children")) {
        if (!json_is_array(children)) f.bad("children", "a list of nodes");
        size_t i;
        json_t* child;
        // Runs zero times when children is not an array, since jansson gives such a value the size
        // 0. Children are added in file order.
        json_array_foreach(children, i, child) {
            if (json_is_object(child))
                n->addChild(build(child, file));
            else
                log("scene file %s: %s: child %zu is not a node; skipped", file.c_str(), f.where.c_str(), i);
        }
    }
    return n;
}

// --- Compiling timelines -------------------------------------------------------------------------
bool propertyOf(const std::string& name, Property& p) {
    static const std::pair<const char*, Property> names[] = {
        {"position", Property::Position}, {"scale", Property::Scale},     {"rotation", Property::Rotation},
        {"opacity", Property::Opacity},   {"visible", Property::Visible}, {"picture", Property::Picture}};
    for (auto& [n, prop] : names)
        if (name == n) return p = prop, true;
    return false;
}

// Stores the value in the fields of Key that the property uses: both x and y for position and
// scale, x alone for rotation, opacity and visible, picture for pictures. False means the value
// has the wrong type, and the caller then drops the key.
bool readKeyValue(Property p, json_t* v, Key& k) {
    switch (p) {
        case Property::Position:
            return Fields::readPair(v, k.x, k.y, false);
        case Property::Scale:
            return Fields::readPair(v, k.x, k.y, true);
        case Property::Rotation:
        case Property::Opacity:
            if (!json_is_number(v)) return false;
            k.x = float(json_number_value(v));
            return true;
        case Property::Visible:
            if (!json_is_boolean(v)) return false;
            k.x = json_is_true(v) ? 1 : 0;
            return true;
        case Property::Picture:
            if (!json_is_string(v)) return false;
            k.picture = json_string_value(v);
            return true;
    }
    return false;
}

// Always returns data: without a usable timeline it has no tracks, no animations, 60 fps and
// duration 0, so a Timeline can be built on it and does nothing.
std::shared_ptr<const TimelineData> compileTimeline(json_t* tl, const std::string& file) {
    auto data = std::make_shared<TimelineData>();
    data->file = file;
    if (!tl) return data;
    Fields f{file, "timeline"};
    if (!json_is_object(tl)) {
        log("scene file %s: the timeline is not an object; ignored", file.c_str());
        return data;
    }
    double fps = 60;
    // step multiplies elapsed time by this rate: at 0 the timeline would stand still, and below 0
    // it would run backwards.
    if (f.number(tl, "fps", fps) && !(fps > 0)) {
        f.bad("fps", "above 0");
        fps = 60;
    }
    data->fps = fps;
    // Gathers the highest frame met in kept keys and animations; together with the stated duration
    // it becomes the length of the timeline.
    int last = 0;

    size_t i, j;
    json_t* item;
    json_t* tracks = json_object_get(tl, "tracks");
    json_t* animations = json_object_get(tl, "animations");
    if (tracks && !json_is_array(tracks)) f.bad("tracks", "a list");
    if (animations && !json_is_array(animations)) f.bad("animations", "a list");
    json_array_foreach(tracks, i, item) {
        Track t;
        std::string prop;
        Fields tf{file, "track " + std::to_string(i)};
        // An item that is not an object ends here as well, because json_object_get gives null for
        // it and the first read fails.
        if (!tf.string(item, "node", t.node) || !tf.string(item, "property", prop) ||
            !propertyOf(prop, t.property)) {
            log("scene file %s: track %zu needs a 'node' and a 'property' (position, scale, rotation, "
                "opacity, "
                "visible, picture); skipped",
                file.c_str(), i);
            continue;
        }
        json_t* keys = json_object_get(item, "keys");
        json_t* key;
        json_array_foreach(keys, j, key) {
            Key k;
            json_t* fr = json_array_get(key, 0);
            if (!json_is_array(key) || json_array_size(key) != 2 || !json_is_number(fr) ||
                !readKeyValue(t.property, json_array_get(key, 1), k)) {
                log("scene file %s: track %zu (%s %s): key %zu should be [frame, value]; skipped",
                    file.c_str(), i, t.node.c_str(), prop.c_str(), j);
                continue;
            }
            // Keys sit on whole frames, so a fractional frame in the file is rounded: 12.5 becomes
            // 13.
            k.frame = int(std::lround(json_number_value(fr)));
            last = std::max(last, k.frame);
            t.keys.push_back(std::move(k));
        }
        // Must stay: the evaluation functions take the first or last key of a track without asking
        // whether there is one.
        if (t.keys.empty()) continue;
        // The search in keyAfter needs this order. Being stable, the sort keeps keys of the same
        // frame in file order, which allows a jump: with x keys [0, 0], [10, 50], [10, 80], the
        // value climbs towards 50 before frame 10 and is 80 from frame 10 on.
        std::stable_sort(t.keys.begin(), t.keys.end(),
                         [](const Key& a, const Key& b) { return a.frame < b.frame; });
        data->tracks.push_back(std::move(t));
    }

    json_array_foreach(animations, i, item) {
        Animation a;
        double s = -1, e = -1;
        Fields af{file, "animation " + std::to_string(i)};
        if (!af.string(item, "name", a.name) || !af.number(item, "start", s) || !af.number(item, "end", e) ||
            s < 0 || e < s) {
            log("scene file %s: animation %zu needs a 'name' and frames 0 <= 'start' <= 'end'; skipped",
                file.c_str(), i);
            continue;
        }
        a.start = int(std::lround(s));
        a.end = int(std::lround(e));
        last = std::max(last, a.end);
        data->animations.push_back(std::move(a));
    }
    double duration = 0;
    // The stated duration can only lengthen the timeline: with the last key at 90, a duration of
    // 60 leaves it at 90 and one of 120 makes it 120.
    if (f.number(tl, "duration", duration)) last = std::max(last, int(std::lround(duration)));
    data->duration = last;
    return data;
}

// --- Parsed files, kept for the run ----------------------------------------------------------------
struct ParsedFile {
    fs::file_time_type mtime;
    std::uintmax_t size = 0;
    json_t* json = nullptr;  // owned
    std::shared_ptr<const TimelineData> timeline;
    std::vector<std::string> pictures;  // of the file's sprites, decoded together before a build
    ParsedFile() = default;
    // Not copyable, since two copies would each drop the one JSON reference held here.
    ParsedFile(const ParsedFile&) = delete;
    ParsedFile& operator=(const ParsedFile&) = delete;
    ~ParsedFile() { json_decref(json); }
};

// Reachable until the process ends; emptied when a runtime shuts down.
std::map<std::string, std::unique_ptr<ParsedFile>>& parsedFiles() {
    static auto* files = new std::map<std::string, std::unique_ptr<ParsedFile>>();
    return *files;
}

// Asks the current runtime, once, to clear the kept files when it shuts down. Resetting
// registeredWith in the callback lets a later runtime register anew, even at the same address.
// With no runtime nothing is registered, and a later parse tries again.
void forgetAtShutdown() {
    static Runtime* registeredWith = nullptr;
    Runtime* rt = Runtime::current();
    if (!rt || rt == registeredWith) return;
    registeredWith = rt;
    rt->atShutdown([] {
        parsedFiles().clear();
        registeredWith = nullptr;
    });
}

void unreadable(const std::string& file, const std::string& why) {
    log("scene file %s: %s", file.c_str(), why.c_str());
    reportMissing("scene", file, "scene loader");
}

// The pictures of the sprites in a node description and its subtree.
void collectPictures(json_t* desc, std::vector<std::string>& out) {
    if (!json_is_object(desc)) return;
    json_t* kind = json_object_get(desc, "kind");
    json_t* picture = json_object_get(desc, "picture");
    if (json_is_string(kind) && std::strcmp(json_string_value(kind), "sprite") == 0 &&
        json_is_string(picture) && json_string_length(picture) > 0)
        out.push_back(json_string_value(picture));
    json_t* kids = json_object_get(desc, "children");
    size_t i;
    json_t* kid;
    if (json_is_array(kids)) json_array_foreach(kids, i, kid) collectPictures(kid, out);
}

// The parsed file, parsed again only when it changed on disk; null (logged, reported) when it is
// missing or not a scene file.
const ParsedFile* load(const std::string& file) {
    std::string path = Files::instance()->resolvePath(file);
    if (path.empty()) return unreadable(file, "not found"), nullptr;
    std::error_code ec;
    auto mtime = fs::last_write_time(path, ec);
    auto size = fs::file_size(path, ec);
    auto& files = parsedFiles();
    auto it = files.find(path);
    // Both time and size must match. The pointer returned stays valid only until this path is
    // parsed again or the runtime shuts down, so callers use it at once and do not keep it.
    if (it != files.end() && it->second->mtime == mtime && it->second->size == size) return it->second.get();

    std::string text, why;
    // Nothing is stored until the whole file has proved usable. A bad file is therefore read and
    // reported again at each load, and a repaired one is picked up without a restart.
    if (!Files::instance()->readText(path, text, kMaxSceneFile, &why))
        return unreadable(file, "cannot be read (" + why + ")"), nullptr;
    json_error_t err;
    json_t* json = json_loadb(text.data(), text.size(), 0, &err);
    if (!json) {
        return unreadable(file, "not valid JSON (line " + std::to_string(err.line) + ", column " +
                                    std::to_string(err.column) + ": " + err.text + ")"),
               nullptr;
    }
    if (!json_is_object(json_object_get(json, "root"))) {
        // No ParsedFile owns the JSON yet, so it is released by hand; further down, the assignment
        // to parsed->json hands it over.
        json_decref(json);
        return unreadable(file, "has no 'root' node"), nullptr;
    }
    auto parsed = std::make_unique<ParsedFile>();
    parsed->mtime = mtime;
    parsed->size = size;
    parsed->json = json;
    parsed->timeline = compileTimeline(json_object_get(json, "timeline"), file);
    collectPictures(json_object_get(json, "root"), parsed->pictures);
    forgetAtShutdown();
    auto& slot = files[path];
    // Replacing an older entry frees its JSON and picture list. Timelines made from it are not
    // affected, as they share only the compiled data.
    slot = std::move(parsed);
    return slot.get();
}

// --- Evaluating tracks ------------------------------------------------------------------------------
// Index of the first key after frame f.
size_t keyAfter(const Track& t, double f) {
    // With keys at frames 0, 10 and 20, f = 5 gives 1, f = 10 gives 2 and f = 25 gives 3, the
    // number of keys. A key exactly at f counts as passed, which makes the later of two keys on
    // one frame the one in force.
    return size_t(std::upper_bound(t.keys.begin(), t.keys.end(), f,
                                   [](double v, const Key& k) { return v < k.frame; }) -
                  t.keys.begin());
}

// The key in force at frame f (switching properties): the last at or before f, else the first.
const Key& keyAt(const Track& t, double f) {
    size_t hi = keyAfter(t, f);
    // With keys at 0, 10 and 20, frame 9.9 still gives the key at 0 and frame 10 the one at 10.
    // Returns a reference into t.keys, not a copy, which apply relies on to work out the key's
    // index.
    return t.keys[hi == 0 ? 0 : hi - 1];
}

// Linear interpolation between the keys around frame f, held before the first and after the last.
Vec2 valueAt(const Track& t, double f) {
    size_t hi = keyAfter(t, f);
    if (hi == 0) return {t.keys.front().x, t.keys.front().y};
    if (hi == t.keys.size()) return {t.keys.back().x, t.keys.back().y};
    const Key& a = t.keys[hi - 1];
    const Key& b = t.keys[hi];
    // a.frame <= f < b.frame holds here, so the divisor is at least 1 even when keys share a
    // frame. With x = 0 at frame 0 and x = 100 at frame 20, frame 5 gives u = 0.25 and x = 25.
    // Rotation goes through here too and takes no shortcut round the circle: from 350 to 10 it
    // passes 180 halfway.
    float u = float((f - a.frame) / (b.frame - a.frame));
    return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
}

}  // namespace

// --- Skeletons -------------------------------------------------------------------------------------
Bone* Bone::create() {
    auto* b = new Bone();
    b->releaseLater();
    return b;
}

// Looks at direct children only. A child of that name that is not a bone is passed over and the
// search goes on.
Bone* Bone::childBone(const std::string& name) const {
    for (const auto& c : children_)
        if (c->getName() == name)
            if (auto* b = dynamic_cast<Bone*>(c.get())) return b;
    return nullptr;
}

Skeleton* Skeleton::create() {
    auto* s = new Skeleton();
    s->releaseLater();
    return s;
}

namespace {
// Depth first: the subtree of one child is searched before the next child, so with duplicate names
// the first in that order wins. Nodes that are not bones are searched through as well, so a bone
// below a sprite is found.
Bone* findBone(const Node* n, const std::string& name) {
    for (const auto& c : n->getChildren()) {
        if (auto* b = dynamic_cast<Bone*>(c.get()); b && b->getName() == name) return b;
        if (Bone* b = findBone(c.get(), name)) return b;
    }
    return nullptr;
}
}  // namespace

Bone* Skeleton::boneNamed(const std::string& name) const {
    return findBone(this, name);
}

// --- Timeline --------------------------------------------------------------------------------------
Timeline::Timeline(std::shared_ptr<const TimelineData> data)
    : data_(std::move(data)), active_(data_->tracks.size(), 0) {
    setRange(0, data_->duration, false);
    // setRange marks the timeline as posed, which is undone here: a new timeline must leave the
    // nodes as the file placed them until play, playFrom or holdAt is called. Until then startOn
    // and apply write nothing and resume does nothing.
    posed_ = false;
}

int Timeline::getCurrentFrame() const {
    return int(std::floor(frame_));
}
int Timeline::getDuration() const {
    return data_->duration;
}
double Timeline::getFrameRate() const {
    return data_->fps;
}
const std::string& Timeline::getFile() const {
    return data_->file;
}

bool Timeline::hasAnimation(const std::string& name) const {
    return std::any_of(data_->animations.begin(), data_->animations.end(),
                       [&](const Animation& a) { return a.name == name; });
}

// Shared by the constructor, play and playFrom. It moves to the first frame and chooses the tracks
// but does not write to nodes; its callers apply the pose once their own state is set.
void Timeline::setRange(int start, int end, bool loop) {
    start_ = start;
    end_ = end;
    loop_ = loop;
    allTracks_ = false;
    frame_ = start;
    posed_ = true;
    // A range drives only the tracks keyed inside it: nodes it does not animate stay free for code.
    for (size_t i = 0; i < data_->tracks.size(); ++i) {
        const auto& keys = data_->tracks[i].keys;
        // Both ends count. For the range 30 to 60, a track with keys at 30 and 80 is active; one
        // with keys only at 0 and 90 is not, although its interpolated value changes in between.
        active_[i] = std::any_of(keys.begin(), keys.end(),
                                 [&](const Key& k) { return k.frame >= start && k.frame <= end; });
    }
}

// An unknown name is logged and reported, and what was playing goes on untouched. Otherwise the
// first frame is shown at once, without waiting for the next step. May be called before the
// timeline runs on a node: startOn then catches up on both the announcement and the pose.
void Timeline::play(const std::string& name, bool loop) {
    auto it = std::find_if(data_->animations.begin(), data_->animations.end(),
                           [&](const Animation& a) { return a.name == name; });
    if (it == data_->animations.end()) {
        log("timeline %s: no animation '%s'", data_->file.c_str(), name.c_str());
        reportMissing("animation", name, data_->file);
        return;
    }
    setRange(it->start, it->end, loop);
    playing_ = true;
    playedName_ = name;
    announce();
    apply();
}

// Plays to the end of the whole timeline, without an animation name. A start outside the timeline
// is clamped; when looping, it returns to this start and not to frame 0.
void Timeline::playFrom(int start, bool loop) {
    start = std::clamp(start, 0, data_->duration);
    setRange(start, data_->duration, loop);
    playing_ = true;
    playedName_.clear();
    announce();
    apply();
}

// Poses every bound track, not just those active in the range, and leaves start_, end_ and loop_
// alone. Resuming goes on from the held frame: held at 50 with a range of 0 to 30, the next step
// wraps to about 20 when looping, or else jumps to 30 and stops.
void Timeline::holdAt(int frame) {
    // The whole pose at that frame; resume() goes on with the range played before.
    frame_ = std::clamp(frame, 0, data_->duration);
    posed_ = true;
    allTracks_ = true;
    playing_ = false;
    playedName_.clear();
    announce();
    apply();
}

void Timeline::pause() {
    playing_ = false;
}

void Timeline::resume() {
    if (!posed_) return;
    playing_ = true;
    // Back to the tracks of the range, so nodes that only the held pose had set are free for code
    // again.
    allTracks_ = false;
}

// Records the current state in the trace. Before startOn there is no node to name, so the event is
// kept pending; several calls made until then become one event with the latest state.
void Timeline::announce() {
    Node* n = node_.get();
    pendingAnnounce_ = !n;
    if (!n) return;
    json_t* f = json_object();
    json_object_set_new(f, "node", jsonText(n->getName()));
    json_object_set_new(f, "name", jsonText(playedName_));
    json_object_set_new(f, "frame", json_integer(getCurrentFrame()));
    json_object_set_new(f, "loop", json_boolean(loop_ && playing_));
    if (!playing_) json_object_set_new(f, "pause", json_true());
    Trace::get().record("anim", f);
}

// Binds each track to a node by name, the target itself first and then its descendants. Binding
// comes before the announcement and the pose, which need node_ and bound_. Tracks without a node
// stay unbound and apply skips them; the set makes a name used by several tracks reported once.
void Timeline::startOn(Node* target) {
    Action::startOn(target);
    node_ = target;
    bound_.assign(data_->tracks.size(), {});
    // No key has index -1, so the first apply after a start sets the picture even if the same key
    // was shown before.
    shownPicture_.assign(data_->tracks.size(), -1);
    std::set<std::string> reported;
    for (size_t i = 0; i < data_->tracks.size() && target; ++i) {
        const std::string& name = data_->tracks[i].node;
        Node* n = target->getName() == name ? target : target->findDescendant(name);
        if (n) {
            bound_[i] = n;
        } else if (reported.insert(name).second) {
            log("timeline %s: no node '%s' below '%s'; its tracks do nothing", data_->file.c_str(),
                name.c_str(), target->getName().c_str());
            reportMissing("node", name, data_->file);
        }
    }
    if (pendingAnnounce_) announce();
    if (posed_) apply();
}

// dt is in seconds: 0.05 at 60 fps moves 3 frames. The snap to whole frames matters to code that
// switches on them: at 29.9999999, getCurrentFrame would say 29 and keyAt would still give the key
// before frame 30.
void Timeline::step(double dt) {
    if (!playing_ || !node_.get()) return;
    frame_ += dt * data_->fps;
    // Frame times add up in binary fractions: a frame within a millionth of a whole one is that one.
    if (double r = std::round(frame_); std::abs(frame_ - r) < 1e-6) frame_ = r;
    // The end frame itself still belongs to the range. Without a loop the position is set to it
    // exactly, so the last pose is reached even when a long step overshoots.
    if (frame_ > end_) {
        if (!loop_) {
            frame_ = end_;
            playing_ = false;
        } else {
            // Keeps the overshoot so that the loop holds its pace: in a range of 10 to 40, frame
            // 43 becomes 10 + 33 mod 30 = 13. A range of one frame has length 0, which fmod cannot
            // divide by, so it stays on its start.
            frame_ = end_ > start_ ? start_ + std::fmod(frame_ - start_, double(end_ - start_)) : start_;
        }
    }
    apply();
}

// Lets go of the nodes but keeps range, frame and posed_, so a later startOn binds afresh and
// shows the pose reached.
void Timeline::stop() {
    playing_ = false;
    bound_.clear();
    node_ = WeakRef<Node>();
    Action::stop();
}

// Writes the pose at frame_ to the bound nodes; bound_, active_ and shownPicture_ run parallel to
// the tracks. Values that code sets on an animated property last only until the next call, and if
// two tracks drive the same property of a node, the later one in the file wins. A track whose
// bound node is null is skipped.
void Timeline::apply() {
    if (!posed_ || !node_.get()) return;
    for (size_t i = 0; i < bound_.size(); ++i) {
        if (!allTracks_ && !active_[i]) continue;
        Node* n = bound_[i].get();
        if (!n) continue;
        const Track& t = data_->tracks[i];
        switch (t.property) {
            case Property::Position:
                n->setPosition(valueAt(t, frame_));
                break;
            case Property::Scale: {
                Vec2 s = valueAt(t, frame_);
                n->setScale(s.x, s.y);
                break;
            }
            case Property::Rotation:
                n->setRotation(valueAt(t, frame_).x);
                break;
            case Property::Opacity:
                n->setOpacity(toByte(valueAt(t, frame_).x));
                break;
            case Property::Visible:
                n->setVisible(keyAt(t, frame_).x != 0);
                break;
            case Property::Picture: {
                const Key& k = keyAt(t, frame_);
                // The key's place in the track, from its address; this needs keyAt to return a
                // reference to the stored key.
                int index = int(&k - t.keys.data());
                // The texture is set only when the key in force changes, not at every step. A
                // picture that code sets in between therefore stays until the next change of key.
                if (shownPicture_[i] == index) break;
                shownPicture_[i] = index;
                if (auto* s = dynamic_cast<Sprite*>(n)) s->setTexture(k.picture);
                break;
            }
        }
    }
}

// --- Loader ----------------------------------------------------------------------------------------
Node* SceneFile::loadNode(const std::string& file) {
    const ParsedFile* parsed = load(file);
    if (parsed) TextureStore::instance()->preload(parsed->pictures);
    Node* root = parsed ? build(json_object_get(parsed->json, "root"), file) : Node::create();
    root->setSourceFile(file);
    return root;
}

Timeline* SceneFile::loadTimeline(const std::string& file) {
    const ParsedFile* parsed = load(file);
    // An unusable file gives an empty timeline that still carries the file name, so a later play
    // of a missing animation is reported against that file.
    auto* t = new Timeline(parsed ? parsed->timeline : compileTimeline(nullptr, file));
    t->releaseLater();
    return t;
}

}  // namespace engine
