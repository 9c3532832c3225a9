#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/LevelSpan.h"
#include "game/LocationKind.h"

namespace overseer {

// True when (x, y) lies on the 64 x 32 maze grid.
bool isInMaze(int x, int y);

// A read-only view of the game's variables inside the 1 MiB snapshot of the
// Atari's RAM. It owns no copy of anything: every answer is read from the
// snapshot when asked, so one GameState serves the whole run and always shows
// the latest refresh.
//
// The snapshot is outside input: whatever its bytes, no accessor reads outside
// it (a byte beyond it reads as 0) and every walk ends. Cells taken from the
// game's tables may lie off the grid (coordinates up to 255); the accessors
// still answer, and callers tell such cells apart with isInMaze. Before attach
// every byte reads as 0.
//
// Pairs come back through out-parameters, x then y. Cells are x = column
// 0..63, y = row 0..31, y growing southward.
class GameState {
public:
    GameState() = default;

    // ---- Binding and the scalar variables ---------------------------------

    // Binds to the first byte of the 1,048,576-byte snapshot (not owned) and
    // forgets the last detection.
    void attach(const std::uint8_t* snapshot);

    // Looks for "RATT-DOS" where the game keeps it; caches and returns the
    // answer.
    bool detectGame();
    // The answer of the last detectGame.
    bool isGameRunning() const;

    // Station when "STATION" stands at its place, otherwise Indoor when the
    // top-left level block holds a level, else Outdoor.
    LocationKind getLocationKind() const;

    int getMission() const;          // u16, counted from 0
    int getPlanet() const;           // s16
    std::uint32_t getScore() const;  // u32
    void getPartyPosition(int& x, int& y) const;
    // 0 east, 1 north, 2 west, 3 south (the game stores 0 north, 1 west,
    // 2 south, 3 east).
    int getPartyFacing() const;
    // While 2 or more, doors, barriers, switch doors and terminals are out of
    // play for the maze view and the route map.
    int getBaseMode() const;
    // Signed big-endian 16-bit value at any snapshot offset.
    int readS16(int offset) const;
    // The snapshot's bytes [offset, offset + length) as they are, for a
    // caller that keeps a copy of whole tables (the atlas); empty before
    // attach or when the range leaves the snapshot.
    std::span<const std::uint8_t> bytes(int offset, int length) const;

    // ---- The maze map ------------------------------------------------------

    // The whole map byte (the cell code is its low seven bits).
    int getCell(int x, int y) const;
    bool isUnexplored(int x, int y) const;
    static bool isSolidCode(int code);
    bool isSolidCell(int x, int y) const;
    static bool isOutdoorSolidCode(int code);
    // Bit 4 of the map byte clear: a terminal's guarded cell is still shut.
    bool isCellUnmarked(int x, int y) const;
    // Level (1..4, 0 for none) of the 16 x 8 block holding the cell.
    int getLevel(int x, int y) const;
    // Moves the cell to the one directly above it / below it, by the
    // displacement of the level its block belongs to. No bounds applied.
    void stepUpLevel(int& x, int& y) const;
    void stepDownLevel(int& x, int& y) const;
    // The floor cell from which the fixture at (x, y) is used, or (-1, -1).
    void findAccessCell(int& x, int& y) const;
    // One step toward the side named by the low two bits of the cell's code
    // (0 south, 1 east, 2 north, 3 west).
    void stepFacing(int& x, int& y) const;
    // The cell the party looks at; may lie off the grid.
    void getCellInFront(int& x, int& y) const;
    // Moves a lift stop onto its neighbouring lift cell (codes 54, 55), if any.
    void snapToLiftCell(int& x, int& y) const;
    // Every lift shaft of the lift stop table, by lowest stop and number of
    // stops, in table order.
    void collectLiftShafts(std::vector<LevelSpan>& shafts) const;
    void measureLiftShaft(LevelSpan& span, int x, int y) const;
    // The lowest cell and the number of levels of the connector or lift at
    // (x, y); {x, y, 1} for any other cell.
    void measureConnector(LevelSpan& span, int x, int y) const;

