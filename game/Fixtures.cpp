/*
 * Decodes the game's tables of doors, switches, terminals, marks and panels from the raw bytes
 * that GameState reads through u8 and u16. Each lookup works out the address of entry i and reads
 * it afresh, so nothing is cached between calls. The getters return whatever bytes a slot holds,
 * so callers ask the matching validity test first. How a free slot is recognised differs by table:
 * a coordinate at or above kInUseLimit, a position of (0, 0), or the map cell the entry points to.
 */
#include "game/GameState.h"

#include "game/CellCodes.h"
#include "game/CodeOrders.h"
#include "game/GameLayout.h"

namespace overseer {

using namespace layout;

namespace {

// Byte offsets inside a door entry.
constexpr int kDoorLockX = 0;
constexpr int kDoorLockY = 1;
constexpr int kDoorKeyId = 2;
constexpr int kDoorCellX = 6;
constexpr int kDoorCellY = 7;
constexpr int kDoorFlags = 8;

// Byte offsets inside a switch door entry.
constexpr int kSwitchDoorTrap = 0;
constexpr int kSwitchDoorCell = 2;
constexpr int kSwitchDoorSwitch = 4;

constexpr int kWallMarkKind = 2;
constexpr int kCodePanelWord = 2;

// Cell (0, 0) can itself hold a post or a code panel; only then does an
// entry (0, 0) of those tables count.
constexpr int kCodePanelCodeMask = 0x67;
// The mask drops bits 3, 4 and 7, so a byte of 0x4A, 0x52 or 0xDA also matches 0x42.
constexpr int kCodePanelCodeA = 0x42;
constexpr int kCodePanelCodeB = 0x44;

// Widens before multiplying, so a large index cannot overflow int. The index is not checked
// against the table's length.
long long entry(int table, int size, int i) { return table + static_cast<long long>(i) * size; }

}  // namespace

int GameState::getDoorCount() const { return kDoorCount; }

bool GameState::isDoorValid(int i) const { return u8(entry(kDoorTable, kDoorSize, i) + kDoorLockX) < kInUseLimit; }

// The lock and the door are separate positions in the entry: lx, ly is the lock, dx, dy the door's
// own cell.
void GameState::getDoor(int i, int& lx, int& ly, int& dx, int& dy) const {
    const long long e = entry(kDoorTable, kDoorSize, i);
    lx = u8(e + kDoorLockX);
    ly = u8(e + kDoorLockY);
    dx = u8(e + kDoorCellX);
    dy = u8(e + kDoorCellY);
}

int GameState::getDoorKeyId(int i) const { return u16(entry(kDoorTable, kDoorSize, i) + kDoorKeyId); }

bool GameState::isDoorOpen(int i) const {
    return (u16(entry(kDoorTable, kDoorSize, i) + kDoorFlags) & kDoorOpenBit) != 0;
}

int GameState::getDoorKeyMode(int i) const {
    // The mode shares its word with the open bit; shifting before masking brings it down to
    // 0..kDoorKeyModeMask.
    return (u16(entry(kDoorTable, kDoorSize, i) + kDoorFlags) >> kDoorKeyModeShift) & kDoorKeyModeMask;
}

bool GameState::isBarrierValid(int i) const { return u8(entry(kBarrierTable, kBarrierSize, i)) < kInUseLimit; }

void GameState::getBarrier(int i, int& px, int& py, int& bx, int& by) const {
    const long long e = entry(kBarrierTable, kBarrierSize, i);
    px = u8(e);
    py = u8(e + 1);
    bx = u8(e + 2);
    by = u8(e + 3);
}

int GameState::getSwitchDoorCount() const { return kSwitchDoorCount; }

// Tests the door's cell rather than the entry's first byte, which belongs to the trap and may be
// unset in a slot that is in use.
bool GameState::isSwitchDoorValid(int i) const {
    return u8(entry(kSwitchDoorTable, kSwitchDoorSize, i) + kSwitchDoorCell) < kInUseLimit;
}

// A valid switch door may lack a trap; getSwitchDoorTrap would then return the filler bytes as a
// position.
bool GameState::hasNoTrap(int i) const {
    return u8(entry(kSwitchDoorTable, kSwitchDoorSize, i) + kSwitchDoorTrap) >= kInUseLimit;
}

void GameState::getSwitchDoorTrap(int i, int& x, int& y) const {
    const long long e = entry(kSwitchDoorTable, kSwitchDoorSize, i) + kSwitchDoorTrap;
    x = u8(e);
    y = u8(e + 1);
}

void GameState::getSwitchDoorCell(int i, int& x, int& y) const {
    const long long e = entry(kSwitchDoorTable, kSwitchDoorSize, i) + kSwitchDoorCell;
    x = u8(e);
    y = u8(e + 1);
}

void GameState::getSwitchDoorSwitch(int i, int& x, int& y) const {
    const long long e = entry(kSwitchDoorTable, kSwitchDoorSize, i) + kSwitchDoorSwitch;
    x = u8(e);
    y = u8(e + 1);
}

int GameState::getPanelCount() const { return kTerminalCount; }

bool GameState::isTerminalValid(int i) const { return u8(entry(kTerminalTable, kTerminalSize, i)) < kInUseLimit; }

// The entry stores x, y before gx, gy, the reverse of the parameter order.
void GameState::getTerminal(int i, int& gx, int& gy, int& x, int& y) const {
    const long long e = entry(kTerminalTable, kTerminalSize, i);
    x = u8(e);
    y = u8(e + 1);
    gx = u8(e + 2);
    gy = u8(e + 3);
}

int GameState::getPostCount() const { return kPostCount; }

bool GameState::isPostValid(int i) const {
    int x = 0;
    int y = 0;
    getPost(i, x, y);
    // The deciding map byte does not depend on i, so every entry at (0, 0) gets the same answer.
    return x != 0 || y != 0 || u8(kMazeMap) == cells::kPost;
}

void GameState::getPost(int i, int& x, int& y) const {
    const long long e = entry(kPostTable, kPostSize, i);
    x = u8(e);
    y = u8(e + 1);
}

int GameState::getWallMarkCount() const { return kWallMarkCount; }

// No byte of the entry marks it free; the mark counts while its cell is a wall face. A cell byte
// of 0x85 masks to 5 and passes, 0x20 does not.
bool GameState::isWallMarkValid(int i) const {
    int x = 0;
    int y = 0;
    getWallMark(i, x, y);
    return (getCell(x, y) & cells::kCodeMask) < cells::kWallMarkLimit;
}

void GameState::getWallMark(int i, int& x, int& y) const {
    const long long e = entry(kWallMarkTable, kWallMarkSize, i);
    x = u8(e);
    y = u8(e + 1);
}

// Any kind byte above 1 makes both kind tests false.
bool GameState::isWallMarkKind0(int i) const {
    return u8(entry(kWallMarkTable, kWallMarkSize, i) + kWallMarkKind) == 0;
}

bool GameState::isWallMarkKind1(int i) const {
    return u8(entry(kWallMarkTable, kWallMarkSize, i) + kWallMarkKind) == 1;
}

bool GameState::isCodePanelValid(int i) const {
    int x = 0;
    int y = 0;
    getCodePanel(i, x, y);
    if (x != 0 || y != 0) return true;
    const int origin = u8(kMazeMap) & kCodePanelCodeMask;
    return origin == kCodePanelCodeA || origin == kCodePanelCodeB;
}

void GameState::getCodePanel(int i, int& x, int& y) const {
    const long long e = entry(kCodePanelTable, kCodePanelSize, i);
    x = u8(e);
    y = u8(e + 1);
}

// Turns the panel's order into its inverse, packed two bits per press with the first press lowest.
// A word of 0x0010 selects index 1, 0x2130: button 3 comes first, then 1, 0 and 2, giving 3 + (1
// << 2) + (0 << 4) + (2 << 6) = 0x87.
int GameState::getCodePanelCode(int i) const {
    const int word = u16(entry(kCodePanelTable, kCodePanelSize, i) + kCodePanelWord);
    const std::int32_t order = CodeOrders[(word >> 4) & 0x1F];
    // Indexes 24..31 hold -1 and end here. 0 cannot be mistaken for a real code, since every order
    // places buttons 1 to 3 somewhere.
    if (order <= 0) return 0;
    // Digit b (from the top) is button b's place in the order; field k of the
    // result names the button pressed k-th.
    int code = 0;
    for (int button = 0; button < 4; ++button) {
        const int place = (order >> (12 - 4 * button)) & 3;
        // The four places of an order differ, so the fields never overlap and adding works like
        // OR.
        code += button << (2 * place);
    }
    return code;
}

}  // namespace overseer
