// The desktop build of the game: a window where there is a display, or headless (see docs/DRIVER.md).
#include "app/App.h"

int main(int argc, char** argv) {
    return engine::runMain(
        argc, argv, [] { return quillonStartupHook(); }, QB_CONTENT_DIR);
}
