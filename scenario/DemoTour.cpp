/*
 * Plays a scripted visit to the demo world once, at construction, and records it as frames that
 * can later be turned back into scenarios. TourScript moves the party one cell per frame, using
 * walks planned on a RAM image of the area as it then stands. Each change to the base stores a new
 * copy of its state, and frames refer to states and visits by index. Exploration is kept as the
 * first frame that saw each cell, per visit. Playback goes through frameAt, which picks a frame
 * for a time, and scenario, which rebuilds that frame.
 */
#include "scenario/DemoTour.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <stdexcept>
#include <string>

#include "game/CellCodes.h"
#include "game/GameLayout.h"
#include "game/GameState.h"

namespace overseer {

namespace {

constexpr int kStationFrames = 12;
// How far around the party cells count as explored.
constexpr int kBaseSight = 2;
// Sight reaches this far along both axes, so it covers a square: 5 × 5 cells in the base, 7 × 7
// outdoors.
constexpr int kOutdoorSight = 3;
// A short look at something, and the pause around using a control.
constexpr int kLook = 4;
constexpr int kBeat = 2;
constexpr std::uint32_t kStartScore = 1200;
// Added for each recorded change of the base, plates included: after three changes the score is
// 1200 + 3 · 25 = 1275.
constexpr std::uint32_t kScoreStep = 25;

constexpr int kDx[4] = {0, 1, 0, -1};  // north, east, south, west
constexpr int kDy[4] = {-1, 0, 1, 0};

// Meant for cells on the grid: with 64 columns, (64, 0) would give 64, the index of (0, 1).
// Callers therefore test isInMaze first.
int cellIndex(int x, int y) { return y * layout::kMazeWidth + x; }

// The facing that looks from one cell to a neighbour (the same facing for
// anything else).
Facing facingTowards(int fromX, int fromY, int toX, int toY, Facing otherwise) {
    const int dx = toX - fromX;
    const int dy = toY - fromY;
    // The sum is 1 for direct neighbours alone: the same cell gives 0, a diagonal 2, and a stair
    // or lift step to another level more. In those cases the party keeps its facing.
    if (std::abs(dx) + std::abs(dy) != 1) return otherwise;
    if (dx == 1) return Facing::East;
    if (dx == -1) return Facing::West;
    return dy < 0 ? Facing::North : Facing::South;
}

// A RAM image with the game state bound to it.
struct Snapshot {
    // Kept beside game, which is attached to this buffer, so that the image lives as long as the
    // state that reads it.
    std::vector<std::uint8_t> ram;
    GameState game;

