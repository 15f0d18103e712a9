/*
 * Keeps the story screens in one constant table and answers lookups by class name or by router
 * number. Both lookups pass a test to the same linear search, which returns a pointer into the
 * table, or null when no row fits. The table has static storage, so those pointers and the span
 * stay valid for the whole run. Rows refer to each other by class name through next: the chain
 * runs from GamePlayScencePark to GamePlaySceneBirthday, which names itself, as
 * GamePlayScenceCallingFriend does.
 */
#include "scenes/Stories.h"

#include "scenes/GamePlayScenceBabyFirstDay.h"
#include "scenes/GamePlayScenceBabySpa.h"
#include "scenes/GamePlayScenceBabyTreatment.h"
#include "scenes/GamePlayScenceCallingFriend.h"
#include "scenes/GamePlayScenceChildBirth.h"
#include "scenes/GamePlayScenceChildBirth1.h"
#include "scenes/GamePlayScenceKindergarden.h"
#include "scenes/GamePlayScencePark.h"
#include "scenes/GamePlayScenceShoping.h"
#include "scenes/GamePlayScenceZoo.h"
#include "scenes/GamePlaySceneBirthday.h"
#include "scenes/GamePlayScenePicking.h"

namespace {

// clang-format off
const StoryEntry kStories[] = {
    // class                          plain name                   router level map next                           scene file
    {"GamePlayScencePark",          "invitation card",           1,  0, 1,  "GamePlayScenceChildBirth",    "GamePlayScenePark.csb",          &GamePlayScencePark::createScene},
    {"GamePlayScenceChildBirth",    "mother's check-up",         2,  0, 2,  "GamePlayScenceBabyFirstDay",  "GamePlaySceneChildBirth.csb",    &GamePlayScenceChildBirth::createScene},
    {"GamePlayScenceChildBirth1",   "baby's check-up",           0,  2, 0,  "GamePlayScenceBabyFirstDay",  "GamePlaySceneChildBirth1.csb",   &GamePlayScenceChildBirth1::createScene},
    {"GamePlayScenceBabyFirstDay",  "room cleaning",             3,  3, 3,  "GamePlayScenceBabySpa",       "GamePlaySceneBabyFirstDay.csb",  &GamePlayScenceBabyFirstDay::createScene},
    {"GamePlayScenceBabySpa",       "baby spa",                  4,  4, 4,  "GamePlayScenceShoping",       "GamePlaySceneSpa.csb",           &GamePlayScenceBabySpa::createScene},
    {"GamePlayScenceShoping",       "cooking and eating",        5,  5, 5,  "GamePlayScenceBabyTreatment", "GamePlaySceneMShoping.csb",      &GamePlayScenceShoping::createScene},
    {"GamePlayScenceBabyTreatment", "first visit to the doctor", 6,  6, 6,  "GamePlayScenceKindergarden",  "GamePlaySceneBabyTreatment.csb", &GamePlayScenceBabyTreatment::createScene},
    {"GamePlayScenceKindergarden",  "first day at school",       7,  7, 7,  "GamePlayScenceZoo",           "GamePlaySceneKG.csb",            &GamePlayScenceKindergarden::createScene},
    {"GamePlayScenceZoo",           "trip to the zoo",           8,  8, 10, "GamePlayScenePicking",        "GamePlaySceneZoo.csb",           &GamePlayScenceZoo::createScene},
    {"GamePlayScenePicking",        "mountain vacation",         9,  9, 9,  "GamePlaySceneBirthday",       "GamePlaySceneVecation.csb",      &GamePlayScenePicking::createScene},
    {"GamePlaySceneBirthday",       "birthday party",            10, 0, 8,  "GamePlaySceneBirthday",       "GamePlaySceneBirthday.csb",      &GamePlaySceneBirthday::createScene},
    {"GamePlayScenceCallingFriend", "calling a friend",          0,  0, 0,  "GamePlayScenceCallingFriend", "CallingFreind.csb",              &GamePlayScenceCallingFriend::createScene},
};
// clang-format on

template <class Test>
const StoryEntry* find(Test test) {
    // The loop binds by reference so that the address returned is the table's own row and not a
    // loop copy. The first match wins, so of two rows with the same key the later one would never
    // be found.
    for (const StoryEntry& s : kStories)
        if (test(s)) return &s;
    return nullptr;
}

}  // namespace

std::span<const StoryEntry> stories() {
    return kStories;
}

// Compares the whole text, case included: "GamePlayScenceChildBirth" does not match the row
// "GamePlayScenceChildBirth1".
const StoryEntry* storyNamed(std::string_view className) {
    return find([&](const StoryEntry& s) { return className == s.className; });
}

// Zero marks a row outside the router and more than one row carries it, so it must not reach the
// search: storyRouted(0) would otherwise return GamePlayScenceChildBirth1. For example, 3 gives
// GamePlayScenceBabyFirstDay and 11 gives null.
const StoryEntry* storyRouted(int number) {
    return number > 0 ? find([&](const StoryEntry& s) { return s.router == number; }) : nullptr;
}
