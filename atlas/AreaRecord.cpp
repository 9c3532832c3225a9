/*
 * Derives totals from an area's record and merges two records of the same area. mergeArea leans on
 * liveMarkerCount to hold the marker limit while markers come in, then on trimTombstones to drop
 * surplus deletions. No state is kept outside the records passed in.
 */
#include "atlas/AreaRecord.h"

#include <algorithm>
#include <bit>

namespace overseer {

int AreaRecord::exploredCount() const {
    int n = 0;
    // One bit is one cell, so 32 rows of 64 bits give 2048 at most.
    for (std::uint64_t row : explored) n += std::popcount(row);
    return n;
}

AtlasTime AreaRecord::totalTimeSpent() const {
    AtlasTime total = 0;
    // Up to 4096 writers of up to kLatestTime each would overflow the sum.
    for (const auto& [writer, spent] : timeSpent) total += std::clamp(spent, AtlasTime{0}, kLatestTime - total);
    return total;
}

int AreaRecord::liveMarkerCount() const {
    return static_cast<int>(std::count_if(markers.begin(), markers.end(), [](const Marker& m) { return !m.deleted; }));
}

void trimTombstones(AreaRecord& area) {
    int tombstones = static_cast<int>(area.markers.size()) - area.liveMarkerCount();
    while (tombstones > kMaxTombstones) {
        auto oldest = area.markers.end();
        // Each erase invalidates the iterators, so the search starts afresh. Among equal times the
        // one nearest the front goes, and the rest keep their order.
        for (auto it = area.markers.begin(); it != area.markers.end(); ++it)
            if (it->deleted && (oldest == area.markers.end() || it->changed < oldest->changed)) oldest = it;
        area.markers.erase(oldest);
        --tombstones;
    }
}

bool mergeArea(AreaRecord& into, const AreaRecord& other) {
    const AreaRecord before = into;
    for (std::size_t y = 0; y < into.explored.size(); ++y) into.explored[y] |= other.explored[y];
    // Taken before lastSeen is raised below: the choice of tables and the tie between equal marker
    // edits both need the old value.
    const bool otherLater = other.lastSeen > into.lastSeen;
    if (otherLater) {
        into.tables = other.tables;
        into.entrance = other.entrance;
        into.trail = other.trail;
    }
    for (const auto& [writer, spent] : other.timeSpent) {
        AtlasTime& mine = into.timeSpent[writer];
        if (spent > mine) mine = spent;
    }
    // Live markers are recounted for each one: with 255 here and two new live ones coming, the
    // first enters and the second is left out.
    for (const Marker& marker : other.markers) {
        auto it = into.markers.begin();
        while (it != into.markers.end() && it->id != marker.id) ++it;
        if (it == into.markers.end()) {
            if (marker.deleted || into.liveMarkerCount() < kMaxMarkers) into.markers.push_back(marker);
        } else if (marker.changed > it->changed || (marker.changed == it->changed && otherLater)) {
            // A marker brought back to life counts against the limit too.
            if (marker.deleted || !it->deleted || into.liveMarkerCount() < kMaxMarkers) *it = marker;
        }
    }
    trimTombstones(into);
    if (other.firstSeen < into.firstSeen) into.firstSeen = other.firstSeen;
    if (otherLater) into.lastSeen = other.lastSeen;
    return !(into == before);
}

}  // namespace overseer
