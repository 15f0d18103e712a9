// Pictures from real PNG files, the texture cache's rules, placeholders, and the property-list reader.
#include <SDL.h>
#include <SDL_image.h>
#include <libdeflate.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/media/plist.h"
#include "engine/media/renderer.h"
#include "engine/media/widgets.h"
#include "media_fixture.h"

using namespace engine;
using namespace mediatest;

class TextureTest : public MediaTest {};

TEST_F(TextureTest, PngRoundTripKeepsStraightAlpha) {
    // Every alpha level with colours that premultiplying would change.
    std::string path = picture("alpha.png", 16, 16, [](int x, int y) {
        // y * 16 + x runs from 0 to 255, so each alpha value occurs exactly once. At (0, 0) alpha
        // is 0 while green is 200; premultiplying would turn that green into 0 and lose it.
        return Rgba{uint8_t(x * 16), uint8_t(200), uint8_t(y * 16), uint8_t((y * 16 + x) % 256)};
    });
    Texture* t = TextureStore::instance()->loadPicture(path);
    // Stops here on a failed load, since the loop below indexes the pixels as a 16x16 picture.
    ASSERT_FALSE(t->isPlaceholder());
    ASSERT_EQ(t->pixelWidth(), 16);
    ASSERT_EQ(t->pixelHeight(), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            Rgba want{uint8_t(x * 16), 200, uint8_t(y * 16), uint8_t((y * 16 + x) % 256)};
            // Compared without tolerance, because PNG is lossless.
            ASSERT_EQ(at(t->pixels(), 16, x, y), want) << x << "," << y;
        }
    EXPECT_EQ(t->key(), path);
    // Compares pointers, so an equal but separately decoded texture would fail.
    EXPECT_EQ(TextureStore::instance()->loadPicture(path), t) << "decoded once";
    EXPECT_EQ(TextureStore::instance()->findTexture(path), t);
}

// A frame big enough to be encoded in several bands is still one standard PNG (read back by
// SDL_image, whose decoder is zlib's), and the same pixels always give the same bytes.
TEST_F(TextureTest, BandedEncodeIsOneStandardPngAndTheSameEveryTime) {
    const int w = 640, h = 961;  // rows that do not split evenly into the bands
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    uint32_t seed = 12345;
    for (size_t i = 0; i < rgba.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        rgba[i] = (i / 4 / w) % 97 < 40 ? uint8_t(seed >> 24) : uint8_t((i / 4) % w);  // noise, then ramps
    }
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = uint8_t(255 - (i / 4 / w) % 7);
    std::vector<uint8_t> png, again;
    ASSERT_TRUE(encodePng(w, h, rgba, png));
    ASSERT_TRUE(encodePng(w, h, rgba, again));
    EXPECT_TRUE(png == again);
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), int(png.size()));
    SDL_Surface* read = IMG_LoadPNG_RW(rw);
    SDL_RWclose(rw);
    ASSERT_NE(read, nullptr) << IMG_GetError();
    SDL_Surface* abgr = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(read);
    ASSERT_NE(abgr, nullptr);
    ASSERT_EQ(abgr->w, w);
    ASSERT_EQ(abgr->h, h);
    size_t differ = 0;
    for (int y = 0; y < h; ++y)
        differ += std::memcmp(static_cast<uint8_t*>(abgr->pixels) + size_t(y) * abgr->pitch,
                              rgba.data() + size_t(y) * w * 4, size_t(w) * 4) != 0;
    SDL_FreeSurface(abgr);
    EXPECT_EQ(differ, 0u) << "rows that SDL_image reads otherwise";
}

