#pragma once
// The maker's web server for the promotion, exit dialog and start-up panel tests: a real HTTP
// server on 127.0.0.1 serving the exit file, the start file and the three pictures they name
// (real PNGs), each of which a test can make fail.
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ads/Promotion.h"
#include "engine/core/files.h"
#include "engine/media/texture.h"
#include "engine/net/http.h"
#include "tests/game/game_harness.h"
#include "tests/support/test_server.h"

inline const char* const kExitPath = "/lumora_extra/universal/back_exit.xml";
inline const char* const kStartPath = "/lumora_extra/universal/start_universal_portrait.txt";

// A w x h picture of n x n tiles, each tile its own colour (row by row from the top left).
inline std::string tiledPng(int w, int h, int n) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int t = (y * n / h) * n + x * n / w;
            rgba.insert(rgba.end(), {uint8_t(40 + 60 * t), uint8_t(200 - 40 * t), uint8_t(90 + 30 * t), 255});
        }
    std::vector<uint8_t> png;
    EXPECT_TRUE(engine::encodePng(w, h, rgba, png));
    return std::string(png.begin(), png.end());
}

// A real w x h PNG, one bit a pixel, all black: a few kilobytes however large (zlib compresses
// the rows), so its header and its decoded size are all that is big about it.
inline std::string blankPng(uint32_t w, uint32_t h) {
    auto be = [](std::string& out, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out += char((v >> s) & 0xFF);
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be(out, uint32_t(data.size()));
        std::string body = std::string(type, 4) + data;
        out += body;
        be(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string ihdr;
    be(ihdr, w);
    be(ihdr, h);
    ihdr += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, no filter, no interlace
    std::vector<uint8_t> raw(size_t(h) * ((w + 7) / 8 + 1), 0);
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    EXPECT_EQ(
        compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(), uLong(raw.size()), 9),
        Z_OK);
    packed.resize(packedSize);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

struct MakerSite {
    TestServer server;
    std::string exitPicture = tiledPng(400, 400, 2);   // four 200 x 200 tiles
    std::string thumbPicture = tiledPng(240, 240, 2);  // four 120 x 120 tiles
    std::string adPicture = tiledPng(560, 800, 1);

    MakerSite() {
        serve("/pics/exit.png", exitPicture);
        serve("/pics/new.png", thumbPicture);
        serve("/pics/ad.png", adPicture);
        serve(kExitPath, exitFile());
        serve(kStartPath, startFile(true, false));
    }
    std::string host() const { return server.url(""); }
    std::string pic(const std::string& name) const { return server.url("/pics/" + name); }
    void serve(const std::string& path, const std::string& body, int status = 200) {
        server.setRoute(path, {.status = status, .body = body});
    }
    void cut(const std::string& path, const std::string& body) {
        server.setRoute(path, {.kind = TestServer::Route::Kind::Cut, .body = body});
    }

    std::string exitFile() const {
        return "<ids>com.exit.zero,com.exit.one,com.exit.two,com.exit.three</ids><img>" + pic("exit.png") +
               "</img>";
    }
    // The nine entries; the ad cover's policy 3, 4, 2.
    std::string startFile(bool first, bool second, const std::string& adId = "com.ad.app") const {
        return std::string("first=") + (first ? "on" : "off") + "|second=" + (second ? "on" : "off") +
               "|useCase=3|load=4|show=2|apps=com.new.zero,com.new.one,com.new.two,com.new.three|thumb=" +
               pic("new.png") + "|app=" + adId + "|ad=" + pic("ad.png") + "\n";
    }
};

// What the splash does at every launch: the promotion state reset, then the downloader asked.
inline void resetPromotionKeys() {
    Promotion::resetKeys();
}
inline void startPromotion() {
    resetPromotionKeys();
    Promotion::instance()->callForLinks();
}

// Runs frames until the network has been quiet (only `open` transfers left) for a few frames;
// bounded, so a fault fails the test instead of hanging it.
inline void settle(GameRun& run, size_t open = 0) {
    int quiet = 0;
    for (int i = 0; i < 300 && quiet < 3; ++i) {
        run.advance(kFrameSeconds);
        quiet = engine::HttpClient::instance()->inFlight() == open ? quiet + 1 : 0;
    }
    EXPECT_EQ(quiet, 3) << "the network did not settle";
}

// A file in the writable folder ("" when absent).
inline std::string writableFile(const std::string& name) {
    std::vector<uint8_t> bytes;
    if (!engine::Files::instance()->readBytes(engine::Files::instance()->dataFolder() + name, bytes))
        return "";
    return std::string(bytes.begin(), bytes.end());
}

// The text of every "url" event from trace index `from` on.
inline std::vector<std::string> urlsSince(GameRun& run, size_t from) {
    std::vector<std::string> out;
    for (const engine::TraceEvent* e : run.trace().find("url", {}, from)) out.push_back(e->field("url"));
    return out;
}
