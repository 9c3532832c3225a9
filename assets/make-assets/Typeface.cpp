// The typeface of font.png: a small sans-serif drawn as pen strokes over a
// 12-row box and rendered with smooth edges.
//
// Stroke centre lines sit on pixel centres: capitals from row 1 to row 8
// (y = 1.5 to 8.5), lower case from row 3 (y = 3.5), descenders to row 10
// (y = 10.5). Vertical stems are then one sharp pixel wide and only curves and
// diagonals are shaded. Each glyph's width includes one column of spacing on
// its right.
//
// A glyph is a little path program:
//   M x,y          start a new stroke at (x, y)
//   L x,y          straight line from the pen to (x, y)
//   A cx,cy,rx,ry,a0,a1
//                  elliptic arc around (cx, cy) from angle a0 to a1 in degrees
//                  (0 = right, 90 = up); joined to the pen when a stroke is open
//   N              end the current stroke
//   D x,y          a round dot
#include "Typeface.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "Raster.h"

namespace overseer::assets {

namespace {

// A stem is 1.16 pixels wide. Centred at x = 1.5 it fills its own column; in each neighbouring
// column only the nearest samples, 0.5625 away, are hit, which gives 8 of 64 or a faint grey of
// 32.
constexpr float kPen = 0.58f;  // half the stroke width
// Slightly more than kPen, so a dot is 1.44 pixels across and does not look thinner than the
// strokes beside it.
constexpr float kDot = 0.72f;  // radius of a dot
constexpr float kPi = 3.14159265358979f;

// The path uses the glyph's own coordinates, with x = 0 at its left edge. The width is both the
// room the glyph takes in the strip and the limit of its drawing: ink beyond it is cut off.
struct GlyphDesign {
    int width;
    const char* path;
};

// Printable codes 32 to 126.
const std::map<int, GlyphDesign>& designs() {
    // Built on the first call and shared by all later ones, so makeFontSheet can look up each code
    // in both of its passes without rebuilding the table.
    static const std::map<int, GlyphDesign> table = {
        {' ', {3, ""}},
        {'!', {2, "M0.5,1.5 L0.5,6.3 D0.5,8.5"}},
        {'"', {4, "M0.5,1.5 L0.5,3 M2.5,1.5 L2.5,3"}},
        {'#', {7, "M2.2,1.5 L1.2,8.5 M4.8,1.5 L3.8,8.5 M0.5,3.5 L5.8,3.5 M0.2,6.5 L5.5,6.5"}},
        {'$', {6, "N A2.5,3.4,1.9,1.6,20,270 A2.5,6.6,2,1.6,90,-160 M2.5,0.5 L2.5,9.5"}},
        {'%', {8, "M6.2,1.5 L0.8,8.5 N A1.5,2.7,1,1.2,0,360 N A5.5,7.3,1,1.2,0,360"}},
        {'&', {7, "M5.8,8.5 L1.4,3.8 A2.4,2.7,1.1,1.2,220,-20 L1.2,6 A2.6,7,1.9,1.5,150,300 L5.5,5"}},
        {'\'', {2, "M0.5,1.5 L0.5,3.2"}},
        {'(', {4, "N A3.4,5,2.6,4.6,120,240"}},
        {')', {4, "N A-0.4,5,2.6,4.6,60,-60"}},
        {'*', {6, "M2.5,1.5 L2.5,5.5 M0.7,2.5 L4.3,4.5 M4.3,2.5 L0.7,4.5"}},
        {'+', {6, "M2.5,3.5 L2.5,7.5 M0.5,5.5 L4.5,5.5"}},
        {',', {3, "D1,8.4 M1.4,8.6 L0.4,10.3"}},
        {'-', {5, "M0.5,5.5 L3.5,5.5"}},
        {'.', {2, "D0.6,8.4"}},
        {'/', {5, "M3.5,1.5 L0.5,9.5"}},
        {'0', {6, "N A2.5,5,2,3.5,0,360"}},
        {'1', {6, "M0.8,3 L2.5,1.5 L2.5,8.5 M0.8,8.5 L4.2,8.5"}},
        {'2', {6, "N A2.5,3.5,2,2,160,-35 L0.5,8.5 L4.5,8.5"}},
        {'3', {6, "N A2.5,3.3,1.9,1.8,150,-90 N A2.5,6.65,2,1.85,90,-150"}},
        {'4', {6, "M3.5,8.5 L3.5,1.5 L0.5,6.5 L4.8,6.5"}},
        {'5', {6, "M4.3,1.5 L0.9,1.5 L0.6,4.6 A2.4,6.3,2.1,2.2,125,-140"}},
        {'6', {6, "N A2.5,6.4,2,2.1,0,360 N M0.5,6.4 L0.5,3.8 A2.5,3.8,2,2.3,180,40"}},
        {'7', {6, "M0.5,1.5 L4.5,1.5 L1.8,8.5"}},
        {'8', {6, "N A2.5,3.2,1.8,1.7,0,360 N A2.5,6.65,2,1.85,0,360"}},
        {'9', {6, "N A2.5,3.6,2,2.1,0,360 N M4.5,3.6 L4.5,6.2 A2.5,6.2,2,2.3,0,-140"}},
        {':', {2, "D0.5,4.5 D0.5,8.4"}},
        {';', {3, "D1,4.5 D1,8.4 M1.4,8.6 L0.4,10.3"}},
        {'<', {5, "M3.5,3 L0.5,5.5 L3.5,8"}},
        {'=', {6, "M0.5,4.5 L4.5,4.5 M0.5,6.5 L4.5,6.5"}},
        {'>', {5, "M0.5,3 L3.5,5.5 L0.5,8"}},
        {'?', {6, "N A2.5,3.3,2,1.8,160,-60 L2.5,6.3 D2.5,8.5"}},
        {'@',
         {10, "N A4.5,5.5,4,4,-20,330 N A4.2,5.8,1.4,1.6,0,360 N M5.6,4.2 L5.6,6.5 A6.8,6.5,1.2,1.2,180,360 L8,5.5"}},
        {'A', {6, "M0.5,8.5 L2.5,1.5 L4.5,8.5 M1.2,6 L3.8,6"}},
        {'B',
         {6, "M0.5,1.5 L0.5,8.5 L3,8.5 A3,6.75,1.5,1.75,-90,90 L0.5,5 M0.5,1.5 L2.8,1.5 A2.8,3.25,1.4,1.75,90,-90"}},
        {'C', {6, "N A2.8,5,2.3,3.5,50,310"}},
        {'D', {6, "M0.5,1.5 L0.5,8.5 L2,8.5 A2,5,2.5,3.5,-90,90 L0.5,1.5"}},
        {'E', {5, "M3.8,1.5 L0.5,1.5 L0.5,8.5 L3.8,8.5 M0.5,5 L3.2,5"}},
        {'F', {5, "M3.8,1.5 L0.5,1.5 L0.5,8.5 M0.5,5 L3.2,5"}},
        {'G', {6, "N A2.8,5,2.3,3.5,50,300 N M4.5,8.3 L4.5,5.4 L2.8,5.4"}},
        {'H', {6, "M0.5,1.5 L0.5,8.5 M4.5,1.5 L4.5,8.5 M0.5,5 L4.5,5"}},
        {'I', {4, "M0.5,1.5 L2.5,1.5 M1.5,1.5 L1.5,8.5 M0.5,8.5 L2.5,8.5"}},
        {'J', {5, "M3.5,1.5 L3.5,6.8 A2,6.8,1.5,1.7,0,-180"}},
        {'K', {6, "M0.5,1.5 L0.5,8.5 M4.5,1.5 L0.7,5.5 M2,4.3 L4.5,8.5"}},
        {'L', {5, "M0.5,1.5 L0.5,8.5 L3.8,8.5"}},
        {'M', {8, "M0.5,8.5 L0.5,1.5 L3.5,6 L6.5,1.5 L6.5,8.5"}},
        {'N', {6, "M0.5,8.5 L0.5,1.5 L4.5,8.5 L4.5,1.5"}},
        {'O', {7, "N A3,5,2.5,3.5,0,360"}},
        {'P', {6, "M0.5,8.5 L0.5,1.5 L2.8,1.5 A2.8,3.35,1.7,1.85,90,-90 L0.5,5.2"}},
        {'Q', {7, "N A3,5,2.5,3.5,0,360 N M3.3,6.6 L5.6,9.2"}},
        {'R', {6, "M0.5,8.5 L0.5,1.5 L2.8,1.5 A2.8,3.35,1.7,1.85,90,-90 L0.5,5.2 M2.6,5.2 L4.5,8.5"}},
        {'S', {6, "N A2.5,3.25,1.9,1.75,20,270 A2.5,6.75,2,1.75,90,-160"}},
        {'T', {6, "M0.5,1.5 L4.5,1.5 M2.5,1.5 L2.5,8.5"}},
        {'U', {6, "M0.5,1.5 L0.5,6.5 A2.5,6.5,2,2,180,360 L4.5,1.5"}},
        {'V', {6, "M0.5,1.5 L2.5,8.5 L4.5,1.5"}},
        {'W', {8, "M0.5,1.5 L1.8,8.5 L3.5,3.5 L5.2,8.5 L6.5,1.5"}},
        {'X', {6, "M0.5,1.5 L4.5,8.5 M4.5,1.5 L0.5,8.5"}},
        {'Y', {6, "M0.5,1.5 L2.5,5 L4.5,1.5 M2.5,5 L2.5,8.5"}},
        {'Z', {6, "M0.5,1.5 L4.5,1.5 L0.5,8.5 L4.5,8.5"}},
        {'[', {4, "M2.6,1 L0.8,1 L0.8,9.8 L2.6,9.8"}},
        {'\\', {5, "M0.5,1.5 L3.5,9.5"}},
        {']', {4, "M0.4,1 L2.2,1 L2.2,9.8 L0.4,9.8"}},
        {'^', {6, "M0.5,4 L2.5,1.5 L4.5,4"}},
        {'_', {6, "M0,10.5 L5.5,10.5"}},
        {'`', {3, "M0.5,1.2 L1.8,2.6"}},
        {'a', {6, "N A2.4,6,1.9,2.5,0,360 N M4.5,3.5 L4.5,8.5"}},
        {'b', {6, "M0.5,1.5 L0.5,8.5 N A2.6,6,1.9,2.5,0,360"}},
        {'c', {5, "N A2.6,6,2.1,2.5,55,305"}},
        {'d', {6, "M4.5,1.5 L4.5,8.5 N A2.4,6,1.9,2.5,0,360"}},
        {'e', {6, "M0.5,6 L4.5,6 A2.5,6,2,2.5,0,310"}},
        {'f', {4, "M3.5,1.5 L2.3,1.5 A2.3,2.7,0.8,1.2,90,180 L1.5,8.5 M0.2,3.7 L3.3,3.7"}},
        {'g', {6, "N A2.4,5.8,1.9,2.3,0,360 N M4.5,3.5 L4.5,9 A2.5,9,2,1.5,0,-150"}},
        {'h', {6, "M0.5,1.5 L0.5,8.5 M0.5,5.5 A2.5,5.5,2,2,180,0 L4.5,8.5"}},
        {'i', {2, "M0.5,3.6 L0.5,8.5 D0.5,1.6"}},
        {'j', {4, "M2.5,3.6 L2.5,9.5 A1.3,9.5,1.2,1,0,-150 D2.5,1.6"}},
        {'k', {5, "M0.5,1.5 L0.5,8.5 M3.8,3.5 L0.7,6.3 M1.9,5.3 L4,8.5"}},
        {'l', {2, "M0.5,1.5 L0.5,8.5"}},
        {'m', {8, "M0.5,3.5 L0.5,8.5 M0.5,5.3 A2,5.3,1.5,1.8,180,0 L3.5,8.5 M3.5,5.3 A5,5.3,1.5,1.8,180,0 L6.5,8.5"}},
        {'n', {6, "M0.5,3.5 L0.5,8.5 M0.5,5.5 A2.5,5.5,2,2,180,0 L4.5,8.5"}},
        {'o', {6, "N A2.5,6,2,2.5,0,360"}},
        {'p', {6, "M0.5,3.5 L0.5,10.5 N A2.6,6,1.9,2.5,0,360"}},
        {'q', {6, "M4.5,3.5 L4.5,10.5 N A2.4,6,1.9,2.5,0,360"}},
        {'r', {5, "M0.5,3.5 L0.5,8.5 M0.5,5.8 A2.7,5.8,2.2,2.3,180,60"}},
        {'s', {5, "N A2,4.75,1.5,1.25,30,270 A2,7.25,1.6,1.25,90,-150"}},
        {'t', {4, "M1.5,1.8 L1.5,7.5 A2.5,7.5,1,1,180,300 M0.2,3.5 L3.2,3.5"}},
        {'u', {6, "M0.5,3.5 L0.5,6.5 A2.5,6.5,2,2,180,360 M4.5,3.5 L4.5,8.5"}},
        {'v', {6, "M0.5,3.5 L2.5,8.5 L4.5,3.5"}},
        {'w', {8, "M0.5,3.5 L1.8,8.5 L3.5,4.5 L5.2,8.5 L6.5,3.5"}},
        {'x', {6, "M0.5,3.5 L4.5,8.5 M4.5,3.5 L0.5,8.5"}},
        {'y', {6, "M0.5,3.5 L2.6,8.5 M4.5,3.5 L2,10.5"}},
        {'z', {6, "M0.5,3.5 L4.5,3.5 L0.5,8.5 L4.5,8.5"}},
        {'{', {4, "M2.8,1 A2.8,2.3,1,1.3,90,180 L1.8,4.2 L0.6,5.2 L1.8,6.2 L1.8,8.2 A2.8,8.2,1,1.3,180,270"}},
        {'|', {2, "M0.5,0.5 L0.5,10.5"}},
        {'}', {4, "M0.2,1 A0.2,2.3,1,1.3,90,0 L1.2,4.2 L2.4,5.2 L1.2,6.2 L1.2,8.2 A0.2,8.2,1,1.3,0,-90"}},
        {'~', {7, "N A1.8,6,1.3,1,180,0 A4.4,6,1.3,1,180,360"}},
    };
    return table;
}

using Stroke = std::vector<std::pair<float, float>>;

// Dots are kept apart from strokes because they have their own radius, and because a stroke of a
// single point would draw nothing in polyline().
struct Parsed {
    std::vector<Stroke> strokes;
    std::vector<std::pair<float, float>> dots;
};

// Runs the path program once from left to right and flattens arcs into short lines, so that only
// polylines and dots remain. An unknown letter or a missing number throws, which stops the
// generator instead of drawing a damaged glyph. An empty path gives no strokes and no dots.
Parsed parse(const char* path) {
    Parsed out;
    // True while an arc should join the stroke before it. Only A looks at this flag: M starts a
    // new stroke in either case, and L does not check it.
    bool open = false;
    const char* p = path;
    // Reads one number at p and moves p past it and past one comma, so successive calls walk
    // through an argument list. strtof takes the decimal sign from the C locale, so the table
    // needs a locale that uses a point.
    auto number = [&p]() {
        char* end = nullptr;
        float v = std::strtof(p, &end);
        // strtof leaves end at the start when it finds no number; without this check the missing
        // value would pass as 0.
        if (end == p) throw std::runtime_error("bad glyph path");
        p = end;
        if (*p == ',') ++p;
        return v;
    };
    while (*p) {
        char op = *p++;
        switch (op) {
            case ' ':
                break;
            case 'M': {
                // Declarators are evaluated from left to right, so x is read before y. Two
                // number() calls as arguments of one function call would have no such fixed order.
                float x = number(), y = number();
                out.strokes.push_back({{x, y}});
                open = true;
                break;
            }
            case 'L': {
                float x = number(), y = number();
                // Extends the last stroke in the list, so an M or an A must come earlier in the
                // path; on an empty list back() would be undefined.
                out.strokes.back().push_back({x, y});
                break;
            }
            case 'A': {
                float cx = number(), cy = number(), rx = number(), ry = number();
                float a0 = number(), a1 = number();
                // With an open stroke the arc's points are appended to it, and a straight line
                // joins the pen to the arc's start. In 'U' the pen is at (0.5, 6.5) and the arc
                // also starts there, so the join has no length.
                if (!open) out.strokes.push_back({});
                open = true;
                // One line for each 6 degrees, but at least 8: a full circle gets 60, a sweep of
                // 310 degrees gets 51, and one of 40 degrees gets 8 rather than 6. At radius 4 a
                // 6-degree chord strays from the true curve by less than 0.01 pixel.
                int steps = std::max(8, static_cast<int>(std::fabs(a1 - a0) / 6.0f));
                // The end is included, so an arc has steps + 1 points and a full circle closes on
                // its starting point.
                for (int i = 0; i <= steps; ++i) {
                    // The sign of a1 - a0 gives the direction. From 90 to -160 the arc runs
                    // clockwise on the screen, through the right side, over 250 degrees; written
                    // as 90 to 200 it would reach the same end by the left side.
                    float a = (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps)) * kPi / 180.0f;
                    // The sine is subtracted because y grows downwards. For '0', centred at (2.5,
                    // 5) with ry = 3.5, 90 degrees gives y = 1.5 at the top and 270 degrees gives
                    // y = 8.5 at the bottom.
                    out.strokes.back().push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
                }
                break;
            }
            case 'N':
                // Matters before an arc. In 'b' the stem ends at (0.5, 8.5) and the bowl starts at
                // (4.5, 6); without the N a slanting line would join them.
                open = false;
                break;
            case 'D': {
                float x = number(), y = number();
                // Leaves the strokes and the open flag as they are, so a dot does not interrupt a
                // stroke.
                out.dots.push_back({x, y});
                break;
            }
            default:
                throw std::runtime_error("bad glyph path");
        }
    }
    return out;
}

// Joins all strokes and dots into one inside-or-outside test. Where strokes cross, a point is
// still just inside, so crossings come out no darker than the rest, as they would if each stroke
// were blended in turn.
Shape glyphShape(const char* path) {
    Parsed parsed = parse(path);
    // The start value contains no point, so a glyph with an empty path, such as the space, stays
    // blank.
    Shape shape = [](float, float) { return false; };
    for (const Stroke& stroke : parsed.strokes) shape = unite(shape, polyline(stroke, kPen));
    for (auto [x, y] : parsed.dots) shape = unite(shape, circle(x, y, kDot));
    return shape;
}

}  // namespace

