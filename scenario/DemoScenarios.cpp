/*
 * Builds ready-made game situations as ScenarioBuilder values, picked by name through
 * demoScenario. The base is drawn as text plans in which single characters mark the places of
 * interest. The DemoBase constructor checks the plans' size and turns the markers into tables of
 * maze coordinates; build() then combines those tables with a DemoBaseState, which says what has
 * been opened, used or taken so far. The plans and tables stay the same from one state to the
 * next, so one DemoBase can produce any number of stages of play. The outdoor, station and no-game
 * situations are set up directly.
 */
#include "scenario/DemoScenarios.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "game/GameLayout.h"

namespace overseer {

namespace {

// Cell codes the plans use besides the builder's own legend.
constexpr int kWall = 0;
constexpr int kFloor = 32;
constexpr int kFaceNorth = 1;  // walls carrying something on one face
constexpr int kFaceSouth = 4;
constexpr int kFaceWest = 8;
constexpr int kFixtureSouth = 16;  // wall fixtures, by the side they open to
constexpr int kFixtureNorth = 18;
constexpr int kSwitchSouth = 20;  // wall switches
constexpr int kSwitchNorth = 22;
constexpr int kCrate = 38;
constexpr int kMachine = 42;
constexpr int kBarrel = 44;
constexpr int kObject = 46;
constexpr int kStairsTop = 48;
constexpr int kStairsTopOther = 49;
constexpr int kStairsMiddle = 50;
constexpr int kStairsBottom = 51;
constexpr int kStairsBottomOther = 52;
constexpr int kStairsBottomThird = 53;
constexpr int kLift = 54;
constexpr int kCodePanel = 0x42;
constexpr int kRoundCodePanel = 0x44;
// RouteMapBuilder lets the party through a code-26 cell only when one of its four neighbours holds
// code 42. On level 1 the P at (23, 7) is open because the X at (24, 7) is kMachine, so the two
// have to stay side by side.
constexpr int kPassage = 26;

// Every level lies in one quarter of the maze; going up from level 1 is 32
// cells east, from level 2 back west and 16 rows south, from level 3 east.
constexpr int kUpX[4] = {32, -32, 32, 0};
// Indexed by level − 1, like kUpX. The last entry is 0 in both because no level lies above level
// 4. These steps must agree with levelOrigin(), or stairs and lifts would lead to the wrong cells.
constexpr int kUpY[4] = {0, 16, 0, 0};

// The plans, one a level, and what their characters stand for. Characters
// with no code here are plain floor markers the code below looks up.
const std::vector<std::vector<std::string>> kPlans = {
    {
        // clang-format off
        "##################v######w######",
        "#.....#...K...#.......#........#",
        "#.....#.......#.......#.....O..#",
        "#.E...#.......#.......#.....j..#",
        "#.....#.......#.......#........#",
        "#.....##Aa########bBx#####.#####",
        "#..............................#",
        "#.....####cCy##########PX##L#3##",
        "#.....#...............#...######",
        "#.....#.........%%....#...######",
        "#.g...#...............#...######",
        "#.....#......r........#...######",
        "#.....#..h............#.k.######",
        "#.....#............@..#...######",
        "#.....#...............#...######",
        "################################",
        // clang-format on
    },
    {
        // clang-format off
        "################################",
        "#.........#....O.....#......R..#",
        "#.........#..........#.........m",
        "#..j......#..r.......#.........#",
        "#.........#..........#.........#",
        "####Dd#########eE#########f#####",
        "#.......................g......#",
        "##5#######.################L#4##",
        "######................##########",
        "######................##########",
        "######..%%......q.....##########",
        "######..%%............##########",
        "######............u...##########",
        "######.......@........##########",
        "######................##########",
        "#####################^##########",
        // clang-format on
    },
    {
        // clang-format off
        "#################n##############",
        "##..K......##........###########",
        "##.........##........###########",
        "##.........##........###########",
        "##.........##........###########",
        "######.#####Q#=#################",
        "#.....................t.s......#",
        "##M#####h######.#######S###L#6##",
        "##########............##########",
        "##########............##########",
        "##########............##########",
        "##########.....r......##########",
        "##########..uu........##########",
        "##########............##########",
        "##########............##########",
        "################################",
        // clang-format on
    },
    {
        // clang-format off
        "################################",
        "#####............#####.......###",
        "#####.....j......#####.......###",
        "#####............#####....O..###",
        "#####............#####.......###",
        "##########Q#=############z######",
        "#......................p.......#",
        "##1###.###########w####Gk####T##",
        "###............#####........####",
        "###............#####........####",
        "###.....%%.....#####........####",
        "###............#####........####",
        "###......r.....#####........####",
        "###............#####......F.####",
        "###............#####........####",
        "################################",
        // clang-format on
    },
};

// One map per level, in the order of kPlans. A character may mean different things on different
// levels: w is kFaceSouth (4) on level 1 but kFaceNorth (1) on level 4.
const std::vector<std::map<char, int>> kLegends = {
    {{'v', kFixtureSouth},
     {'w', kFaceSouth},
     {'x', kFaceSouth},
     {'y', kFaceNorth},
     {'K', kCodePanel},
     {'A', kFixtureSouth},
     {'B', kFixtureSouth},
     {'C', kFixtureNorth},
     {'3', kStairsBottom}},
    {{'R', kRoundCodePanel},
     {'m', kFaceWest},
     {'D', kFixtureSouth},
     {'E', kSwitchSouth},
     {'5', kStairsBottomOther},
     {'4', kStairsTop},
     {'^', kFixtureNorth}},
    {{'n', kFaceSouth},
     {'K', kCodePanel},
     {'Q', kFaceSouth},
     {'=', DemoBase::kGuardedShutCode},
     {'M', kStairsMiddle},
     {'h', kFixtureNorth},
     {'S', kSwitchNorth},
     {'6', kStairsBottomThird}},
    {{'Q', kFaceSouth},
     {'=', DemoBase::kGuardedShutCode},
     {'1', kStairsTopOther},
     {'w', kFaceNorth},
     {'G', kFixtureNorth},
     {'T', kStairsTop}},
};

// Characters every plan shares.
const std::map<char, int> kCommonLegend = {
    {'#', kWall},
    {'.', kFloor},
    {'O', kObject},
    {'@', kObject},
    {'X', kMachine},
    {'P', kPassage},
    {'L', kLift},
    {'%', kCrate},
    {'u', kBarrel},
};

// The level's own legend wins over the shared one. A character in neither, such as the door marker
// a on level 1, becomes floor (32), so a mistyped character in a plan raises no error here. The
// level must be 1 to 4, as the index is not checked.
int codeOf(int level, char c) {
    const auto& own = kLegends[static_cast<std::size_t>(level - 1)];
    if (const auto it = own.find(c); it != own.end()) return it->second;
    if (const auto it = kCommonLegend.find(c); it != kCommonLegend.end()) return it->second;
    return kFloor;
}

// An item is known by its kind and id alone, not by where it lies. Two entries of piles_ or
// carriers_ with the same pair would therefore vanish together once one is taken.
bool isTaken(const DemoBaseState& state, ItemRef item) {
    return std::any_of(state.taken.begin(), state.taken.end(), [&](const ItemRef& t) {
        return t.kind == item.kind && t.id == item.id;
    });
}

// An index past the end reads as false, so a state with short or empty vectors counts as nothing
// opened, sprung or used.
bool flag(const std::vector<bool>& flags, std::size_t i) { return i < flags.size() && flags[i]; }

// 255 lies outside the 64 × 32 maze, so a record filled with it matches no real cell.
constexpr int kUnusedCell = 0xFF;

}  // namespace

// The size checks run before the first find(), whose coordinates are right only if each plan fills
// its 32 × 16 quarter exactly. kPlans and kLegends are themselves set up at program start, so a
// DemoBase must not be made by a static initialiser in another source file, which could run before
// them.
DemoBase::DemoBase() : plans_(kPlans) {
    for (std::size_t l = 0; l < plans_.size(); ++l) {
        if (plans_[l].size() != static_cast<std::size_t>(kLevelHeight))
            throw std::logic_error("DemoBase: a level plan has the wrong number of rows");
        for (const std::string& row : plans_[l])
            if (row.size() != static_cast<std::size_t>(kLevelWidth))
                throw std::logic_error("DemoBase: a level plan row has the wrong width");
    }

    // Doors of the four key modes; their locks open onto the corridor.
    doors_ = {
        {find(1, 'A'), find(1, 'a'), 0, 0},
        {find(1, 'B'), find(1, 'b'), 0, 1},
        {find(1, 'C'), find(1, 'c'), 7, 2},
        {find(2, 'D'), find(2, 'd'), 9, 3},
        {find(4, 'G'), find(4, 'k'), 12, 2},
    };
    // Each entry is the door's cell, its switch and its trap. The first has no trap and blocks
    // from the start; the second shuts only when the party passes t, two cells west of the door.
    // build() tells them apart by a negative trap x.
    switchDoors_ = {
        {find(2, 'e'), find(2, 'E'), {}},
        {find(3, 's'), find(3, 'S'), find(3, 't')},
    };
    barriers_ = {
        {find(2, 'g'), find(2, 'f')},
        {find(4, 'p'), find(4, 'z')},
    };
    // A terminal's place in this list is also the id of its clipboard: id 0 lies in the pile at h
    // on level 3, and id 1 is held by the carrier at r on level 1. Reordering the list means
    // changing those ids too.
    terminals_ = {
        {find(3, 'Q'), find(3, '=')},
        {find(4, 'Q'), find(4, '=')},
    };
    // The clipboards here have to fit the doors with key modes 2 and 3. Key id 7 lies at g and 12
    // at h, both on level 1 and of kind 92 for mode 2; key id 9 lies at v, of kind 93 for mode 3.
    // Changing an id on one side only would leave its door without a clipboard to fetch.
    piles_ = {
        {find(1, 'v'), {{layout::kClipboardKind93, 9}}},
        {find(1, 'j'), {{layout::kPostItemKind, 0}}},
        {find(1, 'g'), {{layout::kClipboardKind92, 7}, {7, 1}}},
        {find(1, 'h'), {{9, 3}, {layout::kClipboardKind92, 12}}},
        {find(1, 'k'), {{12, 4}, {12, 5}, {3, 1}}},
        {find(2, 'j'), {{30, 1}}},
        {find(2, '^'), {{5, 2}, {layout::kClipboardKind93, 31}}},
        {find(3, 'h'), {{layout::kTerminalClipboardKind, 0}}},
        {find(4, 'j'), {{layout::kPostItemKind, 2}, {layout::kClipboardKind92, 44}}},
    };
    carriers_ = {
        {find(1, 'r'), ItemRef{layout::kTerminalClipboardKind, 1}},
        {find(2, 'r'), ItemRef{layout::kPostItemKind, 1}},
        {find(2, 'q'), ItemRef{layout::kClipboardKind92, 30}},
        {find(3, 'r'), std::nullopt},
        {find(4, 'r'), ItemRef{layout::kClipboardKind93, 40}},
    };
    posts_ = {find(1, 'O'), find(2, 'O'), find(4, 'O')};
    marks_ = {
        {find(1, 'w'), 0},
        {find(1, 'x'), 1},
        {find(1, 'y'), 0},
        {find(2, 'm'), 1},
        {find(3, 'n'), 0},
        {find(4, 'w'), 1},
    };
    panels_ = {
        {find(1, 'K'), ScenarioBuilder::codeWordFor(1, 3, 0, 2)},
        {find(2, 'R'), ScenarioBuilder::codeWordFor(3, 2, 1, 0)},
        {find(3, 'K'), ScenarioBuilder::codeWordFor(0, 2, 3, 1)},
    };
}

// Levels fill the maze two to a row: level 3 gives (2 % 2) × 32 = 0 and (2 / 2) × 16 = 16, so its
// plan starts at (0, 16).
DemoCell DemoBase::levelOrigin(int level) {
    return {((level - 1) % 2) * kLevelWidth, ((level - 1) / 2) * kLevelHeight};
}

// Returns maze coordinates, not plan ones. The whole plan is scanned even after a match, because a
// marker that occurs twice must fail just like a missing one. Characters that repeat, such as u or
// % on a level, can therefore never be looked up.
DemoCell DemoBase::find(int level, char marker) const {
    if (level < 1 || level > static_cast<int>(plans_.size())) throw std::logic_error("DemoBase: no such level");
    const DemoCell origin = levelOrigin(level);
    DemoCell found;
    int count = 0;
    const auto& plan = plans_[static_cast<std::size_t>(level - 1)];
    for (int y = 0; y < static_cast<int>(plan.size()); ++y) {
        for (int x = 0; x < static_cast<int>(plan[y].size()); ++x) {
            if (plan[y][x] == marker) {
                found = {origin.x + x, origin.y + y};
                ++count;
            }
        }
    }
    if (count != 1)
        throw std::logic_error(std::string("DemoBase: marker '") + marker + "' is not on its level exactly once");
    return found;
}

DemoBaseState DemoBase::initialState() const {
    DemoBaseState state;
    state.doorOpen.assign(doors_.size(), false);
    state.switchDoorOpen.assign(switchDoors_.size(), false);
    state.trapSprung.assign(switchDoors_.size(), false);
    state.barrierOpen.assign(barriers_.size(), false);
    state.terminalUsed.assign(terminals_.size(), false);
    return state;
}

// The order matters: the plans are laid down first, and the terminals' guarded cells are written
// over them afterwards. Nothing in the DemoBase or the state changes, so the caller can alter its
// state and build again.
ScenarioBuilder DemoBase::build(const DemoBaseState& state) const {
    ScenarioBuilder b;
    b.indoor().mission(kDemoMission).planet(kDemoPlanet).exploreAll();
    b.party(entrance().x, entrance().y, Facing::South);

    for (int level = 1; level <= static_cast<int>(plans_.size()); ++level) {
        const auto& plan = plans_[static_cast<std::size_t>(level - 1)];
        // The legend is set anew for each level before its rows are drawn, since the previous
        // level may have given the same character another code.
        for (const std::string& row : plan)
            for (char c : row) b.legend(c, codeOf(level, c));
        const DemoCell origin = levelOrigin(level);
        b.rows(origin.x, origin.y, plan);
        const int bx = origin.x / layout::kLevelBlockWidth;
        const int by = origin.y / layout::kLevelBlockHeight;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) b.levelBlock(bx + dx, by + dy, level);
        b.levelOffset(level, kUpX[level - 1], kUpY[level - 1]);
    }

