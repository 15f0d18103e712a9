/*
 * Turns named calls into JSON text for the Java side and routes incoming text to registered
 * handlers. An incoming message is parsed and matched by name against one shared handler list;
 * then it is either consumed as a banner report or queued for the next frame. The list belongs to
 * the current run and is emptied by a shutdown hook that install() registers once per run.
 */
#include "services/JavaBridge.h"

#include <jansson.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "engine/platform/application.h"
#include "services/SettingsKeys.h"

namespace JavaBridge {

namespace {

// The weak reference lets a registration outlive its screen without keeping the screen alive.
struct Selector {
    std::string group, name;
    Handler handler;
    engine::WeakRef<engine::Node> target;
};

std::vector<Selector>& selectors() {
    static std::vector<Selector> s;
    return s;
}

// The run whose shutdown hook is already registered; it keeps install() from adding a second one.
engine::Runtime* g_installedFor = nullptr;

// The banner report: its "bundleid" is the banner height in screen pixels. A value that is not a
// decimal integer, is negative, or is more than a quarter of the screen height is ignored, so the
// screen is never flipped or shrunk to nothing.
void bannerReport(const std::string& text) {
    // Nine digits at most keep the value within a 32-bit long. Signs and spaces fail the digit
    // test.
    bool digits = !text.empty() && text.size() <= 9;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    engine::Stage* d = engine::Stage::instance();
    long screenH = d ? long(d->surface()->screenSize().height) : 0;
    long h = digits ? std::strtol(text.c_str(), nullptr, 10) : -1;
    // On a 1920 px screen 480 passes, while 481 * 4 = 1924 is rejected. Comparing h with screenH
    // first keeps the product from overflowing, and without a stage screenH is 0, so every report
    // is ignored.
    if (!digits || h >= screenH || h * kMaxBannerShareDivisor > screenH) {
        engine::log("banner report ignored: height \"%s\" for a screen of %ld px", text.c_str(), screenH);
        return;
    }
    engine::Settings* s = engine::Settings::instance();
    s->writeInt(key::adData, int(h));
    s->writeBool(key::scaleY, true);
    sendMessage("hideAd");
}

// A parameter's value as text: strings as they are, anything else as compact JSON ("100", "12.5").
std::string paramText(json_t* v) {
    // Dumping a string would put JSON quotes around it.
    if (json_is_string(v)) return json_string_value(v);
    char* txt = json_dumps(v, JSON_COMPACT | JSON_ENCODE_ANY);
    std::string out = txt ? txt : "";
    free(txt);
    return out;
}

}  // namespace

std::string envelope(const std::string& name, const Params& params) {
    // The json_object_set_new calls hand their values over to the container, so releasing the root
    // at the end frees the whole tree.
    json_t* o = json_object();
    json_object_set_new(o, "calling_method_name", engine::jsonText(name));
    if (!params.empty()) {
        json_t* p = json_object();
        for (auto& [k, v] : params) json_object_set_new(p, k.c_str(), engine::jsonText(v));
        json_object_set_new(o, "calling_method_params", p);
    }
    char* txt = json_dumps(o, JSON_COMPACT | JSON_ENSURE_ASCII | JSON_PRESERVE_ORDER);
    std::string out = txt ? txt : "";
    free(txt);
    json_decref(o);
    return out;
}

void sendMessage(const std::string& name, const Params& params) {
    if (name.empty()) return;
    std::string text = envelope(name, params);
    engine::Trace::get().record("bridge-out", {{"json", engine::jsonText(text)}});
    engine::sendToJavaSide(text);
}

void install() {
    engine::setBridgeEntry(&receive);
    engine::Runtime* rt = engine::Runtime::current();
    if (!rt || rt == g_installedFor) return;
    g_installedFor = rt;
    // Resetting the pointer as well lets a later run register its own hook, even if its runtime
    // gets the same address.
    rt->atShutdown([] {
        selectors().clear();
        g_installedFor = nullptr;
    });
}

void addSelector(const std::string& group, const std::string& name, Handler handler, engine::Node* target) {
    install();
    // Two registrations in one group leave just the second, even when their names differ.
    removeSelectorsInGroup(group);
    selectors().push_back({group, name, std::move(handler), engine::WeakRef<engine::Node>(target)});
}

void removeSelectorsInGroup(const std::string& group) {
    std::erase_if(selectors(), [&](const Selector& x) { return x.group == group; });
}

void receive(const std::string& text) {
    engine::Trace::get().record("bridge-in", {{"json", engine::jsonText(text)}});
    json_error_t err;
    json_t* root = json_loads(text.c_str(), 0, &err);
    if (!root || !json_is_object(root)) {
        std::fprintf(stderr, "error: on line %d: %s\n", root ? 1 : err.line,
                     root ? "not a JSON object" : err.text);
        engine::log("bridge message dropped: not a JSON object");
        // json_decref accepts null, so this covers both failed parsing and a root of another type.
        json_decref(root);
        return;
    }
    const char* nameText = json_string_value(json_object_get(root, "calling_method_name"));
    std::string name = nameText ? nameText : "";
    Params params;
    if (json_t* p = json_object_get(root, "calling_method_params"); json_is_object(p)) {
        const char* key;
        json_t* v;
        json_object_foreach(p, key, v) params[key] = paramText(v);
    }
    // The name and parameters are copies by now, so the tree can go.
    json_decref(root);
    if (name.empty()) return;
    for (const Selector& s : selectors()) {
        if (s.name != name) continue;
        // A "bundleid" parameter diverts the message: the matching handler is not called. The name
        // must still be registered, or the loop does not get this far.
        if (auto it = params.find("bundleid"); it != params.end()) {
            bannerReport(it->second);
            return;
        }
        // Copies, because the list may change before the next frame and a reference into it would
        // dangle.
        Handler h = s.handler;
        engine::WeakRef<engine::Node> target = s.target;
        engine::Stage::instance()->scheduler()->runNextFrame([h, target, params] {
            if (engine::Node* n = target.get()) h(n, params);
        });
        return;
    }
}

}  // namespace JavaBridge
