// Picture memory: the buffers of decoded pictures and SDL's own big buffers (its copies of the
// pictures it draws, turned copies, surfaces) come from mappings of their own. A screen's pictures
// die with it; their mappings are kept, up to a budget, for the next screen's pictures instead of
// being handed back to the system, so that a screen switch does not fault the same amount of
// memory in afresh (a fresh page costs the kernel 3 to 4 us here: clearing, cgroup charging). A
// kept mapping serves a picture of any size: it is resized in place or moved (mremap keeps its
// resident pages), so only what a new picture needs beyond it is fresh.
#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/core/process.h"
#include "engine/media/texture.h"

namespace engine {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
// The address sanitizer's builds keep them in its own heap: its leak check does not look into
// mappings of our own.
#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MREMAP_MAYMOVE)
constexpr bool kMapsPictures = !kAddressSanitizer;
#else
constexpr bool kMapsPictures = false;
#endif
// Smaller buffers are the allocator's (a small picture's own page would waste most of it).
constexpr size_t kMappedFrom = size_t(16) << 10;
// What is kept for reuse at most: about what a screen's pictures and their drawn copies take.
constexpr size_t kKeptBudget = size_t(16) << 20;

size_t pageSize() {
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}
size_t wholePages(size_t bytes) {
    return (bytes + pageSize() - 1) / pageSize() * pageSize();
}

// A fresh mapping; one of megabytes is aligned for 2 MiB pages (mapped with a huge page's worth to
// spare, then cut to the aligned part).
void* mapFresh(size_t len) {
    if (len < kHugePage) {
        void* m = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return m == MAP_FAILED ? nullptr : m;
    }
    void* m = mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    auto* from = static_cast<uint8_t*>(m);
    auto* at =
        reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(from) + kHugePage - 1) & ~(kHugePage - 1));
    if (at > from) munmap(from, size_t(at - from));
    munmap(at + len, size_t(from + len + kHugePage - (at + len)));
    madvise(at, len / kHugePage * kHugePage, MADV_HUGEPAGE);
    return at;
}

// The mappings in use and those kept for reuse, by address with their length. A kept mapping
// serves a smaller picture with its first pages (the rest stays kept: a mapping can be cut at any
// page) and a larger one by growing (mremap keeps its pages and moves it if it must); kept
// mappings that meet are joined.
std::atomic<size_t> g_aside{0};  // what the pictures the texture store keeps aside hold

class Mappings {
public:
    void* take(size_t bytes) {
        const size_t len = wholePages(bytes);
        // Pictures kept aside are let go of before fresh memory is mapped for a new one.
        if (g_aside.load() && !holds(len)) releasePicturesKeptAside(len);
        std::lock_guard<std::mutex> lock(m_);
        // The smallest kept mapping that holds it, else the largest.
        auto best = kept_.end(), largest = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->second >= len && (best == kept_.end() || it->second < best->second)) best = it;
            if (largest == kept_.end() || it->second > largest->second) largest = it;
        }
        void* p = nullptr;
        if (best != kept_.end()) {
            auto [at, had] = *best;
            kept_.erase(best);
            keptBytes_ -= len;
            if (had > len) kept_.emplace(at + len, had - len);
            p = reinterpret_cast<void*>(at);
        } else if (largest != kept_.end()) {
            auto [at, had] = *largest;
            kept_.erase(largest);
            keptBytes_ -= had;
            void* moved = mremap(reinterpret_cast<void*>(at), had, len, MREMAP_MAYMOVE);
            if (moved == MAP_FAILED)
                munmap(reinterpret_cast<void*>(at), had);
            else
                p = moved;
        }
        if (!p) p = mapFresh(len);
        if (p) live_[p] = len;
        return p;
    }
    // False when the address is not one of these mappings.
    bool give(void* p) {
        std::lock_guard<std::mutex> lock(m_);
        auto it = live_.find(p);
        if (it == live_.end()) return false;
        uintptr_t at = reinterpret_cast<uintptr_t>(p);
        size_t len = it->second;
        live_.erase(it);
        keptBytes_ += len;
        auto next = kept_.lower_bound(at);
        if (next != kept_.end() && at + len == next->first) {  // joined with the one after
            len += next->second;
            next = kept_.erase(next);
        }
        if (next != kept_.begin()) {
            auto before = std::prev(next);
            if (before->first + before->second == at) {  // and with the one before
                before->second += len;
                len = 0;
            }
        }
        if (len) kept_.emplace(at, len);
        keepWithinBudget();
        return true;
    }
    // The pictures kept aside count against the same budget.
    void trim() {
        std::lock_guard<std::mutex> lock(m_);
        keepWithinBudget();
    }
    size_t lengthOf(void* p) {
        std::lock_guard<std::mutex> lock(m_);
        auto it = live_.find(p);
        return it == live_.end() ? 0 : it->second;
    }
    // The resident part of the kept mappings (a kept mapping need not have all its pages).
    size_t keptResident() {
        std::lock_guard<std::mutex> lock(m_);
        size_t bytes = 0;
        std::vector<unsigned char> in;
        for (auto& [at, len] : kept_) {
            in.resize(len / pageSize());
            if (mincore(reinterpret_cast<void*>(at), len, in.data()) != 0) continue;
            for (unsigned char c : in) bytes += (c & 1) ? pageSize() : 0;
        }
        return bytes;
    }