TEST_F(TextureTest, JpegDecodes) {
    // RGBA32 means the bytes lie in memory as red, green, blue, alpha on any byte order.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 100, 50, 255));
    std::string path = Files::instance()->dataFolder() + "photo.jpg";
    ASSERT_EQ(IMG_SaveJPG(s, path.c_str(), 95), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    Texture* t = TextureStore::instance()->loadPicture(path);
    ASSERT_FALSE(t->isPlaceholder());
    EXPECT_EQ(t->getContentSize(), Size(16, 8));
    // One pixel in the middle of a flat colour, with a tolerance of 4 because JPEG is lossy.
    EXPECT_TRUE(near(at(t->pixels(), 16, 8, 4), {200, 100, 50, 255}, 4)) << str(at(t->pixels(), 16, 8, 4));
}

TEST_F(TextureTest, RemovalRules) {
    TextureStore* cache = TextureStore::instance();
    std::string kept = solid("kept.png", 4, 4, kRed), dropped = solid("dropped.png", 4, 4, kBlue);
    Sprite* user = Sprite::create(kept);
    runScene()->addChild(user);
    cache->loadPicture(dropped);
    ASSERT_EQ(cache->count(), 2u);

    cache->dropUnused();
    EXPECT_EQ(cache->count(), 1u);
    EXPECT_EQ(cache->findTexture(kept), user->getTexture()) << "a texture a sprite uses stays";
    EXPECT_EQ(cache->findTexture(dropped), nullptr);

    cache->dropAll();
    EXPECT_EQ(cache->count(), 0u);
    ASSERT_NE(user->getTexture(), nullptr);
    EXPECT_EQ(user->getTexture()->pixelWidth(), 4) << "the sprite keeps its own reference";
    // A picture still in use (the screen left, while the next one is built) is not decoded twice,
    // by either way in; one whose file changed since is.
    EXPECT_EQ(cache->loadPicture(kept), user->getTexture()) << "taken up again";
    cache->dropAll();
    cache->preload({kept});
    EXPECT_EQ(cache->findTexture(kept), user->getTexture()) << "taken up again by the preload";
    cache->dropAll();
    solid("kept.png", 4, 4, kBlue);
    Texture* changed = cache->loadPicture(kept);
    EXPECT_NE(changed, user->getTexture()) << "decoded again: the file changed";
    EXPECT_EQ(at(changed->pixels(), 4, 1, 1), kBlue);
    EXPECT_EQ(at(user->getTexture()->pixels(), 4, 1, 1), kRed) << "the sprite's picture is its own";
}

// The pictures of a screen gone are kept aside for the screens that follow: the latest within the
// budget (no renderer keeps a copy of them unless in place of their pixels), the earlier ones let go of.
TEST_F(TextureTest, PicturesOfScreensGoneAreKeptAsideWithinTheirBudget) {
    TextureStore* cache = TextureStore::instance();
    const int side = 1000;  // 4 MB decoded: two of them fit the budget, three do not
    static_assert(2 * size_t(side) * side * 4 < TextureStore::kKeptPictures &&
                  3 * size_t(side) * side * 4 > TextureStore::kKeptPictures);
    std::vector<std::string> paths;
    std::vector<WeakRef<Texture>> decoded;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        paths.push_back(solid(name, side, side, kGreen));
        decoded.emplace_back(cache->loadPicture(paths.back()));
    }
    cache->dropAll();
    EXPECT_EQ(cache->count(), 0u);
    EXPECT_TRUE(decoded[0].expired()) << "beyond the budget";
    ASSERT_FALSE(decoded[1].expired());
    ASSERT_FALSE(decoded[2].expired());
    EXPECT_TRUE(decoded[2].get()->isKeptAsideOnly());
    EXPECT_EQ(cache->loadPicture(paths[2]), decoded[2].get()) << "taken up again, not decoded";
    EXPECT_FALSE(decoded[2].get()->isKeptAsideOnly());
    EXPECT_EQ(at(cache->loadPicture(paths[0])->pixels(), side, 5, 5), kGreen) << "decoded again";
}

