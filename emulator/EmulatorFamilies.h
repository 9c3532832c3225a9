#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/EmulatorLayout.h"

namespace overseer {

// Where one build of an emulator puts its RAM block: the builds of a family
// find it by the same rule but keep it behind another allocator's header. Each
// keeps the block at a fixed distance (that header) from the start of a region
// of its own, as measured on the build; the demo emulator mimics them by these
// names and the tests hold the link to them.
//
//   STEem (every build): the block is 320 bytes of 0xFF (what the Atari reads
//   just past its RAM) and then the RAM back to front.
//   Hatari: the RAM in the Atari's own byte order, in a block of one size
//   whatever the RAM size.
//   Hatari up to 2.3: the same order at the start of a 16 MiB array of the
//   program's own zero-initialised data (no allocator, no header); whatever
//   lies past the RAM in it stays zero, and it never moves.
struct MemoryShape {
    enum class Allocator {
        ClassicHeap,  // STEem's classic builds: 4 bytes, the chunk's size less 4
        WindowsHeap,  // Windows' own heap: 32 bytes
        WineHeap,     // a 64-bit Wine heap: 48 bytes, rounded up to 64 KiB
        Glibc,        // 16 bytes in front of a mapping of the block's own
        StaticData,   // no allocator: the program's own data
    };

    std::string_view name;
    std::string_view family;  // the EmulatorFamily whose build this is
    Allocator allocator;
    // Bytes of the allocator's header in front of the block, from the region's start.
    std::uint64_t header;
    // The region is header and block rounded up to this many bytes.
    std::uint64_t regionRounding;

    // STEem's guard and order (back to front), or Hatari's (the Atari's).
    bool backToFront() const;
    std::uint64_t blockSize(std::uint64_t ramSize) const;
    std::uint64_t regionSize(std::uint64_t ramSize) const;
    // Where, from the region's start, the block's RAM begins (past the guard),
    // and where Atari address a lies. Back to front, the bytes of a 32-bit
    // value run the other way: the first lies highest.
    std::uint64_t ramOffset() const;
    std::uint64_t atariOffset(std::uint64_t ramSize, std::uint64_t a) const;
};

// Every build's shape, the default ("classic") first.
std::span<const MemoryShape> memoryShapes();
const MemoryShape* findMemoryShape(std::string_view name);

// The emulators the link knows, in the order the search by content asks them:
// each with the layout that finds its RAM and the names it claims (a process
// or one of its modules whose name starts with one of them, in any mix of
// case). The link, the tests, the benchmarks and the fuzz target all take them
// from here.
struct EmulatorFamily {
    std::string_view name;
    const EmulatorLayout* layout;
    std::span<const std::string_view> namePrefixes;
    // Where its builds keep the block.
    std::span<const MemoryShape> shapes;

    // Its block: STEem's guard (320 bytes of 0xFF) and then the RAM back to
    // front, or Hatari's RAM in the Atari's order, nothing in front.
    bool backToFront() const;
    std::uint64_t guardSize() const;
    // Writes a block of this emulator holding atari (byte i is Atari address
    // i) at the start of block: guardSize() + atari.size() bytes, as far as
    // block reaches.
    void writeBlock(std::span<std::uint8_t> block, std::span<const std::uint8_t> atari) const;

    // Whether a process or module of this name is this emulator's.
    bool claimsName(std::string_view name) const;
    // Whether a process of this name, with these modules, runs this emulator.
    bool claims(std::string_view processName, const std::vector<std::string>& modules) const;
};

std::span<const EmulatorFamily> emulatorFamilies();

// The family that claims a process or module of this name; null when none.
const EmulatorFamily* familyClaiming(std::string_view name);
// The family of this name ("steem", "hatari").
const EmulatorFamily& familyNamed(std::string_view name);

}  // namespace overseer
