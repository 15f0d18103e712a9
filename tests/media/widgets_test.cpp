// Particles, texture canvases and labels.
#include "engine/media/widgets.h"

#include <cstdlib>
#include <fstream>

#include "media_fixture.h"

using namespace engine;
using namespace mediatest;

namespace {

// A particle file of the emitter layout with the given extra keys.
std::string particleFile(const std::string& dir, const std::string& name, const std::string& keys) {
    // The name is joined on without a separator, so dir has to end in one for the file to land
    // inside that folder.
    std::string path = dir + name;
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the file before a caller loads it. Duration and emission rate are not among the shared keys,
    // so a test that cares about them passes them in keys.
    std::ofstream(path) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                        << "<key>maxParticles</key><real>10</real>"
                        << "<key>particleLifespan</key><real>1</real>"
                        << "<key>speed</key><real>50</real><key>speedVariance</key><real>10</real>"
                        << "<key>angle</key><real>90</real><key>angleVariance</key><real>30</real>"
                        << "<key>startParticleSize</key><real>8</real>"
                        << "<key>blendFuncDestination</key><integer>1</integer>" << keys << "</dict></plist>";
    return path;
}

}  // namespace

class WidgetsTest : public MediaTest {};

TEST_F(WidgetsTest, ParticlesStopAndReset) {
    std::string dir = Files::instance()->dataFolder();
    ParticleSystem* ps = ParticleSystem::create(particleFile(
        dir, "sparks.plist", "<key>duration</key><real>-1</real><key>emissionRate</key><real>20</real>"));
    EXPECT_TRUE(ps->config().additive);
    EXPECT_EQ(ps->config().maxParticles, 10);
    runScene()->addChild(ps);

    rt.advance(0.6);
    // With a life of 1 s no particle has died by 0.6 s, so 20 * 0.6 = 12 would be alive without
    // the limit.
    EXPECT_EQ(ps->liveParticles(), 10u) << "20 a second for 0.6 s, held at the maximum of 10";
    EXPECT_TRUE(ps->isActive());

    ps->stopEmitting();
    EXPECT_FALSE(ps->isActive());
    size_t before = ps->liveParticles();
    // The clock now reaches 1.1 s: particles born in the first 0.1 s have ended, while those born
    // later still live. One more second brings it to 2.1 s, past the end of even a particle born
    // at 0.6 s.
    rt.advance(0.5);
    EXPECT_GT(ps->liveParticles(), 0u) << "live particles finish their lives";
    EXPECT_LT(ps->liveParticles(), before) << "and none are added";
    rt.advance(1.0);
    EXPECT_EQ(ps->liveParticles(), 0u);

    ps->restart();
    EXPECT_TRUE(ps->isActive());
    EXPECT_EQ(ps->liveParticles(), 0u);
    rt.advance(0.2);
    EXPECT_GT(ps->liveParticles(), 0u) << "emitting again";
    ps->restart();
    EXPECT_EQ(ps->liveParticles(), 0u) << "restart from empty";

    // Detaching drops the parent's hold on the system, so this reference keeps ps valid for the
    // reads that follow.
    RefPtr<ParticleSystem> keep(ps);
    ps->detachFromParent(true);
    // The restart just above emptied the system and no time has passed, so this is 0. Half a
    // second at 20 a second would bring the count to 10 if updates still ran.
    size_t frozen = ps->liveParticles();
    rt.advance(0.5);
    EXPECT_EQ(ps->liveParticles(), frozen) << "off the stage it is not updated";
}

