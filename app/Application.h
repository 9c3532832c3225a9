#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/LiveLink.h"
#include "app/MonitorPacer.h"
#include "app/Options.h"
#include "atlas/AtlasKeeper.h"
#include "emulator/RamSnapshot.h"
#include "emulator/SteemMemory.h"
#include "game/GameState.h"
#include "platform/WindowSystem.h"
#include "ui/Window.h"
#include "views/maze/GuiMaze.h"
#include "views/maze/RefreshInterface.h"
#include "views/monitor/GuiMonitor.h"

namespace overseer {

// Owns every long-lived object of the program. Its constructor is the whole
// start-up: any failure throws std::runtime_error with the message the user
// sees. Members are built in the order they are declared and destroyed in
// reverse.
class Application : public RefreshInterface {
public:
    // Show command that run gives the windows when the platform passes none.
    static constexpr int kShowNormal = 1;

    // Throws std::runtime_error: "Cannot register window class name.",
    // "Cannot create window.", "Cannot find or open STEem process.",
    // "Cannot find Atari memory zone in STEem.", "Cannot load pictures.",
    // "Cannot read STEem memory.", "Cannot initialise GUI." or
    // "Cannot initialise GUI (monitor).".
    // With a feed (--serve) the windows' paints and the server's requests
    // pass through it.
    explicit Application(platform::ModuleInstance instance, const Options& options = {}, LiveFeed* liveFeed = nullptr);

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Shows both windows and runs the message loop until a window is closed;
    // returns the loop's code (0 when a window was closed).
    int run(int showCommand);

    // Saves what the atlas recorded since its last save (every way the
    // program ends: a window closed, a request to end, the display gone).
    void saveAtlas();

    // Brings the snapshot up to date from the emulator and runs the game
    // detection on it: true when the game runs. Called on every main tick.
    bool refresh() override;
    // False when the last refresh left the snapshot byte for byte as it was
    // (the three chunks unchanged, no whole copy) and the detection unchanged.
    bool snapshotChanged() const override { return lastRefreshChanged; }

    const RamSnapshot& ramSnapshot() const { return snapshot; }
    const GameState& gameState() const { return game; }
    Window& mainWin() { return mainWindow; }
    Window& monitorWin() { return monitorWindow; }

private:
    // The main window's events: the maze view gets them all; what may change
    // the monitor's picture wakes the monitor.
    class MainEvents final : public TimerInterface, public MouseInterface {
    public:
        explicit MainEvents(Application& a) : app(a) {}
        void tick() override;
        void mouseMove(int32_t x, int32_t y) override;
        void mouseButton(int32_t buttons) override;

    private:
        Application& app;
        bool pressedSinceTick = false;
    };

    Window mainWindow;
    Window monitorWindow;
    SteemMemory steem;
    GameState game;
    // The maze view and then the monitor view: built at start-up step 4,
    // initialised and attached at step 8 (see the constructor).
    GuiMaze maze;
    GuiMonitor monitor;
    RamSnapshot snapshot;
    static constexpr std::size_t kRefreshChunkBytes =
        refreshChunks[0].length() + refreshChunks[1].length() + refreshChunks[2].length();
    // What the three chunks held after the previous refresh, to tell a tick
    // that brought nothing new from one that did.
    // (On the heap: the application itself lives on the entry point's stack.)
    std::vector<std::uint8_t> previousChunks = std::vector<std::uint8_t>(kRefreshChunkBytes);
    bool previousDetection = false;
    bool lastRefreshChanged = true;
    MainEvents mainEvents{*this};
    // The monitor's timer sleeps while nothing it shows can change.
    MonitorPacer monitorPacer;
    // The live view's link to the windows; none unless the program serves.
    std::unique_ptr<LiveLink> live;
    // Every area the party has seen, fed by the main tick; none with
    // --no-atlas or when no data folder is known.
    std::unique_ptr<AtlasKeeper> atlas;

    // Compares the chunks with the previous refresh's and keeps them.
    void noteChanges(bool copiedAll, bool detected);
};

}  // namespace overseer
