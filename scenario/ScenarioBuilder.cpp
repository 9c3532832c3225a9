/*
 * Collects a description of one moment of the game and lays it out as the bytes of its RAM. The
 * chained calls only record cells, table entries, item records and raw pokes in members; build()
 * turns them into big-endian values and fixed-size tables on a zeroed image, so it can be repeated
 * and save() simply writes its result. Order counts where calls set the same cell or byte, and
 * within tables and lists, which keep the order of adding. Table and list limits are checked on
 * adding, and pokes are applied last so that they win over the rest.
 */
#include "scenario/ScenarioBuilder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "game/CodeOrders.h"
#include "game/GameLayout.h"

namespace overseer {

using namespace layout;

namespace {

// How the game marks an unused entry: doors, barriers, terminals, switch
// doors, lift stops and wall marks are filled with 0xFF (an x of 64 or more
// is "not in use"; a wall mark of kind 0xFF is never drawn). Posts and code
// panels have no in-use byte: an unused entry is (0, 0).
constexpr std::uint8_t kUnused = 0xFF;
// Whole entries that fit before the carrier list begins; the division drops a partial one, so an
// index below this never reaches into that list.
constexpr int kCarriedCapacity = (kCarrierList - kCarriedItems) / kCarriedItemSize;

// Keeps the low eight bits without a range check: 300 becomes 44 and -1 becomes 0xFF, the same
// byte as kUnused.
std::uint8_t lo(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

// at() makes a write outside the image throw std::out_of_range; a negative address turns into a
// huge index and throws as well.
void put8(std::vector<std::uint8_t>& ram, long long at, int v) { ram.at(static_cast<std::size_t>(at)) = lo(v); }

// High byte first: 0x1234 is stored as 12 34, and a negative value as two's complement, so -8
// gives FF F8.
void put16(std::vector<std::uint8_t>& ram, long long at, int v) {
    put8(ram, at, v >> 8);
    put8(ram, at + 1, v);
}

void put32(std::vector<std::uint8_t>& ram, long long at, std::uint32_t v) {
    put16(ram, at, static_cast<int>(v >> 16));
    put16(ram, at + 2, static_cast<int>(v & 0xFFFF));
}

void putText(std::vector<std::uint8_t>& ram, int at, const char* text, int length) {
    for (int i = 0; i < length; ++i) put8(ram, at + i, static_cast<unsigned char>(text[i]));
}

// The check comes before the push, so a full table throws and stays as it was. The entry must have
// as many bytes as the size later given to writeTable, which indexes it without a check.
void append(std::vector<std::vector<std::uint8_t>>& table, int capacity, const char* name,
            std::vector<std::uint8_t> entry) {
    if (static_cast<int>(table.size()) >= capacity)
        throw std::length_error(std::string("ScenarioBuilder: too many entries in the ") + name + " table");
    table.push_back(std::move(entry));
}

// Writes all count slots, not just the used ones: slots past the end of the table are filled with
// the unused byte, since the zeroed image alone would read as entries at (0, 0).
void writeTable(std::vector<std::uint8_t>& ram, int base, int count, int size,
                const std::vector<std::vector<std::uint8_t>>& table, std::uint8_t unused) {
    for (int i = 0; i < count; ++i) {
        for (int b = 0; b < size; ++b) {
            const std::uint8_t v = i < static_cast<int>(table.size()) ? table[i][b] : unused;
            put8(ram, base + i * size + b, v);
        }
    }
}

bool onGrid(int x, int y) { return x >= 0 && x < kMazeWidth && y >= 0 && y < kMazeHeight; }

}  // namespace

// A level of 0 means that no level was given; build() decides by location what that becomes.
ScenarioBuilder::ScenarioBuilder()
    : cells_(kMazeCells, 0),
      explored_(kMazeCells, 0),
      levels_(kLevelBlocksAcross * kLevelBlocksDown, 0),
      levelOffsets_(kLevelCount, {0, 0}) {
    // Default characters for rows(). Both '.' and ' ' stand for code 32, so floor can be drawn
    // either way; legend() can replace or add entries.
    legend_ = {{'#', 0},
               {'.', 32},
               {' ', 32},
               {'v', 16},
               {'>', 17},
               {'^', 18},
               {'<', 19},
               {'O', 46},
               {'X', 42},
               {'P', 26},
               {'T', 48},
               {'M', 50},
               {'B', 51},
               {'L', 54}};
}

// Decides only whether the game marker is written; the party, maze and tables go into the image
// either way.
ScenarioBuilder& ScenarioBuilder::gameRunning(bool running) {
    running_ = running;
    return *this;
}

ScenarioBuilder& ScenarioBuilder::station() {
    location_ = Station;
    return *this;
}

// Clears the levels given so far, so a later switch to indoor() starts again with no block
// assigned. Levels given after this call are still ignored by build() while the location stays
// outdoors.
ScenarioBuilder& ScenarioBuilder::outdoor() {
    location_ = Outdoor;
    for (auto& level : levels_) level = 0;
    return *this;
}

ScenarioBuilder& ScenarioBuilder::indoor() {
    location_ = Indoor;
    return *this;
}

ScenarioBuilder& ScenarioBuilder::mission(int m) {
    mission_ = m;
    return *this;
}

ScenarioBuilder& ScenarioBuilder::planet(int p) {
    planet_ = p;
    return *this;
}

ScenarioBuilder& ScenarioBuilder::score(std::uint32_t s) {
    score_ = s;
    return *this;
}

ScenarioBuilder& ScenarioBuilder::baseMode(int mode) {
    baseMode_ = mode;
    return *this;
}

// Adding 3 modulo 4 steps the enum value back by one to reach the game's numbering: 1 becomes 0,
// and 0 wraps round to 3.
ScenarioBuilder& ScenarioBuilder::party(int x, int y, Facing facing) {
    // The game counts 0 north, 1 west, 2 south, 3 east.
    return partyStoredFacing(x, y, (static_cast<int>(facing) + 3) & 3);
}

// Takes the facing as the raw byte to store, unchecked, so values outside 0 to 3 can be written
// too.
ScenarioBuilder& ScenarioBuilder::partyStoredFacing(int x, int y, int storedFacing) {
    partyX_ = x;
    partyY_ = y;
    storedFacing_ = storedFacing;
    return *this;
}

// A single cell off the maze throws, unlike rect() and rows(), which clip silently. Cells are
// stored row by row.
ScenarioBuilder& ScenarioBuilder::cell(int x, int y, int code) {
    if (!onGrid(x, y)) throw std::out_of_range("ScenarioBuilder: cell off the maze");
    cells_[y * kMazeWidth + x] = lo(code);
    return *this;
}

ScenarioBuilder& ScenarioBuilder::fill(int code) {
    for (auto& c : cells_) c = lo(code);
    return *this;
}

// Both corners are included, so x from 1 to 62 covers 62 cells. Parts off the maze are skipped,
// and a corner pair in reverse order fills nothing.
ScenarioBuilder& ScenarioBuilder::rect(int x0, int y0, int x1, int y1, int code) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (onGrid(x, y)) cells_[y * kMazeWidth + x] = lo(code);
    return *this;
}

// Draws one string per maze row, going down from (x0, y0), one character per cell. Lines may
// differ in length; cells beyond a line's end keep their code.
ScenarioBuilder& ScenarioBuilder::rows(int x0, int y0, std::initializer_list<std::string_view> lines) {
    int y = y0;
    for (std::string_view line : lines) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            // The lookup comes before the clipping, so an unknown character throws even off the
            // maze. Cells drawn before it stay changed.
            const auto it = legend_.find(line[i]);
            if (it == legend_.end())
                throw std::invalid_argument(std::string("ScenarioBuilder: no legend for '") + line[i] + "'");
            const int x = x0 + static_cast<int>(i);
            if (onGrid(x, y)) cells_[y * kMazeWidth + x] = lo(it->second);
        }
        ++y;
    }
    return *this;
}

