#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "atlas/Atlas.h"
#include "atlas/AtlasFile.h"

namespace overseer {

class GameState;

// When to save: at most once every `interval` while something changed, so a
// party walking about costs one write every few seconds, and nothing while
// nothing changes.
class SavePolicy {
public:
    explicit SavePolicy(std::chrono::milliseconds interval) : interval_(interval) {}
    void changed() { pending_ = true; }
    bool pending() const { return pending_; }
    bool due(std::chrono::system_clock::time_point now) const;
    // After each save, whether it worked or not: a folder that cannot be
    // written is tried again an interval later, not on every tick.
    void attempted(std::chrono::system_clock::time_point now, bool saved);

private:
    std::chrono::milliseconds interval_;
    std::chrono::system_clock::time_point lastAttempt_{};
    bool attemptedOnce_ = false;
    bool pending_ = false;
};

// The atlas, its file and when to save it, for the program's tick and exit.
// Each call returns one line for the user, or an empty string; the same
// problem is told once, not at every attempt.
//
//   AtlasKeeper keeper(atlasFilePath(currentAtlasEnvironment()));
//   report(keeper.start(now));
//   every tick:   report(keeper.tick(game, now, snapshotChanged));
//   at any exit:  report(keeper.saveNow(now));
class AtlasKeeper {
public:
    static constexpr std::chrono::milliseconds kSaveInterval{5000};

    explicit AtlasKeeper(std::filesystem::path path, std::string writerId = makeWriterId(),
                         std::chrono::milliseconds interval = kSaveInterval);

    std::string start(std::chrono::system_clock::time_point now);
    // snapshotChanged false: the tick brought nothing new (see Atlas::observe).
    std::string tick(const GameState& game, std::chrono::system_clock::time_point now, bool snapshotChanged = true);
    // Saves whatever was recorded since the last save (exit, signal, window
    // closed, display gone).
    std::string saveNow(std::chrono::system_clock::time_point now);

    // The user changed the atlas (a marker): saved by the same policy as
    // what the tick records.
    void edited() { policy_.changed(); }

    Atlas& atlas() { return atlas_; }
    const AtlasFile& file() const { return file_; }
    const SavePolicy& policy() const { return policy_; }

private:
    std::string tell(const AtlasFile::Outcome& outcome);
    std::string save(std::chrono::system_clock::time_point now);

    Atlas atlas_;
    AtlasFile file_;
    SavePolicy policy_;
    std::string lastTold_;
};

}  // namespace overseer
