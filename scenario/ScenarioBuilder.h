#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/LocationKind.h"

namespace overseer {

// The party's facing in the program's convention (what GameState's
// getPartyFacing returns); the builder stores it the game's way.
enum class Facing : int { East = 0, North = 1, West = 2, South = 3 };

// An item: kind byte and 16-bit id.
struct ItemRef {
    int kind = 0;
    int id = 0;
};

// Writes a RAM image of a game area, as large as the program's snapshot
// (1 MiB), laid out the way the game keeps it: the inverse of GameState. For
// tests, the demo emulator, benchmarks and fuzzers; never part of the program.
//
//   ScenarioBuilder b;
//   b.indoor().party(3, 4, Facing::North)
// clang-format off
//    .rows(0, 0, {"#####",
//                 "#...#",
//                 "#.v.#"})
// clang-format on
//    .door(2, 2, 2, 3, /*keyId*/ 7, /*keyMode*/ 2);
//   std::vector<std::uint8_t> ram = b.build();
//
// A fresh builder describes a running game indoors on level 1, every cell a
// solid wall (code 0), nothing explored, every fixture table empty (entries
// marked unused as the game marks them), both item lists empty.
// Fixtures and records are appended in call order; tables that overflow and
// records that do not fit their area throw std::length_error.
class ScenarioBuilder {
public:
    ScenarioBuilder();

    // ---- Markers, place and scalars ----------------------------------------
    ScenarioBuilder& gameRunning(bool running = true);  // writes "RATT-DOS" or not
    ScenarioBuilder& station();                         // "STATION" marker
    ScenarioBuilder& outdoor();                         // empty level block table
    ScenarioBuilder& indoor();                          // every block without a level gets level 1
    ScenarioBuilder& mission(int m);
    ScenarioBuilder& planet(int p);
    ScenarioBuilder& score(std::uint32_t s);
    ScenarioBuilder& baseMode(int mode);
    ScenarioBuilder& party(int x, int y, Facing facing);
    // Facing as the game itself stores it (0 north, 1 west, 2 south, 3 east).
    ScenarioBuilder& partyStoredFacing(int x, int y, int storedFacing);

    // ---- Cells -------------------------------------------------------------
    ScenarioBuilder& cell(int x, int y, int code);
    ScenarioBuilder& fill(int code);                                  // whole map
    ScenarioBuilder& rect(int x0, int y0, int x1, int y1, int code);  // inclusive
    // Lays ASCII rows from (x0, y0) on, through the legend (see legend()).
    // Characters not in the legend throw std::invalid_argument; cells
    // outside the grid are skipped.
    ScenarioBuilder& rows(int x0, int y0, std::initializer_list<std::string_view> lines);
    ScenarioBuilder& rows(int x0, int y0, const std::vector<std::string>& lines);
    // Adds or replaces a character of the legend. The default legend:
    //   '#' 0 wall           '.' 32 floor         ' ' 32 floor
    //   'v' 16 fixture opening south   '>' 17 east   '^' 18 north   '<' 19 west
    //   'O' 46 object used from beside  'X' 42   'P' 26 (needs a 42 beside it)
    //   'T' 48 connector top  'M' 50 middle  'B' 51 bottom  'L' 54 lift cell
    ScenarioBuilder& legend(char c, int code);
    ScenarioBuilder& explored(int x, int y, bool isExplored = true);
    ScenarioBuilder& exploreAll(bool isExplored = true);

    // ---- Levels and lifts --------------------------------------------------
    // Level (0..4, or anything for odd data) of block (bx 0..3, by 0..3).
    ScenarioBuilder& levelBlock(int bx, int by, int level);
    // Upward displacement from level L (1..4) to level L + 1.
    ScenarioBuilder& levelOffset(int level, int dx, int dy);
    // Appends a stop to the lift stop table; a gap (x byte 0xFF) ends a shaft.
    ScenarioBuilder& liftStop(int x, int y);
    ScenarioBuilder& liftGap();

