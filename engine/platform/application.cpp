/*
 * Turns the command line into launch options, brings up the host, has the binary make its
 * application, and runs it in one of four ways: a script, random play, a headless loop or the
 * window loop. The options pass through two checks: the syntax before anything is set up, and the
 * game's own options and start screen once the application exists to say what it knows. File-level
 * globals hold the current application, the surface format and the two message functions; a
 * message sent before its function is installed is logged and lost.
 */
#include "engine/platform/application.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "engine/platform/driver.h"
#include "engine/platform/host.h"
#include "engine/platform/monkey.h"

namespace engine {

namespace {
// Not an owning pointer: the constructor sets it and the destructor clears it.
Application* g_app = nullptr;
SurfaceFormat g_attrs;
std::function<void(const std::string&)> g_bridge;
std::function<void(const std::string&)> g_javaSide;

void printUsage(const char* argv0) {
    std::string name = argv0 ? argv0 : "game";
    name = name.substr(name.find_last_of('/') + 1);
    // Blanks as wide as the program name, so that the later usage lines align under the first.
    std::string pad(name.size(), ' ');
    std::fprintf(stderr,
                 "usage: %s [--headless] [--script FILE] [--trace FILE] [--data DIR] [--content DIR]\n"
                 "       %s [--size WxH] [--seed N] [--until SECONDS] [--strict]\n"
                 "       %s [--promo-host URL] [--banner PX] [--scene NAME] [--monkey N]\n"
                 "       %s [--lang CODE] [the game's own options: --NAME VALUE]\n",
                 name.c_str(), pad.c_str(), pad.c_str(), pad.c_str());
}

}  // namespace

// "de", "de_DE.UTF-8", "fr-FR" -> the language's two or three letters in lower case; "" for what
// names none ("C", "POSIX", "").
std::string languageOf(const std::string& code) {
    std::string out;
    for (char c : code) {
        // The separator test comes before the letter test: "de_DE.UTF-8" stops at '_' and leaves
        // "de", where the other order would reject the whole code.
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        if (!std::isalpha(static_cast<unsigned char>(c))) return "";
        out += char(std::tolower(static_cast<unsigned char>(c)));
    }
    // The length test is what turns away "C" (one letter) and "POSIX" (five), which pass the
    // letter test.
    if (out.size() < 2 || out.size() > 3) return "";
    return out;
}

namespace {

// Fills o from the command line and stops at the first bad word. On false, a non-empty err is a
// mistake to report, while an empty one means that help was asked for; runMain turns these into
// exit status 2 and 0. Options given twice keep the last value.
bool parseArgs(int argc, char** argv, LaunchOptions& o, std::string& err) {
    std::string lang;  // --lang, else the locale's
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next word as the option's value and moves i onto it, so the loop does not read
        // it again as an option. The word is taken as it stands, even when it begins with dashes.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                err = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        char* end = nullptr;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--strict") {
            o.strict = true;
        } else if (a == "--script") {
            if (!value(o.script)) return false;
        } else if (a == "--trace") {
            if (!value(o.trace)) return false;
        } else if (a == "--data") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--content") {
            if (!value(o.contentDir)) return false;
        } else if (a == "--promo-host") {
            if (!value(o.promoHost)) return false;
        } else if (a == "--size") {
            if (!value(v)) return false;
            int w = 0, h = 0;
            // The count is tested first, so the ranges are judged on numbers that were really
            // read. Both sides must lie in 16 to 8192: "1080x1920" passes, "1080" and "8x600" do
            // not.
            if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192) {
                err = "--size wants WxH, for example 1080x1920";
                return false;
            }
            o.frameSize = {float(w), float(h)};
            o.sizeGiven = true;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            o.seed = std::strtol(v.c_str(), &end, 10);
            // strtol leaves end at the first character it did not use, so anything but the
            // terminator there means trailing text: "12x" stops at 'x' and is refused.
            if (!end || *end) {
                err = "--seed wants an integer";
                return false;
            }
            o.seeded = true;
        } else if (a == "--until") {
            if (!value(v)) return false;
            o.until = std::strtod(v.c_str(), &end);
            // Negative limits are refused because the default of -1 stands for no limit in
            // runMain.
            if (!end || *end || o.until < 0) {
                err = "--until wants a number of seconds";
                return false;
            }
        } else if (a == "--monkey") {
            if (!value(v)) return false;
            o.monkey = std::strtol(v.c_str(), &end, 10);
            if (!end || *end || o.monkey < 1) {
                err = "--monkey wants a number of events";
                return false;
            }
        } else if (a == "--banner") {
            if (!value(v)) return false;
            long px = std::strtol(v.c_str(), &end, 10);
            if (!end || *end || px < 0 || px > 100000) {
                err = "--banner wants a height in pixels";
                return false;
            }
            o.bannerPx = int(px);
        } else if (a == "--scene") {
            if (!value(o.startScreen)) return false;
        } else if (a == "--lang") {
            if (!value(v)) return false;
            lang = languageOf(v);
            if (lang.empty()) {
                err = "--lang wants a language code, for example de";
                return false;
            }
        } else if (a == "--help" || a == "-h") {
            err = "";
            // This branch must stay after the engine's own options, or it would swallow them. It
            // needs a following word, so "--level" as the last word falls through to the
            // unknown-option error.
            return false;
        } else if (a.rfind("--", 0) == 0 && a.size() > 2 && i + 1 < argc) {
            // One of the game's own options, checked once the application says which it takes.
            o.game[a.substr(2)] = argv[++i];
        } else {
            err = "unknown option " + a;
            return false;
        }
    }
    // The locale is consulted only without --lang. An unset LANG, or one such as "C" that names no
    // language, leaves lang empty, and English is used.
    if (lang.empty())
        if (const char* env = std::getenv("LANG")) lang = languageOf(env);
    o.language = lang.empty() ? "en" : lang;
    return true;
}