// A picture from a file that the canvas has drawn is held once, as the canvas renderer's copy: its
// pixels are let go of, decoded again from the file when asked for (by another renderer, say), and
// kept aside as that copy. A picture made in memory, or drawn by a texture canvas, keeps its
// pixels; one whose file is gone by the time it must be decoded again is drawn as missing.
TEST_F(TextureTest, ADrawnPictureIsHeldOnceAsTheRenderersCopy) {
    TextureStore* cache = TextureStore::instance();
    Scene* scene = runScene();
    auto show = [&](Texture* t, float x) {
        Sprite* s = Sprite::withTexture(t);
        s->setPosition(x, 480);
        scene->addChild(s);
        return s;
    };
    const std::string path = solid("drawn.png", 8, 8, kGreen), gone = solid("gone.png", 8, 8, kBlue);
    Sprite* fromFile = show(cache->loadPicture(path), 100);
    Sprite* inMemory = show(Texture::createWithPixels(2, 2, std::vector<uint8_t>(16, 255), "made"), 200);
    Sprite* lost = show(cache->loadPicture(gone), 300);
    Texture* t = fromFile->getTexture();
    std::vector<uint8_t> screen = canvas->readScreen();
    EXPECT_EQ(at(screen, 640, 100, 480), kGreen);
    EXPECT_FALSE(t->holdsPixels());
    EXPECT_EQ(t->heldBytes(), 8u * 8 * 4) << "its copy";
    EXPECT_TRUE(inMemory->getTexture()->holdsPixels()) << "nothing to decode it from again";
    EXPECT_TRUE(t->isOpaque()) << "answered before the pixels went";
    EXPECT_EQ(at(t->pixels(), 8, 3, 3), kGreen) << "decoded again";
    // A picture a texture canvas draws (its renderer keeps no copy) keeps its pixels for it.
    Sprite* painted = show(cache->loadPicture(solid("painted.png", 8, 8, kRed)), 400);
    TextureCanvas* paper = TextureCanvas::create(16, 16);
    paper->beginCleared(0, 0, 0, 0);
    paper->visitNode(painted);
    paper->end();
    EXPECT_EQ(at(canvas->readScreen(), 640, 400, 480), kRed);
    EXPECT_TRUE(painted->getTexture()->holdsPixels());

    // Another lasting renderer (a window's) keeps its copy across screens in place of the pixels.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
        Renderer window(sdl, Renderer::Lifetime::Lasting);
        window.drawTree(fromFile, AffineTransform());
        EXPECT_FALSE(t->holdsPixels());
        fromFile->detachFromParent(true);
        cache->dropAll();  // the headless canvas drops its copies of the screen left; a window does not
        rt.frames(1);
        window.sweep();
        ASSERT_EQ(window.cachedTextures(), 1u);
        ASSERT_TRUE(t->isKeptAsideOnly());
        EXPECT_EQ(t->heldBytes(), 8u * 8 * 4);
        EXPECT_EQ(cache->loadPicture(path), t) << "taken up again with its copy";
        EXPECT_FALSE(t->holdsPixels()) << "not decoded";
    }
    EXPECT_EQ(t->heldBytes(), 0u) << "the window's copy went with it";
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);

    // At a screen switch the canvas lets go of its copies of the screen left's pictures but for
    // those screens share (one taken up again, as above). The lost picture's file is gone by the time
    // it is drawn again: reported missing and not drawn, once.
    show(t, 100);
    canvas->readScreen();
    cache->dropAll();
    EXPECT_EQ(t->heldBytes(), 8u * 8 * 4) << "shared: its copy stays";
    EXPECT_EQ(lost->getTexture()->heldBytes(), 0u);
    std::filesystem::remove(gone);
    size_t from = Trace::get().size();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(at(canvas->readScreen(), 640, 300, 480), kBlack);
    EXPECT_EQ(Trace::get().count("missing", {{"kind", "picture"}, {"name", gone}}, from), 1u);
    EXPECT_EQ(lost->getContentSize(), Size(8, 8));
}

