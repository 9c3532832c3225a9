#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "emulator/EmulatorFamilies.h"

namespace overseer {

// Where one build of an emulator puts its RAM block, as the demo emulator
// mimics it: the builds of a family find it by the same rule but keep it
// behind another allocator's header. Each keeps the block at a fixed distance
// (that header) from the start of a region of its own, as measured on the
// build; the tests hold the link to them. Only the demo emulator, the tests,
// the benchmarks and the fuzz targets know these; the program does not.
//
//   STEem (every build): the family's guard, then the RAM back to front.
//   Hatari: the RAM in the Atari's own byte order, in a block of one size
//   whatever the RAM size.
//   Hatari up to 2.3: the same order at the start of a 16 MiB array of the
//   program's own zero-initialised data (no allocator, no header); whatever
//   lies past the RAM in it stays zero, and it never moves.
struct MemoryShape {
    enum class Allocator : std::uint8_t {
        ClassicHeap,  // STEem's classic builds: 4 bytes, the chunk's size less 4
        WindowsHeap,  // Windows' own heap: 32 bytes
        WineHeap,     // a 64-bit Wine heap: 48 bytes, rounded up to 64 KiB
        Glibc,        // 16 bytes in front of a mapping of the block's own
        StaticData,   // no allocator: the program's own data
    };

    std::string_view name;
    const EmulatorFamily* family;  // the family whose build this is
    Allocator allocator;
    // Bytes of the allocator's header in front of the block, from the region's start.
    std::uint64_t header;
    // The region is header and block rounded up to this many bytes.
    std::uint64_t regionRounding;
    // What the build allocates for the block (one of the family's block
    // sizes); 0 when it is exactly the family's front and the RAM.
    std::uint64_t allocated = 0;

    bool backToFront() const { return family->backToFront(); }
    std::uint64_t blockSize(std::uint64_t ramSize) const;
    std::uint64_t regionSize(std::uint64_t ramSize) const;
    // Where, from the region's start, the block's RAM begins (past the
    // family's front), and where Atari address a lies. Back to front, the
    // bytes of a 32-bit value run the other way: the first lies highest.
    std::uint64_t ramOffset() const { return header + family->front.size; }
    std::uint64_t atariOffset(std::uint64_t ramSize, std::uint64_t a) const;
};

// Every build's shape, the default ("classic") first.
std::span<const MemoryShape> memoryShapes();
const MemoryShape* findMemoryShape(std::string_view name);

// Writes a block of this family holding atari (byte i is Atari address i) at
// the start of block: its front (a guard filled, a header left as it is) and
// the RAM, front.size + atari.size() bytes, as far as block reaches.
void writeBlock(const EmulatorFamily& family, std::span<std::uint8_t> block, std::span<const std::uint8_t> atari);

}  // namespace overseer
