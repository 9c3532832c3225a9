#pragma once

namespace overseer {

// One step of the route as the map draws it: its cell, the lane (pass
// number, later centred on the cells) and whether something is done there.
struct RouteMark {
    int x = 0;
    int y = 0;
    int lane = 0;
    bool hasActions = false;
};

}  // namespace overseer
