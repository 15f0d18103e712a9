/*
 * Plays a text script against the running game: each line is split into words and carried out as
 * touches, keys, waits, dumps or messages, and most commands step the stage themselves, so game
 * time passes only as the script asks. Targets are given as coordinates or node paths and are
 * looked up in the running scene at the moment of use. The trace links commands to conditions:
 * each command leaves a mark where it began, and the next wait-for event counts from there. The
 * first failure ends the script with its line number.
 */
#include "engine/platform/driver.h"

#include <jansson.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/event.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "engine/media/canvas.h"
#include "engine/platform/application.h"
#include "engine/platform/targets.h"

namespace engine {

namespace {

// Words separated by white space; double quotes keep a value with spaces together
// (text="pad ended" is the one word text=pad ended); inside them \" is a quote and \\ a backslash.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    // inWord is kept apart from word being empty, so that "" in quotes still yields an empty word
    // while a run of blanks yields none.
    bool quoted = false, inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted && c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
            word += line[++i];
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) out.push_back(word);
    return out;
}

// True only if the whole text is one finite number: "5s" leaves text over, and "inf" or "nan",
// which strtod accepts, fail the last test. v is overwritten even on failure.
bool parseNumber(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == 0 && std::isfinite(v);
}

json_t* boxJson(const Rect& b) {
    return json_pack("[ffff]", b.origin.x, b.origin.y, b.size.width, b.size.height);
}

// Describes a node and, by recursion, everything below it. The caller owns the result; the _new
// calls take over the reference they are given, so nothing is released here.
json_t* dumpNode(Node* n) {
    json_t* o = json_object();
    Rect b = worldBoxOf(n);
    json_object_set_new(o, "name", jsonText(n->getName()));
    json_object_set_new(o, "kind", json_string(n->kind()));
    json_object_set_new(o, "box", boxJson(b));
    json_object_set_new(o, "visible", json_boolean(n->isVisible()));
    json_object_set_new(o, "opacity", json_integer(n->getOpacity()));
    json_object_set_new(o, "z", json_integer(n->zOrder()));
    // Written only when it differs from 0, so a reader must take a missing key as 0.
    if (n->drawLayer() != 0) json_object_set_new(o, "globalZ", json_real(n->drawLayer()));
    json_t* kids = json_array();
    for (Node* c : n->sortedChildren()) json_array_append_new(kids, dumpNode(c));
    json_object_set_new(o, "children", kids);
    return o;
}

// The targets the running screen has armed, in the order they were armed.
json_t* armedJson(const Expectations& e) {
    // The list is a new reference, which dumpTree passes on to its root object.
    json_t* list = json_array();
    for (const ExpectedTarget& t : e.expectedTargets()) json_array_append_new(list, targetFields(t));
    return list;
}

}  // namespace

bool Driver::isArmed(const std::string& path) {
    Expectations* e = Expectations::ofRunningScene();
    if (!e) return false;
    // A bare name matches any armed node of that name (names repeat); a longer path names one node.
    bool bare = path.find('/') == std::string::npos;
    Node* named = bare ? nullptr : findPath(path);
    // The test of t.node matters for a path that finds nothing: named is then null and would
    // otherwise equal a target without a node.
    for (const ExpectedTarget& t : e->expectedTargets())
        if (t.node && (bare ? t.node->getName() == path : t.node == named)) return true;
    return false;
}

// Being found is not enough: the node must be visible through its tree and have a shown opacity
// above 0, so one still fully faded out does not count.
bool Driver::visiblePath(const std::string& path) {
    Node* n = findPath(path);
    return n && n->isVisibleInTree() && n->shownOpacity() > 0;
}

// The first name is searched among all descendants of the running scene, and each further name
// with childNamed on the node just found. Empty parts are skipped, so "/menu//play" means the same
// as "menu/play". Null when no scene runs or a step finds nothing.
Node* Driver::findPath(const std::string& path) {
    Stage* d = Stage::instance();
    Node* scene = d->runningScene();
    if (!scene) return nullptr;
    std::vector<std::string> names;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '/'))
        if (!part.empty()) names.push_back(part);
    if (names.empty()) return nullptr;
    Node* n = scene->findDescendant(names[0]);
    for (size_t i = 1; n && i < names.size(); ++i) n = n->childNamed(names[i]);
    return n;
}

bool Driver::resolveTarget(const std::string& target, Vec2& design, std::string& error) {
    // Coordinates are tried first: "120,300" gives the design point (120, 300). If either side of
    // the comma is not a number, the whole text is taken as a path, so node names may contain
    // commas.
    auto comma = target.find(',');
    double x, y;
    if (comma != std::string::npos && parseNumber(target.substr(0, comma), x) &&
        parseNumber(target.substr(comma + 1), y)) {
        design = {float(x), float(y)};
        return true;
    }
    Node* n = findPath(target);
    if (!n) {
        error = "no node at path " + target;
        return false;
    }
    // A node is aimed at through the middle of its world box as it is now; the point does not
    // follow a node that moves later.
    Rect b = worldBoxOf(n);
    design = {b.getMidX(), b.getMidY()};
    return true;
}

