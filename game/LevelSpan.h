#pragma once

namespace overseer {

// A vertical connection through the stacked levels of an indoor area: its
// lowest cell and the number of levels it spans (1 for a cell that connects
// nothing).
struct LevelSpan {
    int x = 0;
    int y = 0;
    int count = 1;

    friend bool operator==(const LevelSpan&, const LevelSpan&) = default;
};

}  // namespace overseer
