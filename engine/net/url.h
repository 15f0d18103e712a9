#pragma once
// Opening links outside the game: web pages in the desktop's browser, store links nowhere.
#include <string>

namespace engine {

// True for an http:// or https:// URL (the scheme in any case).
bool isHttpUrl(const std::string& url);

// Records "url" {url} with the exact text, then hands an http/https URL to the desktop's opener
// (xdg-open on PATH, spawned with the URL as its one argument and not waited for). Any other scheme
// (the store's market: links) has no handler on a desktop and is only logged. Returns whether the
// URL went to an opener; with the opener disabled, whether it would have (http/https).
bool openUrl(const std::string& url);

// Off in headless runs and tests: nothing is spawned, openUrl only traces and logs. On by default.
void setUrlOpenerEnabled(bool on);

}  // namespace engine
