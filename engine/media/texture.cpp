#include "engine/media/texture.h"

#include <SDL.h>
#include <sys/stat.h>
#include <SDL_ttf.h>
#include <jpeglib.h>
#include <libdeflate.h>
#include <spng.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "engine/media/canvas.h"

namespace engine {

namespace {

constexpr int kMaxSide = kMaxPictureSide;

bool fitsLimits(int w, int h) {
    return w <= kMaxSide && h <= kMaxSide && (long long)w * h <= kMaxPicturePixels;
}

// Width and height from a PNG or JPEG header, without decoding the pixels.
bool headerSize(const std::vector<uint8_t>& b, int& w, int& h) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() >= 24 && std::memcmp(b.data(), png, 8) == 0) {
        // (sizes past 2^31 are taken as the largest int, never as a negative one)
        auto side = [&](size_t at) {
            uint32_t v = (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
            return int(std::min<uint32_t>(v, INT32_MAX));
        };
        w = side(16);
        h = side(20);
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

// Whether every pixel of straight RGBA8 pixels is fully opaque: 64 bytes at a time (the alpha bytes
// of 16 pixels ANDed together in eight words), then pixel by pixel.
bool allOpaque(const uint8_t* rgba, size_t bytes) {
    static const uint64_t alpha = [] {
        const uint8_t pair[8] = {0, 0, 0, 255, 0, 0, 0, 255};  // the alpha bytes of two pixels
        uint64_t w;
        std::memcpy(&w, pair, 8);
        return w;
    }();
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        uint64_t all = alpha;
        for (size_t k = 0; k < 64; k += 8) {
            uint64_t w;
            std::memcpy(&w, rgba + i + k, 8);
            all &= w;
        }
        if (all != alpha) return false;
    }
    for (i += 3; i < bytes; i += 4)
        if (rgba[i] != 255) return false;
    return true;
}

// Open fonts by (file, point size); closed when the runtime shuts down.
struct Fonts {
    std::map<std::pair<std::string, int>, TTF_Font*> open;
    ~Fonts() {
        closeAll();
        if (TTF_WasInit()) TTF_Quit();
    }
    void closeAll() {
        for (auto& [k, f] : open)
            if (f) TTF_CloseFont(f);
        open.clear();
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

namespace {

bool isPng(const std::vector<uint8_t>& b) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}

// Room a PNG decode works in, kept between decodes.
struct PngScratch {
    std::vector<uint8_t> line[2];
    PictureBytes idat, raw;
};

uint32_t big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The common PNG, 8-bit RGB or RGBA, not interlaced, no palette or transparency chunk, decoded
// with libdeflate (several times faster than zlib) and unfiltered straight into the texture's
// buffer: an RGBA picture is inflated into that buffer too and unfiltered in place, row by row
// (each row moves down by its filter byte and those of the rows above), so that decoding touches
// no more fresh memory than the picture's own. Other files are left to libspng; a damaged one (a
// chunk's CRC, the zlib stream, a row's filter) is no picture.
enum class Plain { Other, Damaged, Decoded };
// c = f + up, byte by byte (the "up" filter), 16 bytes at a time (the rows never overlap).
void addRows(uint8_t* c, const uint8_t* f, const uint8_t* up, size_t n) {
    typedef uint8_t Bytes16 __attribute__((vector_size(16)));
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Bytes16 a, b;
        std::memcpy(&a, f + i, 16);
        std::memcpy(&b, up + i, 16);
        a += b;
        std::memcpy(c + i, &a, 16);
    }
    for (; i < n; ++i) c[i] = uint8_t(f[i] + up[i]);
}

template <class Pixels>
Plain decodePlainPng(const std::vector<uint8_t>& b, int& w, int& h, Pixels& rgba, PngScratch& s) {
    if (b.size() < 33 || big32(&b[8]) != 13 || std::memcmp(&b[12], "IHDR", 4) != 0) return Plain::Other;
    uint32_t pw = big32(&b[16]), ph = big32(&b[20]);
    uint8_t depth = b[24], type = b[25];
    if (depth != 8 || (type != 2 && type != 6) || b[26] || b[27] || b[28] || pw == 0 || ph == 0 ||
        pw > uint32_t(kMaxSide) || ph > uint32_t(kMaxSide))
        return Plain::Other;
    PictureBytes& idat = s.idat;
    PictureBytes& raw = s.raw;
    idat.clear();
    bool ended = false;
    for (size_t at = 8; at + 12 <= b.size() && !ended;) {
        size_t len = big32(&b[at]);
        if (len > b.size() - at - 12) return Plain::Damaged;  // cut short
        const uint8_t* kind = &b[at + 4];
        if (libdeflate_crc32(0, kind, len + 4) != big32(kind + 4 + len)) return Plain::Damaged;
        if (std::memcmp(kind, "IDAT", 4) == 0 && len > 0) {
            size_t had = idat.size();  // (a range insert would copy byte by byte)
            idat.resize(had + len);
            std::memcpy(idat.data() + had, kind + 4, len);
        }
        else if (std::memcmp(kind, "IEND", 4) == 0)
            ended = true;
        else if (std::memcmp(kind, "tRNS", 4) == 0 || std::memcmp(kind, "PLTE", 4) == 0)
            return Plain::Other;  // libspng applies these
        at += len + 12;
    }
    const size_t n = type == 6 ? 4 : 3, stride = size_t(pw) * n, out = size_t(pw) * 4;
    const size_t filteredSize = (stride + 1) * ph;
    uint8_t* filtered = nullptr;
    if (n == 4) {
        rgba.resize(filteredSize);
        filtered = rgba.data();
    } else {
        raw.resize(filteredSize);
        filtered = raw.data();
    }
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> unzip(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!ended || !unzip ||
        libdeflate_zlib_decompress(unzip.get(), idat.data(), idat.size(), filtered, filteredSize, nullptr) !=
            LIBDEFLATE_SUCCESS) {
        rgba.clear();
        return Plain::Damaged;
    }
    if (n == 3) rgba.resize(out * ph);
    std::vector<uint8_t>* line = s.line;  // unfiltered rows: this one and the one above
    for (int i = 0; i < 2; ++i) line[i].assign(stride, 0);
    for (size_t y = 0; y < ph; ++y) {
        std::swap(line[0], line[1]);
        const uint8_t* f = &filtered[y * (stride + 1)];
        uint8_t* c = line[0].data();
        const uint8_t* up = line[1].data();
        const uint8_t filter = *f++;
        switch (filter) {
            case 0:
                std::memcpy(c, f, stride);
                break;
            case 1:
                for (size_t i = 0; i < stride; ++i) c[i] = uint8_t(f[i] + (i >= n ? c[i - n] : 0));
                break;
            case 2:
                addRows(c, f, up, stride);
                break;
            case 3:
                for (size_t i = 0; i < stride; ++i)
                    c[i] = uint8_t(f[i] + (((i >= n ? c[i - n] : 0) + up[i]) >> 1));
                break;
            case 4:
                for (size_t i = 0; i < stride; ++i) {
                    int a = i >= n ? c[i - n] : 0, bb = up[i], cc = i >= n ? up[i - n] : 0;
                    int p = a + bb - cc, pa = std::abs(p - a), pb = std::abs(p - bb), pc = std::abs(p - cc);
                    c[i] = uint8_t(f[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? bb : cc));
                }
                break;
            default:
                rgba.clear();
                return Plain::Damaged;
        }
        uint8_t* o = &rgba[y * out];  // below the rows still to unfilter
        if (n == 4) {
            std::memcpy(o, c, out);
        } else {
            for (size_t x = 0; x < pw; ++x, o += 4, c += 3) {
                o[0] = c[0];
                o[1] = c[1];
                o[2] = c[2];
                o[3] = 255;
            }
        }
    }
    rgba.resize(out * ph);
    w = int(pw);
    h = int(ph);
    return Plain::Decoded;
}

// Any other PNG straight to RGBA8 (any bit depth, palette and transparency chunk applied) into the
// buffer the texture keeps. The zlib checksum is not verified (chunk CRCs are): that halves the inflate cost.
template <class Pixels>
bool decodePng(const std::vector<uint8_t>& bytes, int& w, int& h, Pixels& rgba) {
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32), spng_ctx_free);
    if (!ctx) return false;
    spng_ihdr ihdr{};
    size_t len = 0;
    if (spng_set_image_limits(ctx.get(), kMaxSide, kMaxSide) != 0 ||
        spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
        spng_get_ihdr(ctx.get(), &ihdr) != 0 || spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &len) != 0)
        return false;
    rgba.resize(len);
    if (spng_decode_image(ctx.get(), rgba.data(), len, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) {
        rgba.clear();
        return false;
    }
    w = int(ihdr.width);
    h = int(ihdr.height);
    return true;
}

}  // namespace

namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// JPEG straight to RGBA8 with libjpeg. libjpeg reports errors by a long jump back here; nothing
// between setjmp and a jump owns anything that needs destroying but the decompressor itself.
template <class Pixels>
bool decodeJpeg(const std::vector<uint8_t>& bytes, int& w, int& h, Pixels& rgba) {
    jpeg_decompress_struct info{};
    JpegError err{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    err.mgr.output_message = [](j_common_ptr) {};  // the caller says what went wrong
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        rgba.clear();
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width > unsigned(kMaxSide) ||
        info.image_height > unsigned(kMaxSide)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * 4;
    rgba.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &rgba[size_t(info.output_scanline) * stride];
        jpeg_read_scanlines(&info, &row, 1);
    }
    w = int(info.output_width);
    h = int(info.output_height);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

namespace {
template <class Pixels>
bool decodeWith(const std::vector<uint8_t>& bytes, int& w, int& h, Pixels& rgba, PngScratch& scratch) {
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) return false;
    if (isPng(bytes)) {
        Plain plain = decodePlainPng(bytes, w, h, rgba, scratch);
        return plain == Plain::Decoded || (plain == Plain::Other && decodePng(bytes, w, h, rgba));
    }
    return bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8 && decodeJpeg(bytes, w, h, rgba);
}
}  // namespace

