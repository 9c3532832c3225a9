#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "atlas/AreaRecord.h"

namespace overseer {

class GameState;

// Every area the party has seen, as the tick decoded it. It reads nothing of
// its own: observe() takes the GameState the tick already refreshed, and the
// time the caller read from the clock.
class Atlas {
public:
    // A tick that comes later than this after the one before is not counted
    // as time spent (the program was stopped, the machine slept).
    static constexpr AtlasTime kMaxCountedTick = 10000;

    // writerId names this program among those that share the atlas file
    // (see makeWriterId).
    explicit Atlas(std::string writerId);

    // Records what the party sees now, while the game runs and the party is
    // indoors or outdoors (the station and "no game" only end the current
    // visit). Returns true when anything recorded changed other than the
    // times: a new area, cells, fixtures or items, newly explored cells, a new
    // entrance or a step of the trail. A tick that changes nothing copies
    // nothing. snapshotChanged false says that the tick brought no byte that
    // the last one did not: the visit then goes on and only its time counts,
    // with nothing compared.
    bool observe(const GameState& game, std::chrono::system_clock::time_point now, bool snapshotChanged = true);

    // Folds another atlas into this one (area by area, by mergeArea); returns
    // true when this one changed.
    bool merge(const std::map<AreaKey, AreaRecord>& other);

    const std::map<AreaKey, AreaRecord>& areas() const { return areas_; }
    std::map<AreaKey, AreaRecord>& areas() { return areas_; }
    const std::string& writerId() const { return writerId_; }
    // The area of the current visit, if any.
    std::optional<AreaKey> currentArea() const { return current_; }
    // True once anything (times included) was recorded since the last call
    // of markSaved: there is something for an exit save to write.
    bool unsaved() const { return unsaved_; }
    void markSaved() { unsaved_ = false; }

private:
    // The time since the last tick, added to the area's time spent.
    void countTime(AreaRecord& area, AtlasTime now);

    std::string writerId_;
    std::map<AreaKey, AreaRecord> areas_;
    std::optional<AreaKey> current_;
    AtlasTime lastTick_ = 0;
    bool entrancePending_ = false;
    bool unsaved_ = false;
};

// A fresh random writer id (16 hexadecimal digits).
std::string makeWriterId();

AtlasTime toAtlasTime(std::chrono::system_clock::time_point t);

}  // namespace overseer