    // ---- Fixture tables ----------------------------------------------------
    // keyMode 0/1 need no clipboard, 2 clipboard kind 92, 3 kind 93.
    ScenarioBuilder& door(int lockX, int lockY, int doorX, int doorY, int keyId = 0, int keyMode = 0,
                          bool open = false);
    // Raw flags word for doors with odd bits.
    ScenarioBuilder& doorFlags(int lockX, int lockY, int doorX, int doorY, int keyId, int flags);
    ScenarioBuilder& barrier(int plateX, int plateY, int barrierX, int barrierY);
    ScenarioBuilder& switchDoor(int doorX, int doorY, int switchX, int switchY);
    ScenarioBuilder& switchDoor(int doorX, int doorY, int switchX, int switchY, int trapX, int trapY);
    ScenarioBuilder& terminal(int x, int y, int guardedX, int guardedY);
    ScenarioBuilder& post(int x, int y);
    ScenarioBuilder& wallMark(int x, int y, int kind);
    ScenarioBuilder& codePanel(int x, int y, int codeWord);

    // ---- Items -------------------------------------------------------------
    ScenarioBuilder& pile(int x, int y, std::initializer_list<ItemRef> items);
    ScenarioBuilder& pile(int x, int y, const std::vector<ItemRef>& items);
    // A pile record with a length field of your own (odd data); the items are
    // written from byte 4 on whatever the length says, and the next record
    // starts where the length says (bytes written beyond it are overwritten
    // by the next record, so odd records are best put last).
    ScenarioBuilder& pileWithLength(int x, int y, int length, const std::vector<ItemRef>& items = {});
    // An empty-handed carrier.
    ScenarioBuilder& carrier(int x, int y);
    // A carrier holding an item: the item goes into the next free entry of
    // the carried item table.
    ScenarioBuilder& carrier(int x, int y, ItemRef item);
    // A carrier with a raw body byte 4 and record length.
    ScenarioBuilder& carrierRaw(int x, int y, int byte4, int length = kCarrierRecordSize);
    ScenarioBuilder& carriedItem(int k, ItemRef item);

    // ---- Raw bytes (applied last, over everything else) ---------------------
    ScenarioBuilder& poke(int offset, std::uint8_t value);
    ScenarioBuilder& poke16(int offset, int value);
    ScenarioBuilder& poke32(int offset, std::uint32_t value);
    ScenarioBuilder& pokeFill(int offset, int count, std::uint8_t value);

    // The RAM image: 1,048,576 bytes.
    std::vector<std::uint8_t> build() const;
    // Writes build() to a file; false when it cannot be written.
    bool save(const std::string& path) const;

    static constexpr int kCarrierRecordSize = 8;

    // The code word whose pressing order is the given buttons (0 top-left,
    // 1 top-right, 2 bottom-left, 3 bottom-right), first pressed first;
    // -1 when no code word gives that order.
    static int codeWordFor(int first, int second, int third, int fourth);

private:
    struct Record {
        int x, y, length;
        std::vector<std::uint8_t> body;
    };

    void putRecord(std::vector<Record>& list, int areaSize, Record record);

    LocationKind location_ = Indoor;
    bool running_ = true;
    int mission_ = 0;
    int planet_ = 0;
    std::uint32_t score_ = 0;
    int baseMode_ = 0;
    int partyX_ = 0;
    int partyY_ = 0;
    int storedFacing_ = 0;
    std::vector<std::uint8_t> cells_;
    std::vector<std::uint8_t> explored_;
    std::vector<std::uint8_t> levels_;
    std::vector<std::pair<int, int>> levelOffsets_;
    std::vector<std::pair<int, int>> liftStops_;
    std::map<char, int> legend_;
    std::vector<std::vector<std::uint8_t>> doors_, barriers_, switchDoors_, terminals_, posts_, wallMarks_, codePanels_;
    std::vector<Record> piles_, carriers_;
    std::map<int, ItemRef> carried_;
    int nextCarried_ = 0;
    std::vector<std::pair<int, std::uint8_t>> pokes_;
};

}  // namespace overseer