bool decodeImage(const std::vector<uint8_t>& bytes, int& w, int& h, std::vector<uint8_t>& rgba) {
    PngScratch scratch;  // not kept: a screen's worth of scratch held for the run reads as growth
    return decodeWith(bytes, w, h, rgba, scratch);
}

bool checkPicture(const std::string& path, int maxSide, long long maxPixels, std::string& why) {
    std::vector<uint8_t> bytes, rgba;
    int w = 0, h = 0;
    auto tooLarge = [&] { return w > maxSide || h > maxSide || (long long)w * h > maxPixels; };
    if (!Files::instance()->readBytes(path, bytes, kMaxPictureFile, &why))
        why = "unreadable (" + why + ")";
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

bool renderText(const std::string& text, const std::string& fontPath, int pointSize, int& w, int& h,
                std::vector<uint8_t>& rgba) {
    if (text.empty()) return false;
    TTF_Font* f = runtimeSingleton(g_fonts)->get(fontPath, std::max(1, pointSize));
    if (!f) return false;
    // Measured first: a font's glyphs can claim any size, and the picture is made at that size.
    long long tw = 0, th = 0;
    for (size_t from = 0; from <= text.size();) {
        size_t end = std::min(text.find('\n', from), text.size());
        int lw = 0, lh = 0;
        if (end > from && TTF_SizeUTF8(f, text.substr(from, end - from).c_str(), &lw, &lh) == 0)
            tw = std::max<long long>(tw, lw);
        th += std::max(TTF_FontLineSkip(f), TTF_FontHeight(f));
        from = end + 1;
    }
    if (!fitsLimits(int(std::min<long long>(tw, INT32_MAX)), int(std::min<long long>(th, INT32_MAX)))) {
        log("text: \"%s\" in %s at %d points would be %lldx%lld pixels; not set", text.c_str(), fontPath.c_str(),
            pointSize, tw, th);
        return false;
    }
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    if (!s) {
        log("text: cannot set \"%s\": %s", text.c_str(), TTF_GetError());
        return false;
    }
    bool ok = surfaceToRgba(s, w, h, rgba);
    SDL_FreeSurface(s);
    return ok;
}

void closeFonts() {
    if (g_fonts) g_fonts->closeAll();
}

// --- Texture ---------------------------------------------------------------------------------

void Texture::assign(int w, int h, PictureBytes rgba) {
    w_ = w;
    h_ = h;
    rgba_ = std::move(rgba);
    opaque_ = Opacity::Unknown;
    ++version_;
}

bool Texture::isOpaque() const {
    if (opaque_ == Opacity::Unknown) {
        opaque_ = allOpaque(rgba_.data(), rgba_.size()) ? Opacity::Opaque : Opacity::Translucent;
    }
    return opaque_ == Opacity::Opaque;
}

// 64x64 magenta and grey checker with the picture's file name set in small dark text.
void Texture::makePlaceholder(const std::string& name) {
    const int n = 64;
    PictureBytes px(n * n * 4);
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
        PictureBytes px(rgba.size());
        std::memcpy(px.data(), rgba.data(), rgba.size());
        t->assign(w, h, std::move(px));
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

// The file as it is now (all zero when it cannot be looked at).
Texture::Source sourceOf(const std::string& full) {
    struct stat st{};
    if (stat(full.c_str(), &st) != 0) return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
            static_cast<unsigned long long>(st.st_size),
            static_cast<unsigned long long>(st.st_ctim.tv_sec) * 1000000000ull +
                static_cast<unsigned long long>(st.st_ctim.tv_nsec)};
}

// Reads a picture file and checks its size; null when it may be decoded, else why not.
const char* readPicture(const std::string& full, std::vector<uint8_t>& bytes, int& w, int& h) {
    std::string why;
    if (!Files::instance()->readBytes(full, bytes, kMaxPictureFile, &why))
        return why.compare(0, 9, "too large") == 0 ? "too large a file" : "unreadable";
    if (headerSize(bytes, w, h) && !fitsLimits(w, h)) return "too large";
    return nullptr;
}

const char* decodeFile(const std::string& full, int& w, int& h, PictureBytes& rgba, Texture::Source& source) {
    std::vector<uint8_t> bytes;
    source = sourceOf(full);  // looked at first: a file changed while it is read is decoded again later
    if (const char* why = readPicture(full, bytes, w, h)) return why;
    PngScratch scratch;
    if (!decodeWith(bytes, w, h, rgba, scratch)) return "not a picture";
    if (!fitsLimits(w, h)) return "too large";
    return nullptr;
}

constexpr unsigned kDecodeThreads = 4;
constexpr size_t kPixelsForThreads = 200000;
}  // namespace