    // One lift: its stops on levels 1, 2 and 3, lowest first.
    for (int level = 1; level <= 3; ++level) {
        // The three stops must lie exactly one level step apart, as the route links follow those
        // steps. L is at (27, 7) on level 1; adding (32, 0) gives (59, 7), the L of level 2, and
        // adding (−32, 16) to that gives (27, 23), the L of level 3.
        const DemoCell stop = find(level, 'L');
        b.liftStop(stop.x, stop.y);
    }
    b.liftGap();

    for (std::size_t i = 0; i < doors_.size(); ++i) {
        const Door& d = doors_[i];
        b.door(d.lock.x, d.lock.y, d.cell.x, d.cell.y, d.keyId, d.keyMode, flag(state.doorOpen, i));
    }
    for (std::size_t i = 0; i < switchDoors_.size(); ++i) {
        const SwitchDoor& s = switchDoors_[i];
        // An open switch door still gets its record, filled with unused cells, so that each table
        // entry keeps its number. Once the trap is sprung the record is written without it, which
        // makes the door block from the start instead of waiting for the party to pass.
        if (flag(state.switchDoorOpen, i))
            b.switchDoor(kUnusedCell, kUnusedCell, kUnusedCell, kUnusedCell);
        else if (s.trap.x < 0 || flag(state.trapSprung, i))
            b.switchDoor(s.cell.x, s.cell.y, s.control.x, s.control.y);
        else
            b.switchDoor(s.cell.x, s.cell.y, s.control.x, s.control.y, s.trap.x, s.trap.y);
    }
    for (std::size_t i = 0; i < barriers_.size(); ++i) {
        const Barrier& r = barriers_[i];
        if (flag(state.barrierOpen, i))
            b.barrier(kUnusedCell, kUnusedCell, kUnusedCell, kUnusedCell);
        else
            b.barrier(r.plate.x, r.plate.y, r.cell.x, r.cell.y);
    }
    for (std::size_t i = 0; i < terminals_.size(); ++i) {
        const Terminal& t = terminals_[i];
        b.terminal(t.cell.x, t.cell.y, t.guarded.x, t.guarded.y);
        // Overwrites the code the plan gave this cell. The plan's = is always the shut code, so a
        // used terminal shows only through this write.
        b.cell(t.guarded.x, t.guarded.y, flag(state.terminalUsed, i) ? kGuardedOpenCode : kGuardedShutCode);
    }
    for (const DemoCell& p : posts_) b.post(p.x, p.y);
    for (const Mark& m : marks_) b.wallMark(m.at.x, m.at.y, m.kind);
    for (const Panel& p : panels_) b.codePanel(p.at.x, p.at.y, p.codeWord);

