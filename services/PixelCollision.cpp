#include "services/PixelCollision.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/core/stage.h"
#include "engine/media/sprite.h"
#include "engine/media/widgets.h"

using namespace engine;

namespace {
PixelCollision* g_instance = nullptr;

Rect worldRect(Sprite* s) {
    Size cs = s->getContentSize();
    return s->toWorldTransform().applyToRect(Rect(0, 0, cs.width, cs.height));
}
}  // namespace

PixelCollision* PixelCollision::getInstance() {
    if (!g_instance) {
        g_instance = new PixelCollision();
        if (Runtime* rt = Runtime::current()) rt->atShutdown(&PixelCollision::destroyInstance);
    }
    return g_instance;
}

void PixelCollision::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

PixelCollision::PixelCollision() {
    Stage* d = Stage::instance();
    Size px = d->pixelSize();
    target = TextureCanvas::create(int(px.width), int(px.height));
    target->retain();
    reader = PixelReaderNode::create({0, 0});
    reader->retain();
}

PixelCollision::~PixelCollision() {
    target->release();
    reader->release();
}

PixelCollision::PixelReaderNode* PixelCollision::PixelReaderNode::create(Vec2 origin) {
    auto* n = new PixelReaderNode();
    n->readPoint = origin;
    n->releaseLater();
    return n;
}

void PixelCollision::PixelReaderNode::setReadSize(int w, int h) {
    width = std::max(1, w);
    height = std::max(1, h);
    size_t need = size_t(width) * size_t(height) * 4;
    if (pixels.size() < need) pixels.resize(need);
}

void PixelCollision::PixelReaderNode::read(TextureCanvas* rt) {
    std::vector<uint8_t> got =
        rt->readPixels(int(std::floor(readPoint.x)), int(std::floor(readPoint.y)), width, height);
    std::fill(pixels.begin(), pixels.end(), 0);
    std::copy_n(got.begin(), std::min(got.size(), pixels.size()), pixels.begin());
}

bool PixelCollision::collidesWithPoint(Sprite* sprite, Vec2 point) {
    if (!sprite) return false;
    Stage* d = Stage::instance();
    // Drawn in solid red: what is visible counts, not its colour (a blue pixel has no red of its own).
    bool wasSolid = sprite->isSolidColor();
    Rgb oldColour = sprite->solidColor();
    sprite->setSolidColor(true, {255, 0, 0});
    target->beginCleared(0, 0, 0, 0);
    target->setColorMask(true, false, false, true);
    target->visitNode(sprite);
    sprite->setSolidColor(wasSolid, oldColour);
    Node* parent = sprite->getParent();
    Vec2 world = parent ? parent->localToWorld(point) : point;
    float csf = d->pixelScale();
    reader->setReadPoint({world.x * csf, world.y * csf});
    reader->setReadSize(1, 1);
    reader->read(target);
    target->end();
    target->setColorMask(true, true, true, true);
    return reader->buffer()[0] != 0;
}

bool PixelCollision::collidesWithSprite(Sprite* a, Sprite* b, bool pixelPerfect) {
    if (!a || !b) return false;
    Rect ra = worldRect(a), rb = worldRect(b);
    if (!ra.intersectsRect(rb)) return false;
    if (!pixelPerfect) return true;
    float x0 = std::max(ra.getMinX(), rb.getMinX()), x1 = std::min(ra.getMaxX(), rb.getMaxX());
    float y0 = std::max(ra.getMinY(), rb.getMinY()), y1 = std::min(ra.getMaxY(), rb.getMaxY());
    float csf = Stage::instance()->pixelScale();

    // Sprite a goes down in solid red over the cleared target (red and alpha carry its coverage),
    // sprite b is added on top in solid blue (blue carries its coverage). The renderer's additive
    // blending leaves the target's alpha as it was, so the two coverages add up to the alpha that
    // drawing both additively on a GPU would leave: alpha + blue.
    BlendMode oldA = a->getBlendMode(), oldB = b->getBlendMode();
    target->beginCleared(0, 0, 0, 0);
    a->setSolidColor(true, {255, 0, 0});
    a->setBlendMode(BlendMode::Alpha);
    b->setSolidColor(true, {0, 0, 255});
    b->setBlendMode(BlendMode::Additive);
    target->visitNode(a);
    target->visitNode(b);
    reader->setReadPoint({x0 * csf, y0 * csf});
    reader->setReadSize(int(std::ceil((x1 - x0) * csf)), int(std::ceil((y1 - y0) * csf)));
    reader->read(target);
    target->end();
    a->setSolidColor(false);
    b->setSolidColor(false);
    a->setBlendMode(oldA);
    b->setBlendMode(oldB);

    const std::vector<uint8_t>& px = reader->buffer();
    size_t n = size_t(reader->readWidth()) * size_t(reader->readHeight());
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &px[i * 4];
        if (p[0] != 0 && p[2] != 0 && int(p[3]) + int(p[2]) > 50) return true;
    }
    return false;
}
