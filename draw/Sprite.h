#pragma once

#include <cstdint>

namespace overseer {

class DrawingContextInterface;
class Image;

// A picture placed on the drawing plane, turned by whole quarter turns. The
// picture is not owned and must outlive every draw; without one nothing is drawn.
class Sprite {
public:
    Sprite() = default;

    void setImage(const Image* image) { image_ = image; }
    void setPosition(std::int32_t x, std::int32_t y) {
        x_ = x;
        y_ = y;
    }
    // Only the two low bits count: anticlockwise quarter turns on screen.
    void setQuarterTurns(std::int32_t n) { quarterTurns_ = n; }

    const Image* image() const { return image_; }
    std::int32_t x() const { return x_; }
    std::int32_t y() const { return y_; }
    std::int32_t quarterTurns() const { return quarterTurns_; }

    void draw(DrawingContextInterface& context) const;

private:
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t quarterTurns_ = 0;
    const Image* image_ = nullptr;
};

}  // namespace overseer