// Works in two passes, since the pixels can only be addressed once the total width is known: the
// first lays the codes side by side, the second draws them. Both tables are filled in code order,
// so their index is the character code.
FontSheet makeFontSheet() {
    FontSheet sheet;
    // Twelve glyph rows and the marker row below them, 13 in all.
    sheet.height = kGlyphHeight + 1;
    // Codes 0 to 31 are one empty column each: the strip must give every code
    // before the printable ones a run of its own.
    for (int code = 0; code < 127; ++code) {
        int width = 1;
        auto it = designs().find(code);
        if (it != designs().end()) width = it->second.width;
        // The position is taken before the width is added. Codes 0 to 31 take 32 columns, so the
        // space starts at x = 32 and, being 3 wide, puts '!' at x = 35.
        sheet.glyphX.push_back(sheet.width);
        sheet.glyphWidth.push_back(width);
        sheet.width += width;
    }
    // Everything starts at 0, so codes without a design need no drawing in the second pass.
    sheet.grey.assign(static_cast<std::size_t>(sheet.width) * sheet.height, 0);
    for (int code = 0; code < 127; ++code) {
        int x0 = sheet.glyphX[static_cast<std::size_t>(code)];
        int width = sheet.glyphWidth[static_cast<std::size_t>(code)];
        auto it = designs().find(code);
        if (it != designs().end()) {
            // The grid is exactly the glyph's own box, so ink that leaves the box is dropped and
            // cannot spill into the next glyph.
            std::vector<float> cover = coverage(glyphShape(it->second.path), width, kGlyphHeight);
            for (int y = 0; y < kGlyphHeight; ++y) {
                for (int x = 0; x < width; ++x) {
                    float c = cover[static_cast<std::size_t>(y) * width + x];
                    // Full coverage becomes 255 and half becomes 128; the row step is the width of
                    // the whole strip, not of the glyph.
                    sheet.grey[static_cast<std::size_t>(y) * sheet.width + x0 + x] =
                        static_cast<std::uint8_t>(std::lround(c * 255.0f));
                }
            }
        }
        // Marker row: neighbouring glyphs alternate between 0 and 255.
        for (int x = 0; x < width; ++x) {
            // The parity of the code picks the value, so each run is as long as its glyph is wide:
            // 'A' (65) writes six columns of 255 and 'B' (66) six of 0. Leaving out a code would
            // let two runs merge.
            sheet.grey[static_cast<std::size_t>(kGlyphHeight) * sheet.width + x0 + x] = (code & 1) ? 255 : 0;
        }
    }
    return sheet;
}

}  // namespace overseer::assets
