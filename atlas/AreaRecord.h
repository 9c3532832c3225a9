#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "atlas/AreaTables.h"

namespace overseer {

// What the game keys an area by: every base is generated from its mission and
// number alone, so (mission, planet, kind of place) names the same map in any
// session.
struct AreaKey {
    int mission = 0;  // as the game stores it, counted from 0
    int planet = 0;
    int kind = 0;  // LocationKind: Outdoor or Indoor (the station is not kept)
    auto operator<=>(const AreaKey&) const = default;
};

// A cell of the maze.
struct AtlasCell {
    int x = -1;
    int y = -1;
    bool operator==(const AtlasCell&) const = default;
};

// A note the user put on a cell of an area.
enum class MarkerKind { Note, Danger, Loot, Exit, Probe };

// Times are milliseconds since 1970-01-01 UTC (the system clock's), as the
// caller read them.
using AtlasTime = std::int64_t;
// The latest time, and the most time spent, that an atlas file may hold: what
// the program computes from them stays within it too, so that whatever it
// saves it reads back. A quarter of the type, so that a step added to it
// never overflows.
inline constexpr AtlasTime kLatestTime = std::numeric_limits<AtlasTime>::max() / 4;

struct Marker {
    int id = 0;
    int x = 0;
    int y = 0;
    MarkerKind kind = MarkerKind::Note;
    std::string text;  // at most kMaxMarkerText characters (UTF-8)
    // When it was last added, moved or deleted (0 in files written before
    // markers could be edited): of two copies of a marker the later edit wins.
    AtlasTime changed = 0;
    // A deleted marker stays as a tombstone (its id and when it went, its
    // text dropped), so that merging with a copy of the atlas that still has
    // it does not bring it back.
    bool deleted = false;
    bool operator==(const Marker&) const = default;
};

inline constexpr int kMaxMarkerText = 280;
// Live markers of an area; tombstones are kept apart, as many again at most
// (the oldest forgotten first).
inline constexpr int kMaxMarkers = 256;
inline constexpr int kMaxTombstones = 256;
inline constexpr int kMaxTrail = 2000;

// Everything the atlas keeps of one area.
struct AreaRecord {
    AreaKey key;
    // The game's own tables of the area as last seen (kAreaTables, one after
    // the other): the cells, levels, fixtures, items and where the party
    // stood.
    std::vector<std::uint8_t> tables = std::vector<std::uint8_t>(kAreaTableBytes, 0);
    // The explored cells of every visit together: row y, bit x.
    std::array<std::uint64_t, 32> explored{};
    // Where the party stood first on the last visit; x < 0 while unknown.
    AtlasCell entrance;
    AtlasTime firstSeen = 0;
    AtlasTime lastSeen = 0;
    // Time spent in the area, per program that recorded it (its writer id),
    // so that two programs merging their atlases never count a span twice.
    std::map<std::string, AtlasTime> timeSpent;
    // The cells the party stood on, oldest first, the last kMaxTrail of them.
    std::deque<AtlasCell> trail;
    // Live markers and tombstones (deleted), in the order they were added.
    std::vector<Marker> markers;

    bool isExplored(int x, int y) const { return (explored[static_cast<std::size_t>(y)] >> x) & 1; }
    int exploredCount() const;
    // Every writer's time together, at most kLatestTime.
    AtlasTime totalTimeSpent() const;
    int liveMarkerCount() const;
    // The kept bytes of table i of kAreaTables.
    const std::uint8_t* table(std::size_t i) const { return tables.data() + kAreaTableStarts[i]; }

    bool operator==(const AreaRecord&) const = default;
};

// Folds `other` (the same area as another program or an older file holds it)
// into `into`: explored cells are joined; the cells, fixtures, entrance and
// trail come from the one seen last (on a tie, `into` keeps its own); first
// seen is the earlier, last seen the later; time spent is kept per writer, the
// larger count of each writer winning (a writer's own count only grows);
// markers are joined by id, the later edit winning for the same id (on equal
// edit times the record seen last), a tombstone included: a marker deleted in
// one copy stays deleted. Returns true when `into` changed.
bool mergeArea(AreaRecord& into, const AreaRecord& other);

// Forgets the oldest tombstones beyond kMaxTombstones.
void trimTombstones(AreaRecord& area);

}  // namespace overseer
