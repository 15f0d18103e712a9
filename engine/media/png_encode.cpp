// PNG encoding for captures and screenshots, made for speed: RGB when every pixel is opaque (a
// quarter less to compress), else RGBA; every row with the "up" filter, taken from the pixels in the
// same pass; zlib's fastest level. The rows are cut into bands, each filtered and compressed on a
// thread of its own (or all on the caller's, for a picture made off the frame) and joined into the
// one zlib stream a PNG holds: each band but the last ends
// with a flush to a byte boundary (an empty stored block), as pigz does, and the bands' checksums
// are combined. The bands depend only on the picture's size, so the same pixels always give the
// same bytes, whatever the number of threads that ran.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "engine/core/threads.h"
#include "engine/media/texture.h"

namespace engine {

namespace {

// A band is at least this much filtered data (smaller pictures are one band); at most kBands.
constexpr size_t kBandBytes = size_t(128) << 10;
constexpr size_t kBands = 8;

void putBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// A chunk: length, type, data, and the CRC of type and data.
void putChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t len) {
    putBig32(out, uint32_t(len));
    size_t from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + len);
    putBig32(out, uint32_t(crc32(0, out.data() + from, uInt(len + 4))));
}

// One band: rows [y0, y1) filtered into `rows` (their place in the whole), then compressed.
struct Band {
    size_t y0 = 0, y1 = 0;
    PictureBytes packed;
    uLong adler = 0;
    bool ok = false;
};

// `Argb` pixels are a canvas's own: 32-bit ARGB words in the machine's order (SDL's ARGB8888),
// written as the opaque RGB picture the screen shows. Rows are `pitch` bytes apart.
template <bool Argb>
void filterRows(const uint8_t* px, size_t pitch, size_t w, size_t n, size_t y0, size_t y1, uint8_t* rows) {
    static const uint8_t none[4] = {};
    const size_t rowLen = w * n + 1;
    for (size_t y = y0; y < y1; ++y) {
        const uint8_t* src = px + y * pitch;
        const uint8_t* above = y ? src - pitch : none;
        const size_t aboveStep = y ? 4 : 0;
        uint8_t* row = rows + y * rowLen;
        *row++ = 2;  // up: each byte less the one above (none above the first row)
        for (size_t x = 0; x < w; ++x, src += 4, above += aboveStep, row += n) {
            if (Argb) {
                uint32_t now, up;
                std::memcpy(&now, src, 4);
                std::memcpy(&up, above, 4);
                row[0] = uint8_t((now >> 16) - (up >> 16));
                row[1] = uint8_t((now >> 8) - (up >> 8));
                row[2] = uint8_t(now - up);
                if (n == 4) row[3] = uint8_t((now >> 24) - (up >> 24));
            } else {
                for (size_t c = 0; c < n; ++c) row[c] = uint8_t(src[c] - above[c]);
            }
        }
    }
}

bool deflateBand(const uint8_t* data, size_t len, bool last, Band& b) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    b.packed.resize(deflateBound(&z, uLong(len)) + 16);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(len);
    z.next_out = b.packed.data();
    z.avail_out = uInt(b.packed.size());
    int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    bool ok = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    b.packed.resize(b.packed.size() - z.avail_out);
    deflateEnd(&z);
    b.adler = adler32(adler32(0, nullptr, 0), data, uInt(len));
    return ok;
}

template <bool Argb>
bool encodePngOf(int w, int h, const uint8_t* px, size_t pitch, std::vector<uint8_t>& out, bool threads) {
    out.clear();
    if (w <= 0 || h <= 0 || !px || pitch < size_t(w) * 4) return false;
    bool opaque = true;  // a screen is: its alpha channel is what blending left there, not shown
    for (size_t y = 0; !Argb && y < size_t(h) && opaque; ++y)
        for (size_t i = 3; i < size_t(w) * 4 && opaque; i += 4) opaque = px[y * pitch + i] == 255;
    const size_t n = opaque ? 3 : 4, rowLen = size_t(w) * n + 1, total = rowLen * size_t(h);
    PictureBytes rows(total);  // (picture memory: the pages of the capture before, not fresh ones)
    const size_t bands = std::clamp<size_t>(total / kBandBytes, 1, std::min<size_t>(kBands, size_t(h)));
    std::vector<Band> band(bands);
    for (size_t i = 0; i < bands; ++i) {
        band[i].y0 = size_t(h) * i / bands;
        band[i].y1 = size_t(h) * (i + 1) / bands;
    }
    uint8_t* filtered = rows.data();
    // Each thread takes the next band not taken yet, this one too: when the machine is busy and a
    // helper starts late, the bands it would have done are done here.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < bands;) {
            Band& b = band[i];
            filterRows<Argb>(px, pitch, size_t(w), n, b.y0, b.y1, filtered);
            b.ok = deflateBand(filtered + b.y0 * rowLen, (b.y1 - b.y0) * rowLen, i + 1 == bands, b);
        }
    };
    runOnThreads(work, threads ? bands - 1 : 0);

    size_t packed = 2 + 4;
    uLong adler = adler32(0, nullptr, 0);
    for (const Band& b : band) {
        if (!b.ok) return false;
        packed += b.packed.size();
        adler = adler32_combine(adler, b.adler, z_off_t((b.y1 - b.y0) * rowLen));
    }
    std::vector<uint8_t> idat;
    idat.reserve(packed);
    idat.push_back(0x78);  // deflate, 32 KiB window
    idat.push_back(0x01);  // the fastest level; the check bits make the pair a multiple of 31
    for (const Band& b : band) idat.insert(idat.end(), b.packed.begin(), b.packed.end());
    for (int shift = 24; shift >= 0; shift -= 8) idat.push_back(uint8_t(adler >> shift));

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 8 bits a channel, RGB (2) or RGBA (6), deflate, adaptive filters, not interlaced.
    uint8_t ihdr[13] = {uint8_t(w >> 24),
                        uint8_t(w >> 16),
                        uint8_t(w >> 8),
                        uint8_t(w),
                        uint8_t(h >> 24),
                        uint8_t(h >> 16),
                        uint8_t(h >> 8),
                        uint8_t(h),
                        8,
                        uint8_t(opaque ? 2 : 6),
                        0,
                        0,
                        0};
    out.reserve(idat.size() + 64);
    out.insert(out.end(), signature, signature + 8);
    putChunk(out, "IHDR", ihdr, sizeof ihdr);
    putChunk(out, "IDAT", idat.data(), idat.size());
    putChunk(out, "IEND", nullptr, 0);
    return true;
}

}  // namespace

bool encodePng(int w, int h, const std::vector<uint8_t>& rgba, std::vector<uint8_t>& out) {
    out.clear();
    return w > 0 && h > 0 && rgba.size() == size_t(w) * h * 4 &&
           encodePngOf<false>(w, h, rgba.data(), size_t(w) * 4, out, true);
}

bool encodePngFromArgb(int w, int h, const uint8_t* argb, size_t pitch, std::vector<uint8_t>& out,
                       bool threads) {
    return encodePngOf<true>(w, h, argb, pitch, out, threads);
}

}  // namespace engine
