#include "emulator/families/SteemFamily.h"

namespace overseer {

namespace {

constexpr std::string_view kNames[] = {"steem"};

constexpr std::uint32_t kKiB = 1024;
// 256 KiB, 512 KiB, 1, 2, 2.5, 4, 12 and 14 MiB.
constexpr std::uint32_t kOfferedSizes[] = {
    256 * kKiB, 512 * kKiB, 1024 * kKiB, 2048 * kKiB, 2560 * kKiB, 4096 * kKiB, 12288 * kKiB, 14336 * kKiB};

// How many bytes of a region's start the walk reads; only the first is looked at.
constexpr std::size_t kRegionProbe = 10;

constexpr ClassicRule kClassicRule{isSteemModule, findSteemRegion};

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
                block.markAddress = address;
                block.markByte = kSteemRegionMarker;
                return block;
            }
        }
        const std::uint64_t next = region->base + region->size;
        if (next <= address) break;  // a region that does not reach past the address
        address = next;
    }
    return std::nullopt;
}

const EmulatorFamily& steemFamily() {
    static const EmulatorFamily family{
        .name = "steem",
        .reportedName = "steem",
        .namePrefixes = kNames,
        .hostPrefixes = {},
        .order = ByteOrder::BackToFront,
        .front = {kSteemGuardSize, kSteemGuardByte},
        .ramSizes = kOfferedSizes,
        .blockSizes = {},
        .anchorAlignment = 4,
        .classicRule = &kClassicRule,
        .tickChecksGuard = true,
    };
    return family;
}

}  // namespace overseer
