#include "app/desktop/DesktopGame.h"

#include <cstdlib>
#include <memory>

#include "app/App.h"
#include "app/desktop/activity_standin.h"

engine::GameBinary desktopGame(const std::string& contentDir) {
    engine::GameBinary game;
    game.product = kProductName;
    game.makeApp = [] { return quillonStartupHook(); };
    game.contentDir = contentDir;
    // Without the variable, promoHost keeps its default.
    if (const char* host = std::getenv("QUILLON_PROMO_HOST")) game.promoHost = host;
    game.makeJavaSide = [](const engine::LaunchOptions& o) {
        return std::make_unique<ActivityStandIn>(o.bannerPx);
    };
    return game;
}
