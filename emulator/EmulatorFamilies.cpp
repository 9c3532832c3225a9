/*
 * Holds the table of known emulators and of the block shapes their builds use, and answers
 * questions of size, offset and name from it. A shape knows its family only by name, so its
 * methods look the family up through familyNamed; the family tells byte order and guard size by
 * comparing its layout with STEem's. writeBlock goes by the same two answers, so the blocks it
 * writes agree with atariOffset once the header is added.
 */
#include "emulator/EmulatorFamilies.h"

#include <algorithm>
#include <stdexcept>

#include "emulator/HatariLayout.h"
#include "emulator/SteemHeapLayout.h"

namespace overseer {

namespace {

// STEem: Steem.exe, SteemBeta.exe (the release builds), steem (Linux), any
// name a player gives that keeps the start.
constexpr std::string_view kSteemNames[] = {"steem"};
// Hatari: hatari, hatari.exe.
constexpr std::string_view kHatariNames[] = {"hatari"};

using Allocator = MemoryShape::Allocator;

// STEem's builds first, then Hatari's: each family's shapes stand together.
constexpr MemoryShape kShapes[] = {
    {"classic", "steem", Allocator::ClassicHeap, 4, 0x1000},
    {"windows-heap", "steem", Allocator::WindowsHeap, 32, 0x1000},
    {"wine", "steem", Allocator::WineHeap, 48, 0x10000},
    {"linux", "steem", Allocator::Glibc, 16, 0x1000},
    {"hatari", "hatari", Allocator::Glibc, 16, 0x1000},
    {"hatari-static", "hatari", Allocator::StaticData, 0, 0x1000},
};
// The spans cut kShapes by position: entries 0 to 3 are STEem's, 4 and 5 Hatari's. A shape added
// or moved there needs these offsets and counts changed too.
constexpr std::span<const MemoryShape> kSteemShapes(kShapes, 4);
constexpr std::span<const MemoryShape> kHatariShapes(kShapes + 4, 2);

}  // namespace

bool MemoryShape::backToFront() const { return familyNamed(family).backToFront(); }

std::uint64_t MemoryShape::blockSize(std::uint64_t ramSize) const {
    if (backToFront()) return familyNamed(family).guardSize() + ramSize;
    return allocator == Allocator::StaticData ? HatariLayout::kStaticArraySize : HatariLayout::kHeapBlockSize;
}

std::uint64_t MemoryShape::regionSize(std::uint64_t ramSize) const {
    // Adding regionRounding - 1 before the division rounds up: classic with 0x100000 bytes of RAM
    // gives 4 + 0x140 + 0x100000 = 0x100144, which becomes 0x101000.
    return (header + blockSize(ramSize) + regionRounding - 1) / regionRounding * regionRounding;
}

std::uint64_t MemoryShape::ramOffset() const { return header + familyNamed(family).guardSize(); }

std::uint64_t MemoryShape::atariOffset(std::uint64_t ramSize, std::uint64_t a) const {
    // Needs a below ramSize: back to front, a larger one would run down into the guard and the
    // header. Classic with 0x100000 bytes of RAM puts address 0 at offset 1048899 and the last
    // address at 324.
    return backToFront() ? ramOffset() + ramSize - 1 - a : ramOffset() + a;
}

std::span<const MemoryShape> memoryShapes() { return kShapes; }

const MemoryShape* findMemoryShape(std::string_view name) {
    for (const MemoryShape& shape : kShapes) {
        if (shape.name == name) return &shape;
    }
    return nullptr;
}

bool EmulatorFamily::backToFront() const { return layout == &steemHeapLayout(); }

std::uint64_t EmulatorFamily::guardSize() const { return backToFront() ? SteemHeapLayout::kGuardSize : 0; }

void EmulatorFamily::writeBlock(std::span<std::uint8_t> block, std::span<const std::uint8_t> atari) const {
    // Clipped so that a block shorter than the guard gets guard bytes only and the subspan below
    // stays in range.
    const std::size_t guard = std::min<std::size_t>(guardSize(), block.size());
    std::fill_n(block.begin(), guard, SteemHeapLayout::kGuardByte);
    const auto ram = block.subspan(guard);
    const std::size_t length = std::min(atari.size(), ram.size());
    if (backToFront()) {
        // The last byte of the Atari's lies first; a block cut short keeps the
        // highest addresses.
        std::reverse_copy(atari.end() - static_cast<std::ptrdiff_t>(length), atari.end(), ram.begin());
    } else {
        std::copy_n(atari.begin(), length, ram.begin());
    }
}

bool EmulatorFamily::claimsName(std::string_view name) const {
    return std::any_of(namePrefixes.begin(), namePrefixes.end(), [&](std::string_view prefix) {
        return startsWithIgnoringCase(name, prefix);
    });
}

bool EmulatorFamily::claims(std::string_view processName, const std::vector<std::string>& modules) const {
    return claimsName(processName) ||
           std::any_of(modules.begin(), modules.end(), [this](const std::string& m) { return claimsName(m); });
}

std::span<const EmulatorFamily> emulatorFamilies() {
    // Built on the first call and kept until the program ends, so the spans and pointers handed
    // out stay valid.
    static const EmulatorFamily families[] = {{"steem", &steemHeapLayout(), kSteemNames, kSteemShapes},
                                              {"hatari", &hatariLayout(), kHatariNames, kHatariShapes}};
    return families;
}

// Matches the exact name, case included, and throws for an unknown one, where findMemoryShape and
// familyClaiming return null.
const EmulatorFamily& familyNamed(std::string_view name) {
    for (const EmulatorFamily& family : emulatorFamilies()) {
        if (family.name == name) return family;
    }
    throw std::invalid_argument("no emulator family " + std::string(name));
}

const EmulatorFamily* familyClaiming(std::string_view name) {
    for (const EmulatorFamily& family : emulatorFamilies()) {
        if (family.claimsName(name)) return &family;
    }
    return nullptr;
}

}  // namespace overseer
