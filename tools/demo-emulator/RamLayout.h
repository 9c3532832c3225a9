#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "emulator/AtariSystemVariables.h"
#include "emulator/SteemHeapLayout.h"

namespace overseer {

// How an emulator keeps the Atari RAM in its own memory, as the demo emulator
// can mimic it. Every layout is one block of memory at a fixed distance (the
// allocator's header) from the start of a region of its own:
//
//   STEem (every build): the block is 320 bytes of 0xFF (what the Atari reads
//   just past its RAM) and then the RAM back to front: Atari address a lies at
//   block + 320 + size - 1 - a.
//   Hatari: the block is the RAM in the Atari's own byte order (Atari address
//   a at block + a), in a block of a fixed size whatever the RAM size.
//   Hatari up to 2.3: the same order at the start of a 16 MiB array of the
//   program's own zero-initialised data (no allocator, no header); whatever
//   lies past the RAM in it stays zero, and it never moves.
struct RamLayout {
    enum class Order { BackToFront, AtariOrder };

    std::string_view name;
    Order order;
    // Bytes of allocator header in front of the block, from the region's start.
    std::size_t header;
    // The region is header + block rounded up to this many bytes.
    std::size_t regionRounding;
    // The block is the program's own static array, not an allocation.
    bool staticArray = false;

    // The block's size for a RAM of ramSize bytes.
    std::size_t blockSize(std::size_t ramSize) const;
    // The region's size for a RAM of ramSize bytes.
    std::size_t regionSize(std::size_t ramSize) const;
    // Where in the block Atari address 0 lies, and the step to address 1 (+1 or -1).
    std::size_t atariZero(std::size_t ramSize) const;
    // The allocator's header as the layout's allocator writes it.
    std::vector<std::uint8_t> headerBytes(std::size_t ramSize) const;
};

// STEem's guard in front of its RAM, as the link knows it.
inline constexpr std::size_t kSteemGuardSize = SteemHeapLayout::kGuardSize;
inline constexpr std::uint8_t kSteemGuardByte = SteemHeapLayout::kGuardByte;
// Hatari allocates the same block for 512 KiB to 4 MiB of RAM.
inline constexpr std::size_t kHatariBlockSize = 0x40E040;
// Hatari up to 2.3 keeps a 16 MiB array.
inline constexpr std::size_t kHatariStaticSize = 16 * 1024 * 1024;

// The layouts by name: "classic" (the default), "windows-heap",
// "wine", "linux", "hatari", "hatari-static".
std::span<const RamLayout> ramLayouts();
const RamLayout* findRamLayout(std::string_view name);

// The RAM sizes the demo emulator offers, in KiB.
inline constexpr unsigned kRamSizesKiB[] = {512, 1024, 2048, 4096};

}  // namespace overseer
