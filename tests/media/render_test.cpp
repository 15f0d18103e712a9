// Golden pixels of small drawings on a headless canvas (640x960, design units 1:1 with pixels).
#include <SDL.h>

#include <fstream>

#include "engine/media/renderer.h"
#include "engine/media/turned_copies.h"
#include "engine/media/widgets.h"
#include "media_fixture.h"

using namespace engine;
using namespace mediatest;

namespace {

// 40x20: red top left, blue top right, green bottom left, white bottom right.
Rgba quadrant(int x, int y, int w, int h) {
    bool right = x >= w / 2, bottom = y >= h / 2;
    return bottom ? (right ? kWhite : kGreen) : (right ? kBlue : kRed);
}

struct Sample {
    int x, y;  // screen pixels, y from the top
    Rgba want;
};

void expectSamples(const std::vector<uint8_t>& px, int w, const std::vector<Sample>& samples,
                   const std::string& what) {
    for (const Sample& s : samples) {
        Rgba got = at(px, w, s.x, s.y);
        EXPECT_TRUE(near(got, s.want))
            << what << " at (" << s.x << "," << s.y << "): got " << str(got) << " want " << str(s.want);
    }
}

}  // namespace

class RenderTest : public MediaTest {};

// A sprite of the quadrant picture centred at design (320, 480) under different transforms.
// The box of a plain sprite is x 300..340, y 470..490 on screen.
TEST_F(RenderTest, SpriteOrientationUnderTransforms) {
    std::string pic = picture("quad.png", 40, 20, [](int x, int y) { return quadrant(x, y, 40, 20); });
    // The same picture stored in a sheet turned 90 degrees clockwise (20 wide, 40 high).
    std::string sheetPic =
        picture("sheet.png", 20, 40, [](int x, int y) { return quadrant(y, 19 - x, 40, 20); });
    std::ofstream(rt.dataDir() + "/sheet.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple Computer//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>quad</key><dict><key>frame</key><string>{{0,0},{40,20}}</string><key>rotated</key><true/>
      <key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{40,20}</string></dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key><string>sheet.png</string></dict>
</dict></plist>)";
    ASSERT_TRUE(SpriteSheets::instance()->loadSheet(rt.dataDir() + "/sheet.plist"));

    struct Case {
        const char* name;
        std::function<Node*()> make;
        std::vector<Sample> samples;
    };
    auto centred = [&](std::function<void(Sprite*)> tweak) {
        return [&, tweak]() -> Node* {
            Sprite* s = Sprite::create(pic);
            s->setPosition(320, 480);
            tweak(s);
            return s;
        };
    };
    // A parent at the centre scaled (sx, sy) holding the sprite turned 90 degrees clockwise.
    auto turnedInParent = [&](float sx, float sy) {
        return [&, sx, sy]() -> Node* {
            Node* parent = Node::create();
            parent->setPosition(320, 480);
            parent->setScale(sx, sy);
            Sprite* s = Sprite::create(pic);
            s->setRotation(90);
            parent->addChild(s);
            return parent;
        };
    };
    const std::vector<Case> cases = {
        {"plain",
         centred([](Sprite*) {}),
         {{310, 475, kRed},
          {330, 475, kBlue},
          {310, 485, kGreen},
          {330, 485, kWhite},
          {345, 480, kBlack},
          {320, 465, kBlack}}},
        {"flipped x",
         centred([](Sprite* s) { s->setMirroredX(true); }),
         {{310, 475, kBlue}, {330, 475, kRed}, {310, 485, kWhite}, {330, 485, kGreen}}},
        {"flipped y",
         centred([](Sprite* s) { s->setMirroredY(true); }),
         {{310, 475, kGreen}, {330, 475, kWhite}, {310, 485, kRed}, {330, 485, kBlue}}},
        {"turned 180",
         centred([](Sprite* s) { s->setRotation(180); }),
         {{310, 475, kWhite}, {330, 475, kGreen}, {310, 485, kBlue}, {330, 485, kRed}}},
        {"turned 90 in a parent scaled 2",
         turnedInParent(2, 2),  // 40 wide, 80 high: x 300..340, y 440..520
         {{310, 450, kGreen},
          {330, 450, kRed},
          {310, 510, kWhite},
          {330, 510, kBlue},
          {350, 480, kBlack},
          {320, 435, kBlack}}},
        {"turned 90 in a parent scaled 2 x 1",
         turnedInParent(2, 1),  // 40 wide, 40 high: y 460..500
         {{310, 465, kGreen},
          {330, 465, kRed},
          {310, 495, kWhite},
          {330, 495, kBlue},
          {320, 455, kBlack},
          {345, 480, kBlack}}},
        {"mirrored by a negative scale, turned 90",
         centred([](Sprite* s) {
             s->setScaleX(-1);
             s->setRotation(90);
         }),
         {{315, 465, kWhite},
          {325, 465, kBlue},
          {315, 495, kGreen},
          {325, 495, kRed}}},  // x 310..330, y 460..500
        {"flipped y, turned 90",
         centred([](Sprite* s) {
             s->setMirroredY(true);
             s->setRotation(90);
         }),
         {{315, 465, kRed}, {325, 465, kGreen}, {315, 495, kBlue}, {325, 495, kWhite}}},
        {"turned 45 in a parent scaled 2 x 1 (sheared)",
         [&] {
             Node* parent = turnedInParent(2, 1)();
             parent->getChildren()[0]->setRotation(45);
             return parent;
         },
         // The centres of the quadrants, through the 45 degree turn and the 2 x 1 scale.
         {{313, 469, kRed},
          {341, 484, kBlue},
          {299, 477, kGreen},
          {327, 491, kWhite},
          {345, 470, kBlack},
          {295, 490, kBlack}}},
        {"sheet frame stored turned",
         [] {
             Sprite* s = Sprite::fromSheetFrame("quad");
             s->setPosition(320, 480);
             return s;
         },
         {{310, 475, kRed}, {330, 475, kBlue}, {310, 485, kGreen}, {330, 485, kWhite}, {345, 480, kBlack}}},
    };
    Scene* scene = runScene();
    for (const Case& c : cases) {
        Node* n = c.make();
        scene->addChild(n);
        expectSamples(canvas->readScreen(), canvas->widthPx(), c.samples, c.name);
        n->detachFromParent(true);
    }
}