TEST_F(TextureTest, BadPicturesGivePlaceholdersAndMissingEvents) {
    std::string dir = Files::instance()->dataFolder();
    std::ofstream(dir + "text.png") << "this is not a picture";
    // A real PNG whose header claims 9000 pixels across: refused before decoding.
    std::vector<uint8_t> png, rgba(4 * 4 * 4, 255);
    ASSERT_TRUE(encodePng(4, 4, rgba, png));
    // A PNG stores its width big-endian in bytes 16 to 19, after the signature and the header
    // chunk's length and type: 0x2328 is 35 * 256 + 40 = 9000.
    png[16] = 0, png[17] = 0, png[18] = 0x23, png[19] = 0x28;  // width 9000
    Files::instance()->writeFileAtomic(dir + "huge.png", png.data(), png.size());

    for (std::string name : {std::string("nowhere/nothing.png"), dir + "text.png", dir + "huge.png"}) {
        // Marks the end of the trace so far, so the counts below cover this name's events only.
        size_t from = Trace::get().size();
        Sprite* s = Sprite::create(name);
        ASSERT_NE(s->getTexture(), nullptr) << name;
        EXPECT_TRUE(s->getTexture()->isPlaceholder()) << name;
        // The sprite takes its size from the placeholder, not from the file: the broken text.png
        // and huge.png give 64x64 too.
        EXPECT_EQ(s->getContentSize(), Size(64, 64)) << name;
        EXPECT_EQ(Trace::get().count("missing", {{"kind", "picture"}, {"name", name}}, from), 1u) << name;
        // Asked for again, the cached placeholder is reported again.
        TextureStore::instance()->loadPicture(name);
        EXPECT_EQ(Trace::get().count("missing", {{"kind", "picture"}, {"name", name}}, from), 2u) << name;
    }
    // The placeholder is a magenta and grey checker.
    Texture* t = TextureStore::instance()->loadPicture("nowhere/nothing.png");
    // The two points share a column and are 8 rows apart, enough to land on different colours of
    // the checker.
    EXPECT_EQ(at(t->pixels(), 64, 60, 60), (Rgba{255, 0, 255, 255}));
    EXPECT_EQ(at(t->pixels(), 64, 60, 52), (Rgba{128, 128, 128, 255}));

    int w = 0, h = 0;
    std::vector<uint8_t> out;
    EXPECT_FALSE(decodeImage({}, w, h, out));
    // Starts like a PNG signature but breaks off after seven bytes, so recognising the first bytes
    // is not enough to succeed.
    EXPECT_FALSE(decodeImage({0x89, 'P', 'N', 'G', 1, 2, 3}, w, h, out));
    // A 2x2 picture needs 2 * 2 * 4 = 16 bytes, and 3 are given.
    EXPECT_FALSE(encodePng(2, 2, std::vector<uint8_t>(3), out)) << "wrong number of bytes";
}