// Hands each line to the overload above as a list of one, moving down a row each time, so legend
// and clipping work the same.
ScenarioBuilder& ScenarioBuilder::rows(int x0, int y0, const std::vector<std::string>& lines) {
    int y = y0;
    for (const std::string& line : lines) rows(x0, y++, {std::string_view(line)});
    return *this;
}

// Affects only later rows() calls, because cells hold codes and not characters.
ScenarioBuilder& ScenarioBuilder::legend(char c, int code) {
    legend_[c] = code;
    return *this;
}

ScenarioBuilder& ScenarioBuilder::explored(int x, int y, bool isExplored) {
    if (!onGrid(x, y)) throw std::out_of_range("ScenarioBuilder: explored cell off the maze");
    explored_[y * kMazeWidth + x] = isExplored ? kExploredBit : 0;
    return *this;
}

ScenarioBuilder& ScenarioBuilder::exploreAll(bool isExplored) {
    for (auto& e : explored_) e = isExplored ? kExploredBit : 0;
    return *this;
}

// bx and by count blocks, not cells. The level itself is not checked, and 0 puts the block back to
// having none given.
ScenarioBuilder& ScenarioBuilder::levelBlock(int bx, int by, int level) {
    if (bx < 0 || bx >= kLevelBlocksAcross || by < 0 || by >= kLevelBlocksDown)
        throw std::out_of_range("ScenarioBuilder: level block off the table");
    levels_[by * kLevelBlocksAcross + bx] = lo(level);
    return *this;
}

