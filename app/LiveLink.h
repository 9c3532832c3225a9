#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "atlas/AtlasKeeper.h"
#include "emulator/SteemMemory.h"
#include "game/GameState.h"
#include "platform/WindowSystem.h"
#include "serve/AtlasDesk.h"
#include "serve/LiveFeed.h"
#include "serve/LiveHostInterface.h"
#include "ui/MouseInterface.h"
#include "ui/TimerInterface.h"
#include "ui/Window.h"
#include "views/maze/GuiMaze.h"
#include "views/monitor/GuiMonitor.h"

namespace overseer {

// The windows' side of the live view (--serve): hands the windows' paints to
// the feed and, when the server wakes the loop, runs its clicks and answers
// its questions on the windows' thread. Built only when the program serves.
//
// It stands between the main window and its handlers: the desktop's pointer
// moves pass through it (so that a pointer lent to a browser for a moment is
// given back where the desktop had it), and each tick of the main window's
// timer, after the view's own, tells the feed the short status the page shows.
class LiveLink final : public LiveHostInterface,
                       private platform::LoopWakeInterface,
                       private MouseInterface,
                       private TimerInterface {
public:
    struct Parts {
        Window* mainWindow;
        Window* monitorWindow;
        // What the main window hands its pointer events and its ticks to.
        MouseInterface* mainMouse;
        TimerInterface* mainTimer;
        GuiMaze* maze;
        GuiMonitor* monitor;
        const GameState* game;
        const SteemMemory* steem;
    };
    using WallClock = std::chrono::system_clock;
    // How long a browser's pointer stays before the desktop's is back.
    static constexpr std::chrono::seconds kPointFor{3};

    LiveLink(LiveFeed& feed, const Parts& parts);
    ~LiveLink();

    LiveLink(const LiveLink&) = delete;
    LiveLink& operator=(const LiveLink&) = delete;

    // LiveHostInterface
    void click(int32_t x, int32_t y) override;
    void point(int32_t x, int32_t y) override;
    std::string stateAccount() override;
    void showWholePictures() override;
    AtlasAnswer atlas(const AtlasAsk& ask) override;

    // The atlas the page shows and edits; none with --no-atlas.
    void setAtlas(AtlasKeeper* keeper);

    // The short account the page shows, as JSON text (also part of
    // /state.json): whether an emulator is read, which, since when not, the
    // game, the place, the party and the strip's options.
    std::string status();

private:
    void onWake() override { feed.onWake(*this); }
    // The desktop's pointer and the main window's timer.
    void mouseMove(int32_t x, int32_t y) override;
    void mouseButton(int32_t buttons) override;
    void tick() override;

    nlohmann::ordered_json statusJson();
    // The pointer is the browser's from now for kPointFor.
    void lendPointer();
    // The desktop's cursor cell (or none) again, and its pointer position.
    void givePointerBack();

    LiveFeed& feed;
    Parts parts;
    // The emulator last read, and when (the last tick that found it attached).
    std::optional<SteemMemory::Attachment> lastAttachment;
    std::optional<WallClock::time_point> lastRead;
    // The desktop's own pointer: where it last moved in the main window, and
    // the cursor cell it had when a browser borrowed the pointer.
    int32_t desktopX = -1;
    int32_t desktopY = -1;
    bool lent = false;
    int desktopCellX = -1;
    int desktopCellY = -1;
    std::chrono::steady_clock::time_point lentUntil{};
    std::unique_ptr<AtlasDesk> atlasDesk;
};

}  // namespace overseer
