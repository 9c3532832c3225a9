#pragma once

#include "scenario/ScenarioBuilder.h"

namespace overseer {

// The busiest indoor area the builder can describe, for benchmarks and for
// loading a running program: four levels of two long corridors each, joined
// by lifts, every fixture table full (32 doors whose keys are clipboards in
// wall niches, 32 barriers, 16 switch doors, half of them with trap plates,
// 8 terminals with their clipboards, 4 posts, 100 wall marks, 8 code panels),
// all 25 lift stops in use, both item lists filled to the end of their areas
// and every cell explored.
//
// The walk from kDenseStart to kDenseGoal runs the length of all eight
// corridors, through every obstacle, taking three lifts; with "Include
// clipboards" it also fetches each key clipboard on the way.
struct DenseIndoor {
    static constexpr int kStartX = 1;
    static constexpr int kStartY = 1;
    static constexpr int kGoalX = 1;
    static constexpr int kGoalY = 25;

    static ScenarioBuilder build();
};

}  // namespace overseer
