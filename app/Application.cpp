#include "app/Application.h"

#include <stdexcept>

#include "app/PictureSearch.h"

namespace overseer {

namespace {

// The monitor stays above other windows, as a small tool window with a sunken
// edge (on Windows the extended style 0x20088).
constexpr uint32_t kMonitorStyle = Window::kStyleStaticEdge | Window::kStyleToolWindow | Window::kStyleTopmost;

} // namespace

Application::Application(platform::ModuleInstance instance, const Options& options)
    // 1. and 2. Both windows, not shown yet; the main window grows to the maze
    //    view's size at step 8.
    : mainWindow(instance, "Overseer", 1024, 512, 0),
      monitorWindow(instance, "Overseer Monitor", 120, 90, kMonitorStyle),
      // 3. The emulator and its RAM; throws its own messages.
      steem(options.processName),
      // 4. The game state, unbound. The maze view (which loads its pictures
      //    from the first directory holding both, and throws "Cannot load
      //    pictures.") and then the monitor view are constructed here.
      game(),
      maze(findPictureDirectory()),
      monitor(),
      // 5. The snapshot: the Atari RAM's size, every byte 0.
      snapshot() {
    // The player's scale for both windows, when one was asked for.
    if (options.zoom > 0) {
        mainWindow.setZoom(options.zoom);
        monitorWindow.setZoom(options.zoom);
    }
    static_assert(RamSnapshot::size() == 1048576);
    if (steem.size() != RamSnapshot::size()) {
        throw std::runtime_error("Cannot read STEem memory.");
    }
    // 6. The whole RAM, once.
    if (steem.readAll(snapshot.data()) != 0) {
        throw std::runtime_error("Cannot read STEem memory.");
    }
    // 7. The game state reads the snapshot; detection first runs on the first
    //    refresh, so the game is not required at start-up.
    game.attach(snapshot.data());
    // 8. Initialise and attach the maze view ("Cannot initialise GUI." when it
    //    fails), then the monitor view ("Cannot initialise GUI (monitor)."),
    //    and size the main window for the maze view (1024 x 528). The maze
    //    view's set-up starts the main window's 500 ms timer, the monitor
    //    view's the monitor window's 125 ms timer.
    if (maze.init(&mainWindow, &game, this) != 0) {
        throw std::runtime_error("Cannot initialise GUI.");
    }
    if (monitor.init(&monitorWindow, &game, &maze) != 0) {
        throw std::runtime_error("Cannot initialise GUI (monitor).");
    }
    mainWindow.setDrawable(&maze);
    mainWindow.setMouseHandler(&maze);
    mainWindow.setTimerHandler(&maze);
    // The monitor only shows: pointer events over it reach no view.
    monitorWindow.setDrawable(&monitor);
    monitorWindow.setTimerHandler(&monitor);
    int width = 0;
    int height = 0;
    maze.preferredSize(width, height);
    mainWindow.setClientSize(width, height);
}

int Application::run(int showCommand) {
    // Each window is shown and painted at once, then the loop runs until a
    // window is closed.
    mainWindow.show(showCommand);
    monitorWindow.show(showCommand);
    return runMessageLoop();
}

bool Application::refresh() {
    // 1. The three chunks, in table order; the first failure stops the reads,
    //    the rows before it stay refreshed.
    bool allRead = true;
    for (const RamChunk& chunk : refreshChunks) {
        if (steem.readChunk(snapshot.data(), chunk.start, chunk.length()) != 0) {
            allRead = false;
            break;
        }
    }
    if (allRead) {
        // 2. While the game runs the chunks are all it needs; otherwise the
        //    whole RAM is copied, so that the game is seen the moment it
        //    starts.
        if (!game.detectGame()) {
            steem.readAll(snapshot.data());
        }
    } else if (steem.reattach() == 0) {
        // 3. The emulator went away or was restarted: find it again and copy
        //    everything. When it is not there the snapshot keeps its last
        //    content and the views their last picture.
        steem.readAll(snapshot.data());
    }
    // 4. Detection on the snapshot as it now is.
    return game.detectGame();
}

} // namespace overseer