// Levels count from 1 but the array from 0, so level 1 goes to index 0. Offsets may be negative.
ScenarioBuilder& ScenarioBuilder::levelOffset(int level, int dx, int dy) {
    if (level < 1 || level > kLevelCount) throw std::out_of_range("ScenarioBuilder: levels are 1..4");
    levelOffsets_[level - 1] = {dx, dy};
    return *this;
}

// Stops are pairs rather than byte entries, so the capacity check is made here instead of in
// append().
ScenarioBuilder& ScenarioBuilder::liftStop(int x, int y) {
    if (static_cast<int>(liftStops_.size()) >= kLiftStopCount)
        throw std::length_error("ScenarioBuilder: too many lift stops");
    liftStops_.emplace_back(x, y);
    return *this;
}

// Uses up a slot with an unused entry, so stops added afterwards lie behind a hole in the table.
// It counts towards the capacity like a real stop.
ScenarioBuilder& ScenarioBuilder::liftGap() { return liftStop(kUnused, kUnused); }

// Packs the key mode and the open bit into the flags word. Mode bits outside the mask are dropped,
// so they can't spill into other flags; doorFlags() takes the word unmasked.
ScenarioBuilder& ScenarioBuilder::door(int lockX, int lockY, int doorX, int doorY, int keyId, int keyMode, bool open) {
    const int flags = ((keyMode & kDoorKeyModeMask) << kDoorKeyModeShift) | (open ? kDoorOpenBit : 0);
    return doorFlags(lockX, lockY, doorX, doorY, keyId, flags);
}

ScenarioBuilder& ScenarioBuilder::doorFlags(int lockX, int lockY, int doorX, int doorY, int keyId, int flags) {
    // Bytes 4 and 5 are not read by the program; the game keeps them zero
    // here.
    append(doors_,
           kDoorCount,
           "door",
           {lo(lockX), lo(lockY), lo(keyId >> 8), lo(keyId), 0, 0, lo(doorX), lo(doorY), lo(flags >> 8), lo(flags)});
    return *this;
}

// As with the other fixtures, coordinates are not held to the maze, which allows entries with
// unused or odd positions.
ScenarioBuilder& ScenarioBuilder::barrier(int plateX, int plateY, int barrierX, int barrierY) {
    append(barriers_, kBarrierCount, "barrier", {lo(plateX), lo(plateY), lo(barrierX), lo(barrierY)});
    return *this;
}

ScenarioBuilder& ScenarioBuilder::switchDoor(int doorX, int doorY, int switchX, int switchY) {
    return switchDoor(doorX, doorY, switchX, switchY, kUnused, kUnused);
}

// The entry holds trap, door, switch, while the arguments come as door, switch, trap; keep the
// reordering when changing either. Without a trap the first two bytes are 0xFF.
ScenarioBuilder& ScenarioBuilder::switchDoor(int doorX, int doorY, int switchX, int switchY, int trapX, int trapY) {
    append(switchDoors_,
           kSwitchDoorCount,
           "switch door",
           {lo(trapX), lo(trapY), lo(doorX), lo(doorY), lo(switchX), lo(switchY)});
    return *this;
}

