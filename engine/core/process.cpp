#include "engine/core/process.h"

#include <cstdio>
#include <cstring>

namespace engine {

namespace {

// The resident pages of /proc/self/stat (its 24th field); -1 when it cannot be read.
long statResidentPages() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char line[1024] = {};
    size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    const char* p = std::strrchr(line, ')');  // the name may hold spaces
    if (!p) return -1;
    long rss = -1;
    // to the space before the resident pages, past the state (3), the ppid (4) and the others
    for (int field = 3; field <= 24; ++field) {
        p = std::strchr(p + 1, ' ');
        if (!p) return -1;
    }
    return std::sscanf(p, " %ld", &rss) == 1 ? rss : -1;
}

long statmResidentPages() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = -1;
    int got = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return got == 2 ? resident : -1;
}

}  // namespace

bool underEmulation() {
    static const bool emulated = statResidentPages() == 0 && statmResidentPages() > 0;
    return emulated;
}

}  // namespace engine
