#pragma once
// The game as a desktop binary: the application object, the content, and the desktop stand-in for
// the app's Java activity, as engine::runMain takes them. The game binary and the tests that run
// the game through its own entry use it.
#include <string>

#include "engine/platform/application.h"

engine::GameBinary desktopGame(const std::string& contentDir);
