/*
 * Binds the model to the snapshot and supplies the byte readers that the other accessors rest on.
 * The wider reads and the marker comparison go through u8, whose range test turns a bad offset
 * into zeros. Only the result of detectGame is cached, so it must be called again after a refresh.
 */
#include "game/GameState.h"

#include "game/GameLayout.h"

namespace overseer {

using namespace layout;

bool isInMaze(int x, int y) { return x >= 0 && x < kMazeWidth && y >= 0 && y < kMazeHeight; }

void GameState::attach(const std::uint8_t* snapshot) {
    snapshot_ = snapshot;
    gameRunning_ = false;
}

bool GameState::detectGame() {
    gameRunning_ = matches(kGameMarker, kGameMarkerText, kGameMarkerLength);
    return gameRunning_;
}

bool GameState::isGameRunning() const { return gameRunning_; }

LocationKind GameState::getLocationKind() const {
    if (matches(kStationMarker, kStationMarkerText, kStationMarkerLength)) return Station;
    // Indoor areas are stacked levels; the top-left block always belongs to
    // one of them. Outdoors the block table is empty.
    return u8(kLevelBlocks) != 0 ? Indoor : Outdoor;
}

int GameState::getMission() const { return u16(kMission); }

int GameState::getPlanet() const { return s16(kPlanet); }

std::uint32_t GameState::getScore() const { return u32(kScore); }

void GameState::getPartyPosition(int& x, int& y) const {
    x = u16(kPartyX);
    y = u16(kPartyY);
}

// Adding one turns the game's 0 north into 1 and wraps its 3 east to 0. The mask keeps the result
// in 0..3 for any byte, so getCellInFront can index its tables with it.
int GameState::getPartyFacing() const {
    // The game counts clockwise from north; the program counterclockwise
    // from east.
    return (u8(kPartyFacing) + 1) & 3;
}

int GameState::getBaseMode() const { return s16(kBaseMode); }

int GameState::readS16(int offset) const { return s16(offset); }

int GameState::u8(long long offset) const {
    if (snapshot_ == nullptr || offset < 0 || offset >= static_cast<long long>(kSnapshotSize)) return 0;
    return snapshot_[offset];
}

std::span<const std::uint8_t> GameState::bytes(int offset, int length) const {
    // The end is summed in 64 bits, so a large offset plus length cannot overflow and slip past
    // the test.
    if (snapshot_ == nullptr || offset < 0 || length < 0 ||
        static_cast<long long>(offset) + length > static_cast<long long>(kSnapshotSize))
        return {};
    return {snapshot_ + offset, static_cast<std::size_t>(length)};
}

int GameState::u16(long long offset) const { return u8(offset) * 256 + u8(offset + 1); }

int GameState::s16(long long offset) const {
    const int value = u16(offset);
    // 0xFFFE reads as 65534 and becomes -2.
    return value >= 0x8000 ? value - 0x10000 : value;
}

std::uint32_t GameState::u32(long long offset) const {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint32_t>(u8(offset + i));
    return value;
}

bool GameState::matches(int offset, const char* text, int length) const {
    for (int i = 0; i < length; ++i) {
        // Plain char may be signed; the cast makes both sides 0..255. The text's terminator is not
        // compared.
        if (u8(offset + i) != static_cast<unsigned char>(text[i])) return false;
    }
    return true;
}

}  // namespace overseer
