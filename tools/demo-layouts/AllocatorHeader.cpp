#include "tools/demo-layouts/AllocatorHeader.h"

namespace overseer {

namespace {

void putLittle(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int length) {
    for (int i = 0; i < length; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> allocatorHeader(const MemoryShape& shape, std::uint64_t ramSize) {
    std::vector<std::uint8_t> bytes(shape.header, 0);
    const std::uint64_t region = shape.regionSize(ramSize);
    using Allocator = MemoryShape::Allocator;
    switch (shape.allocator) {
        case Allocator::ClassicHeap:
            // The chunk's size less 4, whose low byte is 0xFC.
            putLittle(bytes, 0, region - shape.header, 4);
            break;
        case Allocator::WindowsHeap:
            // The block's size, then the region's unused tail.
            putLittle(bytes, 0, shape.blockSize(ramSize), 8);
            putLittle(bytes, 8, region - shape.header - shape.blockSize(ramSize), 8);
            break;
        case Allocator::Glibc: {
            // prev_size, then the size with its "mapped" flag.
            constexpr std::uint64_t kMapped = 2;
            putLittle(bytes, 8, region | kMapped, 8);
            break;
        }
        case Allocator::WineHeap:    // starts with zeros, as measured
        case Allocator::StaticData:  // no header at all
            break;
    }
    return bytes;
}

}  // namespace overseer
