// A PNG whose chunk CRCs (and zlib checksum) are made right before it is decoded, so that mutations
// get past the chunk walk into the inflate and the unfiltering of the fast path and of libspng.
#include <libdeflate.h>

#include <cstring>
#include <vector>

#include "engine/media/texture.h"
#include "fuzz/fuzz_support.h"

namespace {

uint32_t big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void putBig32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// Puts the signature in front and makes every whole chunk's CRC right, and the zlib checksum of the
// joined IDAT data.
void fixChecksums(std::vector<uint8_t>& b) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 8) return;
    std::memcpy(b.data(), sig, 8);
    std::vector<size_t> idatAt;  // file offsets of the IDAT data bytes, in stream order
    std::vector<std::pair<size_t, size_t>> chunks;  // (offset of the type, length)
    for (size_t at = 8; at + 12 <= b.size();) {
        size_t len = big32(&b[at]);
        if (len > b.size() - at - 12) break;
        if (std::memcmp(&b[at + 4], "IDAT", 4) == 0)
            for (size_t i = 0; i < len; ++i) idatAt.push_back(at + 8 + i);
        chunks.emplace_back(at + 4, len);
        at += len + 12;
    }
    // The zlib stream's Adler-32 made right for what its deflate data inflates to (up to 1 MiB).
    if (idatAt.size() > 6) {
        std::vector<uint8_t> z(idatAt.size()), out(1 << 20);
        for (size_t i = 0; i < z.size(); ++i) z[i] = b[idatAt[i]];
        std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> unzip(
            libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
        size_t inLen = 0, outLen = 0;
        if (unzip && libdeflate_deflate_decompress_ex(unzip.get(), z.data() + 2, z.size() - 2, out.data(),
                                                      out.size(), &inLen, &outLen) == LIBDEFLATE_SUCCESS &&
            2 + inLen + 4 <= z.size()) {
            uint8_t sum[4];
            putBig32(sum, libdeflate_adler32(1, out.data(), outLen));
            for (int i = 0; i < 4; ++i) b[idatAt[2 + inLen + i]] = sum[i];
        }
    }
    for (auto [type, len] : chunks) putBig32(&b[type + 4 + len], libdeflate_crc32(0, &b[type], len + 4));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::run();
    std::vector<uint8_t> bytes(data, data + size);
    fixChecksums(bytes);
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    if (engine::decodeImage(bytes, w, h, rgba) && rgba.size() != size_t(w) * size_t(h) * 4) __builtin_trap();
    // The texture cache's own way: decoded ahead into reserved buffers, then taken from the cache.
    std::string path = fuzzing::asFile(bytes.data(), bytes.size(), "fuzz-chunks.png");
    engine::TextureStore::instance()->preload({path});
    engine::TextureStore::instance()->loadPicture(path);
    fuzzing::settle();
    return 0;
}
