#include "app/Application.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "app/PictureSearch.h"
#include "views/ViewGeometry.h"

namespace overseer {

namespace {

// The monitor stays above other windows, as a small tool window with a sunken
// edge (on Windows the extended style 0x20088).
constexpr uint32_t kMonitorStyle = Window::kStyleStaticEdge | Window::kStyleToolWindow | Window::kStyleTopmost;

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The atlas's lines (a file kept aside, a folder that cannot be written) go
// where the link's attach lines go.
void tell(const std::string& line) {
    if (!line.empty()) std::cerr << line << std::endl;
}

// How the system scales the windows is settled before the first one exists:
// a zoom asked for means the program scales them itself.
platform::ModuleInstance withScaling(platform::ModuleInstance instance, const Options& options) {
    platform::declareScaling(options.zoom > 0);
    return instance;
}

}  // namespace

Application::Application(platform::ModuleInstance instance, const Options& options, LiveFeed* liveFeed)
    // 1. and 2. Both windows, not shown yet; the main window grows to the maze
    //    view's size at step 8.
    : mainWindow(withScaling(instance, options), "Overseer", view::kMapWidth, view::kMapHeight, 0),
      monitorWindow(instance, "Overseer Monitor", view::kMonitorWidth, view::kMonitorHeight, kMonitorStyle),
      // 3. The emulator and its RAM; throws its own messages.
      steem(options.processName),
      // 4. The game state, unbound. The maze view (which loads its pictures
      //    from the first directory holding both, and throws "Cannot load
      //    pictures.") and then the monitor view are constructed here.
      game(),
      maze(findPictureDirectory()),
      monitor(),
      // 5. The snapshot: the Atari RAM's size, every byte 0.
      snapshot(),
      monitorPacer(monitorWindow, monitor, steadyMs, GuiMonitor::kTickPeriodMs) {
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
    monitorPacer.started();
    mainWindow.setDrawable(&maze);
    mainWindow.setMouseHandler(&mainEvents);
    mainWindow.setTimerHandler(&mainEvents);
    // The monitor only shows: pointer events over it reach no view. Its
    // ticks pass the pacer, which lets them sleep while nothing changes.
    monitorWindow.setDrawable(&monitor);
    monitorWindow.setTimerHandler(&monitorPacer);
    int width = 0;
    int height = 0;
    maze.preferredSize(width, height);
    mainWindow.setClientSize(width, height);
    // 9. The live view, when asked for: it sees every paint and may wake the
    //    loop for its clicks and questions.
    if (liveFeed) {
        live = std::make_unique<LiveLink>(
            *liveFeed,
            LiveLink::Parts{&mainWindow, &monitorWindow, &mainEvents, &mainEvents, &maze, &monitor, &game, &steem});
    }
    // 10. The atlas, read from its file; a file that cannot be read is kept
    //     aside and a new atlas starts.
    if (options.atlas) {
        const std::string path =
            options.atlasFile.empty() ? atlasFilePath(currentAtlasEnvironment()) : options.atlasFile;
        if (path.empty()) {
            tell("overseer: no data folder is known (HOME is not set); the atlas is not kept.");
        } else {
            atlas = std::make_unique<AtlasKeeper>(path);
            tell(atlas->start(std::chrono::system_clock::now()));
            if (live) live->setAtlas(atlas.get());
        }
    }
}

int Application::run(int showCommand) {
    // Each window is shown and painted at once, then the loop runs until a
    // window is closed.
    mainWindow.show(showCommand);
    monitorWindow.show(showCommand);
    const int code = runMessageLoop();
    saveAtlas();
    return code;
}

void Application::saveAtlas() {
    if (atlas) tell(atlas->saveNow(std::chrono::system_clock::now()));
}

void Application::MainEvents::tick() {
    app.maze.tick();
    // The atlas takes what this tick decoded; a tick that brought nothing
    // new only adds to the time spent.
    if (app.atlas) tell(app.atlas->tick(app.game, std::chrono::system_clock::now(), app.snapshotChanged()));
    // A tick that brought something new, or the first after a press (the
    // route to a new target is found now), changes what the monitor shows.
    if (app.snapshotChanged() || pressedSinceTick) {
        app.monitorPacer.changed();
    }
    pressedSinceTick = false;
}

void Application::MainEvents::mouseMove(int32_t x, int32_t y) {
    // The pointer shows on the map only; the monitor does not follow it.
    app.maze.mouseMove(x, y);
}

void Application::MainEvents::mouseButton(int32_t buttons) {
    // A check box changes the route or the clipboards' names at once.
    app.maze.mouseButton(buttons);
    pressedSinceTick = true;
    app.monitorPacer.changed();
}

bool Application::refresh() {
    // 1. The three chunks, in table order; the first failure stops the reads,
    //    the rows before it stay refreshed.
    //    A block that no longer carries what it was found by (moved by a
    //    cold reset or a saved state) counts as a failed read.
    bool allRead = steem.stillAttached();
    bool copiedAll = false;
    for (const RamChunk& chunk : refreshChunks) {
        if (!allRead || steem.readChunk(snapshot.data(), chunk.start, chunk.length()) != 0) {
            allRead = false;
            break;
        }
    }
    if (allRead) {
        // 2. While the game runs the chunks are all it needs; otherwise the
        //    whole RAM is copied, so that the game is seen the moment it
        //    starts.
        if (!game.detectGame()) copiedAll = steem.readAll(snapshot.data()) == 0;
    } else if (steem.reattach() == 0) {
        // 3. The emulator went away or was restarted: find it again and copy
        //    everything. When it is not there the snapshot keeps its last
        //    content and the views their last picture. A whole copy that
        //    failed is no copy: the link then counts as not attached, and the
        //    next tick looks and copies again.
        copiedAll = steem.readAll(snapshot.data()) == 0;
    }
    // 4. Detection on the snapshot as it now is.
    const bool detected = game.detectGame();
    noteChanges(copiedAll, detected);
    return detected;
}

void Application::noteChanges(bool copiedAll, bool detected) {
    // A tick that brought nothing new lets the views skip all their work. A
    // whole copy may have changed bytes outside the chunks, so it always
    // counts as a change; otherwise the chunks are compared byte for byte.
    bool changed = copiedAll || detected != previousDetection;
    std::size_t offset = 0;
    for (const RamChunk& chunk : refreshChunks) {
        const std::uint8_t* now = snapshot.data() + chunk.start;
        std::uint8_t* before = previousChunks.data() + offset;
        if (std::memcmp(now, before, chunk.length()) != 0) {
            std::memcpy(before, now, chunk.length());
            changed = true;
        }
        offset += chunk.length();
    }
    previousDetection = detected;
    lastRefreshChanged = changed;
}

}  // namespace overseer