    // The image has to be attached before detectGame can look for the game in it.
    explicit Snapshot(const ScenarioBuilder& b) : ram(b.build()) {
        game.attach(ram.data());
        game.detectGame();
    }
};

// Cells the party cannot walk onto or through, besides walls: closed doors,
// barriers, shut switch doors and guarded cells not yet opened.
std::vector<bool> obstacleCells(const GameState& g) {
    std::vector<bool> shut(layout::kMazeCells, false);
    auto mark = [&shut](int x, int y) {
        if (isInMaze(x, y)) shut[static_cast<std::size_t>(cellIndex(x, y))] = true;
    };
    // For doors and barriers, (a) is the lock or plate and (b) the cell that is shut; only (b) is
    // marked.
    int ax = 0, ay = 0, bx = 0, by = 0;
    for (int i = 0; i < g.getDoorCount(); ++i) {
        if (g.isDoorValid(i) && !g.isDoorOpen(i)) {
            g.getDoor(i, ax, ay, bx, by);
            mark(bx, by);
        }
        if (g.isBarrierValid(i)) {
            g.getBarrier(i, ax, ay, bx, by);
            mark(bx, by);
        }
    }
    for (int i = 0; i < g.getSwitchDoorCount(); ++i) {
        // A door that still has its trap stands open until the plate is stepped on, so it is no
        // obstacle yet.
        if (g.isSwitchDoorValid(i) && g.hasNoTrap(i)) {
            g.getSwitchDoorCell(i, bx, by);
            mark(bx, by);
        }
    }
    for (int i = 0; i < g.getPanelCount(); ++i) {
        if (g.isTerminalValid(i)) {
            // getTerminal gives the guarded cell first and the terminal second, hence the swapped
            // pairs compared with getDoor.
            g.getTerminal(i, bx, by, ax, ay);
            if (isInMaze(bx, by) && g.isCellUnmarked(bx, by)) mark(bx, by);
        }
    }
    return shut;
}

// The shortest walk between two cells of an area, by the four neighbours and
// (indoors) the stairs and lift stops; empty when there is none.
std::vector<DemoCell> shortestWalk(const GameState& g, bool indoor, DemoCell from, DemoCell to) {
    // Outdoors there are no fixtures to look up, so the list of shut cells is simply all false.
    const std::vector<bool> shut = indoor ? obstacleCells(g) : std::vector<bool>(layout::kMazeCells, false);
    auto free = [&](int x, int y) {
        if (!isInMaze(x, y) || shut[static_cast<std::size_t>(cellIndex(x, y))]) return false;
        const int code = g.getCell(x, y) & cells::kCodeMask;
        if (!indoor) return !GameState::isOutdoorSolidCode(code);
        if (GameState::isSolidCode(code)) return false;
        // A guarded passage can be entered only with a kPassageKey cell next to it, the same rule
        // the route map uses.
        if (code != cells::kGuardedPassage) return true;
        for (int d = 0; d < 4; ++d) {
            const int nx = x + kDx[d];
            const int ny = y + kDy[d];
            if (isInMaze(nx, ny) && (g.getCell(nx, ny) & cells::kCodeMask) == cells::kPassageKey) return true;
        }
        return false;
    };

    std::vector<std::vector<int>> links(layout::kMazeCells);
    auto link = [&](int x1, int y1, int x2, int y2) {
        // Links with an end that is off the grid or shut are dropped here, so the search below can
        // follow them without another test.
        if (free(x1, y1) && free(x2, y2)) {
            links[static_cast<std::size_t>(cellIndex(x1, y1))].push_back(cellIndex(x2, y2));
            links[static_cast<std::size_t>(cellIndex(x2, y2))].push_back(cellIndex(x1, y1));
        }
    };
    if (indoor) {
        for (int y = 0; y < layout::kMazeHeight; ++y) {
            for (int x = 0; x < layout::kMazeWidth; ++x) {
                const int code = g.getCell(x, y) & cells::kCodeMask;
                if (code >= cells::kFirstUpConnector && code <= cells::kLastUpConnector) {
                    int ux = x, uy = y;
                    g.stepUpLevel(ux, uy);
                    link(x, y, ux, uy);
                }
            }
        }
        std::vector<LevelSpan> shafts;
        g.collectLiftShafts(shafts);
        for (const LevelSpan& s : shafts) {
            // Each stop is joined to the one above, then becomes the lower end of the next link.
            int x = s.x, y = s.y;
            for (int stop = 1; stop < s.count; ++stop) {
                int ux = x, uy = y;
                g.stepUpLevel(ux, uy);
                link(x, y, ux, uy);
                x = ux;
                y = uy;
            }
        }
    }

    // A shut start or goal gives an empty walk, just as a missing way does; walkTo turns both into
    // an error.
    if (!free(from.x, from.y) || !free(to.x, to.y)) return {};
    std::vector<int> parent(layout::kMazeCells, -1);
    const int start = cellIndex(from.x, from.y);
    const int goal = cellIndex(to.x, to.y);
    // The start is its own parent. That marks it as reached, and it is the cell where the walk
    // back ends.
    parent[static_cast<std::size_t>(start)] = start;
    std::deque<int> queue{start};
    // Cells are reached in order of distance, so the first way to touch the goal is a shortest one
    // and the search can stop there.
    while (!queue.empty() && parent[static_cast<std::size_t>(goal)] < 0) {
        const int c = queue.front();
        queue.pop_front();
        // Undoes cellIndex: 133 gives x = 133 % 64 = 5 and y = 133 / 64 = 2.
        const int x = c % layout::kMazeWidth;
        const int y = c / layout::kMazeWidth;
        std::vector<int> next;
        for (int d = 0; d < 4; ++d)
            if (free(x + kDx[d], y + kDy[d])) next.push_back(cellIndex(x + kDx[d], y + kDy[d]));
        for (int n : links[static_cast<std::size_t>(c)]) next.push_back(n);
        for (int n : next) {
            if (parent[static_cast<std::size_t>(n)] < 0) {
                parent[static_cast<std::size_t>(n)] = c;
                queue.push_back(n);
            }
        }
    }
    if (parent[static_cast<std::size_t>(goal)] < 0) return {};
    std::vector<DemoCell> walk;
    // Collected from the goal backwards and then reversed. The start is left out, so a walk of n
    // steps holds n cells, and one from a cell to itself is empty.
    for (int c = goal; c != start; c = parent[static_cast<std::size_t>(c)])
        walk.push_back({c % layout::kMazeWidth, c / layout::kMazeWidth});
    std::reverse(walk.begin(), walk.end());
    return walk;
}

}  // namespace

// Writes the tour into a DemoTour, step by step, as a script reads.
class TourScript {
public:
    // Holds references into the tour, so the script must not outlive it.
    explicit TourScript(DemoTour& tour) : tour_(tour), base_(tour.base_) {}