ScenarioBuilder& ScenarioBuilder::terminal(int x, int y, int guardedX, int guardedY) {
    append(terminals_, kTerminalCount, "terminal", {lo(x), lo(y), lo(guardedX), lo(guardedY)});
    return *this;
}

// A post at (0, 0) is stored exactly like an unused slot, so it can't be told from one.
ScenarioBuilder& ScenarioBuilder::post(int x, int y) {
    append(posts_, kPostCount, "post", {lo(x), lo(y)});
    return *this;
}

ScenarioBuilder& ScenarioBuilder::wallMark(int x, int y, int kind) {
    append(wallMarks_, kWallMarkCount, "wall mark", {lo(x), lo(y), lo(kind), 0});
    return *this;
}

ScenarioBuilder& ScenarioBuilder::codePanel(int x, int y, int codeWord) {
    append(codePanels_, kCodePanelCount, "code panel", {lo(x), lo(y), lo(codeWord >> 8), lo(codeWord)});
    return *this;
}

namespace {

// Where the record after this one starts: where the length field says, as
// the game walks it. A record whose length is shorter than its header (odd
// data) is followed by the next one after its written bytes.
int recordAdvance(int length, std::size_t bodySize) {
    // For a length of at least the header size the length wins, even when the body is longer and
    // the next record then starts inside it.
    return length >= kRecordHeaderSize ? length : kRecordHeaderSize + static_cast<int>(bodySize);
}

}  // namespace

// Adds a record only if it fits with all those before it. A throw leaves the list unchanged, so a
// caller can catch it and try a smaller record, as filling an area to its end requires.
void ScenarioBuilder::putRecord(std::vector<Record>& list, int areaSize, Record record) {
    long long used = 0;
    for (const Record& r : list) used += recordAdvance(r.length, r.body.size());
    // Counts whichever reaches further, the next record's start or the bytes written. A length of
    // header plus 4 with 8 body bytes advances by header plus 4 but needs header plus 8.
    const long long size = std::max<long long>(recordAdvance(record.length, record.body.size()),
                                               kRecordHeaderSize + static_cast<long long>(record.body.size()));
    // Room is kept for the end marker after the last record.
    if (used + size + 4 > areaSize) throw std::length_error("ScenarioBuilder: item records do not fit their area");
    list.push_back(std::move(record));
}

ScenarioBuilder& ScenarioBuilder::pile(int x, int y, std::initializer_list<ItemRef> items) {
    return pile(x, y, std::vector<ItemRef>(items));
}

// Derives the length from the item count; an empty list gives a record with a header and no items.
ScenarioBuilder& ScenarioBuilder::pile(int x, int y, const std::vector<ItemRef>& items) {
    return pileWithLength(x, y, kRecordHeaderSize + kPileItemSize * static_cast<int>(items.size()), items);
}

// Lets the length field disagree with the items, for testing how odd lists are walked. Each item
// takes four bytes: kind 92 with id 300 becomes 92, 1, 44, 0. A short length does not cut the
// items off.
ScenarioBuilder& ScenarioBuilder::pileWithLength(int x, int y, int length, const std::vector<ItemRef>& items) {
    Record record{x, y, length, {}};
    for (const ItemRef& item : items) {
        record.body.push_back(lo(item.kind));
        record.body.push_back(lo(item.id >> 8));
        record.body.push_back(lo(item.id));
        record.body.push_back(0);
    }
    // A record longer than its items is padded so the next one starts where
    // the length field says.
    while (static_cast<int>(record.body.size()) + kRecordHeaderSize < length) record.body.push_back(0);
    putRecord(piles_, kPileListSize, std::move(record));
    return *this;
}

ScenarioBuilder& ScenarioBuilder::carrier(int x, int y) { return carrierRaw(x, y, 0); }

