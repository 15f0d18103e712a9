/*
 * Draws a rectangle of a texture as one quad, and keeps a table of named sheet frames that such
 * rectangles can come from. loadSheet() reads an index through readPlistFile(), loads its picture
 * and stores one entry per frame name; it has to run before fromSheetFrame() can find a name.
 * showFrame() copies an entry into the sprite, and draw() goes through drawRegion(), which works
 * out trim, flips and stored rotation and queues the quad on the DrawContext.
 */
#include "engine/media/sprite.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/media/plist.h"
#include "engine/media/renderer.h"

namespace engine {

// --- Sprite ------------------------------------------------------------------------------------

Sprite::Sprite() {
    anchor_ = {0.5f, 0.5f};
}

// The other factories start from this one, so releaseLater() is called in one place for them all.
Sprite* Sprite::create() {
    auto* s = new Sprite();
    s->releaseLater();
    return s;
}

Sprite* Sprite::create(const std::string& nameOrPath) {
    Sprite* s = create();
    s->setTexture(nameOrPath);
    return s;
}

Sprite* Sprite::withTexture(Texture* tex) {
    Sprite* s = create();
    s->setTexture(tex);
    return s;
}

// An unknown name is reported but still gives a sprite, not null; having no texture, it draws
// nothing.
Sprite* Sprite::fromSheetFrame(const std::string& frame) {
    Sprite* s = create();
    if (const SheetFrame* f = SpriteSheets::instance()->findFrame(frame))
        s->showFrame(*f);
    else
        reportMissing("sprite frame", frame, "sprite frame cache");
    return s;
}

void Sprite::setTexture(const std::string& nameOrPath) {
    setTexture(TextureStore::instance()->loadPicture(nameOrPath));
}

void Sprite::setTexture(Texture* tex) {
    tex_ = tex;
    setTextureRect(tex ? Rect({}, tex->getContentSize()) : Rect());
}

void Sprite::setTextureRect(const Rect& r) {
    rect_ = r;
    // Clears what an earlier showFrame() may have left; otherwise a plain rectangle would be drawn
    // turned or off centre.
    rectRotated_ = false;
    trimOffset_ = {};
    frameSize_ = r.size;
    setContentSize(r.size);
}

// The fields are copied, so replacing the entry in SpriteSheets later leaves this sprite as it is.
// The rectangle's size is that of the upright picture even when the frame is stored turned.
void Sprite::showFrame(const SheetFrame& f) {
    tex_ = f.texture;
    rect_ = f.rect;
    rectRotated_ = f.rotated;
    trimOffset_ = f.offset;
    // A frame without a source size arrives here with zeros and counts as untrimmed.
    frameSize_ = f.sourceSize.width > 0 && f.sourceSize.height > 0 ? f.sourceSize : f.rect.size;
    setContentSize(frameSize_);
}

void Sprite::draw(DrawContext& ctx, const AffineTransform& toWorld, uint8_t opacity) {
    drawRegion(ctx, toWorld, opacity, {0, 0, 1, 1});
}

// The unit rectangle selects a part of the content box in fractions of its size, y up. The picture
// is placed in the box first, then cut to that part, and the texels are found for the corners that
// remain.
void Sprite::drawRegion(DrawContext& ctx, const AffineTransform& toWorld, uint8_t opacity,
                        const Rect& unit) const {
    // The frame size is a divisor below, so it must be above zero.
    if (!tex_ || opacity == 0 || rect_.isEmpty() || frameSize_.width <= 0 || frameSize_.height <= 0) return;
    // Where the rectangle's picture lies in the content box (trimmed frames sit off centre).
    float sx = size_.width / frameSize_.width, sy = size_.height / frameSize_.height;
    float offX = flipX_ ? -trimOffset_.x : trimOffset_.x, offY = flipY_ ? -trimOffset_.y : trimOffset_.y;
    float rw = rect_.size.width, rh = rect_.size.height;
    // Centres the picture in the untrimmed frame, moves it by the trim offset and scales to the
    // content size. A 60x40 picture in a 100x80 frame with offset (5,-10) starts at (25,10) at
    // scale 1; with flipX_ the offset is mirrored and x becomes 15.
    Rect quad(((frameSize_.width - rw) / 2 + offX) * sx, ((frameSize_.height - rh) / 2 + offY) * sy, rw * sx,
              rh * sy);
    float x0 = std::max(quad.getMinX(), unit.getMinX() * size_.width);
    float x1 = std::min(quad.getMaxX(), unit.getMaxX() * size_.width);
    float y0 = std::max(quad.getMinY(), unit.getMinY() * size_.height);
    float y1 = std::min(quad.getMaxY(), unit.getMaxY() * size_.height);
    // Also catches a content size of zero, before corner() divides by the quad's width and height.
    if (x1 <= x0 || y1 <= y0) return;

    Rgb c = solid_ ? solidColor_ : color_;
    Rgba col{c.r, c.g, c.b, opacity};
    // Fractions are taken against the whole quad, not the cut one, so cutting crops the picture
    // instead of squeezing it: the left half of an untrimmed 100-wide sprite ends at x 50, where
    // fx is 0.5.
    auto corner = [&](float x, float y) {
        // Fractions of the upright picture, y up, after flipping.
        float fx = (x - quad.getMinX()) / quad.size.width, fy = (y - quad.getMinY()) / quad.size.height;
        if (flipX_) fx = 1 - fx;
        if (flipY_) fy = 1 - fy;
        // A turned frame covers rh by rw texels in the sheet, so the axes swap. For a 60x40
        // picture stored at (10,20), the upright top left (fx 0, fy 1) is at texel (50,20) and the
        // bottom right at (10,80). The unturned case flips y because texels count downwards.
        Vec2 uv = rectRotated_ ? Vec2(rect_.origin.x + fy * rh, rect_.origin.y + fx * rw)
                               : Vec2(rect_.origin.x + fx * rw, rect_.origin.y + (1 - fy) * rh);
        return DrawVertex{{x, y}, uv, col};
    };
    const DrawVertex q[4] = {corner(x0, y0), corner(x1, y0), corner(x0, y1), corner(x1, y1)};
    ctx.drawQuad(tex_.get(), q, toWorld, blend_, solid_);
}

// --- SpriteSheets --------------------------------------------------------------------------

namespace {

std::unique_ptr<SpriteSheets> g_frames;

// The numbers of "{{x,y},{w,h}}" or "{x,y}" in order; false unless there are exactly n.
bool numbers(const std::string& text, float* out, int n) {
    int found = 0;
    const char* p = text.c_str();
    // Stopping at the terminator here matters for the next test too, since strchr would match it
    // as a separator.
    while (*p) {
        if (std::strchr("{}, \t", *p)) {
            ++p;
            continue;
        }
        char* end = nullptr;
        float v = std::strtof(p, &end);
        // The count is checked before storing, so an extra number cannot write past out. Numbers
        // read before a failure stay in out.
        if (end == p || found == n) return false;
        out[found++] = v;
        p = end;
    }
    return found == n;
}

}  // namespace

SpriteSheets* SpriteSheets::instance() {
    return runtimeSingleton(g_frames);
}

// Reads the sprite-sheet layouts of format 2 and 3:
//   frames/<name>/frame or textureRect          "{{x,y},{w,h}}"  texture pixels, origin top left
//   frames/<name>/rotated or textureRotated     stored turned 90 degrees clockwise
//   frames/<name>/offset or spriteOffset        "{x,y}" trim offset of the centre, y up
//   frames/<name>/sourceSize or spriteSourceSize "{w,h}" untrimmed size
//   frames/<name>/aliases (format 3)            other names of the same frame
//   metadata/textureFileName                    the picture, next to the index or on the search paths
// Older layouts (separate x/y/width/height keys) and polygon meshes are not read.
bool SpriteSheets::loadSheet(const std::string& plist, const std::string& picture) {
    Files* files = Files::instance();
    std::string path = files->resolvePath(plist);
    if (path.empty()) {
        reportMissing("sprite sheet", plist, "sprite frame cache");
        return false;
    }
    PlistValue root;
    if (!readPlistFile(path, root)) return false;
    const PlistValue* frames = root.get("frames");
    if (!frames || frames->type != PlistValue::Type::Dict) {
        log("sprite frame cache: %s has no frames", path.c_str());
        return false;
    }
    std::string texName = picture;
    // The picture's name comes from the caller, else from the metadata, else from the index's own
    // path with its extension replaced by .png.
    if (texName.empty())
        if (const PlistValue* meta = root.get("metadata"))
            texName = meta->str("textureFileName", meta->str("realTextureFileName"));
    // Keeps the trailing slash; without any slash, npos + 1 wraps to 0 and dir is empty.
    std::string dir = path.substr(0, path.find_last_of('/') + 1);
    if (texName.empty()) {
        // A dot before dir.size() belongs to a folder: "art/v1.2/hero" becomes
        // "art/v1.2/hero.png", while "art/hero.plist" becomes "art/hero.png".
        size_t dot = path.find_last_of('.');
        texName = (dot == std::string::npos || dot < dir.size() ? path : path.substr(0, dot)) + ".png";
    }
    // A picture beside the index is preferred to one of the same name elsewhere.
    if (texName[0] != '/' && files->fileExists(dir + texName)) texName = dir + texName;
    RefPtr<Texture> tex = TextureStore::instance()->loadPicture(texName);

    size_t added = 0;
    for (const auto& [name, f] : frames->dict) {
        float r[4], o[2] = {0, 0}, s[2] = {0, 0};
        if (f.type != PlistValue::Type::Dict || !numbers(f.str("frame", f.str("textureRect")), r, 4)) {
            log("sprite frame cache: %s: frame %s has no rectangle", path.c_str(), name.c_str());
            continue;
        }
        // The results are ignored because both entries are optional: when absent, the zeros set
        // above remain.
        numbers(f.str("offset", f.str("spriteOffset")), o, 2);
        numbers(f.str("sourceSize", f.str("spriteSourceSize")), s, 2);
        SheetFrame sf{tex,
                      {r[0], r[1], r[2], r[3]},
                      f.flag("rotated", f.flag("textureRotated")),
                      {o[0], o[1]},
                      {s[0], s[1]}};
        // A name that is already present is replaced, so the sheet loaded last wins.
        frames_[name] = sf;
        if (const PlistValue* aliases = f.get("aliases"))
            for (const PlistValue& a : aliases->array)
                if (a.type == PlistValue::Type::String) frames_[a.text] = sf;
        // Aliases are not counted. One usable frame is enough for success, even if others were
        // skipped.
        ++added;
    }
    return added > 0;
}

// The pointer leads to the stored entry itself, so loading a sheet with the same name changes what
// it shows.
const SheetFrame* SpriteSheets::findFrame(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : &it->second;
}

}  // namespace engine
