// Pictures from real PNG files, the texture cache's rules, placeholders, and the property-list reader.
#include <SDL.h>
#include <SDL_image.h>

#include <fstream>

#include "engine/core/log.h"
#include "engine/media/plist.h"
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
    // The scene keeps the sprite alive, and through it the texture, while the cache is emptied
    // below.
    runScene()->addChild(user);
    cache->loadPicture(dropped);
    // One entry came from creating the sprite, the other from the direct load that nothing holds
    // on to.
    ASSERT_EQ(cache->count(), 2u);

    cache->dropUnused();
    EXPECT_EQ(cache->count(), 1u);
    EXPECT_EQ(cache->findTexture(kept), user->getTexture()) << "a texture a sprite uses stays";
    EXPECT_EQ(cache->findTexture(dropped), nullptr);

    // Unlike dropUnused, this empties the cache even of textures in use. It only gives up the
    // cache's own hold on them.
    cache->dropAll();
    EXPECT_EQ(cache->count(), 0u);
    ASSERT_NE(user->getTexture(), nullptr);
    EXPECT_EQ(user->getTexture()->pixelWidth(), 4) << "the sprite keeps its own reference";
    // The sprite still holds the old texture, so a newly decoded one cannot share its address and
    // comparing pointers is reliable.
    EXPECT_NE(cache->loadPicture(kept), user->getTexture()) << "decoded again after removal";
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
