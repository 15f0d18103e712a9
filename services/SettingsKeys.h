#pragma once
// Every key of the stored settings, the one place their texts are written (misspellings included:
// they are the keys stored on players' devices). Code names a key through `key::`, so a typo is a
// build error and never a new key.
#include <string>

namespace key {

// The touch gate and the sound switches.
inline constexpr char touchState[] = "touchState";
inline constexpr char soundState[] = "soundState";
inline constexpr char effectState[] = "effectState";
// The banner report and the banner policy.
inline constexpr char scaleY[] = "scaleY";
inline constexpr char adData[] = "adData";
inline constexpr char bannerAllowed[] = "bannerAllowed";
// Coins and the level counter.
inline constexpr char totalCoins[] = "totalCoins";
inline constexpr char currentLevel[] = "currentLevel";
// The ad policy from the maker's start file.
inline constexpr char useCase[] = "useCase";
inline constexpr char load[] = "load";
inline constexpr char show[] = "show";
// Where the game is and what it shows.
inline constexpr char isOnMain[] = "isOnMain";
inline constexpr char isAdShowing[] = "isAdShowing";
inline constexpr char isOnLoading[] = "isOnLoading";
// The promotion state.
inline constexpr char rulesMetaResponce[] = "rulesMetaResponce";
inline constexpr char rulesExitMetaResponce[] = "rulesExitMetaResponce";
inline constexpr char exitImagePath[] = "exitImagePath";
inline constexpr char adImagePath[] = "adImagePath";
inline constexpr char newImagePath[] = "newImagePath";
inline constexpr char downloadExitImageComplete[] = "downloadExitImageComplete";
inline constexpr char downloadAdImageComplete[] = "downloadAdImageComplete";
inline constexpr char downloadThumbImageComplete[] = "downloadThumbImageComplete";
inline constexpr char laodingImages[] = "laodingImages";

// The scene series "scene_0" ... "scene_9".
// The stories' idle hints (a setting of ours, on when absent).
inline constexpr char hints[] = "hints";

inline std::string scene(int n) {
    return "scene_" + std::to_string(n);
}

}  // namespace key
