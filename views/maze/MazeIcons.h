#pragma once

namespace overseer {

// Which icon of the sheet stands for which cell code. Codes are the low
// seven bits of a map byte.
namespace maze_icons {

constexpr int kFixtureOpen = 9;      // wall fixture, codes 16..19
constexpr int kFixtureOpenAlt = 10;  // wall fixture, codes 20..23
constexpr int kPileInFixture = 21;
constexpr int kPileOnFloor = 22;
constexpr int kLiftUp = 24;
constexpr int kLiftDown = 25;
constexpr int kClosedDoor = 34;
constexpr int kCarrier = 40;
constexpr int kParty = 41;
constexpr int kWallMark0 = 42;
constexpr int kWallMark1 = 43;
constexpr int kTerminalFace = 44;
constexpr int kLoosePost = 45;
constexpr int kPlate = 47;
constexpr int kLockClosed = 48;
constexpr int kLockOpen = 49;
constexpr int kBarrier = 51;
constexpr int kFog = 52;

// Base icon of an indoor cell.
int indoorBase(int code);
// Base icon of an outdoor cell.
int outdoorBase(int code);
// Overlay of codes 64..79 except 65 and 73; -1 for every other code.
int overlay(int code);

}  // namespace maze_icons
}  // namespace overseer
