// Supersampled rasteriser of the asset generator: shapes are tested at 8 x 8
// points per pixel, so every edge gets a smooth coverage without any library.
// Nothing here depends on time, threads or the order of a hash: the same build
// writes the same bytes on every run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace overseer::assets {

// A region of the plane: true for the points inside it. Coordinates are pixels,
// x to the right, y down; pixel (i, j) covers [i, i + 1) x [j, j + 1).
using Shape = std::function<bool(float, float)>;

Shape rect(float x0, float y0, float x1, float y1);
Shape circle(float cx, float cy, float r);
Shape ellipse(float cx, float cy, float rx, float ry);
Shape ring(float cx, float cy, float inner, float outer);
// A thick segment with round ends, halfWidth from the centre line.
Shape segment(float x0, float y0, float x1, float y1, float halfWidth);
// A polyline of thick segments.
Shape polyline(const std::vector<std::pair<float, float>>& points, float halfWidth);
// A filled polygon (even-odd rule).
Shape polygon(const std::vector<std::pair<float, float>>& points);
Shape unite(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
Shape intersect(Shape a, Shape b);

struct Rgb {
    float r, g, b;
};

// A colour picture with premultiplied channels 0..1 and coverage alpha 0..1.
class Canvas {
public:
    Canvas(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // Paints colour over the picture where the shape lies, with the given opacity.
    void fill(const Shape& shape, Rgb colour, float opacity = 1.0f);
    // Copies another canvas into this one with its top-left corner at (x, y).
    void place(const Canvas& other, int x, int y);

    // Bytes red, green, blue, alpha; colours stored blended over white.
    std::vector<std::uint8_t> rgbaOverWhite() const;
    // Bytes red, green, blue, alpha; colours as they are (not premultiplied),
    // for pictures shown over any background, like the application icon.
    std::vector<std::uint8_t> rgbaStraight() const;

private:
    int width_, height_;
    std::vector<float> r_, g_, b_, a_;
};

// Coverage of a shape, 0..1 per pixel, row by row.
std::vector<float> coverage(const Shape& shape, int width, int height);

// Writes 8-bit PNG files through libpng; return 0 on success, -1 on failure.
int writePngRgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);
int writePngGrey(const std::string& path, int width, int height, const std::vector<std::uint8_t>& grey);

}  // namespace overseer::assets