    void noGame(int frames) {
        leave(TourPlace::NoGame);
        for (int i = 0; i < frames; ++i) emit();
    }

    void station(int frames) {
        leave(TourPlace::Station);
        for (int i = 0; i < frames; ++i) emit();
    }

    // The state is stored before the first frame is emitted, because that frame refers to it by
    // index. The score carries on from before.
    void enterBase() {
        place_ = TourPlace::Base;
        state_ = base_.initialState();
        pushState();
        newVisit();
        const DemoCell e = base_.entrance();
        x_ = e.x;
        y_ = e.y;
        facing_ = Facing::South;
        emit();
    }

    void enterOutdoor() {
        place_ = TourPlace::Outdoor;
        tour_state_ = -1;
        newVisit();
        const DemoCell landing = demoOutdoorLanding();
        x_ = landing.x;
        y_ = landing.y;
        facing_ = Facing::East;
        emit();
    }

    void wait(int frames) {
        for (int i = 0; i < frames; ++i) emit();
    }

    // Plans once, on the state at the call. A plate stepped on midway changes the base but not the
    // rest of this walk, so a way through a barrier needs its plate reached by an earlier call.
    void walkTo(DemoCell to) {
        const Snapshot s(current());
        // An empty walk is an error unless the party already stands on the goal.
        const std::vector<DemoCell> walk = shortestWalk(s.game, place_ == TourPlace::Base, {x_, y_}, to);
        if (walk.empty() && !(to == DemoCell{x_, y_}))
            throw std::logic_error("DemoTour: no walk from (" + std::to_string(x_) + ", " + std::to_string(y_) +
                                   ") to (" + std::to_string(to.x) + ", " + std::to_string(to.y) + ")");
        for (const DemoCell& c : walk) {
            facing_ = facingTowards(x_, y_, c.x, c.y, facing_);
            x_ = c.x;
            y_ = c.y;
            // Emitted before the plates act, so the arrival is seen first and its effect in a
            // further frame on the same cell.
            emit();
            if (place_ == TourPlace::Base) stepOnPlates();
        }
    }

    // Walks to where a wall fixture or object is used from and turns to it.
    void goToUse(DemoCell thing) {
        const Snapshot s(current());
        // findAccessCell replaces the thing's cell by the one it is used from; a negative x means
        // there is none.
        int ax = thing.x, ay = thing.y;
        s.game.findAccessCell(ax, ay);
        if (ax < 0) throw std::logic_error("DemoTour: a thing that cannot be used from anywhere");
        walkTo({ax, ay});
        face(thing);
    }