TEST_F(WidgetsTest, ParticleDurationRateAndMissingFile) {
    std::string dir = Files::instance()->dataFolder();
    // No emissionRate: maxParticles / particleLifespan = 10 a second.
    ParticleSystem* timed =
        ParticleSystem::create(particleFile(dir, "timed.plist", "<key>duration</key><real>0.25</real>"));
    EXPECT_FLOAT_EQ(timed->config().emissionRate, 10);
    Scene* scene = runScene();
    scene->addChild(timed);
    rt.advance(0.5);
    EXPECT_FALSE(timed->isActive()) << "stops itself after its duration";
    // 10 a second for 0.25 s is 2.5 particles, so two or three depending on how the time steps
    // fall. None has reached its 1 s of life yet.
    EXPECT_GE(timed->liveParticles(), 2u);
    EXPECT_LE(timed->liveParticles(), 3u);
    rt.advance(1.5);
    EXPECT_EQ(timed->liveParticles(), 0u);

    // Remembering the trace's length first keeps events of earlier steps out of the count.
    size_t from = Trace::get().size();
    ParticleSystem* missing = ParticleSystem::create("nowhere.plist");
    EXPECT_EQ(Trace::get().count("missing", {{"kind", "particle"}, {"name", "nowhere.plist"}}, from), 1u);
    // A system whose file was not found must still be a usable node, so it is put through an
    // update and a drawn frame.
    scene->addChild(missing);
    rt.advance(0.5);
    canvas->readScreen();
    EXPECT_EQ(missing->liveParticles(), 0u);
}

TEST_F(WidgetsTest, ParticlesLeaveTheGameRandomSequenceAlone) {
    std::string dir = Files::instance()->dataFolder();
    srand48(77);
    long first = lrand48();
    // Seeding again rewinds the sequence, so the next lrand48() gives first unless something draws
    // from it in between.
    srand48(77);
    ParticleSystem* ps =
        ParticleSystem::create(particleFile(dir, "r.plist", "<key>emissionRate</key><real>50</real>"));
    runScene()->addChild(ps);
    rt.advance(0.5);
    // Without live particles the comparison below would pass without having tested emission.
    ASSERT_GT(ps->liveParticles(), 0u);
    EXPECT_EQ(lrand48(), first);
}

// A sprite with a transparent hole drawn in solid colour into a texture canvas, with and without
// a colour mask: colour where the picture is opaque, nothing in the hole.
TEST_F(WidgetsTest, RenderTextureSolidColourAndMask) {
    // 20x20 white with a 10x10 transparent hole in the middle, at (16, 16) of a 64x64 target:
    // target x 6..26, y 6..26 from the bottom; the hole 11..21.
    std::string pic = picture("holed.png", 20, 20, [](int x, int y) {
        // The clear texels keep white as their colour, so a solid draw that ignored alpha would
        // fill the hole with red.
        bool hole = x >= 5 && x < 15 && y >= 5 && y < 15;
        return hole ? Rgba{255, 255, 255, 0} : kWhite;
    });
    struct Case {
        const char* name;
        bool mask[4];
        Rgba opaque, hole, outside;
    };
    // The clear to (0, 0.5, 0.5, 0) reads back as about (0, 128, 128, 0). With green and blue
    // masked off, the red sprite changes just red and alpha, giving (255, 128, 128, 255).
    const std::vector<Case> cases = {
        {"all channels", {true, true, true, true}, {255, 0, 0, 255}, {0, 128, 128, 0}, {0, 128, 128, 0}},
        {"red and alpha only",
         {true, false, false, true},
         {255, 128, 128, 255},
         {0, 128, 128, 0},
         {0, 128, 128, 0}},
    };
    for (const Case& c : cases) {
        TextureCanvas* rtex = TextureCanvas::create(64, 64);
        Sprite* s = Sprite::create(pic);
        s->setPosition(16, 16);
        s->setSolidColor(true, {255, 0, 0});
        rtex->beginCleared(0, 0.5f, 0.5f, 0);
        // Set after the clear, so that the masked case starts from the full background colour in
        // its green and blue.
        rtex->setColorMask(c.mask[0], c.mask[1], c.mask[2], c.mask[3]);
        rtex->visitNode(s);
        rtex->end();
        auto px = [&](int x, int y) {
            std::vector<uint8_t> p = rtex->readPixels(x, y, 1, 1);
            return Rgba{p[0], p[1], p[2], p[3]};
        };
        // (8,8) lies in the border near a corner, (24,20) right of the hole, (16,16) in the hole,
        // (40,40) beyond the sprite both ways and (8,40) beyond it in height alone.
        for (auto [x, y, want] : {std::tuple{8, 8, c.opaque},
                                  {24, 20, c.opaque},
                                  {16, 16, c.hole},
                                  {40, 40, c.outside},
                                  {8, 40, c.outside}}) {
            EXPECT_TRUE(near(px(x, y), want)) << c.name << " at (" << x << "," << y << "): " << str(px(x, y));
        }
    }
    // readPixels: a block with the origin at the bottom left, outside the target as zeros.
    TextureCanvas* rtex = TextureCanvas::create(4, 4);
    rtex->beginCleared(1, 1, 1, 1);
    rtex->end();
    // Just the 2x2 corner of this block overlaps the 4x4 target: block (2,0) is target (4,2), past
    // the right edge, and (0,2) is target (2,4), past the top.
    std::vector<uint8_t> block = rtex->readPixels(2, 2, 4, 4);
    EXPECT_EQ(at(block, 4, 0, 0), kWhite);
    EXPECT_EQ(at(block, 4, 1, 1), kWhite);
    EXPECT_EQ(at(block, 4, 2, 0), kClear);
    EXPECT_EQ(at(block, 4, 0, 2), kClear);
}