std::string Driver::dumpTree() {
    Scene* s = Stage::instance()->runningScene();
    // Without a running scene the dump is an empty object rather than an error, so the dump
    // command still writes valid JSON.
    json_t* root = s ? dumpNode(s) : json_object();
    if (s) json_object_set_new(root, "screen", jsonText(s->screenName()));
    if (Expectations* e = Expectations::ofRunningScene()) json_object_set_new(root, "armed", armedJson(*e));
    char* txt = json_dumps(root, JSON_INDENT(1) | JSON_PRESERVE_ORDER);
    std::string out = txt ? txt : "{}";
    // json_dumps allocates the text with malloc and leaves it to the caller, so it is copied into
    // out first and then freed.
    free(txt);
    json_decref(root);
    return out;
}

void Driver::frame() {
    Stage::instance()->step();
}

void Driver::touch(int phase, Vec2 design) {
    Stage* d = Stage::instance();
    // Scripts speak in design coordinates while the router takes view coordinates, hence the
    // conversion on each touch.
    d->inputRouter()->dispatchTouch(static_cast<TouchPhase>(phase), 0, d->designToView(design));
}

bool Driver::runFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read script " + path;
        return false;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    // Blank lines were kept, so the line numbers in errors match the file.
    return runLines(lines, error);
}

bool Driver::runLines(const std::vector<std::string>& lines, std::string& error) {
    bool ok = true;
    // A game that ends during the script stops it without an error: the remaining lines are
    // skipped and count as success.
    for (size_t i = 0; i < lines.size() && ok && !Stage::instance()->isEnding(); ++i) {
        if (!runCommand(lines[i], error)) {
            error = "line " + std::to_string(i + 1) + ": " + error;
            ok = false;
        }
    }
    // The screenshots are written while the script goes on; the script ends when they are.
    if (Canvas* c = Canvas::current())
        for (const std::string& path : c->finishScreenshots())
            if (ok) {
                // Only the first problem is kept: a failed command's message is not replaced by a
                // screenshot's, and the loop still goes through the other paths.
                error = "cannot write screenshot " + path;
                ok = false;
            }
    return ok;
}

// Checks the condition, then steps frames until it holds, the time runs out or the game ends; the
// last two are failures. An event counts from the start of the previous command, so "tap play"
// followed by "wait-for event" also sees what the tap itself set off.
bool Driver::waitFor(const std::vector<std::string>& a, std::string& error) {
    // wait-for scene NAME | visible PATH | armed PATH | event KIND [FIELD=VALUE ...], then an optional
    // time-out.
    if (a.size() < 3) {
        error = "wait-for needs a condition";
        return false;
    }
    const std::string& what = a[1];
    double timeout = 30;
    std::vector<std::pair<std::string, std::string>> match;
    size_t end = a.size();
    double t;
    if (what != "event") {
        if (a.size() > 3 && parseNumber(a[3], t)) timeout = t;
    } else {
        for (size_t i = 3; i < a.size(); ++i) {
            auto eq = a[i].find('=');
            if (eq == std::string::npos) {
                // A word without '=' is accepted only in last place and as a number: in "wait-for
                // event http tag=news 5" the 5 is the time-out, and "news" in its place is an
                // error.
                if (i + 1 == a.size() && parseNumber(a[i], t)) {
                    timeout = t;
                    end = i;
                    break;
                }
                error = "bad field match " + a[i];
                return false;
            }
            match.emplace_back(a[i].substr(0, eq), a[i].substr(eq + 1));
        }
    }
    (void)end;
    if (what != "scene" && what != "visible" && what != "armed" && what != "event") {
        error = "unknown condition " + what;
        return false;
    }
    Stage* d = Stage::instance();
    auto holds = [&] {
        if (what == "scene") {
            Scene* s = d->runningScene();
            // The scene must also have finished fading in, so the next command does not act in the
            // middle of a transition.
            return s && !d->isFading() && s->screenName() == a[2];
        }
        if (what == "visible") return visiblePath(a[2]);
        if (what == "armed") return isArmed(a[2]);
        return Trace::get().count(a[2], match, mark_) > 0;
    };
    // The time-out becomes whole frames, rounded up. The small subtraction hides rounding noise:
    // at 60 frames a second, 0.5 s may come out as 30.0000001 and must give 30, not 31.
    long left = std::lround(std::ceil(timeout / d->frameInterval() - 1e-6));
    // The condition is tested before the first frame, so one that already holds costs no game time
    // and a time-out of 0 still tests it once.
    while (!holds()) {
        if (d->isEnding() || left-- <= 0) {
            std::ostringstream msg;
            msg << "timed out after " << timeout << " s waiting for";
            for (size_t i = 1; i < a.size(); ++i) msg << ' ' << a[i];
            error = msg.str();
            return false;
        }
        frame();
    }
    return true;
}

