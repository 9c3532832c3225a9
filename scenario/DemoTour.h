#pragma once

#include <cstdint>
#include <vector>

#include "scenario/DemoScenarios.h"
#include "scenario/ScenarioBuilder.h"

namespace overseer {

// Where the party is during a frame of the tour.
enum class TourPlace { NoGame, Station, Base, Outdoor };

// One step of the tour: what the RAM shows for 1 / cells-per-second seconds.
struct TourFrame {
    TourPlace place = TourPlace::NoGame;
    int x = 0;
    int y = 0;
    Facing facing = Facing::South;
    int visit = -1;  // the visit of an area it belongs to (explored cells), or −1
    int state = -1;  // the base's state during it, or −1 outside the base
    std::uint32_t score = 0;
};

// The demo's scripted tour, pure code: given a time, the RAM image of the game
// at that moment. A few seconds without any game first; then, over and over:
// the station, a walk through the demo base, the station again and a walk
// outdoors. In the base the party walks a step at a time, turning to face
// where it goes, the explored cells growing around it; it picks clipboards
// up, opens doors at their locks, uses switches and a terminal, springs a
// trap plate, steps on barrier plates, rides the lift and takes the stairs.
class DemoTour {
public:
    static constexpr double kCellsPerSecond = 3.0;
    // Frames with no game at all, once, before the first loop.
    static constexpr int kNoGameFrames = 9;

    DemoTour();

    int frameCount() const { return static_cast<int>(frames_.size()); }
    // The frame the tour comes back to after the last one.
    int loopStart() const { return kNoGameFrames; }
    const TourFrame& frame(int i) const { return frames_[static_cast<std::size_t>(i)]; }
    // The frame shown at a time since the start of the tour, at a pace of
    // cellsPerSecond steps a second (anything not above 0 stands still on
    // the first frame).
    int frameAt(std::int64_t millis, double cellsPerSecond = kCellsPerSecond) const;

    ScenarioBuilder scenario(int frame) const;
    std::vector<std::uint8_t> ram(int frame) const { return scenario(frame).build(); }

    const DemoBase& base() const { return base_; }
    const DemoBaseState& baseState(int stateIndex) const { return states_[static_cast<std::size_t>(stateIndex)]; }

private:
    friend class TourScript;

    DemoBase base_;
    std::vector<TourFrame> frames_;
    std::vector<DemoBaseState> states_;
    // For each visit of an area, the frame in which each cell was first
    // explored (past the last frame when never).
    std::vector<std::vector<int>> firstSeen_;
};

}  // namespace overseer
