#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "emulator/EmulatorFamilies.h"
#include "emulator/RamBlock.h"
#include "process/ProcessAccess.h"

namespace overseer {

// Looks for an emulator's RAM block in one process by what the block holds:
// walks the process's regions from the lowest address up and reads each
// stretch of neighbouring private, readable regions that can hold a block, in
// large reads; wherever the
// first system variable stands as a family stores it, the family says
// whether a block lies there. It finds every block, lowest address first: a copy that
// the emulator left behind when it allocated its RAM anew looks exactly like
// the live block, and only the link can tell them apart (by change).
//
// The work is bounded: it reads only the regions the system reports, never
// outside them, never follows an address read from the emulator, reads each
// byte at most once (apart from the few bytes a family checks around a match)
// and stops after kSearchBudget bytes.
struct ContentSearch {
    // One read's worth.
    static constexpr std::size_t kWindow = 256 * 1024;
    // A stretch larger than this is no emulator's heap (an address space
    // reservation, a mapped device); it is skipped.
    static constexpr std::uint64_t kLargestRegion = std::uint64_t{1} << 30;
    // The bytes a whole look reads at most.
    static constexpr std::uint64_t kSearchBudget = std::uint64_t{2} << 30;
    // The blocks one search keeps at most; memory that holds more copies of the
    // system variables than this is no emulator's own doing.
    static constexpr std::size_t kMostBlocks = 64;
};

// Where a search that ran out of budget goes on: the walk starts again at the
// stretch it was in, whose first bytes up to next it has read.
struct SearchCursor {
    std::uint64_t stretch = 0;
    std::uint64_t next = 0;
};

struct SearchResult {
    // The blocks met, in ascending address order.
    std::vector<RamBlock> blocks;
    // Where to go on when the budget ran out; nothing when the whole process
    // was searched.
    std::optional<SearchCursor> resume;
};

// Searches the process from the cursor on, reading at most budget bytes
// (which it lowers by what it read).
SearchResult searchByContent(ProcessAccess& access, ProcessHandle process,
                             std::span<const EmulatorFamily* const> families, std::uint64_t& budget,
                             SearchCursor from = {});

}  // namespace overseer
