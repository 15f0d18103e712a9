#pragma once
// Sprites, sprite sheets and the sprite-frame cache.
#include <map>
#include <string>

#include "engine/core/node.h"
#include "engine/media/texture.h"

namespace engine {

enum class BlendMode { Premultiplied, Alpha, Additive };

struct SheetFrame;

class Sprite : public Node {
public:
    // A picture name resolved through the search paths, or a full path (photos, downloads).
    static Sprite* create(const std::string& nameOrPath);
    static Sprite* withTexture(Texture* tex);
    // A sprite of a frame of a loaded sprite sheet.
    static Sprite* fromSheetFrame(const std::string& frame);
    static Sprite* create();  // no picture: draws nothing
    Sprite();
    const char* kind() const override { return "sprite"; }

    void setTexture(const std::string& nameOrPath);
    void setTexture(Texture* tex);  // the whole picture; content size follows
    Texture* getTexture() const { return tex_.get(); }
    // Texture rectangle in texture pixels, origin top left; the content size follows it.
    void setTextureRect(const Rect& r);
    // A frame of a sprite sheet: its picture, rectangle, turn and trim.
    void showFrame(const SheetFrame& frame);
    const Rect& getTextureRect() const { return rect_; }
    void setBlendMode(BlendMode m) { blend_ = m; }
    BlendMode getBlendMode() const { return blend_; }
    // Solid-colour mode: every covered texel is drawn in this colour (alpha from the texture).
    void setSolidColor(bool on, Rgb c = {}) {
        solid_ = on;
        solidColor_ = c;
    }
    bool isSolidColor() const { return solid_; }
    Rgb solidColor() const { return solidColor_; }
    void setMirroredX(bool f) { flipX_ = f; }
    void setMirroredY(bool f) { flipY_ = f; }

    void draw(DrawContext& ctx, const AffineTransform& toWorld, uint8_t opacity) override;
    // Draws the part of the sprite inside `unit`, a rectangle in fractions of the content size
    // (origin bottom left), with the node-to-world transform of whoever draws it.
    void drawRegion(DrawContext& ctx, const AffineTransform& toWorld, uint8_t opacity,
                    const Rect& unit) const;

protected:
    RefPtr<Texture> tex_;
    Rect rect_;
    bool rectRotated_ = false;  // the rectangle holds the picture turned 90 degrees clockwise
    Vec2 trimOffset_;           // centre of the rectangle from the centre of the untrimmed picture
    Size frameSize_;            // the untrimmed picture, stretched over the content size
    BlendMode blend_ = BlendMode::Premultiplied;
    bool solid_ = false;
    Rgb solidColor_;
    bool flipX_ = false, flipY_ = false;
};

struct SheetFrame {
    RefPtr<Texture> texture;
    Rect rect;             // texture pixels, origin top left; the size is the upright picture's
    bool rotated = false;  // stored in the sheet turned 90 degrees clockwise (occupying h x w)
    Vec2 offset;           // trimmed frames: centre of the rectangle from the untrimmed centre (y up)
    Size sourceSize;       // the untrimmed size (the sprite's content size); rect.size when empty
};

class SpriteSheets {
public:
    static SpriteSheets* instance();
    // Loads a sprite sheet index (the XML property-list layout of sprite-sheet tools) with its picture.
    bool loadSheet(const std::string& plist, const std::string& picture = "");
    const SheetFrame* findFrame(const std::string& name) const;
    void removeAll() { frames_.clear(); }

private:
    std::map<std::string, SheetFrame> frames_;
};

}  // namespace engine