const PictureBytes& Texture::pixels() const {
    if (letGo_) {
        letGo_ = false;
        PictureBytes rgba;
        int w = 0, h = 0;
        Source source;
        const char* why = decodeFile(key_, w, h, rgba, source);
        if (!why && (w != w_ || h != h_)) why = "another size now";
        if (why) {
            log("texture cache: %s, decoded again, is %s (%dx%d), drawing it as missing", key_.c_str(), why,
                w, h);
            reportMissing("picture", key_, "texture cache");
        } else {
            rgba_ = std::move(rgba);
        }
    }
    return rgba_;
}

void Texture::copyMade() {
    ++lastingCopies_;
    letGoOfPixels();
}

void Texture::letGoOfPixels() {
    if (!lastingCopies_ || drawnWithoutACopy_ || placeholder_ || !source_.inode || letGo_ || rgba_.empty())
        return;
    isOpaque();  // answered from the pixels while they are here
    PictureBytes().swap(rgba_);
    letGo_ = true;
}

void TextureStore::preload(const std::vector<std::string>& names) {
    // The files are read and every buffer is reserved here, so that the workers allocate nothing:
    // memory a worker thread allocates stays with its own heap arena after the thread has gone.
    struct Job {
        std::string key;
        std::vector<uint8_t> bytes;
        PictureBytes rgba;
        PngScratch scratch;
        Texture::Source source;
        int w = 0, h = 0;
        bool ok = false, opaque = false;
    };
    std::vector<Job> jobs;
    std::set<std::string> seen;
    Files* files = Files::instance();
    for (const std::string& name : std::set<std::string>(names.begin(), names.end())) {  // each resolved once
        std::string full = files->resolvePath(name);
        if (full.empty() || textures_.count(full) || !seen.insert(full).second || takeUpAgain(full)) continue;
        Job j;
        j.key = full;
        j.source = sourceOf(full);
        if (readPicture(full, j.bytes, j.w, j.h) || !isPng(j.bytes)) continue;  // left to loadPicture
        j.rgba.reserve((size_t(j.w) * 4 + 1) * j.h);  // an RGBA picture is inflated into it
        j.scratch.idat.reserve(j.bytes.size());
        if (j.bytes.size() > 25 && j.bytes[25] != 6) j.scratch.raw.reserve((size_t(j.w) * 4 + 1) * j.h);
        jobs.push_back(std::move(j));
    }
    std::atomic<size_t> next{0};
    auto work = [&jobs, &next] {
        for (size_t i; (i = next++) < jobs.size();) {
            Job& j = jobs[i];
            j.ok = decodeWith(j.bytes, j.w, j.h, j.rgba, j.scratch) && fitsLimits(j.w, j.h);
            // Whether it needs blending is asked when it is first drawn: answered here, in parallel.
            j.opaque = j.ok && allOpaque(j.rgba.data(), j.rgba.size());
        }
    };
    // Threads only pay where there is work for them: starting one costs about what decoding a
    // third of a screen of pixels does.
    size_t pixels = 0;
    for (const Job& j : jobs) pixels += size_t(j.w) * j.h;
    unsigned extra =
        pixels < kPixelsForThreads
            ? 0
            : std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), kDecodeThreads) - 1;
    runOnThreads(work, jobs.empty() ? 0 : std::min<size_t>(extra, jobs.size() - 1));
    for (Job& j : jobs) {
        if (!j.ok) continue;  // left to loadPicture, which says why
        auto* t = new Texture();
        t->assign(j.w, j.h, std::move(j.rgba));
        t->opaque_ = j.opaque ? Texture::Opacity::Opaque : Texture::Opacity::Translucent;
        t->key_ = j.key;
        t->source_ = j.source;
        textures_[j.key] = t;
        t->release();  // the cache now holds the only reference
    }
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
    if (Texture* again = full.empty() ? nullptr : takeUpAgain(full)) return again;

    PictureBytes rgba;
    int w = 0, h = 0;
    Texture::Source source;
    const char* why = full.empty() ? "not found" : decodeFile(full, w, h, rgba, source);
    auto* t = new Texture();
    if (why) {
        if (std::strcmp(why, "too large a file") == 0)
            log("texture cache: %s is too large a file (%lld bytes, at most %zu), drawing a placeholder",
                full.c_str(), files->fileSize(full), kMaxPictureFile);
        else if (!full.empty())
            log("texture cache: %s is %s (%dx%d), drawing a placeholder", full.c_str(), why, w, h);
        reportMissing("picture", nameOrPath, "texture cache");
        t->makePlaceholder(nameOrPath);
    } else {
        t->assign(w, h, std::move(rgba));
        t->source_ = source;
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
    for (auto& [key, t] : textures_)
        if (!t->isPlaceholder() && t->source_.inode) {
            t->keptAside_ = true;
            kept_.push_back(t);
        }
    textures_.clear();
    keepWithinBudget();
    // Headless, the screen left is drawn again only for a picture asked for during the fade: its
    // renderer copies go now, before the next screen's pictures are decoded (its pictures are
    // decoded again if drawn), but for those of the pictures screens share.
    if (Canvas* c = Canvas::current(); c && c->isHeadless()) c->renderer().dropCopiesKeptAside();
}

