#pragma once
// The application object through which the engine starts the game, and the launch options.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

struct SurfaceFormat {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class Application {
public:
    Application();
    virtual ~Application();
    static Application* instance();

    // Called before the surface is made: the game asks for its buffer sizes.
    virtual void chooseSurfaceFormat() {}
    static void setSurfaceFormat(const SurfaceFormat& a);
    static SurfaceFormat surfaceFormat();

    virtual bool onLaunched() = 0;
    // The screens the game can start by name (the driver's --scene).
    virtual std::vector<std::string> screenNames() const { return {}; }
    bool hasScreen(const std::string& name) const;
    // The game's own launch options (`--NAME VALUE`), each with the values it takes.
    struct GameOption {
        std::string name;
        std::vector<std::string> values;
    };
    virtual std::vector<GameOption> gameOptions() const { return {}; }
    // The nodes random play never touches (a node that ends the game on purpose), by name.
    virtual std::vector<std::string> untouchableNodes() const { return {}; }
    // What a monkey run counts and reports: events of kind `ev` whose fields match (text, as the
    // driver's `wait-for event` compares them), recorded while the screen `screen` runs ("": any).
    struct PlayFigure {
        std::string label, screen, ev;
        std::vector<std::pair<std::string, std::string>> match;
    };
    virtual std::vector<PlayFigure> playFigures() const { return {}; }
    virtual void onBackground() {}
    virtual void onForeground() {}
};

// What the game binary was started with (see docs/DRIVER.md).
struct LaunchOptions {
    std::string product;  // the game's name: the window title, the HTTP user agent, the data folder
    bool headless = false;
    std::string script, trace, dataDir, contentDir;
    Size frameSize{640, 960};
    long seed = 0;
    bool seeded = false;
    double until = -1;
    bool strict = false;
    std::string promoHost;  // the maker's web server; "" = offline
    int bannerPx = 0;       // banner height the desktop stand-in for the Java side reports; 0 = never
    long monkey = 0;        // events of random play (--monkey); 0 = none
    bool sizeGiven = false;
    bool quietLog = false;  // keep debug lines off stderr (tests)
    std::string startScreen;  // --scene: the screen that replaces the main menu once it is first ready
    std::string language = "en";  // --lang, else the system locale's (LANG), else "en"
    // The game's own options by name (without the dashes), as given; the application says which
    // it takes (Application::gameOptions).
    std::map<std::string, std::string> game;
    // The game option's value, or `otherwise` when it was not given.
    std::string gameOption(const std::string& name, const std::string& otherwise = "") const;

    static const LaunchOptions& current();
};

class JavaSideStandIn;

// What a game's desktop binary hands the engine's main.
struct GameBinary {
    std::string product;  // the game's name (LaunchOptions::product)
    std::function<Application*()> makeApp;
    std::string contentDir;  // the content root when --content is not given
    std::string promoHost;   // the maker's web server when --promo-host is not given
    // The desktop stand-in for the app's Java activity, made once the engine is up (none: messages
    // to the Java side are dropped with a log line).
    std::function<std::unique_ptr<JavaSideStandIn>(const LaunchOptions&)> makeJavaSide;
};

// The language a code names ("de", "de_DE.UTF-8" -> "de"), "" when it names none ("C", "POSIX").
std::string languageOf(const std::string& code);

// Parses the options, sets the engine up (window or headless), creates the application through
// the binary's makeApp, runs it until the game quits or the script ends, and returns the process's
// exit status.
int runMain(int argc, char** argv, const GameBinary& game);

// Messages from the Java side enter the game through this one entry (the game registers it);
// the driver's "bridge" command and the desktop stand-in for the Java side deliver through it.
void setBridgeEntry(std::function<void(const std::string&)> entry);
void deliverBridgeMessage(const std::string& json);
// Messages to the Java side leave through this one exit: the JNI glue where the app's Java class
// loads the game, the desktop stand-in for the activity here (the host installs it).
void setJavaSide(std::function<void(const std::string&)> side);
void sendToJavaSide(const std::string& json);

}  // namespace engine
