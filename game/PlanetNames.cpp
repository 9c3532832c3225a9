#include "game/GameState.h"

#include <cstdint>

namespace overseer {

namespace {

// The game spells a planet's name from three syllables picked by a hash of
// the mission, the planet and the terminal's number.
constexpr const char* kSyllables[3][16] = {
    {"VI", "RUP", "YUL", "SCO", "PHY", "RAT", "QUE", "CHA", "SY", "POC", "E", "EX", "DE", "LAP", "EL", "MID"},
    {"SO", "SI", "LE", "NE", "SIC", "THA", "ENE", "INS", "OO", "ES", "GIN", "CEP", "LTE", "PE", "DER", "S"},
    {"DON", "S", "ING", "ST", "Y", "ED", "BERY", "SY", "LUME", "TON", "FAR", "HAM", "KAL", "APE", "BEE", "INK"},
};

}  // namespace

void GameState::getPlanetName(std::string& text, int i) const {
    // h = 1309 (11 M + P) - 295 i + 663 in the game's 32-bit arithmetic;
    // computed unsigned so that it wraps as the game's does.
    const auto mission = static_cast<std::uint32_t>(getMission());
    const auto planet = static_cast<std::uint32_t>(getPlanet());
    const auto terminal = static_cast<std::uint32_t>(i);
    const std::uint32_t wrapped = 1309u * (11u * mission + planet) - 295u * terminal + 663u;
    const auto h = static_cast<std::int32_t>(wrapped);
    text.clear();
    text += kSyllables[0][h & 15];
    text += kSyllables[1][(h >> 4) & 15];
    text += kSyllables[2][(h >> 8) & 15];
}

}  // namespace overseer
