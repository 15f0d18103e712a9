#pragma once
// What the process knows of how it was built and how it runs, for the checks that depend on it.

namespace engine {

// Built with the address sanitizer (gcc says so with __SANITIZE_ADDRESS__, clang only through
// __has_feature): its allocator keeps freed memory, so the resident size says nothing of the game.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Run by a user-mode emulator (qemu-user running another processor's build): the kernel's account
// of the process is then the emulator's (its resident size is the emulator's memory, a failed exec
// in a spawned child is not reported back). Seen from /proc/self/stat, which the emulator writes
// itself with a resident size of 0, while /proc/self/statm still shows the kernel's.
bool underEmulation();

}  // namespace engine
