// The desktop build of the game: a window where there is a display, or headless (see docs/DRIVER.md).
#include "app/desktop/DesktopGame.h"

int main(int argc, char** argv) {
    return engine::runMain(argc, argv, desktopGame(QB_CONTENT_DIR));
}
