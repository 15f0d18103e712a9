#include "engine/media/texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstring>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace engine {

namespace {

constexpr int kMaxSide = 8192;

// Width and height from a PNG or JPEG header, without decoding the pixels.
bool headerSize(const std::vector<uint8_t>& b, int& w, int& h) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() >= 24 && std::memcmp(b.data(), png, 8) == 0) {
        w = int((uint32_t(b[16]) << 24) | (uint32_t(b[17]) << 16) | (uint32_t(b[18]) << 8) | b[19]);
        h = int((uint32_t(b[20]) << 24) | (uint32_t(b[21]) << 16) | (uint32_t(b[22]) << 8) | b[23]);
        return true;
    }
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    // JPEG: walk the segments to the first start-of-frame marker.
    size_t i = 2;
    while (i + 9 < b.size()) {
        if (b[i] != 0xFF) return false;
        uint8_t m = b[i + 1];
        if (m == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        size_t len = (size_t(b[i + 2]) << 8) | b[i + 3];
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            h = (b[i + 5] << 8) | b[i + 6];
            w = (b[i + 7] << 8) | b[i + 8];
            return true;
        }
        i += 2 + len;
    }
    return false;
}

// A growable memory sink for SDL_image's writers.
struct Sink {
    std::vector<uint8_t>* out;
    size_t pos = 0;
};
Sint64 sinkSize(SDL_RWops* rw) {
    return Sint64(static_cast<Sink*>(rw->hidden.unknown.data1)->out->size());
}
Sint64 sinkSeek(SDL_RWops* rw, Sint64 off, int whence) {
    Sink* s = static_cast<Sink*>(rw->hidden.unknown.data1);
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? Sint64(s->pos) : Sint64(s->out->size());
    if (base + off < 0) return -1;
    s->pos = size_t(base + off);
    return Sint64(s->pos);
}
size_t sinkRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}
size_t sinkWrite(SDL_RWops* rw, const void* p, size_t size, size_t n) {
    Sink* s = static_cast<Sink*>(rw->hidden.unknown.data1);
    size_t bytes = size * n;
    if (s->out->size() < s->pos + bytes) s->out->resize(s->pos + bytes);
    std::memcpy(s->out->data() + s->pos, p, bytes);
    s->pos += bytes;
    return n;
}
int sinkClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

// Copies a surface's pixels out as straight RGBA8 rows.
bool surfaceToRgba(SDL_Surface* src, int& w, int& h, std::vector<uint8_t>& rgba) {
    SDL_Surface* s = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
    if (!s) return false;
    w = s->w;
    h = s->h;
    rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(rgba.data() + size_t(y) * w * 4, static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch,
                    size_t(w) * 4);
    SDL_FreeSurface(s);
    return true;
}

// Open fonts by (file, point size); closed when the runtime shuts down.
struct Fonts {
    std::map<std::pair<std::string, int>, TTF_Font*> open;
    ~Fonts() {
        for (auto& [k, f] : open) TTF_CloseFont(f);
        if (TTF_WasInit()) TTF_Quit();
    }
    TTF_Font* get(const std::string& path, int pt) {
        auto key = std::make_pair(path, pt);
        auto it = open.find(key);
        if (it != open.end()) return it->second;
        if (!TTF_WasInit() && TTF_Init() != 0) {
            log("text: cannot start SDL_ttf: %s", TTF_GetError());
            return nullptr;
        }
        TTF_Font* f = TTF_OpenFont(path.c_str(), pt);
        if (!f) log("text: cannot open font %s: %s", path.c_str(), TTF_GetError());
        open[key] = f;  // a failure is remembered too, so it is logged once
        return f;
    }
};
std::unique_ptr<Fonts> g_fonts;

}  // namespace

bool decodeImage(const std::vector<uint8_t>& bytes, int& w, int& h, std::vector<uint8_t>& rgba) {
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!s) return false;
    bool ok = surfaceToRgba(s, w, h, rgba);
    SDL_FreeSurface(s);
    return ok;
}

bool checkPicture(const std::string& path, int maxSide, long long maxPixels, std::string& why) {
    std::vector<uint8_t> bytes, rgba;
    int w = 0, h = 0;
    auto tooLarge = [&] { return w > maxSide || h > maxSide || (long long)w * h > maxPixels; };
    if (!Files::instance()->readBytes(path, bytes))
        why = "unreadable";
    else if (headerSize(bytes, w, h) && tooLarge())
        why = "too large";
    else if (!decodeImage(bytes, w, h, rgba))
        why = "not a picture";
    else if (tooLarge())
        why = "too large";
    else
        return true;
    if (why == "too large")
        why += " (" + std::to_string(w) + "x" + std::to_string(h) + ", at most " + std::to_string(maxSide) +
               " a side and " + std::to_string(maxPixels) + " pixels)";
    return false;
}

