#pragma once

#include <cstdint>

namespace overseer {

// Sees what a window painted: called right after its view drew a rectangle of
// the frame buffer, on the windows' thread. The frame buffer is width x
// height pixels, stride width.
class PaintObserverInterface {
public:
    virtual void painted(const uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y, int32_t w,
                         int32_t h) = 0;

protected:
    ~PaintObserverInterface() = default;
};

}  // namespace overseer