// A picture is opaque only if every pixel is: one pixel short of full alpha anywhere (in a block of
// 16 pixels or in the tail) makes it translucent, decoded on the workers or made in memory.
TEST_F(TextureTest, OneTranslucentPixelAnywhereMakesAPictureTranslucent) {
    const int w = 7, h = 5;  // 35 pixels: two blocks of 16 and a tail of 3
    for (int translucent : {-1, 0, 15, 16, 31, 32, 34}) {
        auto alpha = [&](int x, int y) {
            return Rgba{9, 99, 199, uint8_t(y * w + x == translucent ? 254 : 255)};
        };
        std::vector<uint8_t> rgba;
        for (int i = 0; i < w * h; ++i) {
            Rgba c = alpha(i % w, i / w);
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
        EXPECT_EQ(Texture::createWithPixels(w, h, rgba, "made")->isOpaque(), translucent < 0) << translucent;
        std::string path = picture("alpha" + std::to_string(translucent + 1) + ".png", w, h, alpha);
        TextureStore::instance()->preload({path});
        EXPECT_EQ(TextureStore::instance()->loadPicture(path)->isOpaque(), translucent < 0) << translucent;
    }
}

// Pictures decoded together on worker threads are the pictures loadPicture would make; the ones
// that cannot be had are left to loadPicture, which reports them when they are asked for.
TEST_F(TextureTest, PreloadCachesGoodPicturesAndLeavesBadOnesToTheLoad) {
    TextureStore* cache = TextureStore::instance();
    std::string dir = Files::instance()->dataFolder();
    std::vector<std::string> good;
    for (int i = 0; i < 6; ++i)
        good.push_back(picture("p" + std::to_string(i) + ".png", 8 + i, 4, [i](int x, int y) {
            return Rgba{uint8_t(x * 20), uint8_t(y * 50), uint8_t(i * 40), uint8_t(255 - i)};
        }));
    std::ofstream(dir + "text.png") << "this is not a picture";
    std::vector<std::string> names = good;
    names.insert(names.end(), {"nowhere/nothing.png", dir + "text.png", good[2]});

    size_t from = Trace::get().size();
    cache->preload(names);
    EXPECT_EQ(cache->count(), good.size()) << "only the decodable pictures, each once";
    EXPECT_EQ(Trace::get().count("missing", {}, from), 0u) << "nothing reported before it is asked for";
    for (size_t i = 0; i < good.size(); ++i) {
        Texture* t = cache->findTexture(good[i]);
        ASSERT_NE(t, nullptr) << good[i];
        EXPECT_EQ(cache->loadPicture(good[i]), t) << "the load finds the preloaded picture";
        EXPECT_EQ(t->getContentSize(), Size(float(8 + i), 4));
        EXPECT_EQ(at(t->pixels(), 8 + int(i), 3, 2), (Rgba{60, 100, uint8_t(i * 40), uint8_t(255 - i)}));
        EXPECT_EQ(t->isOpaque(), i == 0);
    }
    for (const std::string& bad : {std::string("nowhere/nothing.png"), dir + "text.png"}) {
        EXPECT_TRUE(cache->loadPicture(bad)->isPlaceholder()) << bad;
        EXPECT_EQ(Trace::get().count("missing", {{"kind", "picture"}, {"name", bad}}, from), 1u) << bad;
    }
}

// A content picture past the limits of a downloaded one (2048 a side, 4 Mi pixels; an 8192-pixel
// square took 833 MB) or a file past the picture file limit (a sparse 30 GB file, which read whole
// ended the game) is a placeholder, decoded ahead or not; the largest picture within them is taken.
TEST_F(TextureTest, PicturesPastTheLimitsArePlaceholdersWithTheReason) {
    TextureStore* cache = TextureStore::instance();
    std::string dir = Files::instance()->dataFolder();
    auto grey = [](int, int) { return Rgba{90, 90, 90, 255}; };
    std::vector<uint8_t> png, rgba(4 * 4 * 4, 255);
    ASSERT_TRUE(encodePng(4, 4, rgba, png));
    png[16] = 0x80;  // a width of 2^31 and more: no negative size either
    Files::instance()->writeFileAtomic(dir + "beyond-int.png", png.data(), png.size());
    std::ofstream(dir + "huge.png").put('x');
    std::filesystem::resize_file(dir + "huge.png", 30LL << 30);
    struct Case {
        std::string path;
        std::string logged;  // "" when the picture is taken
    } cases[] = {
        {picture("edge.png", kMaxPictureSide, 1, grey), ""},
        {picture("wide.png", kMaxPictureSide + 1, 1, grey), "is too large (2049x1)"},
        {picture("tall.png", 1, kMaxPictureSide + 1, grey), "is too large (1x2049)"},
        {dir + "beyond-int.png", "is too large (2147483647x4)"},
        {dir + "huge.png", "is too large a file (32212254720 bytes, at most " + std::to_string(kMaxPictureFile) + ")"},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.path);
    size_t from = Trace::get().size();
    cache->preload(names);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Texture* t = cache->loadPicture(c.path);
        EXPECT_EQ(t->isPlaceholder(), !c.logged.empty());
        EXPECT_EQ(Trace::get().count("missing", {{"kind", "picture"}, {"name", c.path}}, from), c.logged.empty() ? 0u : 1u);
        if (!c.logged.empty()) {
            EXPECT_EQ(Trace::get().count("log", {{"text", "texture cache: " + c.path + " " + c.logged + ", drawing a placeholder"}}, from), 1u);
        }
    }
    // A sprite sheet's index past the property-list limit is not read either.
    std::ofstream(dir + "huge.plist").put('<');
    std::filesystem::resize_file(dir + "huge.plist", kMaxPropertyList + 1);
    EXPECT_FALSE(SpriteSheets::instance()->loadSheet(dir + "huge.plist", ""));
    EXPECT_EQ(Trace::get().count("log", {{"text", "plist: cannot read " + dir + "huge.plist (too large: " + std::to_string(kMaxPropertyList + 1) + " bytes, at most " + std::to_string(kMaxPropertyList) + ")"}}, from), 1u);
}