namespace {
std::atomic<size_t> g_keptAside{0};  // the resident bytes of the pictures only the store keeps
}

void TextureStore::keepWithinBudget() {
    size_t bytes = 0;
    auto out = kept_.end();
    for (auto it = kept_.end(); it != kept_.begin();) {
        --it;
        if ((*it)->referenceCount() > 1) continue;  // in use: costs nothing more
        // (one that holds nothing, its pixels let go of and its copy gone, saves nothing)
        if ((*it)->heldBytes() == 0 || bytes + (*it)->heldBytes() > kKeptPictures) {
            *it = RefPtr<Texture>();
            out = it;
        } else {
            bytes += (*it)->heldBytes();
        }
    }
    if (out != kept_.end())
        kept_.erase(std::remove(kept_.begin(), kept_.end(), RefPtr<Texture>()), kept_.end());
    if (bytes != g_keptAside) setPicturesKeptAside(g_keptAside = bytes);
}

void TextureStore::forgetKeptAside() {
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                               [](const RefPtr<Texture>& t) { return t->referenceCount() == 1; }),
                kept_.end());
    keepWithinBudget();
}

void releasePicturesKeptAside(size_t want) {
    TextureStore* store = g_cache.get();
    if (!store || std::this_thread::get_id() != store->thread_) return;
    size_t freed = 0;
    for (auto it = store->kept_.begin(); it != store->kept_.end() && freed < want;) {
        // (one held as a renderer's copy goes with the renderer's next sweep, not now)
        if ((*it)->referenceCount() > 1 || !(*it)->holdsPixels()) {
            ++it;
            continue;
        }
        freed += (*it)->heldBytes();
        it = store->kept_.erase(it);  // freed here
    }
    if (freed) store->keepWithinBudget();
}

Texture* TextureStore::takeUpAgain(const std::string& full) {
    RefPtr<Texture> found;
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
        if ((*it)->key_ == full) {
            found = *it;
            break;
        }
    if (!found) return nullptr;
    // Taken out, with any older picture of that file (kept before the file changed).
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [&](const RefPtr<Texture>& t) { return t->key_ == full; }),
                kept_.end());
    found->keptAside_ = false;
    if (!(found->source_ == sourceOf(full))) return nullptr;
    found->shared_ = true;
    textures_[full] = found;
    return found.get();
}

size_t keptPictureMemory() {
    if (g_cache) g_cache->keepWithinBudget();  // what is beyond the budget is let go of first
    return keptFreePictureMemory() + g_keptAside;
}

void TextureStore::dropUnused() {
    for (auto it = textures_.begin(); it != textures_.end();)
        it = it->second->referenceCount() > 1 ? std::next(it) : textures_.erase(it);
}

}  // namespace engine
