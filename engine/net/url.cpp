/*
 * Tells web links from other URLs and hands the web ones to the desktop's opener as a separate
 * process, without waiting. The spawned process ids stay in a shared list, which each call to
 * openUrl sweeps before it may add another, so finished openers do not pile up as zombies.
 */
#include "engine/net/url.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/trace.h"

extern char** environ;

namespace engine {

namespace {
bool g_enabled = true;
std::vector<pid_t> g_children;  // openers spawned and not yet reaped

// With WNOHANG, waitpid answers 0 at once for a child still running, and that pid stays listed. A
// reaped child (its pid) or an error (-1) drops the entry.
void reapChildren() {
    std::erase_if(g_children, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}
}  // namespace

bool isHttpUrl(const std::string& url) {
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

void setUrlOpenerEnabled(bool on) {
    g_enabled = on;
}

bool openUrl(const std::string& url) {
    Trace::get().record("url", {{"url", jsonText(url)}});
    reapChildren();
    if (!isHttpUrl(url)) {
        log("url: no handler for %s on this desktop", url.c_str());
        return false;
    }
    if (!g_enabled) {
        log("url: would open %s (opener disabled)", url.c_str());
        return true;
    }
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int err = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ);
    if (err != 0) {
        log("url: cannot start xdg-open for %s: %s", url.c_str(), std::strerror(err));
        return false;
    }
    g_children.push_back(pid);
    log("url: opening %s", url.c_str());
    return true;
}

}  // namespace engine
