#pragma once

#include "route/RouteFinder.h"
#include "ui/WindowInterface.h"
#include "views/maze/GuiMazeCbInterface.h"
#include "views/ViewGeometry.h"

#include <cstdint>
#include <vector>

namespace overseer::monitor_test {

// Records what a view asks of its window.
class FakeWindow : public WindowInterface {
public:
    struct Rect {
        int32_t x, y, width, height;
    };

    void invalidate(int32_t x, int32_t y, int32_t width, int32_t height) override {
        invalidated.push_back({x, y, width, height});
    }
    void startTimer(int32_t periodMs) override { timerPeriods.push_back(periodMs); }
    void stopTimer() override { ++timerStops; }

    std::vector<Rect> invalidated;
    std::vector<int32_t> timerPeriods;
    int timerStops = 0;
};

// The maze view as the monitor sees it: a route, a kind of place, a font and
// the "Unveil all clipboards" option, all set by the test.
class FakeMaze : public GuiMazeCbInterface {
public:
    void onCheckBoxToggled(int) override {}
    void invalidate(int, int, int, int) override {}
    void getCursorCell(int& x, int& y) override { x = y = -1; }
    void getPanelRect(int& x, int& y, int& width, int& height) override {
        x = 0;
        y = view::kMapHeight;
        width = view::kMapWidth;
        height = 16;
    }
    void setIncludeClipboards(bool) override {}
    bool getIncludeClipboards() override { return true; }
    void setFullPath(bool) override {}
    bool getFullPath() override { return true; }
    RouteFinder* getRouteFinder() override { return &route; }
    int getLocationKind() override { return locationKind; }
    Font* getPlainFont() override { return font; }
    void setUnveilAllClipboards(bool unveil) override { unveilAll = unveil; }
    bool getUnveilAllClipboards() override { return unveilAll; }
    void setShowFullMaze(bool) override {}
    bool getShowFullMaze() override { return false; }

    RouteFinder route;
    int locationKind = 2;
    Font* font = nullptr;
    bool unveilAll = false;
};

}  // namespace overseer::monitor_test
