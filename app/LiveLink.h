#pragma once

#include <string>

#include "emulator/SteemMemory.h"
#include "game/GameState.h"
#include "platform/WindowSystem.h"
#include "serve/LiveFeed.h"
#include "serve/LiveHostInterface.h"
#include "ui/MouseInterface.h"
#include "ui/Window.h"
#include "views/maze/GuiMaze.h"
#include "views/monitor/GuiMonitor.h"

namespace overseer {

// The windows' side of the live view (--serve): hands the windows' paints to
// the feed and, when the server wakes the loop, runs its clicks and answers
// its questions on the windows' thread. Built only when the program serves.
class LiveLink final : public LiveHostInterface, private platform::LoopWakeInterface {
public:
    struct Parts {
        Window* mainWindow;
        Window* monitorWindow;
        // What the main window hands its pointer events to.
        MouseInterface* mainMouse;
        GuiMaze* maze;
        GuiMonitor* monitor;
        const GameState* game;
        const SteemMemory* steem;
    };
    LiveLink(LiveFeed& feed, const Parts& parts);
    ~LiveLink();

    LiveLink(const LiveLink&) = delete;
    LiveLink& operator=(const LiveLink&) = delete;

    // LiveHostInterface
    void click(int32_t x, int32_t y) override;
    std::string stateAccount() override;
    void showWholePictures() override;

private:
    void onWake() override { feed.onWake(*this); }

    LiveFeed& feed;
    Parts parts;
};

}  // namespace overseer
