/*
 * Tests three boxes that turn an integer into a picture: four button presses as strokes between
 * corners, sixteen bits as thick or thin lines, and eight bits as large or small squares. Some
 * tests read the computed geometry back through accessors, others draw on a blank canvas and
 * sample its pixels. A box needs its colours, rectangle and value before it is drawn. The drawing
 * helper binds the first two, so one table can run different box types through the same values. A
 * negative value hides all three boxes, while zero hides only the code pattern.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "draw/Colour.h"
#include "draw/DrawingContextClipper.h"
#include "views/monitor/CodePatternBox.h"
#include "views/monitor/KeyLinesBox.h"
#include "views/monitor/KeySquaresBox.h"

namespace overseer {
namespace {

// A zero-filled 120 by 100 buffer with a context drawing into it. The pixels must stay declared
// before the context, because members are initialised in that order and the context takes the
// buffer's address.
struct Canvas {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(120 * 100, 0);
    DrawingContextClipper context{120, 100, pixels.data()};
    bool untouched() const {
        return std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p == 0; });
    }
    // Rows are stored one after another, 120 pixels each. The index is not checked, so x must stay
    // below 120 and y below 100.
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * 120 + x]; }
};

// Four two-bit button numbers, the first pressed in the lowest bits.
std::int32_t code(int first, int second, int third, int fourth) {
    // For example code(2, 1, 0, 3) is 2 + 4 + 0 + 192 = 0xC6. Numbers above 3 would spill into the
    // next button's bits.
    return first | second << 2 | third << 4 | fourth << 6;
}

TEST(CodePatternBox, ButtonsSitAtTheCornersOfTheCentredHalf) {
    CodePatternBox box;
    // The centred half of this rectangle spans x 40 to 80 and y 25 to 65. Buttons 0 and 1 are its
    // top corners, 2 and 3 its bottom ones. Corners are indexed by order of pressing, so corner 0
    // is button 2 at (40, 65).
    box.setRect(20, 5, 80, 80);
    box.setValue(code(2, 1, 0, 3));
    const float expected[4][2] = {{40, 65}, {80, 25}, {40, 25}, {80, 65}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(box.corner(i).x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(box.corner(i).y, expected[i][1]) << i;
    }
    EXPECT_FLOAT_EQ(box.strokeWidth(), 3.0f);
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    box.getRect(x, y, w, h);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 5);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 80);
}

TEST(CodePatternBox, StrokeWidthIsATwelfthOfHalfTheWidthWithinOneToThree) {
    // Half of 60 is 30, and 30 / 12 gives 2.5. Width 16 gives about 0.67, raised to 1, and width
    // 200 about 8.3, lowered to 3.
    const std::pair<std::int32_t, float> cases[] = {{16, 1.0f}, {48, 2.0f}, {60, 2.5f}, {200, 3.0f}};
    for (auto [width, stroke] : cases) {
        CodePatternBox box;
        box.setValue(code(0, 1, 3, 2));
        // The value is already positive here, so setting the rectangle must itself trigger the
        // layout.
        box.setRect(0, 0, width, 40);
        EXPECT_FLOAT_EQ(box.strokeWidth(), stroke) << width;
    }
}

TEST(CodePatternBox, LaysOutOnlyWhileTheValueIsPositive) {
    CodePatternBox box;
    box.setRect(20, 5, 80, 80);  // value -1: nothing laid out yet
    EXPECT_FLOAT_EQ(box.corner(3).x, 0.0f);
    // No second setRect follows, so the box has to remember the rectangle it was given while
    // hidden.
    box.setValue(code(0, 1, 2, 3));
    EXPECT_FLOAT_EQ(box.corner(3).x, 80.0f);
    EXPECT_FLOAT_EQ(box.corner(3).y, 65.0f);
}

using Drawing = std::function<void(std::optional<std::int32_t> value, DrawingContextInterface& context)>;

// Draws a box: sets it up with its colours and its place, sets the value
// when there is one, and draws it on the context.
template <typename Box>
Drawing drawing(Colour background, Colour foreground, void (*place)(Box& box)) {
    // The captures are copies, so the function outlives the call that made it. A new box per call
    // keeps a value from one drawing out of the next, and an empty optional leaves the box's
    // initial value in place.
    return [=](std::optional<std::int32_t> value, DrawingContextInterface& context) {
        Box box;
        box.setColours(background, foreground);
        place(box);
        if (value) box.setValue(*value);
        box.draw(context);
    };
}

// The code pattern box in the place and colours these tests draw it in.
const Drawing drawCodePattern = drawing<CodePatternBox>(Colour(40, 20, 0, 255), Colour(255, 255, 0, 255),
                                                        [](CodePatternBox& box) { box.setRect(20, 5, 80, 80); });

// Each box hides while its value is negative (as it is before any is set),
// and shows for a value it draws.
TEST(PatternBoxes, ANegativeValueDrawsNothing) {
    struct Case {
        const char* box;
        std::int32_t shown;  // a value it draws
        Drawing draw;
    };
    const Case cases[] = {
        {"code pattern", code(0, 1, 2, 3), drawCodePattern},
        {"key lines",
         0,
         drawing<KeyLinesBox>(
             Colour(0, 0, 255, 255), Colour(255, 0, 0, 255), [](KeyLinesBox& box) { box.setRect(20, 5, 80, 80); })},
        {"key squares",
         0,
         drawing<KeySquaresBox>(
             Colour(60, 60, 60, 255), Colour(255, 255, 0, 255), [](KeySquaresBox& box) { box.setRect(20, 25, 80); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        for (const std::optional<std::int32_t> value : {std::optional<std::int32_t>{},
                                                        std::optional<std::int32_t>{-1},
                                                        std::optional<std::int32_t>{-200},
                                                        std::optional<std::int32_t>{INT32_MIN}}) {
            Canvas canvas;
            c.draw(value, canvas.context);
            EXPECT_TRUE(canvas.untouched()) << (value ? std::to_string(*value) : "never set");
        }
        // The control: without it, a box that never draws would pass the checks above.
        Canvas canvas;
        c.draw(c.shown, canvas.context);
        EXPECT_FALSE(canvas.untouched()) << c.shown;
    }
}

TEST(CodePatternBox, DrawsNothingAtAllForZero) {
    Canvas zero;
    // Zero is also what pressing button 0 four times packs to, so that code cannot be shown.
    drawCodePattern(0, zero.context);
    EXPECT_TRUE(zero.untouched());
    Canvas canvas;
    drawCodePattern(code(0, 1, 2, 3), canvas.context);
    EXPECT_NE(canvas.at(21, 6), 0u);                 // background
    EXPECT_EQ(canvas.at(19, 6), 0u);                 // outside the box
    EXPECT_NE(canvas.at(60, 25), canvas.at(21, 6));  // stroke from button 0 to button 1
}

TEST(CodePatternBox, RepeatedLastButtonStillDrawsSafely) {
    CodePatternBox box;
    box.setColours(Colour(0, 0, 0, 255), Colour(255, 255, 255, 255));
    box.setRect(20, 5, 80, 80);
    // The third and fourth presses both land on (80, 65), so the last segment has no length.
    box.setValue(code(0, 1, 3, 3));
    Canvas canvas;
    box.draw(canvas.context);
    // The mask drops the alpha byte: the black background alone would leave zero here, so a pass
    // means the white stroke reached this corner.
    EXPECT_NE(canvas.at(80, 65) & 0xFFFFFFu, 0u);
}

TEST(KeyLinesBox, StrokesFollowTheLattice) {
    KeyLinesBox box;
    box.setRect(20, 5, 80, 80);  // lattice unit 15, point (0, 0) at (30, 15)
    struct Case {
        int stroke;
        float x0, y0, x1, y1;
    };
    // Strokes span two lattice units, starting one pixel past their lattice point. Stroke 7 leaves
    // (2, 4), which is (30 + 30, 15 + 60) = (60, 75), so it runs from x 61 to 90.
    const Case cases[] = {
        {0, 31, 15, 60, 15},   // (0, 0) across
        {7, 61, 75, 90, 75},   // (2, 4) across
        {8, 30, 16, 30, 45},   // (0, 0) down
        {13, 45, 46, 45, 75},  // (1, 2) down
        {15, 90, 46, 90, 75},  // (4, 2) down
    };
    for (const Case& c : cases) {
        const KeyLinesBox::Ends& e = box.strokeEnds(c.stroke);
        EXPECT_FLOAT_EQ(e.x0, c.x0) << c.stroke;
        EXPECT_FLOAT_EQ(e.y0, c.y0) << c.stroke;
        EXPECT_FLOAT_EQ(e.x1, c.x1) << c.stroke;
        EXPECT_FLOAT_EQ(e.y1, c.y1) << c.stroke;
    }
}

TEST(KeyLinesBox, IsLaidOutForTheDefaultRectangleAtConstruction) {
    KeyLinesBox box;
    // Unlike the code pattern's corners, the strokes have their places while the value is still
    // -1.
    const KeyLinesBox::Ends& e = box.strokeEnds(0);
    EXPECT_FLOAT_EQ(e.x0, 3.0f);
    EXPECT_FLOAT_EQ(e.y0, 2.0f);
    EXPECT_FLOAT_EQ(e.x1, 8.0f);
    EXPECT_EQ(box.value(), -1);
}

TEST(KeyLinesBox, OneBitsAreThickAndZeroBitsThin) {
    KeyLinesBox box;
    box.setRect(20, 5, 80, 80);
    box.setValue(0);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(box.strokeWidth(i), 1.0f) << i;
    // 0x8001 sets bits 0 and 15 alone, and bit i governs stroke i.
    box.setValue(0x8001);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(box.strokeWidth(i), (i == 0 || i == 15) ? 3.0f : 1.0f) << i;

    // Colours follow the bits, also when they change after the value.
    box.setColours(Colour(0, 0, 255, 255), Colour(255, 0, 0, 255));
    Canvas canvas;
    box.draw(canvas.context);
    const std::uint32_t thick = canvas.at(45, 15);  // middle of stroke 0
    const std::uint32_t thin = canvas.at(45, 30);   // middle of stroke 2
    // Red sits in bits 16 to 23 and blue in the lowest byte. The first colour, blue, goes to zero
    // bits and the second, red, to one bits.
    EXPECT_GT((thick >> 16) & 0xFF, (thick & 0xFF));
    EXPECT_GT((thin & 0xFF), (thin >> 16) & 0xFF);
}

TEST(KeySquaresBox, BitsGiveLargeDimOrSmallBrightSquares) {
    const Colour dim(60, 60, 60, 255);
    const Colour bright(255, 255, 0, 255);
    KeySquaresBox box;
    box.setColours(dim, bright);
    box.setRect(20, 25, 80);  // cell 20
    box.setValue(0x21);       // bits 0 and 5
    struct Case {
        int square;
        std::int32_t x, y, side;
        Colour colour;
    };
    // Four columns and two rows of 20-pixel cells, with bit 0 at the top left. Square 5 is column
    // 1 of row 1: its cell starts at (40, 45), and the inset of 7 gives (47, 52).
    const Case cases[] = {
        {0, 27, 32, 5, bright},  // 1 bit: 5 wide, inset 7
        {1, 42, 27, 15, dim},    // 0 bit: 15 wide, inset 2
        {3, 82, 27, 15, dim},
        {4, 22, 47, 15, dim},  // bottom row
        {5, 47, 52, 5, bright},
    };
    for (const Case& c : cases) {
        const FilledRect& s = box.square(c.square);
        EXPECT_EQ(s.x(), c.x) << c.square;
        EXPECT_EQ(s.y(), c.y) << c.square;
        EXPECT_EQ(s.width(), c.side) << c.square;
        EXPECT_EQ(s.height(), c.side) << c.square;
        EXPECT_EQ(s.colour(), c.colour) << c.square;
    }
}

TEST(KeySquaresBox, AllLargeForZero) {
    KeySquaresBox box;
    box.setColours(Colour(60, 60, 60, 255), Colour(255, 255, 0, 255));
    box.setRect(20, 25, 80);
    Canvas canvas;
    box.setValue(0);
    box.draw(canvas.context);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(box.square(i).width(), 15) << i;
    EXPECT_NE(canvas.at(22, 27), 0u);
    // Inside the rectangle but left of square 0, which starts at x 22: the gap stays unpainted.
    EXPECT_EQ(canvas.at(21, 27), 0u);
}

}  // namespace
}  // namespace overseer
