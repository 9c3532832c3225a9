// The drawing primitives at the sizes the views use them: a full map of
// icons, the monitor's arrow outline, panel rectangles over the whole window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "draw/DrawingContextClipper.h"
#include "draw/FilledRect.h"
#include "draw/Image.h"
#include "draw/SmoothPolygon.h"
#include "draw/Sprite.h"
#include "views/ViewGeometry.h"

namespace overseer {
namespace {

constexpr int kWidth = view::kMainWidth;
constexpr int kHeight = view::kMainHeight;

// Sprites are placed and turned before the timed loop, so only drawing is measured. The frame is
// not cleared between passes; each one draws over the last.
void BM_MapOfIcons(benchmark::State& state) {
    std::vector<std::uint32_t> frame(kWidth * kHeight);
    DrawingContextClipper dc(kWidth, kHeight, frame.data());
    Image icon;
    icon.resize(16, 16);
    // Covers the icon's 16 × 16 = 256 pixels, each with a different value and the top bit set.
    for (int i = 0; i < 256; ++i) icon.data()[i] = 0x80000000u | (i * 0x010203u);
    const int turns = static_cast<int>(state.range(0));
    std::vector<Sprite> sprites(64 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // Row-major order: column 3 of row 2 is sprite 2 * 64 + 3 = 131, placed at (48, 32).
            Sprite& s = sprites[y * 64 + x];
            s.setImage(&icon);
            s.setPosition(16 * x, 16 * y);
            s.setQuarterTurns(turns);
        }
    for (auto _ : state) {
        for (const Sprite& s : sprites) s.draw(dc);
        benchmark::DoNotOptimize(frame.data());
    }
    // One item is one icon, 2,048 a pass, so the reported rate is icons per second.
    state.SetItemsProcessed(state.iterations() * 64 * 32);
}
// Runs twice, unturned and with one quarter turn, to compare the two costs.
BENCHMARK(BM_MapOfIcons)->Arg(0)->Arg(1);

void BM_ArrowOutline(benchmark::State& state) {
    std::vector<std::uint32_t> frame(view::kMonitorWidth * view::kMonitorHeight);
    DrawingContextClipper dc(view::kMonitorWidth, view::kMonitorHeight, frame.data());
    // Seven corners, clockwise on screen from the tip at (60, 10), symmetric about x = 60; the
    // count given to setPoints must match.
    const PointF arrow[] = {{60, 10}, {95, 45}, {72, 45}, {72, 80}, {48, 80}, {48, 45}, {25, 45}};
    SmoothPolygon outline;
    outline.setWidth(2.0f);
    outline.setColour(Colour(255, 255, 0, 255));
    outline.setPoints(7, arrow);
    for (auto _ : state) {
        outline.draw(dc);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_ArrowOutline);

void BM_FillWindow(benchmark::State& state) {
    std::vector<std::uint32_t> frame(kWidth * kHeight);
    DrawingContextClipper dc(kWidth, kHeight, frame.data());
    FilledRect rect;
    // The rectangle has exactly the frame's size, so no part of it falls outside.
    rect.setRect(0, 0, kWidth, kHeight);
    rect.setColour(Colour(90, 60, 30, 200));
    for (auto _ : state) {
        rect.draw(dc);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_FillWindow);

}  // namespace
}  // namespace overseer