// Exact fit: on a 1080x1920 canvas the 640x960 design area covers the whole surface.
TEST_F(RenderTest, ExactFitCoversTheWholeSurface) {
    auto big = Canvas::createHeadless(1080, 1920);
    big->makeCurrent();
    std::string pic = picture("full.png", 640, 960, [](int x, int y) { return quadrant(x, y, 640, 960); });
    Sprite* s = Sprite::create(pic);
    s->setPosition(320, 480);
    runScene()->addChild(s);
    Sprite* corner = Sprite::create(solid("corner.png", 10, 10, kBlack));
    corner->setAnchorPoint({0, 0});  // design (0..10, 0..10): bottom-left 16.875 x 20 pixels
    s->getParent()->addChild(corner);
    std::vector<uint8_t> px = big->readScreen();
    expectSamples(px, 1080,
                  {{0, 0, kRed},
                   {1079, 0, kBlue},
                   {1079, 1919, kWhite},
                   {530, 950, kRed},
                   {550, 950, kBlue},
                   {530, 970, kGreen},
                   {15, 1901, kBlack},
                   {18, 1901, kGreen},
                   {15, 1898, kGreen}},
                  "1080x1920");
}

// A bar timer shows the part of its picture that the percentage uncovers, not a squeezed copy.
TEST_F(RenderTest, BarTimerShowsTheUncoveredPart) {
    // 100x20 at the centre: x 270..370, y 470..490; green left half, blue right half.
    std::string pic = picture("bar.png", 100, 20, [](int x, int) { return x < 50 ? kGreen : kBlue; });
    struct Case {
        float pct;
        Vec2 mid, rate;
        std::vector<Sample> samples;
    };
    const std::vector<Case> cases = {
        {50,
         {0, 0.5f},
         {1, 0},
         {{280, 480, kGreen}, {315, 480, kGreen}, {325, 480, kBlack}, {360, 480, kBlack}}},
        {50,
         {1, 0.5f},
         {1, 0},
         {{280, 480, kBlack}, {315, 480, kBlack}, {325, 480, kBlue}, {360, 480, kBlue}}},
        {50,
         {0.5f, 0},
         {0, 1},
         {{280, 475, kBlack}, {360, 475, kBlack}, {280, 485, kGreen}, {360, 485, kBlue}}},
        {50,
         {0.5f, 0.5f},
         {1, 0},
         {{290, 480, kBlack}, {300, 480, kGreen}, {340, 480, kBlue}, {350, 480, kBlack}}},
        {0, {0, 0.5f}, {1, 0}, {{272, 480, kBlack}, {320, 480, kBlack}}},
        {100, {0, 0.5f}, {1, 0}, {{272, 480, kGreen}, {368, 480, kBlue}}},
    };
    Scene* scene = runScene();
    for (const Case& c : cases) {
        RevealBar* t = RevealBar::create(Sprite::create(pic));
        t->setPosition(320, 480);
        t->setRevealFrom(c.mid);
        t->setRevealAxes(c.rate);
        t->setPercent(c.pct);
        scene->addChild(t);
        expectSamples(canvas->readScreen(), canvas->widthPx(), c.samples,
                      "bar at " + std::to_string(int(c.pct)) + "% midpoint (" + std::to_string(c.mid.x) +
                          "," + std::to_string(c.mid.y) + ")");
        t->detachFromParent(true);
    }
}

