#include "emulator/SteemRegionRule.h"

#include "emulator/EmulatorLayout.h"

namespace overseer {

namespace {

// How many bytes of a region's start the walk reads; only the first is looked at.
constexpr std::size_t kRegionProbe = 10;

}  // namespace

bool isSteemModule(std::string_view name) { return equalIgnoringCase(name, "Steem.exe"); }

std::optional<RamBlock> findSteemRegion(ProcessAccess& access, ProcessHandle process) {
    const std::uint64_t highest = access.highestAddress();
    std::uint64_t address = 0;
    while (address < highest) {
        // A failed query ends the walk: asking again would ask about the same
        // address, and there is no region size to skip ahead by.
        const auto region = access.region(process, address);
        if (!region) break;
        // STEem's region is memory of its own (the heap): free space, memory that
        // cannot be read, shared memory and a file's image are not looked into.
        if (region->size == kSteemRegionSize && region->readable && region->privateMemory) {
            std::uint8_t head[kRegionProbe];
            if (access.read(process, address, head, sizeof head) == sizeof head && head[0] == kSteemRegionMarker) {
                RamBlock block;
                block.layout = "steem-region";
                block.address = address + kSteemRamOffset;
                block.ramSize = kSnapshotSize;
                block.reversed = true;
                return block;
            }
        }
        const std::uint64_t next = region->base + region->size;
        if (next <= address) break;  // a region that does not reach past the address
        address = next;
    }
    return std::nullopt;
}

}  // namespace overseer
