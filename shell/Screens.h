#pragma once
// Every screen of the game that has a scene factory, by class name: the router, the map, the story
// scenes' home and next buttons, the hand-overs and the driver's --scene make screens through this
// one table, so no screen includes another screen's header to build it. The table itself is the
// application's (app/Screens.cpp), above every screen; it is given here when the application object
// is made.
#include <span>
#include <string>
#include <vector>

namespace engine {
class Scene;
}

struct ScreenEntry {
    const char* name;
    engine::Scene* (*make)();
    int mapPlace = 0;  // a story's place on the map, "btnClick" + n (0: not on the map)
};
// The table make and show look names up in (it stays the caller's).
void setScreenTable(std::span<const ScreenEntry> table);

// A new scene of the named screen, made by the screen's own factory; null (and a log line) for a
// name the table does not hold.
engine::Scene* makeScreen(const std::string& name);
// The screen at that place on the map; null when none is.
const ScreenEntry* screenAtMapPlace(int place);
// The names the table holds, in the table's order.
const std::vector<std::string>& screenNames();
// Replaces the running screen with a new one of the named screen through a fade of `fade` seconds.
// A switch that the stage would drop (a fade is already running) builds nothing: a dropped scene
// never runs its initialisation.
void showScreen(const std::string& name, double fade = 0.5);
