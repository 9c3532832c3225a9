#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/RamBlock.h"
#include "emulator/RegionReader.h"
#include "process/ProcessAccess.h"

namespace overseer {

// Which way round an emulator keeps the Atari's bytes in its block.
enum class ByteOrder : std::uint8_t {
    Atari,        // Atari address a at (RAM start) + a
    BackToFront,  // Atari address a at (RAM end) - 1 - a
};

// What lies in the block in front of the RAM: nothing, a guard (bytes that
// all hold fill, checked when a block is recognised and on every tick) or a
// header of the emulator's own (only required to lie in the same region).
struct BlockFront {
    std::uint64_t size = 0;
    std::optional<std::uint8_t> fill;
};

// A rule an emulator's process is asked before any search by content: whether
// one of its modules marks it, and where the RAM then lies.
struct ClassicRule {
    bool (*marksProcess)(std::string_view moduleName);
    std::optional<RamBlock> (*find)(ProcessAccess& access, ProcessHandle process);
};

// One emulator family, all the link knows of it, in a file of its own under
// emulator/families/. A block is recognised by content: wherever the first
// system variable (memvalid) stands as the family stores it, at a multiple of
// anchorAlignment, the system variables must all stand, phystop must be one of
// ramSizes, and the front and the whole RAM must lie in the region.
struct EmulatorFamily {
    // Who it is ("steem", "hatari", ...), for the tables that list families.
    std::string_view name;
    // The layout it reports in the attach line and in /state.json.
    std::string_view reportedName;
    // A process, or one of its modules, whose name starts with one of these
    // (in any mix of case) runs this family.
    std::span<const std::string_view> namePrefixes;
    // Programs that run the family as a library they may load long after
    // they started (RetroArch and its cores), by the same kind of prefix: such
    // a process is looked at again while it runs, never passed over for good.
    std::span<const std::string_view> hostPrefixes;
    ByteOrder order = ByteOrder::Atari;
    BlockFront front;
    // The RAM sizes it may have, ascending.
    std::span<const std::uint32_t> ramSizes;
    // The sizes its builds allocate for the whole block (front, RAM and any
    // room past it); empty when the block is exactly front and RAM.
    std::span<const std::uint64_t> blockSizes;
    std::uint64_t anchorAlignment = 4;
    // Tried before any search by content; null when the family has none.
    const ClassicRule* classicRule = nullptr;
    // Whether each tick also checks the guard (an allocator that frees the
    // block writes over it); the system variables are always checked.
    bool tickChecksGuard = false;

    bool backToFront() const { return order == ByteOrder::BackToFront; }
    // memvalid's four bytes as the family stores them.
    std::array<std::uint8_t, 4> anchor() const;
    // The smallest region that can hold a block.
    std::uint64_t smallestBlock() const { return front.size + ramSizes.front(); }
    bool hasRamSize(std::uint32_t size) const;
    // The block whose memvalid lies at the address, when the bytes around it
    // make one; reads only through the reader, which keeps to the region.
    std::optional<RamBlock> blockAt(RegionReader& reader, std::uint64_t anchorAddress) const;

    // Whether a process or module of this name is this family's.
    bool claimsName(std::string_view name) const;
    // Whether a process of this name may load this family later.
    bool mayHost(std::string_view processName) const;
    // Whether a process of this name, with these modules, runs this family.
    bool claims(std::string_view processName, const std::vector<std::string>& modules) const;
};

// The families the link knows, in the order it asks them: the program's own,
// then any added.
std::span<const EmulatorFamily* const> emulatorFamilies();
// Adds a family to the list (one the program does not ship: a test's).
void addEmulatorFamily(const EmulatorFamily& family);

// The first family that claims a process or module of this name; null when none.
const EmulatorFamily* familyClaiming(std::string_view name);
// The family of this name; throws std::invalid_argument when there is none.
const EmulatorFamily& familyNamed(std::string_view name);

// True when name starts with prefix, upper and lower case alike.
bool startsWithIgnoringCase(std::string_view name, std::string_view prefix);
// True when the whole names are equal, upper and lower case alike.
bool equalIgnoringCase(std::string_view a, std::string_view b);

}  // namespace overseer
