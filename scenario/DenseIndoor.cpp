#include "scenario/DenseIndoor.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace overseer {

namespace {

constexpr int kFloor = 32;
constexpr int kFacesSouth = 16;  // a wall fixture used from the cell below it
constexpr int kFacesNorth = 18;  // a wall fixture used from the cell above it
constexpr int kLift = 54;

constexpr int kFirstX = 1;
constexpr int kLastX = 62;

// The eight corridors in walking order: row and direction.
struct Corridor {
    int y;
    bool east;
};
constexpr std::array<Corridor, 8> kCorridors = {{
    {1, true},
    {4, false},  // level 1
    {12, true},
    {9, false},  // level 2
    {17, true},
    {20, false},  // level 3
    {28, true},
    {25, false},  // level 4
}};

// The connector between the two corridors of each level, at the east end.
constexpr std::array<int, 4> kConnectorTopRows = {2, 10, 18, 26};

// The lifts the walk takes (at the west end, each pair one shaft), then the
// four halls between the levels, each a row walled off from the corridors
// and crossed by lift shafts from level 1 to 4.
constexpr std::array<int, 6> kRouteLiftRows = {4, 12, 9, 17, 20, 28};
constexpr std::array<int, 4> kHallRows = {6, 14, 22, 30};
constexpr int kHallFirstX = 8;
constexpr int kHallLastX = 56;
constexpr std::array<int, 4> kHallShaftColumns = {10, 20, 30, 40};
constexpr int kShortShaftColumn = 50;  // three stops: the table holds 25

// Each corridor holds eleven obstacles five cells apart from the fifth cell
// on: a door (D), a barrier (B), a switch door (S) or a terminal (T).
constexpr int kSlotCount = 11;
constexpr int kSlotWidth = 5;
constexpr int kFirstSlotStep = 4;
constexpr char kSlotPlan[kSlotCount + 1] = "DBSDBDTBSDB";

int stepX(const Corridor& c, int step) { return c.east ? kFirstX + step : kLastX - step; }

}  // namespace

ScenarioBuilder DenseIndoor::build() {
    ScenarioBuilder s;
    s.indoor().fill(0).exploreAll().mission(3).planet(17).score(123456);
    s.party(kStartX, kStartY, Facing::East);

    // Levels: one per row of blocks, each eight rows below the one beneath it.
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 4; ++bx) s.levelBlock(bx, by, by + 1);
    for (int level = 1; level <= 3; ++level) s.levelOffset(level, 0, 8);

    for (const Corridor& c : kCorridors) s.rect(kFirstX, c.y, kLastX, c.y, kFloor);
    for (const int top : kConnectorTopRows) s.rect(kLastX, top, kLastX, top + 1, kFloor);
    for (const int y : kHallRows) s.rect(kHallFirstX, y, kHallLastX, y, kFloor);

    for (const int y : kRouteLiftRows) {
        s.cell(kFirstX, y, kLift);
        s.liftStop(kFirstX, y);
    }
    for (const int x : kHallShaftColumns)
        for (const int y : kHallRows) {
            s.cell(x, y, kLift);
            s.liftStop(x, y);
        }
    for (int i = 0; i < 3; ++i) {
        s.cell(kShortShaftColumn, kHallRows[static_cast<std::size_t>(i)], kLift);
        s.liftStop(kShortShaftColumn, kHallRows[static_cast<std::size_t>(i)]);
    }
    for (const int y : kHallRows) s.post(12, y);

    // The obstacles, in walking order. The wall above a corridor holds the
    // clipboard niches, the wall below it the locks, switches and terminals.
    int doors = 0, switches = 0, terminals = 0, panels = 0, marks = 0;
    std::vector<std::pair<int, int>> freeFloor;
    for (const Corridor& c : kCorridors) {
        const int above = c.y - 1;
        const int below = c.y + 1;
        for (int j = 0; j < kSlotCount; ++j) {
            const int s0 = kFirstSlotStep + j * kSlotWidth;
            const int x0 = stepX(c, s0);
            const int x2 = stepX(c, s0 + 2);
            const int x4 = stepX(c, s0 + 4);
            freeFloor.emplace_back(x0, c.y);
            switch (kSlotPlan[j]) {
                case 'D': {
                    const int mode = 2 + (doors & 1);
                    const int keyId = doors + 1;
                    s.cell(x0, above, kFacesSouth).pile(x0, above, {{92 + (mode & 1), keyId}});
                    s.cell(x2, below, kFacesNorth).door(x2, below, x4, c.y, keyId, mode);
                    ++doors;
                    break;
                }
                case 'B':
                    s.barrier(stepX(c, s0 + 1), c.y, stepX(c, s0 + 3), c.y);
                    break;
                case 'S':
                    s.cell(x0, below, kFacesNorth);
                    if (switches % 2 == 0)
                        s.switchDoor(x4, c.y, x0, below, x2, c.y);
                    else
                        s.switchDoor(x4, c.y, x0, below);
                    ++switches;
                    break;
                case 'T':
                    s.cell(x0, above, kFacesSouth).pile(x0, above, {{101, terminals}});
                    s.cell(x2, below, kFacesNorth).terminal(x2, below, x4, c.y);
                    ++terminals;
                    break;
            }
            // Code panels and wall marks on the walls left bare.
            if (kSlotPlan[j] != 'D' && kSlotPlan[j] != 'T' && panels < 8) {
                s.cell(x2, above, kFacesSouth)
                    .codePanel(
                        x2,
                        above,
                        ScenarioBuilder::codeWordFor(panels % 4, (panels + 1) % 4, (panels + 2) % 4, (panels + 3) % 4));
                ++panels;
            }
            for (const int y : {above, below})
                if (marks < 100) s.wallMark(x4, y, marks++ % 3);
        }
    }

    // Fill both item lists to the end of their areas: piles of five items,
    // then smaller ones for what is left.
    int perPile = 5;
    for (std::size_t i = 0; perPile > 0; ++i) {
        const auto [x, y] = freeFloor[i % freeFloor.size()];
        std::vector<ItemRef> items;
        for (int k = 0; k < perPile; ++k)
            items.push_back(
                ItemRef{static_cast<int>(1 + (i * 7 + static_cast<std::size_t>(k)) % 90), static_cast<int>(i)});
        try {
            s.pile(x, y, items);
        } catch (const std::length_error&) {
            --perPile;
        }
    }
    for (int i = 0;; ++i) {
        const int y = kHallRows[static_cast<std::size_t>(i % 4)];
        const int x = kHallFirstX + 1 + (i / 4) % (kHallLastX - kHallFirstX - 1);
        try {
            if (i < 17)
                s.carrier(x, y, ItemRef{40 + i, i});
            else
                s.carrier(x, y);
        } catch (const std::length_error&) {
            break;
        }
    }
    return s;
}

}  // namespace overseer