// Compositing: a top sprite over a bottom one, sampled where they overlap and where only the top is.
TEST_F(RenderTest, BlendingComposites) {
    struct Case {
        const char* name;
        Rgba bottom, top;
        BlendMode mode;
        uint8_t opacity;
        Rgb tint;
        bool solid;
        Rgba overlap, topAlone;
    };
    const Rgb w = Rgb::white();
    const std::vector<Case> cases = {
        {"additive",
         {200, 0, 0, 255},
         {0, 200, 0, 255},
         BlendMode::Additive,
         255,
         w,
         false,
         {200, 200, 0, 255},
         {0, 200, 0, 255}},
        {"additive, half-transparent texels",
         {200, 0, 0, 255},
         {0, 200, 0, 128},
         BlendMode::Additive,
         255,
         w,
         false,
         {200, 100, 0, 255},
         {0, 100, 0, 255}},
        {"alpha at half opacity",
         {255, 0, 0, 255},
         {0, 0, 255, 255},
         BlendMode::Alpha,
         128,
         w,
         false,
         {127, 0, 128, 255},
         {0, 0, 128, 255}},
        {"premultiplied mode over straight texels",
         {255, 0, 0, 255},
         {0, 0, 255, 128},
         BlendMode::Premultiplied,
         255,
         w,
         false,
         {127, 0, 128, 255},
         {0, 0, 128, 255}},
        {"tinted",
         {0, 0, 0, 255},
         {255, 255, 255, 255},
         BlendMode::Alpha,
         255,
         {255, 128, 0},
         false,
         {255, 128, 0, 255},
         {255, 128, 0, 255}},
        {"solid colour",
         {255, 0, 0, 255},
         {0, 0, 255, 128},
         BlendMode::Alpha,
         255,
         {0, 255, 0},
         true,
         {127, 128, 0, 255},
         {0, 128, 0, 255}},
    };
    Scene* scene = runScene();
    for (const Case& c : cases) {
        // Bottom: x 300..340; top: x 320..360; both y 470..490.
        Sprite* bottom = Sprite::create(solid(std::string("b-") + c.name + ".png", 40, 20, c.bottom));
        bottom->setPosition(320, 480);
        bottom->setBlendMode(c.mode == BlendMode::Additive ? BlendMode::Additive : BlendMode::Alpha);
        Sprite* top = Sprite::create(solid(std::string("t-") + c.name + ".png", 40, 20, c.top));
        top->setPosition(340, 480);
        top->setBlendMode(c.mode);
        top->setOpacity(c.opacity);
        if (c.solid)
            top->setSolidColor(true, c.tint);
        else
            top->setColor(c.tint);
        scene->addChild(bottom);
        scene->addChild(top);
        expectSamples(canvas->readScreen(), canvas->widthPx(),
                      {{330, 480, c.overlap}, {350, 480, c.topAlone}}, c.name);
        bottom->detachFromParent(true);
        top->detachFromParent(true);
    }
}

// Drawing order: local z below 0 behind the parent, global z above all, hidden subtrees skipped,
// opacity multiplied down the tree.
TEST_F(RenderTest, DrawingOrderVisibilityAndOpacity) {
    Scene* scene = runScene();
    auto square = [&](const char* name, Rgba c, float x, float y) {
        Sprite* s = Sprite::create(solid(std::string(name) + ".png", 20, 20, c));
        s->setPosition(x, y);
        return s;
    };
    // A 20x20 parent scaled 5 at the centre: screen x 270..370, y 430..530. Children are 4x4
    // local units (20x20 pixels).
    Sprite* parent = square("parent", kRed, 320, 480);
    parent->setScale(5);
    scene->addChild(parent);
    Sprite* behind = square("behind", kGreen, 4, 10);  // screen x 280..300, y 470..490
    Sprite* front = square("front", kBlue, 16, 10);    // screen x 340..360
    behind->setScale(0.2f);
    front->setScale(0.2f);
    parent->addChild(behind, -1);
    parent->addChild(front);
    // Two at design (320, 450), screen (320, 510): the one added first has the higher global z.
    Sprite* high = square("high", kWhite, 320, 450);
    high->setDrawLayer(1);
    scene->addChild(high);
    scene->addChild(square("low", kGreen, 320, 450));
    // A hidden node hides its children too.
    Sprite* hidden = square("hidden", kBlue, 100, 100);
    hidden->setVisible(false);
    hidden->addChild(square("hiddenChild", kBlue, 10, 10));
    scene->addChild(hidden);
    // Opacity 128 on a plain node halves a fully opaque child.
    Node* faded = Node::create();
    faded->setOpacity(128);
    faded->addChild(square("fadedChild", kWhite, 500, 100));
    scene->addChild(faded);

    expectSamples(canvas->readScreen(), canvas->widthPx(),
                  {{290, 480, kRed},
                   {350, 480, kBlue},
                   {320, 510, kWhite},
                   {100, 860, kBlack},
                   {500, 860, {128, 128, 128, 255}}},
                  "order");
}