    for (const Pile& p : piles_) {
        std::vector<ItemRef> left;
        for (const ItemRef& item : p.items)
            if (!isTaken(state, item)) left.push_back(item);
        // A pile whose items are all taken is left out altogether, whereas a carrier below stays
        // in place without its item.
        if (!left.empty()) b.pile(p.at.x, p.at.y, left);
    }
    for (const Carrier& c : carriers_) {
        if (c.item && !isTaken(state, *c.item))
            b.carrier(c.at.x, c.at.y, *c.item);
        else
            b.carrier(c.at.x, c.at.y);
    }
    return b;
}

namespace {

// The outdoor area: open ground (code 32 and up is free outdoors), rough
// ground (30) and buildings (0), which the party walks around.
constexpr int kOutdoorRough = 30;
constexpr int kOutdoorGround = 32;
constexpr int kOutdoorPath = 34;

}  // namespace

DemoCell demoOutdoorLanding() { return {6, 5}; }

ScenarioBuilder demoOutdoor() {
    ScenarioBuilder b;
    b.outdoor().mission(kDemoMission).planet(kDemoPlanet).exploreAll();
    // The ground has to be filled first, since each later call draws over what is there. By the
    // same rule the path along row 12, drawn after the buildings, replaces the wall of the one
    // spanning x 30 to 38 and y 8 to 20, leaving a way through it.
    b.fill(kOutdoorGround);
    // Rough ground all round the edge and in a few patches.
    b.rect(0, 0, 63, 0, kOutdoorRough).rect(0, 31, 63, 31, kOutdoorRough);
    b.rect(0, 0, 0, 31, kOutdoorRough).rect(63, 0, 63, 31, kOutdoorRough);
    b.rect(20, 14, 27, 17, kOutdoorRough).rect(44, 3, 47, 9, kOutdoorRough).rect(3, 20, 9, 24, kOutdoorRough);
    // Buildings.
    b.rect(12, 4, 18, 10, kWall).rect(30, 8, 38, 20, kWall).rect(46, 18, 56, 26, kWall).rect(14, 22, 22, 27, kWall);
    // A path along the buildings.
    b.rect(2, 12, 60, 12, kOutdoorPath).rect(40, 2, 40, 29, kOutdoorPath);
    for (const DemoCell o : {DemoCell{25, 5}, DemoCell{8, 16}, DemoCell{58, 14}, DemoCell{28, 27}})
        b.cell(o.x, o.y, kObject);
    b.carrier(24, 6).carrier(42, 25).carrier(10, 28);
    const DemoCell landing = demoOutdoorLanding();
    b.party(landing.x, landing.y, Facing::East);
    return b;
}

ScenarioBuilder demoStation() {
    ScenarioBuilder b;
    b.station().mission(kDemoMission).planet(kDemoPlanet);
    return b;
}

ScenarioBuilder demoBase() {
    const DemoBase base;
    return base.build(base.initialState());
}

ScenarioBuilder demoNoGame() {
    ScenarioBuilder b;
    b.gameRunning(false).outdoor();
    return b;
}

std::vector<std::string> demoScenarioNames() { return {"base", "outdoor", "station", "no-game"}; }

// Names must match exactly, including case; any other gives an empty result rather than an error.
// A new scenario needs a branch here and an entry in demoScenarioNames(), as neither is derived
// from the other.
std::optional<ScenarioBuilder> demoScenario(std::string_view name) {
    if (name == "base") return demoBase();
    if (name == "outdoor") return demoOutdoor();
    if (name == "station") return demoStation();
    if (name == "no-game") return demoNoGame();
    return std::nullopt;
}

}  // namespace overseer
