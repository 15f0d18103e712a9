/*
 * Formats log lines, prints them to stderr unless that is switched off, and records each one in
 * the trace. Reports of missing content take the same way and are also gathered in one list for
 * the whole process.
 */
#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/trace.h"

namespace engine {

namespace {
bool g_stderr = true;

void emit(const char* tag, const char* fmt, va_list ap) {
    // Lines longer than 4095 characters are cut here.
    char buf[4096];
    vsnprintf(buf, sizeof buf, fmt, ap);
    std::string line = buf;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    if (g_stderr) {
        if (tag)
            std::fprintf(stderr, "[%s] %s\n", tag, line.c_str());
        else
            std::fprintf(stderr, "%s\n", line.c_str());
    }
    json_t* f = json_object();
    // The "_new" setter takes over the reference to the value, so the text must not be released
    // here.
    json_object_set_new(f, "text", jsonText(line));
    if (tag) json_object_set_new(f, "tag", jsonText(tag));
    Trace::get().record("log", f);
}
}  // namespace

void log(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    emit(nullptr, fmt, ap);
    va_end(ap);
}

void logTag(const char* tag, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    emit(tag, fmt, ap);
    va_end(ap);
}

void setLogToStderr(bool on) {
    g_stderr = on;
}

}  // namespace engine

namespace engine {

namespace {
std::vector<std::string>& missing() {
    static std::vector<std::string> m;
    return m;
}
}  // namespace

void reportMissing(const std::string& kind, const std::string& name, const std::string& where) {
    std::string line = kind + " " + name + " (" + where + ")";
    bool seen = false;
    // Only the list drops repeats: the same report made twice gives one entry, but two log lines
    // and two "missing" events.
    for (auto& m : missing()) seen = seen || m == line;
    if (!seen) missing().push_back(line);
    log("missing %s \"%s\" in %s", kind.c_str(), name.c_str(), where.c_str());
    Trace::get().record("missing",
                        {{"kind", jsonText(kind)}, {"name", jsonText(name)}, {"where", jsonText(where)}});
}

const std::vector<std::string>& missingReports() {
    return missing();
}
void clearMissingReports() {
    missing().clear();
}

}  // namespace engine
