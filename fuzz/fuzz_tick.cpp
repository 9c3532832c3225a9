// Arbitrary emulator memory through a refresh: the input's bytes are laid over
// the game's variables of a scenario-built RAM image (see TickInput.h), then
// every game state accessor and walk is asked what the views ask, and both
// views run a whole tick on it (see runViews): the map rebuilt with its route
// to the input's target, the monitor's tick, a full paint of both windows.
// Nothing may read outside the snapshot, loop for ever or trip the sanitizers,
// whatever the emulator holds.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "draw/DrawingContextClipper.h"
#include "fuzz/Scenarios.h"
#include "fuzz/TickInput.h"
#include "game/GameLayout.h"
#include "game/GameState.h"
#include "game/LevelSpan.h"
#include "route/RouteFinder.h"
#include "route/RouteMap.h"
#include "route/RouteMapBuilder.h"
#include "ui/MouseInterface.h"
#include "ui/WindowInterface.h"
#include "views/maze/GuiMaze.h"
#include "views/maze/RefreshInterface.h"
#include "views/monitor/GuiMonitor.h"

namespace {

using namespace overseer;
using namespace overseer::fuzz;

// Results go here so that no call is optimised away.
volatile std::uint64_t sink = 0;
void keep(long long value) { sink = sink + static_cast<std::uint64_t>(value); }

// What the maze view asks of every cell of the map.
void askMapCell(const GameState& game, int x, int y) {
    keep(game.getCell(x, y));
    keep(game.isUnexplored(x, y));
    keep(game.isSolidCell(x, y));
    keep(game.isCellUnmarked(x, y));
    keep(game.getLevel(x, y));
    int ax = x, ay = y;
    game.findAccessCell(ax, ay);
    int fx = x, fy = y;
    game.stepFacing(fx, fy);
    LevelSpan connector{};
    game.measureConnector(connector, x, y);
    keep(ax + ay + fx + fy + connector.x + connector.y + connector.count);
}

// Everything that can be asked of a cell, for cells taken from the game's
// tables (anything up to 255) and for the party's.
void askCell(const GameState& game, int x, int y) {
    askMapCell(game, x, y);
    int ux = x, uy = y;
    game.stepUpLevel(ux, uy);
    int dx = x, dy = y;
    game.stepDownLevel(dx, dy);
    int lx = x, ly = y;
    game.snapToLiftCell(lx, ly);
    LevelSpan shaft{};
    game.measureLiftShaft(shaft, x, y);
    keep(ux + uy + dx + dy + lx + ly + shaft.x + shaft.y + shaft.count);
}

// A walk longer than its area has bytes has looped: each record moves on by
// at least one byte.
[[noreturn]] void walkDidNotEnd() { std::abort(); }

void askEverything(const GameState& game) {
    keep(game.getLocationKind());
    keep(game.getMission());
    keep(game.getPlanet());
    keep(game.getScore());
    keep(game.getPartyFacing());
    keep(game.getBaseMode());
    int px = 0, py = 0;
    game.getPartyPosition(px, py);
    int fx = 0, fy = 0;
    game.getCellInFront(fx, fy);
    askCell(game, px, py);
    askCell(game, fx, fy);

    for (int y = 0; y < layout::kMazeHeight; ++y)
        for (int x = 0; x < layout::kMazeWidth; ++x) askMapCell(game, x, y);

    std::vector<LevelSpan> shafts;
    game.collectLiftShafts(shafts);
    for (const LevelSpan& s : shafts) askCell(game, s.x, s.y);

    for (int i = 0; i < game.getDoorCount(); ++i) {
        keep(game.isDoorValid(i) + game.getDoorKeyId(i) + game.isDoorOpen(i) + game.getDoorKeyMode(i));
        int lx = 0, ly = 0, dx = 0, dy = 0;
        game.getDoor(i, lx, ly, dx, dy);
        askCell(game, lx, ly);
        askCell(game, dx, dy);
        int ix = 0, iy = 0;
        game.findItem(ix, iy, layout::kClipboardKind92 + (i & 1), game.getDoorKeyId(i), (i & 2) != 0);
        keep(ix + iy);

        keep(game.isBarrierValid(i));
        int bx = 0, by = 0, cx = 0, cy = 0;
        game.getBarrier(i, bx, by, cx, cy);
        askCell(game, bx, by);
        askCell(game, cx, cy);
    }
    for (int i = 0; i < game.getSwitchDoorCount(); ++i) {
        keep(game.isSwitchDoorValid(i) + game.hasNoTrap(i));
        int tx = 0, ty = 0, dx = 0, dy = 0, sx = 0, sy = 0;
        game.getSwitchDoorTrap(i, tx, ty);
        game.getSwitchDoorCell(i, dx, dy);
        game.getSwitchDoorSwitch(i, sx, sy);
        askCell(game, tx, ty);
        askCell(game, dx, dy);
        askCell(game, sx, sy);
    }
    for (int i = 0; i < game.getPanelCount(); ++i) {
        keep(game.isTerminalValid(i) + game.isCodePanelValid(i) + game.getCodePanelCode(i));
        int gx = 0, gy = 0, tx = 0, ty = 0, cx = 0, cy = 0;
        game.getTerminal(i, gx, gy, tx, ty);
        game.getCodePanel(i, cx, cy);
        askCell(game, gx, gy);
        askCell(game, tx, ty);
        askCell(game, cx, cy);
        std::string name;
        game.getPlanetName(name, i);
        keep(static_cast<long long>(name.size()));
        int ix = 0, iy = 0;
        game.findItem(ix, iy, layout::kTerminalClipboardKind, i, true);
        keep(ix + iy);
    }
    for (int i = 0; i < game.getPostCount(); ++i) {
        keep(game.isPostValid(i));
        int x = 0, y = 0;
        game.getPost(i, x, y);
        askCell(game, x, y);
    }
    for (int i = 0; i < game.getWallMarkCount(); ++i) {
        keep(game.isWallMarkValid(i) + game.isWallMarkKind0(i) + game.isWallMarkKind1(i));
        int x = 0, y = 0;
        game.getWallMark(i, x, y);
        askCell(game, x, y);
    }

    int steps = 0;
    for (int pos = game.firstRecord(); game.isPileValid(pos); game.nextPile(pos)) {
        if (++steps > layout::kPileListSize) walkDidNotEnd();
        int x = 0, y = 0;
        game.getPilePosition(pos, x, y);
        keep(x + y + game.isPileInFixture(pos));
    }
    steps = 0;
    for (int pos = game.firstRecord(); game.isCarrierValid(pos); game.nextCarrier(pos)) {
        if (++steps > layout::kCarrierListSize) walkDidNotEnd();
        int x = 0, y = 0;
        game.getCarrierPosition(pos, x, y);
        keep(x + y);
    }
}

// A window that only takes requests.
class QuietWindow : public WindowInterface {
public:
    void invalidate(int32_t, int32_t, int32_t, int32_t) override {}
    void startTimer(int32_t) override {}
    void stopTimer() override {}
};

// The refresh of a snapshot that is already in place: only the detection.
class DetectOnly : public RefreshInterface {
public:
    explicit DetectOnly(GameState& state) : game(state) {}
    bool refresh() override { return game.detectGame(); }
    GameState& game;
};

// The middle of a cell of the map or the strip below it, in window pixels.
int cellMiddle(std::uint8_t cell) { return GuiMaze::kCellSize * cell + GuiMaze::kCellSize / 2; }

// Where the fuzzer was started: its corpus paths are relative to it.
int startFolder = -1;

// The maze view loads icons.png and font.png from the working directory, as
// the program does: here the committed pictures' folder, for the moment it
// takes to load them.
std::unique_ptr<GuiMaze> makeMazeView() {
    if (chdir(OVERSEER_SOURCE_DIR "/assets") != 0) std::abort();
    auto maze = std::make_unique<GuiMaze>();
    if (fchdir(startFolder) != 0) std::abort();
    return maze;
}

// A whole tick of the program on the snapshot, with the user's choices from
// the header: both views set up afresh, the options ticked, a click on the
// target cell, a tick so that the route follows, the pointer moved to the
// cursor cell, a monitor tick, then both windows painted in full.
void runViews(GameState& game, const std::uint8_t* header) {
    QuietWindow mainWindow;
    QuietWindow monitorWindow;
    DetectOnly refresh(game);
    const std::unique_ptr<GuiMaze> view = makeMazeView();
    GuiMaze& maze = *view;
    GuiMonitor monitor;
    maze.init(&mainWindow, &game, &refresh);
    monitor.init(&monitorWindow, &game, &maze);

    const std::uint8_t options = header[kOptions];
    maze.setShowFullMaze((options & kShowFullMaze) != 0);
    maze.setUnveilAllClipboards((options & kUnveilAllClipboards) != 0);
    maze.setIncludeClipboards((options & kIncludeClipboards) != 0);
    maze.setFullPath((options & kFullPath) != 0);
    maze.tick();
    if (header[kTargetX] != 255) {
        maze.mouseMove(cellMiddle(header[kTargetX]), cellMiddle(header[kTargetY]));
        maze.mouseButton(kMouseLeft);
        maze.tick();
    }
    maze.mouseMove(cellMiddle(header[kCursorX]), cellMiddle(header[kCursorY]));
    if ((options & kPressAtCursor) != 0) maze.mouseButton(kMouseLeft);
    monitor.tick();

    static std::vector<std::uint32_t> mainPixels(GuiMaze::kMapWidth * (GuiMaze::kMapHeight + GuiMaze::kPanelHeight));
    DrawingContextClipper mainContext(GuiMaze::kMapWidth, GuiMaze::kMapHeight + GuiMaze::kPanelHeight,
                                      mainPixels.data());
    maze.draw(mainContext);
    static std::vector<std::uint32_t> monitorPixels(GuiMonitor::kWidth * GuiMonitor::kHeight);
    DrawingContextClipper monitorContext(GuiMonitor::kWidth, GuiMonitor::kHeight, monitorPixels.data());
    monitor.draw(monitorContext);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    startFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (startFolder < 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> base = scenarios().front().build();
    static std::vector<std::uint8_t> ram = base;
    if (size < kHeaderSize) return -1;  // not worth keeping in the corpus

    // Back to the scenario's bytes where the last input wrote.
    std::copy(base.begin() + kVariablesBegin, base.begin() + kVariablesEnd, ram.begin() + kVariablesBegin);
    std::copy_n(base.begin() + layout::kStationMarker, layout::kStationMarkerLength,
                ram.begin() + layout::kStationMarker);
    const std::uint8_t* header = data;
    const std::size_t count = std::min(size - kHeaderSize, kVariablesSize);
    std::memcpy(ram.data() + kVariablesBegin, data + kHeaderSize, count);

    // The kind of place comes from the header, whatever the bytes say.
    std::uint8_t& topLeftBlock = ram[layout::kLevelBlocks];
    switch (header[kPlace] & 3) {
    case 0:
        std::memcpy(ram.data() + layout::kStationMarker, layout::kStationMarkerText,
                    layout::kStationMarkerLength);
        break;
    case 1:
        topLeftBlock = 0;
        break;
    default:
        if (topLeftBlock == 0) topLeftBlock = 1;
        break;
    }

    GameState game;
    game.attach(ram.data());
    if (!game.detectGame()) std::abort();  // the marker is outside the laid-over range
    askEverything(game);
    runViews(game, header);
    return 0;
}