bool Driver::runCommand(const std::string& raw, std::string& error) {
    std::string line = raw;
    // A '#' starts a comment, except on a bridge line, where it may be part of the JSON.
    if (auto hash = line.find('#'); hash != std::string::npos && line.rfind("bridge", 0) != 0)
        line.resize(hash);
    std::vector<std::string> a = split(line);
    if (a.empty()) return true;
    const std::string& cmd = a[0];
    // What a condition can still ask for: the events since the previous command began.
    if (soleReader_) Trace::get().keepFrom(mark_);
    // Taken before the command runs but stored in mark_ only at the end, because wait-for must
    // still see the previous command's mark while it runs. Blank and comment lines have returned
    // by now and do not move the mark.
    size_t startMark = Trace::get().size();
    auto need = [&](size_t n) {
        if (a.size() < n + 1) {
            error = cmd + " needs " + std::to_string(n) + " argument(s)";
            return false;
        }
        return true;
    };
    Stage* d = Stage::instance();
    bool ok = true;
    Vec2 p, q;
    double v;
    if (cmd == "wait") {
        if (!need(1) || !parseNumber(a[1], v) || v < 0) {
            error = "wait needs a number of seconds";
            return false;
        }
        // Counted in frames, so a wait also passes while the app is in the background.
        long n = std::lround(std::ceil(v / d->frameInterval() - 1e-6));
        for (long i = 0; i < n && !d->isEnding(); ++i) frame();
    } else if (cmd == "tap" || cmd == "press" || cmd == "move" || cmd == "release") {
        if (!need(1) || !resolveTarget(a[1], p, error)) return false;
        // The comma keeps both calls under the if. A tap is a press and a release with a frame
        // after each, so the game sees them in separate frames.
        if (cmd == "tap" || cmd == "press") touch(int(TouchPhase::Began), p), frame();
        if (cmd == "move") touch(int(TouchPhase::Moved), p), frame();
        if (cmd == "tap" || cmd == "release") touch(int(TouchPhase::Ended), p), frame();
    } else if (cmd == "drag" || cmd == "rub") {
        // Both ends are fixed before the touch begins, so a target that moves because of the drag
        // is not followed.
        if (!need(2) || !resolveTarget(a[1], p, error) || !resolveTarget(a[2], q, error)) return false;
        int n = 10;
        if (a.size() > 3) {
            if (!parseNumber(a[3], v) || v < 1) {
                error = cmd + " needs a positive number of moves";
                return false;
            }
            n = int(v);
        } else if (cmd == "rub") {
            error = "rub needs a number of moves";
            return false;
        }
        touch(int(TouchPhase::Began), p);
        frame();
        if (cmd == "drag") {
            for (int i = 1; i <= n; ++i) {
                // Equal steps ending on the target: from (0, 0) to (100, 0) with n = 4 the moves
                // go to x = 25, 50, 75 and 100, one per frame.
                touch(int(TouchPhase::Moved), p + (q - p) * (float(i) / float(n)));
                frame();
            }
        } else {
            touch(int(TouchPhase::Moved), q);
            frame();
            // Back and forth across the target's box (a quarter of its width either side).
            Node* tn = findPath(a[2]);
            // A box 200 wide gives 50 to either side, and a tiny one at least 4. Where no node is
            // found, as for a target given by coordinates, it is 20.
            float half = tn ? std::max(4.0f, worldBoxOf(tn).size.width / 4) : 20.0f;
            for (int i = 0; i < n; ++i) {
                touch(int(TouchPhase::Moved), q + Vec2(i % 2 ? -half : half, 0));
                frame();
            }
        }
        touch(int(TouchPhase::Ended), cmd == "drag" ? q : q);
        frame();
    } else if (cmd == "back") {
        d->inputRouter()->dispatchKey(KeyCode::Escape, true);
        d->inputRouter()->dispatchKey(KeyCode::Escape, false);
        frame();
    } else if (cmd == "wait-for") {
        ok = waitFor(a, error);
    } else if (cmd == "shot") {
        if (!need(1)) return false;
        Canvas* c = Canvas::current();
        // This only queues the picture; a file that cannot be written shows up when runLines
        // finishes the screenshots.
        if (!c || !c->queueScreenshot(a[1])) {
            error = "cannot take screenshot " + a[1];
            return false;
        }
    } else if (cmd == "dump") {
        if (!need(1)) return false;
        std::ofstream out(a[1]);
        out << dumpTree() << "\n";
        // One test covers both failures: writing to a stream that never opened also leaves it in a
        // failed state.
        if (!out) {
            error = "cannot write dump " + a[1];
            return false;
        }
    } else if (cmd == "bridge") {
        auto pos = line.find("bridge");
        // The message is cut from the raw line, not from the split words, because split() would
        // strip the quotes that JSON needs.
        std::string json = line.substr(pos + 6);
        json.erase(0, json.find_first_not_of(" \t"));
        deliverBridgeMessage(json);
        frame();
    } else if (cmd == "background") {
        if (app_) app_->onBackground();
        // Ends a press the script still holds, so it does not live on into the foreground. Neither
        // this command nor foreground runs a frame.
        d->inputRouter()->cancelAllTouches();
    } else if (cmd == "foreground") {
        if (app_) app_->onForeground();
    } else {
        error = "unknown command " + cmd;
        return false;
    }
    mark_ = startMark;
    return ok;
}

}  // namespace engine
