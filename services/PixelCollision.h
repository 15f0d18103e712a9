#pragma once
// Pixel-accurate hit tests: draws off-screen and reads pixels back. One instance for the run,
// created on first use.
#include <cstdint>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/node.h"

namespace engine {
class TextureCanvas;
class Sprite;
}  // namespace engine

class PixelCollision {
public:
    static PixelCollision* getInstance();
    static void destroyInstance();

    // Whether the sprite has a visible pixel at the point (in the coordinates of the sprite's parent,
    // as bounding-box hit tests use).
    bool collidesWithPoint(engine::Sprite* sprite, engine::Vec2 point);
    // Whether two sprites overlap in visible pixels (pixelPerfect false: boxes only).
    bool collidesWithSprite(engine::Sprite* a, engine::Sprite* b, bool pixelPerfect = true);

    // Reads a rectangle of the current target as RGBA bytes into a buffer that is reused and only
    // grown when a larger area is asked for.
    class PixelReaderNode : public engine::Node {
    public:
        static PixelReaderNode* create(engine::Vec2 origin);
        void setReadPoint(engine::Vec2 p) { readPoint = p; }
        void setReadSize(int w, int h);
        void read(engine::TextureCanvas* target);
        const std::vector<uint8_t>& buffer() const { return pixels; }
        int readWidth() const { return width; }
        int readHeight() const { return height; }

    private:
        engine::Vec2 readPoint;
        int width = 1, height = 1;
        std::vector<uint8_t> pixels = std::vector<uint8_t>(4);
    };

private:
    PixelCollision();
    ~PixelCollision();
    engine::TextureCanvas* target = nullptr;
    PixelReaderNode* reader = nullptr;
};