    // Walks next to a floor cell (a code panel) from the side given and
    // turns to it.
    void lookAt(DemoCell thing, Facing from) {
        const int f = static_cast<int>(from);
        // One step back from the thing against the facing.
        static constexpr int kStepX[4] = {1, 0, -1, 0};
        // Indexed by the value of Facing, in another order than kDx and kDy. Entry 1 steps (0,
        // −1), so for a thing at (10, 5) the party stands at (10, 6) and looks north.
        static constexpr int kStepY[4] = {0, -1, 0, 1};
        walkTo({thing.x - kStepX[f], thing.y - kStepY[f]});
        face(thing);
        wait(kLook);
    }

    void face(DemoCell thing) {
        const Facing f = facingTowards(x_, y_, thing.x, thing.y, facing_);
        // Turning costs a frame of its own; when the party already faces the thing, none is added.
        if (f != facing_) {
            facing_ = f;
            emit();
        }
    }

    void takeItem(ItemRef item) {
        const Snapshot s(current());
        int ix = -1, iy = -1;
        s.game.findItem(ix, iy, item.kind, item.id, false);
        if (ix < 0) throw std::logic_error("DemoTour: an item to take that lies nowhere");
        const int code = s.game.getCell(ix, iy) & cells::kCodeMask;
        // An item in a wall fixture is taken from the cell in front of it, any other by walking
        // onto its cell.
        if (code >= cells::kFirstWallFixture && code <= cells::kLastWallFixture)
            goToUse({ix, iy});
        else
            walkTo({ix, iy});
        wait(kBeat);
        state_.taken.push_back(item);
        changed();
        wait(1);
    }

    // The door's key mode is not looked at here, so the script itself has to fetch a clipboard
    // before the door that wants it. Past the walk and turn this adds four frames: two of pause,
    // the change, and one more.
    void openDoor(std::size_t i) {
        goToUse(base_.doors().at(i).lock);
        wait(kBeat);
        state_.doorOpen.at(i) = true;
        changed();
        wait(1);
    }

    void useSwitch(std::size_t i) {
        goToUse(base_.switchDoors().at(i).control);
        wait(kBeat);
        state_.switchDoorOpen.at(i) = true;
        changed();
        wait(1);
    }

    void useTerminal(std::size_t i) {
        goToUse(base_.terminals().at(i).cell);
        wait(kLook);
        state_.terminalUsed.at(i) = true;
        changed();
        wait(1);
    }

private:
    // Plates act as the party arrives on them.
    void stepOnPlates() {
        // The state flags make each plate act once. A trap whose door has already been opened by
        // its switch does nothing.
        const auto& switches = base_.switchDoors();
        for (std::size_t i = 0; i < switches.size(); ++i) {
            if (switches[i].trap == DemoCell{x_, y_} && !state_.trapSprung[i] && !state_.switchDoorOpen[i]) {
                state_.trapSprung[i] = true;
                changed();
            }
        }
        const auto& barriers = base_.barriers();
        for (std::size_t i = 0; i < barriers.size(); ++i) {
            if (barriers[i].plate == DemoCell{x_, y_} && !state_.barrierOpen[i]) {
                state_.barrierOpen[i] = true;
                changed();
            }
        }
    }

    // Callers alter state_ first: pushState copies it as it stands, and the frame emitted next is
    // the first to show it.
    void changed() {
        score_ += kScoreStep;
        pushState();
        emit();
    }

    void pushState() {
        tour_.states_.push_back(state_);
        // Frames up to the next change share this index, so a state is stored per change and not
        // per frame.
        tour_state_ = static_cast<int>(tour_.states_.size()) - 1;
    }