private:
    bool holds(size_t len) {
        std::lock_guard<std::mutex> lock(m_);
        for (auto& [at, had] : kept_)
            if (had >= len) return true;
        return false;
    }
    // Over the budget: the smallest go first (the big ones save the most faults).
    void keepWithinBudget() {
        const size_t budget = kKeptBudget - std::min(kKeptBudget, g_aside.load());
        while (keptBytes_ > budget) {
            auto small = kept_.begin();
            for (auto k = kept_.begin(); k != kept_.end(); ++k)
                if (k->second < small->second) small = k;
            size_t cut = std::min(small->second, wholePages(keptBytes_ - budget));
            // (a mapping larger than what is over is cut from its end)
            munmap(reinterpret_cast<void*>(small->first + small->second - cut), cut);
            keptBytes_ -= cut;
            if ((small->second -= cut) == 0) kept_.erase(small);
        }
    }
    std::mutex m_;
    std::unordered_map<void*, size_t> live_;
    std::map<uintptr_t, size_t> kept_;
    size_t keptBytes_ = 0;
};

Mappings& mappings() {
    static Mappings* m = new Mappings();  // never destroyed: SDL may free after static destruction
    return *m;
}

bool mine(void* p) {
    return p && (reinterpret_cast<uintptr_t>(p) & (pageSize() - 1)) == 0;  // the allocator's never are
}

// SDL's allocations go through here: its big buffers are picture memory too.
void* sdlMalloc(size_t n) {
    if (n < kMappedFrom) return std::malloc(n);
    return mappings().take(n);
}
void* sdlCalloc(size_t count, size_t size) {
    if (size && count > SIZE_MAX / size) return nullptr;
    size_t n = count * size;
    if (n < kMappedFrom) return std::calloc(count, size);
    void* p = mappings().take(n);
    if (p) std::memset(p, 0, n);  // a kept mapping holds an earlier picture
    return p;
}
void sdlFree(void* p) {
    if (!mine(p) || !mappings().give(p)) std::free(p);
}
void* sdlRealloc(void* p, size_t n) {
    size_t had = mine(p) ? mappings().lengthOf(p) : 0;
    if (!had) {
        if (!p) return sdlMalloc(n);
        return std::realloc(p, n);
    }
    void* q = sdlMalloc(n);
    if (!q) return nullptr;
    std::memcpy(q, p, std::min(had, n));
    sdlFree(p);
    return q;
}

// Installed before main, so that SDL allocates nothing through the system's allocator that it would
// later free through these (a buffer the allocator made is freed there again in any case).
const bool kInstalled = kMapsPictures && SDL_SetMemoryFunctions(sdlMalloc, sdlCalloc, sdlRealloc, sdlFree) == 0;
}  // namespace

void* allocatePictureMemory(size_t bytes) {
    void* p = !kMapsPictures || bytes < kMappedFrom ? std::malloc(std::max<size_t>(bytes, 1))
                                                    : mappings().take(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

void freePictureMemory(void* p, size_t bytes) {
    if (!kMapsPictures || bytes < kMappedFrom || !mappings().give(p)) std::free(p);
}

void setPicturesKeptAside(size_t bytes) {
    g_aside = bytes;
    if (kMapsPictures) mappings().trim();
}

size_t keptFreePictureMemory() {
    (void)kInstalled;
    return kMapsPictures ? mappings().keptResident() : 0;
}

}  // namespace engine