TEST_F(WidgetsTest, LabelWithMissingFontFallsBackAndDraws) {
    size_t from = Trace::get().size();
    Label* l = Label::withFont("Hello", "fonts/NoSuchFont.ttf", 40);
    EXPECT_EQ(Trace::get().count("missing", {{"kind", "font"}, {"name", "fonts/NoSuchFont.ttf"}}, from), 1u);
    Size s = l->getContentSize();
    EXPECT_GT(s.width, 60);
    EXPECT_GT(s.height, 30);
    l->setTextColor({255, 0, 0, 255});
    l->setPosition(320, 480);
    runScene()->addChild(l);
    std::vector<uint8_t> px = canvas->readScreen();
    int red = 0, other = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 640; ++x) {
            Rgba c = at(px, 640, x, y);
            // The box is centred on the label's position, with one pixel of slack for glyph edges
            // that fall between pixels.
            bool inside = std::abs(x - 320) <= s.width / 2 + 1 && std::abs(y - 480) <= s.height / 2 + 1;
            if (c.r > 128 && c.g == 0 && c.b == 0 && inside) ++red;
            // Dim pure red inside the box, as on smoothed glyph edges, goes into neither count.
            if (c != kBlack && (!inside || c.g != 0 || c.b != 0)) ++other;
        }
    EXPECT_GT(red, 100) << "red glyphs inside the label's box";
    EXPECT_EQ(other, 0) << "nothing else drawn";

    l->setString("");
    EXPECT_EQ(l->getContentSize(), Size());
    l->setString("Hello\nWorld");
    // s is still the size of the single line "Hello"; the factor 1.5 sits between one line and
    // two.
    EXPECT_GT(l->getContentSize().height, s.height * 1.5f) << "two lines";
}

// A particle file may hold any number: huge or not-a-number values are kept within what an
// emitter can hold, and it emits no more than it may keep.
TEST_F(WidgetsTest, ParticleFileWithOutlandishNumbersStaysBounded) {
    std::string path = Files::instance()->dataFolder() + "outlandish.plist";
    // 1e30 does not fit an int, and converting such a float or a NaN directly is undefined in C++,
    // so values must be bounded before conversion.
    std::ofstream(path) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                        << "<key>maxParticles</key><real>1e30</real>"
                        << "<key>particleLifespan</key><real>nan</real>"
                        << "<key>emissionRate</key><real>1e38</real>"
                        << "<key>blendFuncDestination</key><real>1e30</real></dict></plist>";
    ParticleSystem* ps = ParticleSystem::create(path);
    EXPECT_LE(ps->config().maxParticles, 10000);
    EXPECT_LE(ps->config().emissionRate, 100000.0f);
    EXPECT_FALSE(ps->config().additive);
    Scene* scene = runScene();
    scene->addChild(ps);
    ps->restart();
    rt.advance(0.2);
    // Even at the highest rate accepted above, 0.2 s would ask for 100000 * 0.2 = 20000 particles,
    // twice the largest maximum allowed, so the limit on live ones is really exercised at such
    // rates.
    EXPECT_LE(ps->liveParticles(), size_t(ps->config().maxParticles));
}