    // Visit −1 makes emit skip exploring, as these places have no maze to uncover.
    void leave(TourPlace place) {
        place_ = place;
        tour_state_ = -1;
        visit_ = -1;
    }

    void newVisit() {
        // A fresh table per visit: INT_MAX marks a cell not seen yet, so each area starts
        // unexplored.
        tour_.firstSeen_.emplace_back(layout::kMazeCells, INT_MAX);
        visit_ = static_cast<int>(tour_.firstSeen_.size()) - 1;
    }

    // The area as it is now, to find the way in.
    ScenarioBuilder current() const { return place_ == TourPlace::Base ? base_.build(state_) : demoOutdoor(); }

    void emit() {
        TourFrame f;
        f.place = place_;
        f.x = x_;
        f.y = y_;
        f.facing = facing_;
        f.visit = visit_;
        f.state = tour_state_;
        f.score = score_;
        // Taken before the push, so it is the index of the very frame being added; explore records
        // it.
        const int index = static_cast<int>(tour_.frames_.size());
        tour_.frames_.push_back(f);
        if (visit_ >= 0) explore(index);
    }

    // Cells around the party become explored: outdoors all within sight,
    // indoors those on the party's own level.
    void explore(int frame) {
        const bool indoor = place_ == TourPlace::Base;
        const int sight = indoor ? kBaseSight : kOutdoorSight;
        const int levelWidth = DemoBase::kLevelWidth;
        const int levelHeight = DemoBase::kLevelHeight;
        auto& seen = tour_.firstSeen_[static_cast<std::size_t>(visit_)];
        for (int y = y_ - sight; y <= y_ + sight; ++y) {
            for (int x = x_ - sight; x <= x_ + sight; ++x) {
                if (!isInMaze(x, y)) continue;
                // Levels lie side by side in the maze, so sight must be cut at their edges: from x
                // = 31, the cells at x = 32 and 33 belong to another level (32 / 32 = 1, 31 / 32 =
                // 0).
                if (indoor && (x / levelWidth != x_ / levelWidth || y / levelHeight != y_ / levelHeight)) continue;
                int& first = seen[static_cast<std::size_t>(cellIndex(x, y))];
                // Coming back to a cell later does not change when it was first seen.
                first = std::min(first, frame);
            }
        }
    }

