#pragma once

// What the game's cell codes mean, as far as the map, the route and the views
// tell them apart. A cell byte's low seven bits are its code; the eighth is
// not part of it.
namespace overseer::cells {

inline constexpr int kCodeMask = 0x7F;

// Codes 0..15 are wall faces, by bit 0 north, 1 east, 2 south, 3 west; the
// faces carry the wall marks.
inline constexpr int kFaceBitsMask = 0x0F;
inline constexpr int kWallMarkLimit = 16;
// Wall fixtures (doors' locks, switches, terminals) open to one side.
inline constexpr int kFirstWallFixture = 16;
inline constexpr int kLastWallFixture = 23;
// The first code that is not solid indoors: a passage that is only open
// beside a kPassageKey cell.
inline constexpr int kGuardedPassage = 26;
inline constexpr int kOutdoorFirstFree = 32;
inline constexpr int kPassageKey = 42;
// A solid object used from beside it: the post.
inline constexpr int kPost = 46;
// Connector pieces between levels: two tops, a middle and three bottoms.
inline constexpr int kConnectorTop1 = 48;
inline constexpr int kConnectorTop2 = 49;
inline constexpr int kConnectorMiddle = 50;
inline constexpr int kConnectorBottom1 = 51;
inline constexpr int kConnectorBottom3 = 53;
// The pieces that reach one level up (the middle and the bottom ends).
inline constexpr int kFirstUpConnector = kConnectorMiddle;
inline constexpr int kLastUpConnector = kConnectorBottom3;
inline constexpr int kLiftCell1 = 54;
inline constexpr int kLiftCell2 = 55;

}  // namespace overseer::cells
