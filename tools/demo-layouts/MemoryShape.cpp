/*
 * Keeps a fixed table of memory layouts and works out, for a RAM size, how big block and region
 * are and where an Atari address falls. regionSize builds on blockSize; atariOffset and writeBlock
 * follow the same family byte order.
 */
#include "tools/demo-layouts/MemoryShape.h"

#include <algorithm>

#include "emulator/families/HatariFamily.h"
#include "emulator/families/SteemFamily.h"

namespace overseer {

namespace {

using Allocator = MemoryShape::Allocator;

std::span<const MemoryShape> shapes() {
    // Static storage keeps the returned spans, and the pointers findMemoryShape hands out, valid
    // after the call.
    static const MemoryShape kShapes[] = {
        {"classic", &steemFamily(), Allocator::ClassicHeap, 4, 0x1000},
        {"windows-heap", &steemFamily(), Allocator::WindowsHeap, 32, 0x1000},
        {"wine", &steemFamily(), Allocator::WineHeap, 48, 0x10000},
        {"linux", &steemFamily(), Allocator::Glibc, 16, 0x1000},
        {"hatari", &hatariFamily(), Allocator::Glibc, 16, 0x1000, kHatariHeapBlockSize},
        {"hatari-static", &hatariFamily(), Allocator::StaticData, 0, 0x1000, kHatariStaticArraySize},
    };
    return kShapes;
}

}  // namespace

std::uint64_t MemoryShape::blockSize(std::uint64_t ramSize) const {
    return allocated != 0 ? allocated : family->front.size + ramSize;
}

std::uint64_t MemoryShape::regionSize(std::uint64_t ramSize) const {
    // Integer division rounds up: header 4 and block 0x80000 with rounding 0x1000 give 0x81000,
    // while an exact multiple stays unchanged.
    return (header + blockSize(ramSize) + regionRounding - 1) / regionRounding * regionRounding;
}

std::uint64_t MemoryShape::atariOffset(std::uint64_t ramSize, std::uint64_t a) const {
    // Back to front, address 0 lands on the last RAM byte, so a must be below ramSize.
    return backToFront() ? ramOffset() + ramSize - 1 - a : ramOffset() + a;
}

std::span<const MemoryShape> memoryShapes() { return shapes(); }

const MemoryShape* findMemoryShape(std::string_view name) {
    for (const MemoryShape& shape : shapes()) {
        if (shape.name == name) return &shape;
    }
    return nullptr;
}

void writeBlock(const EmulatorFamily& family, std::span<std::uint8_t> block, std::span<const std::uint8_t> atari) {
    // Capped so that subspan stays in range; a block no longer than the front gets no RAM.
    const std::size_t front = std::min<std::size_t>(family.front.size, block.size());
    if (family.front.fill) std::fill_n(block.begin(), front, *family.front.fill);
    const auto ram = block.subspan(front);
    const std::size_t length = std::min(atari.size(), ram.size());
    if (family.backToFront()) {
        // The last byte of the Atari's lies first; a block cut short keeps the
        // highest addresses.
        std::reverse_copy(atari.end() - static_cast<std::ptrdiff_t>(length), atari.end(), ram.begin());
    } else {
        // In this order a block cut short keeps the lowest addresses.
        std::copy_n(atari.begin(), length, ram.begin());
    }
}

}  // namespace overseer
