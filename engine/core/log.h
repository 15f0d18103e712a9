#pragma once
// Debug log: printf-style lines to stderr, each also recorded in the trace as a "log" event.
#include <string>
#include <vector>

namespace engine {

void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Android-style tagged line ("main", ...).
void logTag(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Silences stderr output (the trace still gets every line); tests use it.
void setLogToStderr(bool on);

// Missing content (a node, animation, picture, sound, file): logged, recorded as a "missing"
// event {kind, name, where}, and collected for the strict mode. The game goes on.
void reportMissing(const std::string& kind, const std::string& name, const std::string& where);
// Everything reported missing in this run, one "kind name (where)" line each, without repeats.
const std::vector<std::string>& missingReports();
void clearMissingReports();

}  // namespace engine
