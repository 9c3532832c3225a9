#pragma once

#include "draw/FilledRect.h"
#include "draw/SmoothPolygon.h"
#include "draw/TextLabel.h"
#include "ui/DrawableInterface.h"
#include "ui/TimerInterface.h"
#include "views/monitor/CodePatternBox.h"
#include "views/monitor/KeyLinesBox.h"
#include "views/monitor/KeySquaresBox.h"

#include <cstdint>

#include "views/ViewGeometry.h"

namespace overseer {

class GameState;
class GuiMazeCbInterface;
class WindowInterface;

// The monitor window's content: a guide seen from the party's own point of
// view. It points along the route the maze view found last, names the actions
// due on the current step, and shows the code, key pattern or planet name the
// party needs in front of a code panel, a door lock or a terminal. It reads the
// game and the route and never changes either.
class GuiMonitor : public DrawableInterface, public TimerInterface {
public:
    // Size of the monitor window's client area.
    static constexpr int kWidth = view::kMonitorWidth;
    static constexpr int kHeight = view::kMonitorHeight;
    // Period of the monitor window's timer, in milliseconds.
    static constexpr int kTickPeriodMs = view::kMonitorTickPeriodMs;
    static constexpr int kActionLabelCount = 5;

    // Arrow directions for buildArrow: 0 to 3 lie on the floor relative to
    // the party's facing, 4 and 5 stand upright.
    enum ArrowIndex {
        kArrowAhead = 0,
        kArrowLeft = 1,
        kArrowBehind = 2,
        kArrowRight = 3,
        kArrowUp = 4,
        kArrowDown = 5,
    };

    GuiMonitor() = default;
    GuiMonitor(const GuiMonitor&) = delete;
    GuiMonitor& operator=(const GuiMonitor&) = delete;

    // Keeps the three collaborators, sets up every drawing object and starts
    // the window's 125 ms timer. Always 0.
    int init(WindowInterface* window, GameState* game, GuiMazeCbInterface* maze);

    // DrawableInterface: the view has a fixed size.
    void resize(int32_t width, int32_t height) override;
    void draw(DrawingContextInterface& context) override;

    // TimerInterface: recompute everything, then repaint the whole window when
    // its picture changed.
    void tick() override;

    // Gives polygon the seven corners of the arrow for direction index
    // (ArrowIndex): in perspective on the floor for 0 to 3, upright for 4
    // and 5.
    static void buildArrow(SmoothPolygon& polygon, int index);

    // What the last tick left, for tests and overseer-inspect.
    bool isRouteShown() const { return showRoute; }
    bool isActionArrowShown() const { return showActionArrow; }
    const SmoothPolygon& getStepArrow() const { return stepArrow; }
    const SmoothPolygon& getActionArrow() const { return actionArrow; }
    const TextLabel& getActionLabel(int i) const { return actionLabels[i]; }
    const TextLabel& getPlanetLabel() const { return planetLabel; }
    const CodePatternBox& getCodeBox() const { return codeBox; }
    const KeyLinesBox& getKeyLines() const { return keyLines; }
    const KeySquaresBox& getKeySquares() const { return keySquares; }

private:
    void updateStepArrow();
    void updateActions();
    void updateCodePanel();
    void updateDoorKey();
    void updatePlanetName();
    // A digest of everything the picture depends on that a tick sets.
    std::uint64_t pictureFingerprint() const;

    WindowInterface* window = nullptr;
    GameState* game = nullptr;
    GuiMazeCbInterface* maze = nullptr;
    bool showRoute = false;
    FilledRect background;
    SmoothPolygon stepArrow;
    SmoothPolygon actionArrow;
    bool showActionArrow = false;
    TextLabel actionLabels[kActionLabelCount];
    TextLabel planetLabel;
    CodePatternBox codeBox;
    KeyLinesBox keyLines;
    KeySquaresBox keySquares;
    // The digest of the picture last asked for; none before the first tick.
    std::uint64_t shownPrint = 0;
    bool shownKnown = false;
};

}  // namespace overseer
