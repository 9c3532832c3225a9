#pragma once

namespace overseer {

// How the maze view has the snapshot brought up to date on each tick: the
// application implements it. The views library cannot call the application
// directly (the application is built on top of it).
class RefreshInterface {
public:
    // Refresh the snapshot from the emulator; true when the game was detected.
    virtual bool refresh() = 0;

protected:
    ~RefreshInterface() = default;
};

} // namespace overseer