// The fade draws black over the whole frame at its blackness.
TEST_F(RenderTest, FadeBlacknessCoversTheFrame) {
    Scene* scene = runScene();
    Sprite* s = Sprite::create(solid("white.png", 640, 960, kWhite));
    s->setPosition(320, 480);
    scene->addChild(s);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 96, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    for (float blackness : {0.0f, 0.5f, 1.0f}) {
        Renderer r(sdl);
        r.drawScene(scene, blackness);
        SDL_RenderFlush(sdl);
        const uint8_t* p = static_cast<const uint8_t*>(surface->pixels) + 40 * surface->pitch + 30 * 4;
        int want = int(std::lround(255 * (1 - blackness)));
        EXPECT_NEAR(p[0], want, 2) << "blackness " << blackness;
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

// The renderer's copy of a picture follows the picture: dropped at the end of the frame it died
// in, also by a headless frame that draws nothing (the next drawing may be a long way off).
TEST_F(RenderTest, TextureCopiesAreDroppedWithTheirPictures) {
    Scene* scene = runScene();
    auto sprite = [&] {
        Sprite* s =
            Sprite::withTexture(Texture::createWithPixels(2, 2, std::vector<uint8_t>(16, 255), "mem"));
        s->setPosition(320, 480);
        scene->addChild(s);
        return s;
    };
    for (bool drawn : {true, false}) {
        Sprite* s = sprite();
        canvas->readScreen();
        EXPECT_EQ(canvas->renderer().cachedTextures(), 1u);
        s->detachFromParent(true);
        rt.frames(1);  // the deferred releases lets go of the picture
        if (drawn)
            canvas->readScreen();
        else
            canvas->endFrame();
        EXPECT_EQ(canvas->renderer().cachedTextures(), 0u) << (drawn ? "drawn" : "not drawn");
    }
}

// Turned sprites are drawn from turned copies kept while they draw the same way; every frame is the
// one a new canvas draws (SDL turning the picture itself), through a change of picture, and with
// more turned sprites than the copies' memory budget holds. Copies go when their sprites do.
TEST_F(RenderTest, TurnedSpritesKeepTheirPictureAndTheirMemoryBounded) {
    Scene* scene = runScene();
    auto soft = [](int w, int h, int seed) {
        std::vector<uint8_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
                px.insert(px.end(), {uint8_t(x * 5 + seed), uint8_t(y * 3), uint8_t(seed * 40 + x * y),
                                     uint8_t(std::min(255, edge * 30))});
            }
        return Texture::createWithPixels(w, h, std::move(px), "soft" + std::to_string(seed));
    };
    auto sameAsNewCanvas = [&](const char* what) {
        std::vector<uint8_t> drawn = canvas->readScreen();
        EXPECT_TRUE(drawn == Canvas::createHeadless()->readScreen()) << what;
    };
    const TurnedCopies& copies = *canvas->renderer().turnedCopies();

    Sprite* s = Sprite::withTexture(soft(64, 48, 1));
    s->setPosition(320.4f, 480.7f);
    s->setRotation(30);
    scene->addChild(s);
    sameAsNewCanvas("first frame");
    sameAsNewCanvas("second frame");
    EXPECT_EQ(copies.keptCopies(), 1u);
    s->setTexture(soft(64, 48, 2));
    rt.frames(1);
    sameAsNewCanvas("another picture");
    sameAsNewCanvas("another picture, second frame");
    s->detachFromParent(true);
    rt.frames(1);
    canvas->readScreen();
    EXPECT_EQ(copies.keptCopies(), 0u) << "the sprite is gone";

    for (int i = 0; i < 120; ++i) {
        Sprite* t = Sprite::withTexture(soft(256, 256, 3 + i % 5));
        t->setPosition(float(40 + i * 5), float(60 + i * 7));
        t->setRotation(float(7 + i * 3));
        scene->addChild(t);
    }
    sameAsNewCanvas("many, first frame");
    sameAsNewCanvas("many, second frame");
    EXPECT_GT(copies.keptCopies(), 0u);
    EXPECT_LE(copies.keptBytes(), TurnedCopies::kBudgetBytes);
}
