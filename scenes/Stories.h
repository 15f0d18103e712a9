#pragma once
// The twelve stories in one table: each story's class, its plain name, its number in the router
// (the level-up overlay's buttons), the level its finish shows, its place on the map, where its next
// button leads and its scene file. The router, the map, the screen table, each story's base and the
// tests read this table; docs/ARCHITECTURE.md shows it (a test holds the two alike).
#include <span>
#include <string_view>

namespace engine {
class Scene;
}

struct StoryEntry {
    const char* className;
    const char* plainName;
    int router;        // the overlay's buttons lead to router number n (0: not in the router)
    int level;         // the level-up overlay's number at its finish (0: no finish)
    int mapPlace;      // its place on the map, "btnClick" + n (0: not on the map)
    const char* next;  // the screen its next button leads to
    const char* sceneFile;
    engine::Scene* (*make)();  // its scene factory
};

// The stories in the table's order.
std::span<const StoryEntry> stories();
// The story of that class, of that router number; null when none is. (The map finds its stories
// through the table of screens, which carries their places: shell/Screens.h.)
const StoryEntry* storyNamed(std::string_view className);
const StoryEntry* storyRouted(int number);
