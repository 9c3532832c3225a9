/*
 * Pins the spelling of generated planet names by building a RAM image, attaching a GameState to it
 * and asking for the name by terminal number. One helper does this for the three tests, which
 * check fixed spellings, independence from the rest of the game's state, and the length bounds at
 * extreme inputs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/GameState.h"
#include "scenario/ScenarioBuilder.h"

namespace overseer {
namespace {

std::string nameOf(int mission, int planet, int terminal, ScenarioBuilder b = ScenarioBuilder()) {
    // Mission and planet are set last, on the helper's own copy of the builder, so they override
    // what the caller's scenario held.
    const auto ram = b.mission(mission).planet(planet).build();
    GameState game;
    game.attach(ram.data());
    // Stale text makes an exact comparison fail if the name is appended instead of replacing it.
    std::string text = "left over";
    game.getPlanetName(text, terminal);
    return text;
}

TEST(PlanetNames, KnownNames) {
    struct Case {
        int mission, planet, terminal;
        const char* name;
    } cases[] = {
        // clang-format off
        {0, 0, 0, "CHAESING"},
        {0, 0, 1, "VIINSS"},
        {0, 0, 7, "QUEOOFAR"},     // h = -1402
        {0, 1, 0, "PHYCEPSY"},
        {1, 0, 0, "QUEPEFAR"},
        // clang-format on
        // h = 1309 (11 * 65535 - 2) - 295 * 3 + 663 = 943635625 = 0x383EBCA9
        {65535, -2, 3, "POCGINKAL"},
        // h = 663 + 885 = 0x60C
        {0, 0, -3, "DESOBERY"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameOf(c.mission, c.planet, c.terminal), c.name) << c.mission << " " << c.planet << " " << c.terminal;
}

TEST(PlanetNames, DependOnlyOnMissionPlanetAndTerminal) {
    ScenarioBuilder busy;
    busy.fill(50).terminal(1, 2, 3, 4).door(1, 1, 1, 2, 7, 2).score(123456).party(9, 9, Facing::South);
    for (int t = 0; t < 8; ++t) EXPECT_EQ(nameOf(2, 5, t, busy), nameOf(2, 5, t)) << t;
}

TEST(PlanetNames, ExtremeInputsStillSpellANameOfAtMostTenLetters) {
    for (int mission : {0, 1, 65535})
        for (int planet : {-32768, -1, 0, 32767})
            for (int terminal : {-2147483647 - 1, -1, 0, 7, 2147483647}) {
                // Sixty combinations; INT_MIN is written as a subtraction because 2147483648 does
                // not fit an int.
                const std::string name = nameOf(mission, planet, terminal);
                EXPECT_GE(name.size(), 3u);
                EXPECT_LE(name.size(), 10u);
            }
}

}  // namespace
}  // namespace overseer
