#include "atlas/Atlas.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "game/GameState.h"

namespace overseer {

namespace {

using namespace layout;

}  // namespace

AtlasTime toAtlasTime(std::chrono::system_clock::time_point t) {
    // A clock set before 1970 (or past what the file holds) gives a time the
    // file can hold all the same.
    return std::clamp<AtlasTime>(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count(), 0, kLatestTime);
}

// Two draws make one 64-bit value, written from its top four bits down: i = 0 shifts by 60, i = 15
// by 0. Leading zeros stay, so the id has 16 digits whatever is drawn.
std::string makeWriterId() {
    std::random_device device;
    const std::uint64_t value = (std::uint64_t{device()} << 32) ^ device();
    static const char digits[] = "0123456789abcdef";
    std::string id(16, '0');
    for (int i = 0; i < 16; ++i) id[static_cast<std::size_t>(i)] = digits[(value >> (60 - 4 * i)) & 15];
    return id;
}

Atlas::Atlas(std::string writerId) : writerId_(std::move(writerId)) {}

void Atlas::countTime(AreaRecord& area, AtlasTime now) {
    const AtlasTime step = now - lastTick_;
    if (step > 0 && step <= kMaxCountedTick) {
        // The file may hold the most there is already: it stays there.
        AtlasTime& spent = area.timeSpent[writerId_];
        spent = spent < kLatestTime - step ? spent + step : kLatestTime;
    }
    if (now > area.lastSeen) area.lastSeen = now;
    lastTick_ = now;
    unsaved_ = true;
}

bool Atlas::observe(const GameState& game, std::chrono::system_clock::time_point clock, bool snapshotChanged) {
    if (!snapshotChanged && current_) {
        const auto visited = areas_.find(*current_);
        if (visited != areas_.end()) {
            countTime(visited->second, toAtlasTime(clock));
            return false;
        }
    }
    const LocationKind kind = game.isGameRunning() ? game.getLocationKind() : Station;
    if (kind != Indoor && kind != Outdoor) {
        // The station or no game: the visit ends; nothing is kept.
        current_.reset();
        return false;
    }
    const AtlasTime now = toAtlasTime(clock);
    const AreaKey key{game.getMission(), game.getPlanet(), kind};
    bool changed = false;

    auto found = areas_.find(key);
    if (found == areas_.end()) {
        found = areas_.emplace(key, AreaRecord{}).first;
        found->second.key = key;
        found->second.firstSeen = now;
        changed = true;
    }
    AreaRecord& area = found->second;

    const bool newVisit = !current_ || *current_ != key;
    if (newVisit) {
        entrancePending_ = true;
        lastTick_ = now;  // a new visit's first tick counts no time
    }
    countTime(area, now);
    current_ = key;

    // 1. The game's tables: compared as they are, copied only when they differ.
    for (std::size_t i = 0; i < kAreaTables.size(); ++i) {
        const auto bytes = game.bytes(kAreaTables[i].offset, kAreaTables[i].size);
        if (bytes.size() != static_cast<std::size_t>(kAreaTables[i].size)) continue;
        std::uint8_t* kept = area.tables.data() + kAreaTableStarts[i];
        if (std::memcmp(kept, bytes.data(), bytes.size()) != 0) {
            std::memcpy(kept, bytes.data(), bytes.size());
            changed = true;
        }
    }

    // 2. The explored cells, joined to every earlier visit's: the game starts
    // its own explored map afresh on each visit.
    const auto seen = game.bytes(kExploredMap, kMazeCells);
    if (seen.size() == static_cast<std::size_t>(kMazeCells)) {
        for (int y = 0; y < kMazeHeight; ++y) {
            std::uint64_t row = 0;
            const std::uint8_t* cells = seen.data() + y * kMazeWidth;
            for (int x = 0; x < kMazeWidth; ++x) row |= static_cast<std::uint64_t>((cells[x] & kExploredBit) != 0) << x;
            std::uint64_t& kept = area.explored[static_cast<std::size_t>(y)];
            if ((row & ~kept) != 0) {
                kept |= row;
                changed = true;
            }
        }
    }

    // 3. The entrance and the trail.
    int x = -1;
    int y = -1;
    game.getPartyPosition(x, y);
    if (isInMaze(x, y)) {
        const AtlasCell here{x, y};
        if (entrancePending_) {
            entrancePending_ = false;
            if (area.entrance != here) {
                area.entrance = here;
                changed = true;
            }
        }
        if (area.trail.empty() || area.trail.back() != here) {
            area.trail.push_back(here);
            while (area.trail.size() > static_cast<std::size_t>(kMaxTrail)) area.trail.pop_front();
            changed = true;
        }
    }
    return changed;
}

bool Atlas::merge(const std::map<AreaKey, AreaRecord>& other) {
    bool changed = false;
    for (const auto& [key, record] : other) {
        auto it = areas_.find(key);
        if (it == areas_.end()) {
            areas_.emplace(key, record);
            changed = true;
        } else if (mergeArea(it->second, record)) {
            changed = true;
        }
    }
    return changed;
}

}  // namespace overseer
