#pragma once
// A shared library opened when the game first needs it rather than by the loader before main, and
// kept open for the process: its functions are looked up by name into typed pointers.
//
//   LoadedLibrary lib;
//   decltype(&::Mix_Init) Init = nullptr;
//   bool ok = lib.open({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"}) && lib.bind(Init, "Mix_Init");
#include <dlfcn.h>

#include <initializer_list>
#include <string>

namespace engine {

class LoadedLibrary {
public:
    // Opens the first of the names that loads; false (why() says why) when none does.
    bool open(std::initializer_list<const char*> names) {
        if (handle_) return true;
        for (const char* name : names)
            if ((handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL))) return true;
        const char* err = dlerror();
        why_ = err ? err : "not found";
        return false;
    }
    // Looks up one function; false (why() names it) when the library lacks it.
    template <class F>
    bool bind(F& f, const char* name) {
        f = handle_ ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
        if (!f) why_ = std::string(name) + " is missing";
        return f != nullptr;
    }
    // Closes a library that turned out unusable.
    void close() {
        if (handle_) dlclose(handle_);
        handle_ = nullptr;
    }
    const std::string& why() const { return why_; }

private:
    void* handle_ = nullptr;
    std::string why_;
};

}  // namespace engine