    // ---- Doors and fixtures ------------------------------------------------
    // Table indexes are not range-tested: callers loop from 0 to the count.

    int getDoorCount() const;  // 32, also the count of barriers
    bool isDoorValid(int i) const;
    void getDoor(int i, int& lx, int& ly, int& dx, int& dy) const;
    int getDoorKeyId(int i) const;
    bool isDoorOpen(int i) const;
    // 0, 1: no clipboard needed; 2: clipboard kind 92; 3: kind 93.
    int getDoorKeyMode(int i) const;

    bool isBarrierValid(int i) const;
    void getBarrier(int i, int& px, int& py, int& bx, int& by) const;

    int getSwitchDoorCount() const;  // 16
    bool isSwitchDoorValid(int i) const;
    bool hasNoTrap(int i) const;
    void getSwitchDoorTrap(int i, int& x, int& y) const;
    void getSwitchDoorCell(int i, int& x, int& y) const;
    void getSwitchDoorSwitch(int i, int& x, int& y) const;

    int getPanelCount() const;  // 8, terminals and code panels alike
    bool isTerminalValid(int i) const;
    // Guarded cell first, then the terminal's own cell.
    void getTerminal(int i, int& gx, int& gy, int& x, int& y) const;

    int getPostCount() const;  // 4
    bool isPostValid(int i) const;
    void getPost(int i, int& x, int& y) const;

    int getWallMarkCount() const;  // 100
    bool isWallMarkValid(int i) const;
    void getWallMark(int i, int& x, int& y) const;
    bool isWallMarkKind0(int i) const;
    bool isWallMarkKind1(int i) const;

    bool isCodePanelValid(int i) const;
    void getCodePanel(int i, int& x, int& y) const;
    // Four two-bit fields: field k (bits 2k..2k+1) is the button (0 top-left,
    // 1 top-right, 2 bottom-left, 3 bottom-right) to press k-th; 0 for none.
    int getCodePanelCode(int i) const;

    // ---- Planet names ------------------------------------------------------

    // The name terminal i gives to a planet in the current mission and planet
    // (at most ten upper-case letters).
    void getPlanetName(std::string& text, int i) const;

    // ---- Items -------------------------------------------------------------
    // Both record lists are walked as
    //   for (pos = firstRecord(); isPileValid(pos); nextPile(pos)) ...
    // with pos a byte offset into the list's area. A record whose length is
    // zero or negative ends its list, as the end marker does.

    int firstRecord() const;
    bool isPileValid(int pos) const;
    void nextPile(int& pos) const;
    void getPilePosition(int pos, int& x, int& y) const;
    bool isPileInFixture(int pos) const;
    bool isCarrierValid(int pos) const;
    void nextCarrier(int& pos) const;
    void getCarrierPosition(int pos, int& x, int& y) const;
    // The cell where item (kind, id) lies, piles before carriers and earlier
    // records first; (-1, -1) when it is in neither list.
    void findItem(int& x, int& y, int kind, int id, bool toAccessCell) const;

private:
    // Bytes and big-endian values at a snapshot offset; anything outside the
    // snapshot (or before attach) reads as 0.
    int u8(long long offset) const;
    int u16(long long offset) const;
    int s16(long long offset) const;
    std::uint32_t u32(long long offset) const;
    bool matches(int offset, const char* text, int length) const;

    long long cellOffset(int x, int y) const;
    long long levelBlockOffset(int x, int y) const;
    void stepLevel(int& x, int& y, int direction) const;
    bool recordValid(int area, int areaSize, int pos) const;
    void nextRecord(int area, int areaSize, int& pos) const;

    const std::uint8_t* snapshot_ = nullptr;
    bool gameRunning_ = false;
};

}  // namespace overseer
