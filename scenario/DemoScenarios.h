#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scenario/ScenarioBuilder.h"

namespace overseer {

// A cell of the maze; (−1, −1) is none.
struct DemoCell {
    int x = -1;
    int y = -1;
    bool operator==(const DemoCell&) const = default;
};

// What the party has changed in the demo base since it came in. Indexes are
// those of DemoBase's lists (and so of the game's tables).
struct DemoBaseState {
    std::vector<bool> doorOpen;
    std::vector<bool> switchDoorOpen;  // opened by its switch
    std::vector<bool> trapSprung;      // its trap plate has shut the door
    std::vector<bool> barrierOpen;
    std::vector<bool> terminalUsed;  // its guarded cell is marked open
    std::vector<ItemRef> taken;      // items picked up, wherever they lay
};

// The demo's indoor base: four levels of 32 × 16 cells, one in each quarter
// of the maze (level 1 top left, 2 top right, 3 bottom left, 4 bottom right),
// with every kind of thing the map draws: rooms off a corridor on each level,
// three stairways (codes 51-48, 52-50-49, 53-48), a lift of three stops,
// doors of the four key modes with their locks facing the corridor,
// clipboards of kinds 92, 93 and 101 in piles on the floor, in wall fixtures
// and held by carriers, switch doors with and without a trap plate, barriers
// with their plates, terminals guarding cells, code panels, wall marks of
// both kinds, posts with their items and a code-26 passage beside a code-42
// machine.
//
// How the game shows what the party did, as the demo writes it: an open door
// has its open bit; an opened barrier or switch door leaves the game's table
// (its entry is written unused, so the other entries keep their indexes); a
// sprung trap leaves its switch door without a trap (shut until its switch
// is used); a used terminal marks its guarded cell (code 67 becomes 83); an
// item picked up leaves its pile (an emptied pile leaves the list) or its
// carrier's hands.
class DemoBase {
public:
    struct Door {
        DemoCell lock, cell;
        int keyId = 0;
        int keyMode = 0;
    };
    struct SwitchDoor {
        DemoCell cell, control;
        DemoCell trap;  // none when x < 0
    };
    struct Barrier {
        DemoCell plate, cell;
    };
    struct Terminal {
        DemoCell cell, guarded;
    };
    struct Pile {
        DemoCell at;
        std::vector<ItemRef> items;
    };
    struct Carrier {
        DemoCell at;
        std::optional<ItemRef> item;
    };
    struct Mark {
        DemoCell at;
        int kind = 0;
    };
    struct Panel {
        DemoCell at;
        int codeWord = 0;
    };

    static constexpr int kLevelWidth = 32;
    static constexpr int kLevelHeight = 16;
    // The code of a guarded cell while its terminal keeps it shut, and once
    // the terminal has opened it (bit 4 set).
    static constexpr int kGuardedShutCode = 0x43;
    static constexpr int kGuardedOpenCode = 0x53;

    DemoBase();

    DemoBaseState initialState() const;
    // The base as the state leaves it, with everything explored and the party
    // at the entrance; callers set the party and the explored cells.
    ScenarioBuilder build(const DemoBaseState& state) const;

    // Where a marker character of a level's plan lies (levels 1..4); throws
    // std::logic_error when the plan has no such character, or more than one.
    DemoCell find(int level, char marker) const;
    // The top-left cell of level 1..4.
    static DemoCell levelOrigin(int level);

    DemoCell entrance() const { return find(1, 'E'); }
    // A cell in the last room of level 4, behind a locked door.
    DemoCell farCell() const { return find(4, 'F'); }

    const std::vector<Door>& doors() const { return doors_; }
    const std::vector<SwitchDoor>& switchDoors() const { return switchDoors_; }
    const std::vector<Barrier>& barriers() const { return barriers_; }
    const std::vector<Terminal>& terminals() const { return terminals_; }
    const std::vector<Pile>& piles() const { return piles_; }
    const std::vector<Carrier>& carriers() const { return carriers_; }
    const std::vector<DemoCell>& posts() const { return posts_; }
    const std::vector<Mark>& marks() const { return marks_; }
    const std::vector<Panel>& panels() const { return panels_; }

private:
    std::vector<std::vector<std::string>> plans_;
    std::vector<Door> doors_;
    std::vector<SwitchDoor> switchDoors_;
    std::vector<Barrier> barriers_;
    std::vector<Terminal> terminals_;
    std::vector<Pile> piles_;
    std::vector<Carrier> carriers_;
    std::vector<DemoCell> posts_;
    std::vector<Mark> marks_;
    std::vector<Panel> panels_;
};

// An outdoor area: open ground, rough ground and buildings, with a few
// objects and carriers about. The party stands at its landing place.
ScenarioBuilder demoOutdoor();
DemoCell demoOutdoorLanding();
// The party on the station.
ScenarioBuilder demoStation();
// The demo base as the party finds it, all of it explored.
ScenarioBuilder demoBase();
// The Atari before the game has started: no "RATT-DOS" marker.
ScenarioBuilder demoNoGame();

// The names that pick a still scenario ("base", "outdoor", "station",
// "no-game"), and the one that picks it by name (nothing for an unknown name).
std::vector<std::string> demoScenarioNames();
std::optional<ScenarioBuilder> demoScenario(std::string_view name);

// The values every demo scenario shows in the status line.
inline constexpr int kDemoMission = 2;
inline constexpr int kDemoPlanet = 7;

}  // namespace overseer
