#pragma once

#include <array>
#include <cstdint>

#include "route/RouteMap.h"

namespace overseer {

class GameState;

// Fills a RouteMap from the game: which cells can be walked on, the stairs
// and lifts between levels, and (indoors) the obstacles with the places
// where each is dealt with. Made afresh for each refresh.
class RouteMapBuilder {
public:
    void setGameState(const GameState* state) { game_ = state; }

    // An indoor area. doorClipboards: a door that opens with a clipboard
    // sends the route to the clipboard first; terminalClipboards: the same
    // for terminals.
    void buildIndoor(RouteMap& map, bool doorClipboards, bool terminalClipboards);
    // An outdoor area: walls and free ground only.
    void buildOutdoor(RouteMap& map);

private:
    void setScratch(int x, int y, std::uint8_t value);
    void copyScratch(RouteMap& map) const;
    void addLinks(RouteMap& map) const;
    void addTargets(RouteMap& map, bool doorClipboards, bool terminalClipboards);
    void addTarget(RouteMap& map, RouteTarget target) const;

    const GameState* game_ = nullptr;
    std::array<std::uint8_t, RouteMap::kCellCount> scratch_{};
};

}  // namespace overseer
