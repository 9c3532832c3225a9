#pragma once

namespace overseer {

// The kind of place the party is in. The maze view picks its drawing mode and
// the route map its rule set by it: the station has no map, outdoor maps are
// drawn with a simpler rule set, indoor maps have levels, doors and fixtures.
// Unscoped so that it reads as the plain int the views cache.
enum LocationKind : int {
    Station = 0,
    Outdoor = 1,
    Indoor = 2,
};

}  // namespace overseer