// Gives the item the next free entry and stores its index in the carrier's byte, beside the holds
// bit. Entries already set through carriedItem() are passed over: with nextCarried_ at 0 and
// entries 0 and 1 set, the item goes to 2.
ScenarioBuilder& ScenarioBuilder::carrier(int x, int y, ItemRef item) {
    while (carried_.count(nextCarried_) != 0) ++nextCarried_;
    const int k = nextCarried_;
    carriedItem(k, item);
    return carrierRaw(x, y, kCarrierHoldsBit | k);
}

ScenarioBuilder& ScenarioBuilder::carrierRaw(int x, int y, int byte4, int length) {
    Record record{x, y, length, {lo(byte4)}};
    while (static_cast<int>(record.body.size()) + kRecordHeaderSize < length) record.body.push_back(0);
    putRecord(carriers_, kCarrierListSize, std::move(record));
    return *this;
}

// Setting the same entry again replaces its item. The bound matters because build() writes these
// entries after the carrier list and would otherwise overwrite it.
ScenarioBuilder& ScenarioBuilder::carriedItem(int k, ItemRef item) {
    if (k < 0 || k >= kCarriedCapacity)
        throw std::out_of_range("ScenarioBuilder: carried item entry would overlap the carrier list");
    carried_[k] = item;
    return *this;
}

// Only remembers the byte. The offset is checked here because build() applies pokes with unchecked
// indexing; of several pokes to one offset, the last wins.
ScenarioBuilder& ScenarioBuilder::poke(int offset, std::uint8_t value) {
    if (offset < 0 || offset >= static_cast<int>(kSnapshotSize))
        throw std::out_of_range("ScenarioBuilder: poke outside the RAM");
    pokes_.emplace_back(offset, value);
    return *this;
}

ScenarioBuilder& ScenarioBuilder::poke16(int offset, int value) {
    poke(offset, lo(value >> 8));
    return poke(offset + 1, lo(value));
}

ScenarioBuilder& ScenarioBuilder::poke32(int offset, std::uint32_t value) {
    poke16(offset, static_cast<int>(value >> 16));
    return poke16(offset + 2, static_cast<int>(value & 0xFFFF));
}

// A count of zero or less records nothing.
ScenarioBuilder& ScenarioBuilder::pokeFill(int offset, int count, std::uint8_t value) {
    for (int i = 0; i < count; ++i) poke(offset + i, value);
    return *this;
}

