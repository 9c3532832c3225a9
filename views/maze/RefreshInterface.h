#pragma once

namespace overseer {

// How the maze view has the snapshot brought up to date on each tick: the
// application implements it. The views library cannot call the application
// directly (the application is built on top of it).
class RefreshInterface {
public:
    // Refresh the snapshot from the emulator; true when the game was detected.
    virtual bool refresh() = 0;
    // Whether the last refresh may have changed anything the views read: false
    // only when it is known that the snapshot holds exactly the bytes it held
    // before and the game's detection gave the same answer. A refresh that
    // cannot tell says true, and the view rebuilds.
    virtual bool snapshotChanged() const { return true; }

protected:
    ~RefreshInterface() = default;
};

}  // namespace overseer
