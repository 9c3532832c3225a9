// Arbitrary emulator memory through a refresh: the input's bytes are laid over
// the game's variables of a scenario-built RAM image (see TickInput.h), then
// every game state accessor and walk is asked what the views ask, and both
// views run a whole tick on it (see runViews): the map rebuilt with its route
// to the input's target, the monitor's tick, a full paint of both windows.
// Nothing may read outside the snapshot, loop for ever or trip the sanitizers,
// whatever the emulator holds.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "draw/DrawingContextClipper.h"
#include "fuzz/AskGameState.h"
#include "game/GameState.h"
#include "ui/MouseInterface.h"
#include "ui/WindowInterface.h"
#include "views/maze/GuiMaze.h"
#include "views/maze/RefreshInterface.h"
#include "views/monitor/GuiMonitor.h"
#include "support/ViewStandIns.h"

namespace {

using namespace overseer;
using namespace overseer::fuzz;

using testing::DetectOnly;
using testing::QuietWindow;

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
    DrawingContextClipper mainContext(
        GuiMaze::kMapWidth, GuiMaze::kMapHeight + GuiMaze::kPanelHeight, mainPixels.data());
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
    GameState game;
    if (!attachInput(game, data, size)) return -1;  // not worth keeping in the corpus
    const std::uint8_t* header = data;
    askEverything(game);
    runViews(game, header);
    return 0;
}