bool encodePng(int w, int h, const std::vector<uint8_t>& rgba, std::vector<uint8_t>& out) {
    out.clear();
    if (w <= 0 || h <= 0 || rgba.size() != size_t(w) * h * 4) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    Sink sink{&out};
    SDL_RWops* rw = SDL_AllocRW();
    rw->size = sinkSize;
    rw->seek = sinkSeek;
    rw->read = sinkRead;
    rw->write = sinkWrite;
    rw->close = sinkClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &sink;
    bool ok = IMG_SavePNG_RW(s, rw, 1) == 0;
    SDL_FreeSurface(s);
    if (!ok) out.clear();
    return ok;
}

bool renderText(const std::string& text, const std::string& fontPath, int pointSize, int& w, int& h,
                std::vector<uint8_t>& rgba) {
    if (text.empty()) return false;
    TTF_Font* f = runtimeSingleton(g_fonts)->get(fontPath, std::max(1, pointSize));
    if (!f) return false;
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    if (!s) {
        log("text: cannot set \"%s\": %s", text.c_str(), TTF_GetError());
        return false;
    }
    bool ok = surfaceToRgba(s, w, h, rgba);
    SDL_FreeSurface(s);
    return ok;
}

// --- Texture ---------------------------------------------------------------------------------

void Texture::assign(int w, int h, std::vector<uint8_t> rgba) {
    w_ = w;
    h_ = h;
    rgba_ = std::move(rgba);
    opaque_ = true;
    for (size_t i = 3; i < rgba_.size() && opaque_; i += 4) opaque_ = rgba_[i] == 255;
    ++version_;
}

// 64x64 magenta and grey checker with the picture's file name set in small dark text.
void Texture::makePlaceholder(const std::string& name) {
    const int n = 64;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            uint8_t* p = &px[(y * n + x) * 4];
            bool magenta = ((x / 8) + (y / 8)) % 2 == 0;
            p[0] = magenta ? 255 : 128;
            p[1] = magenta ? 0 : 128;
            p[2] = magenta ? 255 : 128;
            p[3] = 255;
        }
    std::string label =
        name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    int tw = 0, th = 0;
    std::vector<uint8_t> glyphs;
    if (!label.empty() && Files::instance()->fileExists(kFallbackFont) &&
        renderText(label, kFallbackFont, 8, tw, th, glyphs)) {
        for (int y = 0; y < th && y + 2 < n; ++y)
            for (int x = 0; x < tw && x + 2 < n; ++x) {
                int a = glyphs[(y * tw + x) * 4 + 3];
                uint8_t* p = &px[((y + 2) * n + x + 2) * 4];
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] * (255 - a) / 255);
            }
    }
    assign(n, n, std::move(px));
    placeholder_ = true;
}

Texture* Texture::createWithPixels(int w, int h, std::vector<uint8_t> rgba, const std::string& key) {
    auto* t = new Texture();
    if (w > 0 && h > 0 && rgba.size() == size_t(w) * h * 4) {
        t->assign(w, h, std::move(rgba));
    } else {
        log("texture: %s: %zu bytes do not make %dx%d pixels, using a placeholder", key.c_str(), rgba.size(),
            w, h);
        t->makePlaceholder(key);
    }
    t->key_ = key;
    t->releaseLater();
    return t;
}

// --- TextureStore ------------------------------------------------------------------------------

namespace {
std::unique_ptr<TextureStore> g_cache;
}

TextureStore* TextureStore::instance() {
    return runtimeSingleton(g_cache);
}

TextureStore::~TextureStore() = default;

Texture* TextureStore::loadPicture(const std::string& nameOrPath) {
    Files* files = Files::instance();
    std::string full = files->resolvePath(nameOrPath);
    const std::string& key = full.empty() ? nameOrPath : full;
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        if (it->second->isPlaceholder()) reportMissing("picture", nameOrPath, "texture cache");
        return it->second.get();
    }

    std::vector<uint8_t> bytes, rgba;
    int w = 0, h = 0;
    const char* why = nullptr;
    if (full.empty())
        why = "not found";
    else if (!files->readBytes(full, bytes))
        why = "unreadable";
    else if (headerSize(bytes, w, h) && (w > kMaxSide || h > kMaxSide))
        why = "too large";
    else if (!decodeImage(bytes, w, h, rgba))
        why = "not a picture";
    else if (w > kMaxSide || h > kMaxSide)
        why = "too large";

    auto* t = new Texture();
    if (why) {
        if (!full.empty())
            log("texture cache: %s is %s (%dx%d), drawing a placeholder", full.c_str(), why, w, h);
        reportMissing("picture", nameOrPath, "texture cache");
        t->makePlaceholder(nameOrPath);
    } else {
        t->assign(w, h, std::move(rgba));
    }
    t->key_ = key;
    textures_[key] = t;
    t->release();  // the cache now holds the only reference
    return t;
}

Texture* TextureStore::findTexture(const std::string& nameOrPath) const {
    std::string full = Files::instance()->resolvePath(nameOrPath);
    auto it = textures_.find(full.empty() ? nameOrPath : full);
    return it == textures_.end() ? nullptr : it->second.get();
}

void TextureStore::dropAll() {
    textures_.clear();
}

void TextureStore::dropUnused() {
    for (auto it = textures_.begin(); it != textures_.end();)
        it = it->second->referenceCount() > 1 ? std::next(it) : textures_.erase(it);
}

}  // namespace engine