    DemoTour& tour_;
    const DemoBase& base_;
    TourPlace place_ = TourPlace::NoGame;
    DemoBaseState state_;
    int tour_state_ = -1;
    int visit_ = -1;
    int x_ = 0;
    int y_ = 0;
    Facing facing_ = Facing::South;
    std::uint32_t score_ = kStartScore;
};

// The order of the script matters: each walk is planned through what the earlier steps have
// opened, and one that finds no way throws out of the constructor.
DemoTour::DemoTour() {
    TourScript s(*this);
    const DemoBase& b = base_;
    s.noGame(kNoGameFrames);

    s.station(kStationFrames);

    // Level 1: the clipboard in the hall, the unlocked doors, the code panel.
    s.enterBase();
    s.wait(kBeat);
    s.takeItem({layout::kClipboardKind92, 7});
    s.openDoor(0);
    s.lookAt(b.panels()[0].at, Facing::North);
    s.openDoor(1);
    s.takeItem({layout::kClipboardKind93, 9});
    s.goToUse(b.posts()[0]);
    s.wait(kLook);
    // The room behind the clipboard door, the passage beside the machine.
    s.openDoor(2);
    s.takeItem({layout::kClipboardKind92, 12});
    s.walkTo(b.find(1, 'k'));
    s.wait(kBeat);
    // Up the lift to level 3, past the trap that shuts the switch door.
    s.walkTo(b.find(1, 'L'));
    s.walkTo(b.find(3, 'L'));
    s.takeItem({layout::kTerminalClipboardKind, 0});
    s.useTerminal(0);
    s.walkTo({b.terminals()[0].guarded.x + 3, b.terminals()[0].guarded.y - 4});
    s.wait(kBeat);
    s.lookAt(b.panels()[2].at, Facing::North);
    s.useSwitch(1);
    // Up the stairs to level 4: the far room, the barrier, the other terminal.
    s.walkTo(b.find(3, '6'));
    s.walkTo(b.find(4, 'T'));
    s.openDoor(4);
    s.walkTo(b.farCell());
    s.wait(kLook);
    // Walking onto the plate is all it takes: the barrier opens on arrival.
    s.walkTo(b.barriers()[1].plate);
    s.goToUse(b.posts()[2]);
    s.wait(kLook);
    // The party just goes up to this terminal and looks; without useTerminal the base does not
    // change.
    s.goToUse(b.terminals()[1].cell);
    s.wait(kLook);
    // Down two flights to level 2: the last locked door, the switch door,
    // the post, the barrier, the round-keyed panel.
    s.walkTo(b.find(4, '1'));
    s.walkTo(b.find(2, '5'));
    s.openDoor(3);
    s.walkTo(b.find(2, 'j'));
    s.useSwitch(0);
    s.goToUse(b.posts()[1]);
    s.wait(kLook);
    s.walkTo(b.barriers()[0].plate);
    s.lookAt(b.panels()[1].at, Facing::North);
    s.takeItem({layout::kClipboardKind93, 31});
    // Down the stairs and back to the entrance.
    s.walkTo(b.find(2, '4'));
    s.walkTo(b.find(1, '3'));
    s.walkTo(b.entrance());
    s.wait(kLook);

    s.station(kStationFrames);

    s.enterOutdoor();
    // The round ends on the landing place, where the outdoor visit began.
    for (const DemoCell c : {DemoCell{28, 3},
                             DemoCell{58, 5},
                             DemoCell{60, 28},
                             DemoCell{30, 29},
                             DemoCell{5, 28},
                             DemoCell{3, 13},
                             demoOutdoorLanding()})
        s.walkTo(c);
    s.wait(kBeat);
}

int DemoTour::frameAt(std::int64_t millis, double cellsPerSecond) const {
    // Written as a negated test so that a NaN speed also ends up at frame 0.
    if (!(cellsPerSecond > 0) || millis <= 0) return 0;
    const double steps = std::floor(static_cast<double>(millis) * cellsPerSecond / 1000.0);
    const long long loop = frameCount() - loopStart();
    if (steps < loopStart()) return static_cast<int>(steps);
    // Reduced while still a double, so a long running time is brought below the loop length before
    // it becomes an int.
    const long long past = static_cast<long long>(std::fmod(steps - loopStart(), static_cast<double>(loop)));
    return loopStart() + static_cast<int>(past);
}

ScenarioBuilder DemoTour::scenario(int i) const {
    const TourFrame& f = frame(i);
    ScenarioBuilder b;
    switch (f.place) {
        case TourPlace::NoGame:
            return demoNoGame();
        case TourPlace::Station:
            b = demoStation();
            break;
        case TourPlace::Base:
            b = base_.build(states_[static_cast<std::size_t>(f.state)]);
            break;
        case TourPlace::Outdoor:
            b = demoOutdoor();
            break;
    }
    b.score(f.score);
    // Station frames have no visit and no party cell, so they must return before firstSeen_ is
    // indexed.
    if (f.place == TourPlace::Station) return b;
    b.party(f.x, f.y, f.facing);
    // Clears the explored cells that the built scenario comes with, before those of this visit are
    // put back.
    b.exploreAll(false);
    const auto& seen = firstSeen_[static_cast<std::size_t>(f.visit)];
    // A cell shows from the frame that first saw it: one first seen in frame 40 is hidden in frame
    // 39 and explored from 40 on.
    for (int y = 0; y < layout::kMazeHeight; ++y)
        for (int x = 0; x < layout::kMazeWidth; ++x)
            if (seen[static_cast<std::size_t>(cellIndex(x, y))] <= i) b.explored(x, y);
    return b;
}

}  // namespace overseer
