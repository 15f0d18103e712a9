// Picture memory: freed buffers are kept within the budget and serve the next pictures of any size,
// without one buffer's bytes landing in another's; SDL's big buffers come from it too.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/process.h"
#include "engine/media/texture.h"

namespace {

#if defined(__linux__)
using engine::allocatePictureMemory;
using engine::freePictureMemory;
using engine::keptPictureMemory;

constexpr size_t kMiB = size_t(1) << 20;
constexpr size_t kBudget = 16 * kMiB;

struct Block {
    uint8_t* p;
    size_t n;
    uint8_t mark;
};

Block filled(size_t n, uint8_t mark) {
    auto* p = static_cast<uint8_t*>(allocatePictureMemory(n));
    std::memset(p, mark, n);
    return {p, n, mark};
}

bool intact(const Block& b) {
    for (size_t i = 0; i < b.n; i += 997)
        if (b.p[i] != b.mark) return false;
    return b.p[b.n - 1] == b.mark;
}

// Freed pictures of one screen serve the next screen's pictures of other sizes (cut from a kept
// buffer, or a kept buffer grown): every buffer keeps its own bytes, and what is kept stays within
// the budget however much is freed.
TEST(PictureMemory, KeptBuffersServeOtherSizesWithinTheBudget) {
    if (engine::kAddressSanitizer) GTEST_SKIP() << "the address sanitizer's builds keep pictures in its own heap";
    std::vector<Block> screen;
    const size_t sizes[] = {2400 * 1024, 96 * 1024, 700 * 1024, 20 * 1024, 3 * kMiB + 123, 64 * 1024};
    uint8_t mark = 1;
    for (size_t n : sizes) screen.push_back(filled(n, mark++));
    for (const Block& b : screen) EXPECT_TRUE(intact(b));
    for (const Block& b : screen) freePictureMemory(b.p, b.n);
    size_t kept = keptPictureMemory();
    EXPECT_GT(kept, 6 * kMiB);  // all of it kept, and resident
    EXPECT_LE(kept, kBudget);

    std::vector<Block> next;
    const size_t others[] = {50 * 1024, 1000 * 1024, 5 * kMiB, 17 * 1024, 300 * 1024, 2 * kMiB};
    for (size_t n : others) next.push_back(filled(n, mark++));
    for (const Block& b : next) EXPECT_TRUE(intact(b)) << b.n;
    for (const Block& b : next) freePictureMemory(b.p, b.n);

    // Far more than the budget freed at once: the rest goes back to the system.
    std::vector<Block> big;
    for (int i = 0; i < 12; ++i) big.push_back(filled(3 * kMiB, mark++));
    for (const Block& b : big) freePictureMemory(b.p, b.n);
    EXPECT_LE(keptPictureMemory(), kBudget);
    EXPECT_GT(keptPictureMemory(), kBudget / 2);
}

// SDL's surfaces of megabytes are picture memory: freeing one keeps it for the next.
TEST(PictureMemory, SdlBigBuffersAreKept) {
    if (engine::kAddressSanitizer) GTEST_SKIP() << "the address sanitizer's builds keep pictures in its own heap";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1024, 1024, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    std::memset(s->pixels, 7, size_t(s->pitch) * s->h);
    size_t before = keptPictureMemory();
    SDL_FreeSurface(s);
    EXPECT_GE(keptPictureMemory(), std::min(kBudget, before + 4 * kMiB));
    void* small = SDL_malloc(100);  // small ones stay the allocator's
    ASSERT_NE(small, nullptr);
    SDL_free(small);
    void* grown = SDL_realloc(SDL_malloc(200 * 1024), 3 * kMiB);
    ASSERT_NE(grown, nullptr);
    std::memset(grown, 1, 3 * kMiB);
    SDL_free(grown);
}
#endif

}  // namespace
