#include "app/desktop/DesktopGame.h"

#include <memory>

#include "app/App.h"
#include "app/desktop/activity_standin.h"

engine::GameBinary desktopGame(const std::string& contentDir) {
    engine::GameBinary game;
    game.makeApp = [] { return quillonStartupHook(); };
    game.contentDir = contentDir;
    game.makeJavaSide = [](const engine::LaunchOptions& o) {
        return std::make_unique<engine::ActivityStandIn>(o.bannerPx);
    };
    return game;
}