// Changes no member, so the builder can be altered further and built again. The steps run from
// general fields to tables and lists, with pokes at the end.
std::vector<std::uint8_t> ScenarioBuilder::build() const {
    std::vector<std::uint8_t> ram(kSnapshotSize, 0);

    if (running_) putText(ram, kGameMarker, kGameMarkerText, kGameMarkerLength);
    if (location_ == Station) putText(ram, kStationMarker, kStationMarkerText, kStationMarkerLength);

    put16(ram, kPartyX, partyX_);
    put16(ram, kPartyY, partyY_);
    put8(ram, kPartyFacing, storedFacing_);
    put16(ram, kBaseMode, baseMode_);
    put16(ram, kMission, mission_);
    put16(ram, kPlanet, planet_);
    put32(ram, kScore, score_);

    for (int i = 0; i < kMazeCells; ++i) {
        put8(ram, kMazeMap + i, cells_[i]);
        put8(ram, kExploredMap + i, explored_[i]);
    }

    // Indoors every block that was given no level lies on level 1 (the game
    // tells indoor from outdoor by the first block); outdoors there are none.
    for (int i = 0; i < static_cast<int>(levels_.size()); ++i) {
        // At the station the levels pass through as given, 0 included; indoors only a 0 is
        // changed, so a block on level 3 stays there.
        int level = levels_[i];
        if (location_ == Outdoor)
            level = 0;
        else if (location_ == Indoor && level == 0)
            level = 1;
        put8(ram, kLevelBlocks + i, level);
    }
    // X and Y offsets are two separate arrays of 16-bit words, hence the stride of 2.
    for (int l = 0; l < kLevelCount; ++l) {
        put16(ram, kLevelOffsetsX + 2 * l, levelOffsets_[l].first);
        put16(ram, kLevelOffsetsY + 2 * l, levelOffsets_[l].second);
    }

    for (int i = 0; i < kLiftStopCount; ++i) {
        const bool used = i < static_cast<int>(liftStops_.size());
        put8(ram, kLiftStops + i * kLiftStopSize, used ? liftStops_[i].first : kUnused);
        put8(ram, kLiftStops + i * kLiftStopSize + 1, used ? liftStops_[i].second : kUnused);
    }

    // The last argument must match how the game marks a free slot: 0xFF for most tables, but 0 for
    // posts and code panels.
    writeTable(ram, kDoorTable, kDoorCount, kDoorSize, doors_, kUnused);
    writeTable(ram, kBarrierTable, kBarrierCount, kBarrierSize, barriers_, kUnused);
    writeTable(ram, kSwitchDoorTable, kSwitchDoorCount, kSwitchDoorSize, switchDoors_, kUnused);
    writeTable(ram, kTerminalTable, kTerminalCount, kTerminalSize, terminals_, kUnused);
    writeTable(ram, kPostTable, kPostCount, kPostSize, posts_, 0);
    writeTable(ram, kWallMarkTable, kWallMarkCount, kWallMarkSize, wallMarks_, kUnused);
    writeTable(ram, kCodePanelTable, kCodePanelCount, kCodePanelSize, codePanels_, 0);

    // Records are laid one after another where their lengths say; bytes a
    // short record writes beyond its length are overwritten by the next
    // record, and the end marker follows everything the last one wrote.
    auto writeList = [&ram](int area, const std::vector<Record>& list) {
        // at is where the next record starts, end is just past the last byte written. They differ
        // when a length is shorter than its body.
        long long at = area;
        long long end = area;
        for (const Record& r : list) {
            put8(ram, at, r.x);
            put8(ram, at + 1, r.y);
            put16(ram, at + 2, r.length);
            for (std::size_t b = 0; b < r.body.size(); ++b)
                put8(ram, at + kRecordHeaderSize + static_cast<long long>(b), r.body[b]);
            end = at + kRecordHeaderSize + static_cast<long long>(r.body.size());
            at += recordAdvance(r.length, r.body.size());
        }
        // The larger of the two keeps the marker from cutting into the last record's body. For an
        // empty list both are still the area's start, so the marker comes first.
        put32(ram, std::max(at, end), kListEnd);
    };
    writeList(kPileList, piles_);
    writeList(kCarrierList, carriers_);
    // Entries are placed by index, so gaps between them stay zero.
    for (const auto& [k, item] : carried_) {
        const int at = kCarriedItems + k * kCarriedItemSize;
        put8(ram, at, 0);
        put8(ram, at + 1, item.kind);
        put16(ram, at + 2, item.id);
    }

    for (const auto& [offset, value] : pokes_) ram[static_cast<std::size_t>(offset)] = value;
    return ram;
}

// The image is built before the file is opened, so an exception from build() leaves an existing
// file untouched; opening it truncates it. Returns false when it can't be opened.
bool ScenarioBuilder::save(const std::string& path) const {
    const std::vector<std::uint8_t> ram = build();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(ram.data()), static_cast<std::streamsize>(ram.size()));
    return static_cast<bool>(out);
}

// Finds the code word whose order presses the given buttons, 0 to 3, one after another. Returns -1
// when no order matches, as for a repeated or out-of-range button; codePanel() does not reject
// that value, so callers must test for it.
int ScenarioBuilder::codeWordFor(int first, int second, int third, int fourth) {
    const int order[4] = {first, second, third, fourth};
    for (int index = 0; index < kCodeOrderCount; ++index) {
        const std::int32_t entry = CodeOrders[index];
        if (entry <= 0) continue;
        bool same = true;
        for (int place = 0; place < 4 && same; ++place) {
            const int button = order[place];
            // An entry has one hex digit per button, button 0 highest, telling its place. The
            // order 2, 0, 3, 1 matches 0x1302: button 2 has place 0, button 0 place 1, button 3
            // place 2, button 1 place 3. The range test must come first to keep the shift valid.
            same = button >= 0 && button < 4 && ((entry >> (12 - 4 * button)) & 3) == place;
        }
        // The index sits above the low four bits, which stay 0: index 5 gives 0x50. The first
        // match is taken.
        if (same) return index << 4;
    }
    return -1;
}

}  // namespace overseer
