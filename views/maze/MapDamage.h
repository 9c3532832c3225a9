#pragma once

#include <array>
#include <cstdint>

#include "views/ViewGeometry.h"

namespace overseer {

// What the main window was last asked to show, cell by cell and for the
// control strip's texts, as fingerprints: a 64-bit digest of everything drawn
// over a cell, in drawing order. Comparing the fingerprints of the view's
// present state with these tells which cells' pixels can have changed; only
// those are repainted.
class MapDamage {
public:
    static constexpr int kColumns = view::kMapColumns;
    static constexpr int kRows = view::kMapRows;
    static constexpr int kCellSize = view::kCellSize;
    static constexpr int kCells = kColumns * kRows;

    using Prints = std::array<std::uint64_t, kCells>;

    // Adds one value to a digest; the order of the values matters.
    static std::uint64_t mix(std::uint64_t print, std::uint64_t value) {
        std::uint64_t x = print ^ (value + 0x9E3779B97F4A7C15ull + (print << 6) + (print >> 2));
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBull;
        x ^= x >> 31;
        return x;
    }

    // Adds the value to every cell that the pixel rectangle (x, y, width,
    // height) touches; the parts off the map touch nothing.
    static void mixRect(Prints& prints, int x, int y, int width, int height, std::uint64_t value);

    // Calls invalidate(x, y, width, height) for the changed cells, gathered in
    // rectangles (runs of a row, joined with equal runs of the rows below),
    // and remembers prints as shown.
    template <typename Invalidate>
    void update(const Prints& prints, Invalidate&& invalidate);

    // The next update finds every cell changed.
    void forget() { known = false; }

private:
    Prints shown{};
    bool known = false;
};

template <typename Invalidate>
void MapDamage::update(const Prints& prints, Invalidate&& invalidate) {
    // Open rectangles: the run [from, to) of columns that started at row top
    // and still continues on the row above.
    struct Open {
        int from, to, top;
    };
    std::array<Open, kColumns> open{};
    int openCount = 0;
    for (int y = 0; y <= kRows; ++y) {
        std::array<Open, kColumns> next{};
        int nextCount = 0;
        int x = 0;
        while (y < kRows && x < kColumns) {
            const int i = y * kColumns + x;
            if (known && prints[i] == shown[i]) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < kColumns && !(known && prints[i + end - x] == shown[i + end - x])) ++end;
            next[nextCount++] = Open{x, end, y};
            x = end;
        }
        // A run equal to an open one continues it; the open ones that did not
        // continue are finished.
        for (int k = 0; k < openCount; ++k) {
            bool continued = false;
            for (int n = 0; n < nextCount; ++n) {
                if (next[n].from == open[k].from && next[n].to == open[k].to) {
                    next[n].top = open[k].top;
                    continued = true;
                    break;
                }
            }
            if (!continued)
                invalidate(kCellSize * open[k].from,
                           kCellSize * open[k].top,
                           kCellSize * (open[k].to - open[k].from),
                           kCellSize * (y - open[k].top));
        }
        open = next;
        openCount = nextCount;
    }
    shown = prints;
    known = true;
}

}  // namespace overseer