namespace {

// A PNG of the pixels (n = 3: RGB, 4: RGBA) with every row under one filter type (0 to 4).
std::vector<uint8_t> pngWithFilter(int w, int h, int n, const std::vector<uint8_t>& px, int filter) {
    const size_t stride = size_t(w) * n;
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(uint8_t(filter));
        for (size_t i = 0; i < stride; ++i) {
            auto at = [&](int yy, size_t ii, bool ok) { return ok ? int(px[yy * stride + ii]) : 0; };
            int a = at(y, i - n, i >= size_t(n)), b = at(y - 1, i, y > 0),
                c = at(y - 1, i - n, y > 0 && i >= size_t(n));
            int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            int pred[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
            raw.push_back(uint8_t(px[y * stride + i] - pred[filter]));
        }
    }
    libdeflate_compressor* zip = libdeflate_alloc_compressor(6);
    std::vector<uint8_t> z(libdeflate_zlib_compress_bound(zip, raw.size()));
    z.resize(libdeflate_zlib_compress(zip, raw.data(), raw.size(), z.data(), z.size()));
    libdeflate_free_compressor(zip);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&out](const char* kind, std::vector<uint8_t> data) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(data.size() >> s));
        data.insert(data.begin(), kind, kind + 4);
        out.insert(out.end(), data.begin(), data.end());
        uint32_t crc = libdeflate_crc32(0, data.data(), data.size());
        for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(crc >> s));
    };
    chunk("IHDR", {0, 0, 0, uint8_t(w), 0, 0, 0, uint8_t(h), 8, uint8_t(n == 4 ? 6 : 2), 0, 0, 0});
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

}  // namespace

// Every row filter of RGB and RGBA pictures decodes to the pixels it was made from; a damaged
// file is not a picture.
TEST_F(TextureTest, EveryRowFilterDecodes) {
    const int w = 7, h = 5;
    uint32_t seed = 15;
    for (int n : {3, 4}) {
        std::vector<uint8_t> px(size_t(w) * h * n);
        for (uint8_t& v : px) v = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        for (int filter = 0; filter <= 4; ++filter) {
            std::vector<uint8_t> png = pngWithFilter(w, h, n, px, filter), rgba;
            int dw = 0, dh = 0;
            ASSERT_TRUE(decodeImage(png, dw, dh, rgba)) << n << " channels, filter " << filter;
            ASSERT_EQ(dw, w);
            ASSERT_EQ(dh, h);
            for (size_t p = 0; p < size_t(w) * h; ++p)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(rgba[p * 4 + c], c < n ? px[p * n + c] : 255)
                        << n << " channels, filter " << filter << ", pixel " << p << ", channel " << c;
            for (size_t at : {size_t(43), png.size() - 20, png.size() - 14}) {  // pixels, checksum, CRC
                std::vector<uint8_t> damaged = png;
                damaged[at] ^= 1;
                EXPECT_FALSE(decodeImage(damaged, dw, dh, rgba))
                    << n << " channels, filter " << filter << " at " << at;
            }
        }
    }
}

TEST_F(TextureTest, PropertyListReader) {
    const std::string good = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple Computer//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<!-- a comment -->
<dict>
  <key>name</key><string>a &lt;b&gt; &amp; &#233;</string>
  <key>count</key><integer>-3</integer>
  <key>ratio</key><real>0.25</real>
  <key>asText</key><string>12.5</string>
  <key>yes</key><true/>
  <key>no</key><false/>
  <key>empty</key><string/>
  <key>list</key><array><integer>1</integer><dict/><array/></array>
  <key>inner</key><dict><key>k</key><string>v</string></dict>
</dict>
</plist>)";
    PlistValue v;
    std::string err;
    ASSERT_TRUE(parsePlist(good, v, err)) << err;
    // The named entities become plain characters, and &#233; becomes its two UTF-8 bytes, C3 A9.
    EXPECT_EQ(v.str("name"), "a <b> & \xC3\xA9");
    EXPECT_EQ(v.num("count"), -3);
    // 0.25 and 12.5 are exact in binary, so plain equality works here.
    EXPECT_EQ(v.num("ratio"), 0.25);
    // A number written as a string can be read with `num` as well.
    EXPECT_EQ(v.num("asText"), 12.5);
    EXPECT_EQ(v.num("absent", 7), 7);
    EXPECT_TRUE(v.flag("yes"));
    // A default stands in only for a missing key: a stored false wins over true here, and the
    // stored empty string wins over "x" below.
    EXPECT_FALSE(v.flag("no", true));
    EXPECT_EQ(v.str("empty", "x"), "");
    ASSERT_NE(v.get("list"), nullptr);
    // The empty dict and the empty array count as elements beside the integer.
    EXPECT_EQ(v.get("list")->array.size(), 3u);
    EXPECT_EQ(v.get("inner")->str("k"), "v");

    // In order: no input, tags left open, an integer that is not a number, a value without a key,
    // an unknown tag, and a plist that is never closed.
    for (const char* bad :
         {"", "<plist><dict><key>a</key>", "<dict><key>a</key><integer>x</integer></dict>",
          "<dict><string>no key</string></dict>", "<dict><key>a</key><blob/></dict>", "<plist><dict/>"}) {
        EXPECT_FALSE(parsePlist(bad, v, err)) << bad;
        EXPECT_FALSE(err.empty()) << bad;
    }
}