// Every game option given is one the application takes, with one of its values.
bool checkGameOptions(const Application& app, const LaunchOptions& o, std::string& err) {
    // The map is ordered by name, so with several bad options the error is about the
    // alphabetically first one, not the first one typed.
    auto known = app.gameOptions();
    for (const auto& given : o.game) {
        const std::string &name = given.first, &value = given.second;
        auto it = std::find_if(known.begin(), known.end(), [&](auto& k) { return k.name == given.first; });
        if (it == known.end()) {
            err = "unknown option --" + name;
            return false;
        }
        if (std::find(it->values.begin(), it->values.end(), value) == it->values.end()) {
            err = "--" + name + " wants one of:";
            for (const std::string& v : it->values) err += " " + v;
            return false;
        }
    }
    return true;
}
}  // namespace

std::string LaunchOptions::gameOption(const std::string& name, const std::string& otherwise) const {
    auto it = game.find(name);
    return it == game.end() ? otherwise : it->second;
}

bool Application::hasScreen(const std::string& name) const {
    for (const std::string& s : screenNames())
        if (s == name) return true;
    return false;
}

Application::Application() {
    g_app = this;
}
Application::~Application() {
    // An older application destroyed after a newer one was made must not clear the newer one's
    // registration.
    if (g_app == this) g_app = nullptr;
}
Application* Application::instance() {
    return g_app;
}
void Application::setSurfaceFormat(const SurfaceFormat& a) {
    g_attrs = a;
}
SurfaceFormat Application::surfaceFormat() {
    return g_attrs;
}

// Replaces the earlier entry; an empty function unregisters it, and messages are dropped again.
void setBridgeEntry(std::function<void(const std::string&)> entry) {
    g_bridge = std::move(entry);
}
void deliverBridgeMessage(const std::string& json) {
    if (g_bridge)
        g_bridge(json);
    else
        log("bridge message dropped: no entry registered");
}

void setJavaSide(std::function<void(const std::string&)> side) {
    g_javaSide = std::move(side);
}
void sendToJavaSide(const std::string& json) {
    if (g_javaSide)
        g_javaSide(json);
    else
        log("message to the Java side dropped: no Java side installed");
}

