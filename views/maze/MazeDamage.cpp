// Which parts of the main window need repainting after a change: the view
// keeps a fingerprint of every cell as the window was last asked to show it,
// and asks for the cells whose fingerprint changed, nothing else.
#include "views/maze/GuiMaze.h"

#include <algorithm>
#include <cstring>

#include "draw/DrawingContextInterface.h"

namespace overseer {

namespace {

// What kind of thing a value added to a fingerprint describes, in its top byte.
enum PrintTag : std::uint64_t {
    kTagNoMap = 1,
    kTagSprite,
    kTagLine,
    kTagDot,
    kTagLabel,
    kTagHighlight,
    kTagCodeBox,
    kTagTarget,
};

constexpr std::uint64_t tagged(PrintTag tag, std::uint64_t value) {
    return (static_cast<std::uint64_t>(tag) << 56) ^ value;
}

std::uint64_t word(const Colour& c) {
    return static_cast<std::uint64_t>(c.blue) | static_cast<std::uint64_t>(c.green) << 8 |
           static_cast<std::uint64_t>(c.red) << 16 | static_cast<std::uint64_t>(c.alpha) << 24;
}

std::uint64_t pair(std::int32_t a, std::int32_t b) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b);
}

std::uint64_t address(const void* p) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)); }

// A text's own digest (its bytes), for the label that shows it.
std::uint64_t textPrint(const std::string& text) {
    std::uint64_t h = text.size();
    for (char c : text) h = MapDamage::mix(h, static_cast<std::uint8_t>(c));
    return h;
}

// Glyphs and smooth strokes are kept inside their boxes by a pixel or two;
// the fingerprint takes a wider margin, which costs at most a cell more.
constexpr int kMargin = 2;

}  // namespace

void GuiMaze::printSprites() {
    // Each sprite lies on its own cell (addSprite places it there), so a
    // cell's fingerprint is that of its list.
    for (int i = 0; i < MapDamage::kCells; ++i) {
        std::uint64_t print = tagged(mapShown ? kTagSprite : kTagNoMap, 0);
        if (mapShown) {
            for (const Sprite& s : cellSprites[static_cast<std::size_t>(i)]) {
                print = MapDamage::mix(print, address(s.image()));
                print = MapDamage::mix(print, pair(s.quarterTurns() & 3, 0) ^ pair(s.x(), s.y()) * 31);
            }
        }
        spritePrints[static_cast<std::size_t>(i)] = print;
    }
}

void GuiMaze::presentChanges() {
    MapDamage::Prints& prints = framePrints;
    prints = spritePrints;
    if (mapShown) {
        // The layers over the cells, in the order draw paints them.
        auto printLine = [&prints](const AxisLine& line, PrintTag tag) {
            const std::uint64_t v = tagged(tag,
                                           pair(line.x(), line.y()) * 3 + line.length() * 7 +
                                               (line.vertical() ? 1 : 0) + (word(line.colour()) << 20));
            if (line.vertical())
                MapDamage::mixRect(prints, line.x(), line.y(), 1, line.length(), v);
            else
                MapDamage::mixRect(prints, line.x(), line.y(), line.length(), 1, v);
        };
        for (const AxisLine& line : routeLines) printLine(line, kTagLine);
        for (const FilledRect& dot : routeDots)
            MapDamage::mixRect(
                prints,
                dot.x(),
                dot.y(),
                dot.width(),
                dot.height(),
                tagged(kTagDot,
                       pair(dot.x(), dot.y()) * 5 + pair(dot.width(), dot.height()) * 11 + word(dot.colour())));
        if (connectorSpan.count >= 2) {
            const int pairs = std::min(connectorSpan.count, kLevelLabelPairs);
            for (int i = 0; i < pairs; ++i) {
                for (const TextLabel* label : {&levelLabels[i].halo, &levelLabels[i].digit}) {
                    const std::uint64_t v = tagged(
                        kTagLabel,
                        MapDamage::mix(pair(label->x(), label->y()), textPrint(label->text()) ^ word(label->colour())));
                    MapDamage::mixRect(prints,
                                       label->x() - kMargin,
                                       label->y() - kMargin,
                                       label->width() + 2 * kMargin,
                                       label->height() + 2 * kMargin,
                                       v);
                }
            }
        }
        for (int i = 0; i < highlights.size(); ++i) {
            int x = 0;
            int y = 0;
            int w = 0;
            int h = 0;
            highlights.innerRect(i, x, y, w, h);
            // The frame is two pixels thick outward from the inner rectangle.
            MapDamage::mixRect(prints,
                               x - 1,
                               y - 1,
                               w + 2,
                               h + 2,
                               tagged(kTagHighlight, pair(x, y) * 13 + pair(w, h) * 17 + word(highlights.colour(i))));
        }
        if (codeBox.value() > 0) {
            int x = 0;
            int y = 0;
            int w = 0;
            int h = 0;
            codeBox.getRect(x, y, w, h);
            MapDamage::mixRect(
                prints,
                x - kMargin,
                y - kMargin,
                w + 2 * kMargin,
                h + 2 * kMargin,
                tagged(kTagCodeBox, pair(x, y) * 19 + pair(w, h) * 23 + static_cast<std::uint32_t>(codeBox.value())));
        }
        // The frame where the last rebuild put it: a click moves it only at
        // the next rebuild, but it shows from the click on.
        if (targetX >= 0)
            for (const AxisLine* line :
                 {&targetMarker.top(), &targetMarker.bottom(), &targetMarker.left(), &targetMarker.right()})
                printLine(*line, kTagTarget);
    }
    damage.update(prints, [this](int x, int y, int w, int h) { invalidate(x, y, w, h); });
}

void GuiMaze::clearClip(DrawingContextInterface& context) {
    // Every repaint starts from black, as the first one did: a picture then
    // depends on what the view shows and on nothing that was there before, so
    // repainting part of the window gives exactly the pixels of a repaint of
    // all of it.
    const std::int32_t left = context.clipLeft();
    const std::int32_t width = context.clipWidth();
    if (width <= 0) return;
    for (std::int32_t y = context.clipTop(); y < context.clipBottom(); ++y)
        std::memset(context.row(y) + left, 0, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
}

}  // namespace overseer
