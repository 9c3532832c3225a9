#include "game/GameState.h"

#include "game/CellCodes.h"
#include "game/GameLayout.h"

namespace overseer {

using namespace layout;

namespace {

constexpr int kRecordX = 0;
constexpr int kRecordY = 1;
constexpr int kRecordLength = 2;
constexpr int kCarrierHeld = 4;  // body byte: bit 7 set = holds item (bits 0..6)
constexpr int kItemKind = 0;     // inside a pile item
constexpr int kItemId = 1;
constexpr int kCarriedKind = 1;  // inside a carried item entry
constexpr int kCarriedId = 2;

}  // namespace

// A record is there while its offset lies inside the area and it does not
// start with the end marker. A record whose length is zero or negative would
// never let a walk move on, so it ends the list as the marker does.
bool GameState::recordValid(int area, int areaSize, int pos) const {
    if (pos < 0 || pos >= areaSize) return false;
    const long long record = static_cast<long long>(area) + pos;
    return u32(record) != kListEnd && s16(record + kRecordLength) > 0;
}

void GameState::nextRecord(int area, int areaSize, int& pos) const {
    const int length = s16(static_cast<long long>(area) + pos + kRecordLength);
    if (length <= 0 || pos >= areaSize - length)
        pos = areaSize;
    else
        pos += length;
}

int GameState::firstRecord() const { return 0; }

bool GameState::isPileValid(int pos) const { return recordValid(kPileList, kPileListSize, pos); }

void GameState::nextPile(int& pos) const { nextRecord(kPileList, kPileListSize, pos); }

void GameState::getPilePosition(int pos, int& x, int& y) const {
    x = u8(static_cast<long long>(kPileList) + pos + kRecordX);
    y = u8(static_cast<long long>(kPileList) + pos + kRecordY);
}

bool GameState::isPileInFixture(int pos) const {
    int x = 0;
    int y = 0;
    getPilePosition(pos, x, y);
    const int code = getCell(x, y) & cells::kCodeMask;
    return code >= cells::kFirstWallFixture && code <= cells::kLastWallFixture;
}

bool GameState::isCarrierValid(int pos) const { return recordValid(kCarrierList, kCarrierListSize, pos); }

void GameState::nextCarrier(int& pos) const { nextRecord(kCarrierList, kCarrierListSize, pos); }

void GameState::getCarrierPosition(int pos, int& x, int& y) const {
    x = u8(static_cast<long long>(kCarrierList) + pos + kRecordX);
    y = u8(static_cast<long long>(kCarrierList) + pos + kRecordY);
}

void GameState::findItem(int& x, int& y, int kind, int id, bool toAccessCell) const {
    x = -1;
    y = -1;
    bool found = false;
    // Items lying in piles first, earlier records first.
    for (int pos = firstRecord(); !found && isPileValid(pos); nextPile(pos)) {
        const long long record = static_cast<long long>(kPileList) + pos;
        const int length = s16(record + kRecordLength);
        for (int at = kRecordHeaderSize; at < length; at += kPileItemSize) {
            if (u8(record + at + kItemKind) == kind && u16(record + at + kItemId) == id) {
                getPilePosition(pos, x, y);
                found = true;
                break;
            }
        }
    }
    // Then items that carriers hold.
    for (int pos = firstRecord(); !found && isCarrierValid(pos); nextCarrier(pos)) {
        const int held = u8(static_cast<long long>(kCarrierList) + pos + kCarrierHeld);
        if ((held & kCarrierHoldsBit) == 0) continue;
        const long long item = kCarriedItems + static_cast<long long>(held & 0x7F) * kCarriedItemSize;
        if (u8(item + kCarriedKind) == kind && u16(item + kCarriedId) == id) {
            getCarrierPosition(pos, x, y);
            found = true;
        }
    }
    if (found && toAccessCell) findAccessCell(x, y);
}

}  // namespace overseer
