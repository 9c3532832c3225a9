/*
 * Rasterises shapes by sampling: a Shape answers whether a point lies inside it, and coverage()
 * turns those answers into a fraction per pixel. Canvas::fill blends a colour by that fraction
 * into four float planes, so later fills lie over earlier ones. The planes hold colour
 * premultiplied by alpha, and the two rgba methods differ in how they undo that when making bytes.
 * The PNG writers at the end take finished bytes and know nothing of Canvas.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>

#include "draw/PngWriter.h"

namespace overseer::assets {

namespace {

// 8 x 8 gives 64 samples, so coverage moves in steps of 1/64. A fill of a 16 x 16 canvas calls its
// shape 16384 times.
constexpr int kSamples = 8;  // per pixel along each axis

float segmentDistance(float px, float py, float x0, float y0, float x1, float y1) {
    float dx = x1 - x0;
    float dy = y1 - y0;
    float length2 = dx * dx + dy * dy;
    float t = 0.0f;
    // A segment of zero length keeps t at 0, which avoids a division by zero and measures the
    // distance to its single point.
    if (length2 > 0.0f) {
        t = ((px - x0) * dx + (py - y0) * dy) / length2;
        // Clamping picks an end point when the foot of the perpendicular falls outside the
        // segment, which gives strokes round ends.
        t = std::clamp(t, 0.0f, 1.0f);
    }
    float ex = px - (x0 + t * dx);
    float ey = py - (y0 + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// The clamp comes before the cast because a sum slightly above 1 would otherwise round to 256 and
// wrap to 0.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

Shape rect(float x0, float y0, float x1, float y1) {
    // The right and bottom edges are excluded, so two rectangles sharing an edge never both claim
    // a point on it.
    return [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

Shape circle(float cx, float cy, float r) {
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape ellipse(float cx, float cy, float rx, float ry) {
    return [=](float x, float y) {
        float u = (x - cx) / rx;
        float v = (y - cy) / ry;
        return u * u + v * v <= 1.0f;
    };
}

Shape ring(float cx, float cy, float inner, float outer) {
    return [=](float x, float y) {
        float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d2 <= outer * outer && d2 >= inner * inner;
    };
}

Shape segment(float x0, float y0, float x1, float y1, float halfWidth) {
    return [=](float x, float y) { return segmentDistance(x, y, x0, y0, x1, y1) <= halfWidth; };
}

Shape polyline(const std::vector<std::pair<float, float>>& points, float halfWidth) {
    return [=](float x, float y) {
        // Written as i + 1 < size() so that an empty list does not underflow; fewer than two
        // points draw nothing.
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            if (segmentDistance(x, y, points[i].first, points[i].second, points[i + 1].first, points[i + 1].second) <=
                halfWidth) {
                return true;
            }
        }
        return false;
    };
}

Shape polygon(const std::vector<std::pair<float, float>>& points) {
    return [=](float x, float y) {
        bool inside = false;
        // Even-odd rule: each edge crossed to the right of the point flips the result. Starting j
        // at the last vertex closes the outline.
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            auto [xi, yi] = points[i];
            auto [xj, yj] = points[j];
            // The first test passes only for edges whose ends lie on different sides of y, so yj -
            // yi cannot be zero in the division.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
                inside = !inside;
            }
        }
        return inside;
    };
}

Shape unite(Shape a, Shape b) {
    return [=](float x, float y) { return a(x, y) || b(x, y); };
}

Shape subtract(Shape a, Shape b) {
    return [=](float x, float y) { return a(x, y) && !b(x, y); };
}

Shape intersect(Shape a, Shape b) {
    return [=](float x, float y) { return a(x, y) && b(x, y); };
}

std::vector<float> coverage(const Shape& shape, int width, int height) {
    std::vector<float> result(static_cast<std::size_t>(width) * height, 0.0f);
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the centres of the sub-cells, from i + 0.0625 to i + 0.9375.
                    // A rectangle edge at i + 0.5 takes 4 of 8 columns, hence coverage 0.5.
                    float x = static_cast<float>(i) + (static_cast<float>(sx) + 0.5f) / kSamples;
                    float y = static_cast<float>(j) + (static_cast<float>(sy) + 0.5f) / kSamples;
                    hits += shape(x, y) ? 1 : 0;
                }
            }
            result[static_cast<std::size_t>(j) * width + i] = static_cast<float>(hits) / (kSamples * kSamples);
        }
    }
    return result;
}

// The other planes take their size from r_, so r_ must stay declared before them in the class.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      r_(static_cast<std::size_t>(width) * height, 0.0f),
      g_(r_.size(), 0.0f),
      b_(r_.size(), 0.0f),
      a_(r_.size(), 0.0f) {}

void Canvas::fill(const Shape& shape, Rgb colour, float opacity) {
    std::vector<float> cover = coverage(shape, width_, height_);
    for (std::size_t i = 0; i < cover.size(); ++i) {
        float k = cover[i] * opacity;
        // Filling white at k = 0.5 on an empty pixel gives colour and alpha 0.5; a second such
        // fill gives 0.75 for both.
        r_[i] = colour.r / 255.0f * k + r_[i] * (1.0f - k);
        g_[i] = colour.g / 255.0f * k + g_[i] * (1.0f - k);
        b_[i] = colour.b / 255.0f * k + b_[i] * (1.0f - k);
        a_[i] = k + a_[i] * (1.0f - k);
    }
}

// Overwrites the target pixels, alpha included, instead of blending; whatever falls outside this
// canvas is dropped.
void Canvas::place(const Canvas& other, int x, int y) {
    for (int j = 0; j < other.height_; ++j) {
        for (int i = 0; i < other.width_; ++i) {
            int tx = x + i;
            int ty = y + j;
            if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) continue;
            std::size_t s = static_cast<std::size_t>(j) * other.width_ + i;
            std::size_t t = static_cast<std::size_t>(ty) * width_ + tx;
            r_[t] = other.r_[s];
            g_[t] = other.g_[s];
            b_[t] = other.b_[s];
            a_[t] = other.a_[s];
        }
    }
}

std::vector<std::uint8_t> Canvas::rgbaOverWhite() const {
    // Premultiplied colour plus white behind the uncovered part: the colour
    // blended over white, which the program's matte removal turns back.
    std::vector<std::uint8_t> out;
    out.reserve(r_.size() * 4);
    for (std::size_t i = 0; i < r_.size(); ++i) {
        // Pure red at alpha 0.5 is stored as 0.5, 0, 0 and comes out as 255, 128, 128, 128.
        float white = 1.0f - a_[i];
        out.push_back(toByte(r_[i] + white));
        out.push_back(toByte(g_[i] + white));
        out.push_back(toByte(b_[i] + white));
        out.push_back(toByte(a_[i]));
    }
    return out;
}

std::vector<std::uint8_t> Canvas::rgbaStraight() const {
    std::vector<std::uint8_t> out;
    out.reserve(r_.size() * 4);
    for (std::size_t i = 0; i < r_.size(); ++i) {
        const float a = a_[i];
        // Dividing by alpha restores the full colour, so the same half-covered red gives 255, 0,
        // 0, 128. Untouched pixels have alpha 0 and become transparent black.
        const float k = a > 0.0f ? 1.0f / a : 0.0f;
        out.push_back(toByte(r_[i] * k));
        out.push_back(toByte(g_[i] * k));
        out.push_back(toByte(b_[i] * k));
        out.push_back(toByte(a));
    }
    return out;
}

namespace {

int writePng(const std::string& path, int width, int height, PngColourType colourType,
             const std::vector<std::uint8_t>& bytes) {
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = colourType;
    layout.compressionLevel = 9;
    return writePngFile(path, layout, bytes) ? 0 : -1;
}

}  // namespace

int writePngRgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    return writePng(path, width, height, PngColourType::RgbAlpha, rgba);
}

int writePngGrey(const std::string& path, int width, int height, const std::vector<std::uint8_t>& grey) {
    return writePng(path, width, height, PngColourType::Grey, grey);
}

}  // namespace overseer::assets