int runMain(int argc, char** argv, const GameBinary& game) {
    LaunchOptions o;
    // The binary's host goes in before parsing, so --promo-host overwrites it. The content root is
    // filled in afterwards instead, when the option left it empty.
    o.product = game.product;
    o.promoHost = game.promoHost;
    std::string err;
    if (!parseArgs(argc, argv, o, err)) {
        if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
        printUsage(argc > 0 ? argv[0] : nullptr);
        return err.empty() ? 0 : 2;
    }
    if (o.contentDir.empty()) o.contentDir = game.contentDir;
    if (o.monkey > 0) o.quietLog = true;  // thousands of debug lines; --trace still has them

    // Declared outside the block below because the status is still needed after the host is
    // destroyed: the trace file's outcome is judged last.
    int status = 0;
    {
        Host host(o);
        // Installed before the application is made, so messages that its constructor sends to the
        // Java side already have a receiver.
        if (game.makeJavaSide) host.setJavaSideStandIn(game.makeJavaSide(o));
        Stage* d = Stage::instance();
        // Until launch() is called this function owns the application, so both refusals below
        // delete it themselves. After that call it is not deleted here.
        Application* app = game.makeApp();
        if (!checkGameOptions(*app, o, err)) {
            std::fprintf(stderr, "%s\n", err.c_str());
            printUsage(argc > 0 ? argv[0] : nullptr);
            delete app;
            return 2;
        }
        if (!o.startScreen.empty() && !app->hasScreen(o.startScreen)) {
            std::string known;
            for (const std::string& name : app->screenNames()) known += (known.empty() ? "" : ", ") + name;
            std::fprintf(stderr, "--scene: no screen named %s (known: %s)\n", o.startScreen.c_str(),
                         known.c_str());
            delete app;
            return 1;
        }
        if (!host.launch(app)) {
            std::fprintf(stderr, "the game did not start\n");
            return 1;
        }
        if (!o.script.empty()) {
            Driver driver(host.app());
            // With no one else reading the trace, the driver may discard events older than its
            // conditions can ask for, which keeps a long script's memory bounded by recent
            // commands.
            driver.setSoleReader(true);
            if (!driver.runFile(o.script, err)) {
                std::fprintf(stderr, "script failed: %s\n", err.c_str());
                status = 1;
            }
        } else if (o.monkey > 0) {
            Trace::get().keepNone();
            // Without --seed the run uses seed 0, not a random one, so two plain runs start from
            // the same seed.
            Monkey monkey(host.app(), o.seeded ? o.seed : 0);
            if (!monkey.run(o.monkey, err)) {
                std::fprintf(stderr, "%s\n", err.c_str());
                status = 1;
            }
            std::string screens;
            for (auto& s : monkey.screensSeen()) screens += " " + s;
            std::printf(
                "monkey: %ld events (%ld gestures at armed targets), %ld frames, %.0f s of game time; resident "
                "at most %zu MiB, on arriving at a screen at most %zu MiB in the warm-up and %zu MiB after; "
                "screens:%s\n",
                o.monkey, monkey.guidedGestures(), monkey.framesRun(), d->getGameTime(),
                monkey.peakResidentKb() / 1024, monkey.warmUpArrivalKb() / 1024, monkey.laterArrivalKb() / 1024,
                screens.c_str());
            if (std::string f = monkey.figures(); !f.empty()) std::printf("monkey figures: %s\n", f.c_str());
        } else if (o.headless) {
            Trace::get().keepNone();  // nobody reads the trace in this run
            // Without --until the limit is a time no run reaches, so the loop ends through its
            // other conditions.
            double until = o.until >= 0 ? o.until : 1e18;
            // The small tolerance absorbs rounding in the summed frame times: with a limit of 1, a
            // clock at 0.9999999999 counts as there and does not cost another frame.
            while (!d->isEnding() && d->getGameTime() < until - 1e-9) {
                // A stage that is not live is still stepped while background work remains, so that
                // work can finish; with neither left, the run ends before its time limit.
                if (!d->isLive() && !d->hasBackgroundWork()) break;
                host.step();
            }
        } else {
            Trace::get().keepNone();
            host.runWindowLoop();
        }
        // The game's own exit status counts only if nothing failed before, so a failed script
        // keeps its 1 even when the game quit with another value.
        if (d->isEnding() && status == 0) status = d->exitStatus();
        Settings::instance()->flush();
        // Read after the run, when the list of missing content is complete for what was played. A
        // strict failure replaces whatever status stood before, including the game's own.
        if (o.strict && !missingReports().empty()) {
            std::fprintf(stderr, "strict: %zu missing content item(s):\n", missingReports().size());
            for (auto& m : missingReports()) std::fprintf(stderr, "  %s\n", m.c_str());
            status = 1;
        }
    }
    // (the trace file is closed with the host) A script's run is its record: one whose trace file
    // lacks events has failed.
    if (!o.script.empty() && Trace::get().outputFailed() && status == 0) status = 1;
    return status;
}

}  // namespace engine
