#pragma once
// Decoded pictures and the texture cache.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/core/runtime.h"

namespace engine {

// The largest picture the game decodes, from its content or downloaded: 2048 pixels a side and
// 4 Mi pixels (16 MiB decoded). The screen is 640x960 and so are the pack's largest pictures.
inline constexpr int kMaxPictureSide = 2048;
inline constexpr long long kMaxPicturePixels = 4LL * 1024 * 1024;

// Memory for decoded pictures (engine/media/picture_memory.cpp). A buffer that grows is not cleared
// first (a decoder writes every byte it keeps). A buffer of 64 KiB or more is a mapping of its own,
// one of megabytes aligned so that the kernel can back it with 2 MiB pages; freed, it is kept (up
// to a budget) for the next pictures, which reuse its pages instead of faulting fresh ones in. SDL's
// own big buffers (its copies of the pictures it draws) come from the same mappings.
void* allocatePictureMemory(size_t bytes);
void freePictureMemory(void* p, size_t bytes);
// The resident bytes of the memory kept for reuse now: the free picture memory (at most its budget,
// 16 MiB) and the pictures of screens gone that the texture store keeps (at most kKeptPictures;
// those beyond it are let go of first).
size_t keptPictureMemory();
// The free part alone.
size_t keptFreePictureMemory();
// What the pictures the texture store keeps aside hold: the free memory kept is that much less.
void setPicturesKeptAside(size_t bytes);
// Lets go of pictures kept aside (the oldest first) until about that many bytes are free again;
// only on the thread the store lives on (elsewhere nothing).
void releasePicturesKeptAside(size_t bytes);

template <class T>
struct PictureAllocator {
    using value_type = T;
    PictureAllocator() = default;
    template <class U>
    PictureAllocator(const PictureAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(allocatePictureMemory(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { freePictureMemory(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;  // default-initialised: bytes are left as they are
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const PictureAllocator<U>&) const {
        return true;
    }
};
using PictureBytes = std::vector<uint8_t, PictureAllocator<uint8_t>>;

// A decoded picture: straight (not premultiplied) RGBA8 pixels, rows top to bottom.
class Texture : public Ref {
public:
    // Pixels of the wrong length give a placeholder (with a log line).
    static Texture* createWithPixels(int w, int h, std::vector<uint8_t> rgba, const std::string& key);
    int pixelWidth() const { return w_; }
    int pixelHeight() const { return h_; }
    Size getContentSize() const { return Size(float(w_), float(h_)); }
    // The decoded pixels. A picture decoded from a file lets go of them once the canvas's renderer
    // has its copy (copyMade); asked for again, they are decoded again from the file, and are
    // empty if it cannot be had as it was (logged, reported missing: the picture is drawn as missing).
    const PictureBytes& pixels() const;
    // A lasting renderer made its copy of the picture: one decoded from a file lets go of its
    // pixels, the copy stands in for them. Others keep theirs.
    void copyMade();
    // Lets go of the pixels of a picture decoded from a file that a lasting renderer has a copy of,
    // unless a renderer that keeps no copy (a texture canvas's) has drawn it: that one needs them at
    // each drawing.
    void letGoOfPixels();
    void drawnWithoutACopy() { drawnWithoutACopy_ = true; }
    // A lasting renderer's copy is gone.
    void copyGone() { lastingCopies_ -= lastingCopies_ > 0; }
    bool holdsPixels() const { return !letGo_; }
    // What it holds in memory: its pixels, and a copy of them if a lasting renderer has one.
    size_t heldBytes() const { return rgba_.capacity() + (lastingCopies_ ? size_t(w_) * h_ * 4 : 0); }
    const std::string& key() const { return key_; }  // resolved path, or a placeholder name
    bool isPlaceholder() const { return placeholder_; }
    // Bumped when the pixels change; renderers keep their own GPU copies keyed by (this, version).
    unsigned version() const { return version_; }
    // Every pixel fully opaque (drawn without blending); the pixels are scanned on the first ask.
    bool isOpaque() const;
    // Kept aside by the texture store for the screens that follow, and used by nothing else: no
    // renderer keeps a copy of it, unless in place of its pixels.
    bool isKeptAsideOnly() const { return keptAside_ && referenceCount() == 1; }
    // Kept aside, perhaps still used by the screen being left.
    bool isKeptAside() const { return keptAside_; }
    // Taken up again by a screen from the screens before it (a button, a menu that every story shows).
    bool isShared() const { return shared_; }
    // A picture file as it was when looked at (device, inode, size, change time).
    struct Source {
        unsigned long long device = 0, inode = 0, size = 0, changed = 0;
        bool operator==(const Source& o) const {
            return device == o.device && inode == o.inode && size == o.size && changed == o.changed;
        }
    };

private:
    friend class TextureStore;
    void assign(int w, int h, PictureBytes rgba);
    void makePlaceholder(const std::string& name);
    int w_ = 0, h_ = 0;
    mutable PictureBytes rgba_;
    mutable bool letGo_ = false;  // the pixels are let go of (decoded again when asked for)
    bool drawnWithoutACopy_ = false;
    unsigned lastingCopies_ = 0;  // the lasting renderers' copies
    std::string key_;
    bool placeholder_ = false;
    enum class Opacity : uint8_t { Unknown, Opaque, Translucent };
    mutable Opacity opaque_ = Opacity::Unknown;
    unsigned version_ = 0;
    Source source_;  // the file the pixels were decoded from, as it was then
    bool keptAside_ = false;
    bool shared_ = false;
};

// Textures keyed by resolved path: a picture is decoded once.
class TextureStore {
public:
    static TextureStore* instance();
    // A picture name (resolved through the search paths) or a full path. A missing, undecodable
    // or too large picture (a file over kMaxPictureFile, a picture over kMaxPictureSide a side or
    // kMaxPicturePixels) gives a labelled checker placeholder and a "missing" event; never null.
    Texture* loadPicture(const std::string& nameOrPath);
    Texture* findTexture(const std::string& nameOrPath) const;
    // Decodes the pictures of those names that are not cached yet, several at a time on worker
    // threads, and caches them, so that the loadPicture calls that follow find them. Pictures that
    // cannot be had are left alone: loadPicture reports them when they are asked for.
    void preload(const std::vector<std::string>& names);
    // Forgets every texture. The pictures forgotten are kept aside: those still in use (the screen
    // left is alive until the next one is ready) as long as they are, and of the others the latest
    // within kKeptPictures bytes; one is taken up again when its picture is asked for and its file
    // has not changed since it was decoded, instead of being decoded again.
    void dropAll();
    // Keeps only the textures a live node (or other holder) still uses.
    void dropUnused();
    // Lets go of the pictures kept aside beyond the budget (those no screen uses any more).
    void keepWithinBudget();
    // Lets go of every picture kept aside that no screen uses (a renderer's copy of one goes with the
    // renderer's next sweep).
    void forgetKeptAside();
    size_t count() const { return textures_.size(); }
    // What a screen's pictures take, about: kept aside for the screens that follow.
    static constexpr size_t kKeptPictures = size_t(8) << 20;
    ~TextureStore();

private:
    friend void releasePicturesKeptAside(size_t bytes);
    std::thread::id thread_ = std::this_thread::get_id();
    // The texture of that resolved path kept aside by dropAll, if its file is unchanged (it is cached
    // again); else null.
    Texture* takeUpAgain(const std::string& full);
    std::map<std::string, RefPtr<Texture>> textures_;
    std::vector<RefPtr<Texture>> kept_;  // kept aside, the latest last
};

// Decodes PNG or JPEG bytes into straight RGBA8; false when it is not a picture.
bool decodeImage(const std::vector<uint8_t>& bytes, int& w, int& h, std::vector<uint8_t>& rgba);
// Whether the file is a picture that can be shown within the limits: it decodes, no side is over
// maxSide and it has no more than maxPixels pixels. The size is read from the header first, so an
// oversized picture is refused without being decoded. False with the reason in why.
bool checkPicture(const std::string& path, int maxSide, long long maxPixels, std::string& why);
// Encodes straight RGBA8 as PNG bytes (the up filter, zlib's fastest level, in bands on several threads).
bool encodePng(int w, int h, const std::vector<uint8_t>& rgba, std::vector<uint8_t>& out);
// A canvas's own pixels (32-bit ARGB words in the machine's byte order, rows `pitch` bytes apart) as
// the opaque RGB PNG the screen shows: the alpha a blend leaves in a frame (254 here and there) is
// not part of the picture.
// With `threads` false the bands are all compressed on the calling thread (the same bytes, later).
bool encodePngFromArgb(int w, int h, const uint8_t* argb, size_t pitch, std::vector<uint8_t>& out,
                       bool threads = true);

// The font used when a requested one is missing.
inline constexpr const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Text set in a TrueType font file at a point size: white glyphs with their coverage as alpha,
// lines split at '\n'. False (with a log line) when the font cannot be opened, the text is empty
// or its picture would be larger than a picture may be (a font's glyphs can claim any size).
bool renderText(const std::string& text, const std::string& fontPath, int pointSize, int& w, int& h,
                std::vector<uint8_t>& rgba);
// Closes the fonts text was set in (and forgets those that failed); the next text opens its font afresh.
void closeFonts();

// A module singleton that lives as long as the current Runtime (torn down at its shutdown).
template <class T>
T* runtimeSingleton(std::unique_ptr<T>& slot) {
    if (!slot) {
        slot = std::make_unique<T>();
        if (Runtime* rt = Runtime::current()) rt->atShutdown([&slot] { slot.reset(); });
    }
    return slot.get();
}

}  // namespace engine