TEST_F(TextureTest, SpriteSheetFramesAndTrim) {
    std::string dir = Files::instance()->dataFolder();
    solid("atlas.png", 64, 32, kRed);
    // Format 3 keys, an alias, a trimmed frame, a frame without a rectangle.
    std::ofstream(dir + "atlas.plist") << R"(<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>a</key><dict><key>textureRect</key><string>{{2,4},{10,6}}</string>
      <key>textureRotated</key><false/><key>spriteOffset</key><string>{1,-2}</string>
      <key>spriteSourceSize</key><string>{14,12}</string>
      <key>aliases</key><array><string>a-again</string></array></dict>
    <key>broken</key><dict><key>rotated</key><true/></dict>
  </dict>
  <key>metadata</key><dict><key>textureFileName</key><string>atlas.png</string><key>format</key><integer>3</integer></dict>
</dict></plist>)";
    SpriteSheets* frames = SpriteSheets::instance();
    ASSERT_TRUE(frames->loadSheet(dir + "atlas.plist"));
    const SheetFrame* a = frames->findFrame("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rect, Rect(2, 4, 10, 6));
    EXPECT_EQ(a->offset, Vec2(1, -2));
    // The sheet names its picture as plain atlas.png; the key shows it was looked up in the
    // sheet's own folder.
    EXPECT_EQ(a->texture->key(), dir + "atlas.png");
    EXPECT_NE(frames->findFrame("a-again"), nullptr);
    // A frame without a rectangle is left out, yet the sheet as a whole still loads.
    EXPECT_EQ(frames->findFrame("broken"), nullptr);

    // Trimmed: the content is the untrimmed size, the picture sits off centre by the offset.
    // 14x12 untrimmed at design (320, 480), anchor centre: box x 313..327, y 474..486 (design).
    // The 10x6 picture: x from 313 + (14-10)/2 + 1 = 316 to 326, y from 474 + (12-6)/2 - 2 = 475 to 481.
    Sprite* s = Sprite::fromSheetFrame("a");
    EXPECT_EQ(s->getContentSize(), Size(14, 12));
    s->setPosition(320, 480);
    runScene()->addChild(s);
    std::vector<uint8_t> px = canvas->readScreen();
    // Screen rows count down from the top and design y counts up, so design y 475 is row 959 - 475
    // = 484.
    auto design = [&](int x, int y) { return at(px, 640, x, 959 - y); };
    // The picture's lowest left pixel; (325, 480) is its highest right one, as 326 and 481 are
    // already outside. If the offset were ignored, the picture would cover x 315..325, y 477..483,
    // and the first three checks on black and red would not all hold.
    EXPECT_EQ(design(316, 475), kRed);
    EXPECT_EQ(design(325, 480), kRed);
    EXPECT_EQ(design(315, 478), kBlack);
    EXPECT_EQ(design(320, 482), kBlack);
    EXPECT_EQ(design(320, 474), kBlack);

    size_t from = Trace::get().size();
    Sprite* missing = Sprite::fromSheetFrame("nope");
    // A missing frame still gives a sprite, but one without a texture, where a missing picture
    // gives a placeholder.
    EXPECT_EQ(missing->getTexture(), nullptr);
    EXPECT_EQ(Trace::get().count("missing", {{"kind", "sprite frame"}, {"name", "nope"}}, from), 1u);
    EXPECT_FALSE(frames->loadSheet("no-such.plist"));
    // Can reuse `from`, because the kind and name differ from those of the missing frame above.
    EXPECT_EQ(Trace::get().count("missing", {{"kind", "sprite sheet"}, {"name", "no-such.plist"}}, from), 1u);
}
