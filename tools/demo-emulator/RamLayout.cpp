#include "tools/demo-emulator/RamLayout.h"

#include <array>

namespace overseer {

namespace {

constexpr std::size_t kPage = 0x1000;

constexpr std::size_t roundUp(std::size_t n, std::size_t step) { return (n + step - 1) / step * step; }

void putLittle(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int length) {
    for (int i = 0; i < length; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

using Order = RamLayout::Order;

// The classic builds' heap puts a 4-byte header (the chunk's size less 4,
// whose low byte is 0xFC) in front of the block; Windows' own heap a 32-byte
// one; a 64-bit Wine heap 48 bytes and rounds header and block up to 64 KiB;
// glibc 16 bytes (prev_size, then the size with its "mapped" flag) in front of
// a mapping of the block's own, for STEem's Linux build and for Hatari alike.
constexpr std::array kLayouts{
    RamLayout{"classic", Order::BackToFront, 4, kPage},
    RamLayout{"windows-heap", Order::BackToFront, 32, kPage},
    RamLayout{"wine", Order::BackToFront, 48, 0x10000},
    RamLayout{"linux", Order::BackToFront, 16, kPage},
    RamLayout{"hatari", Order::AtariOrder, 16, kPage},
    RamLayout{"hatari-static", Order::AtariOrder, 0, kPage, true},
};

}  // namespace

std::size_t RamLayout::blockSize(std::size_t ramSize) const {
    if (staticArray) return kHatariStaticSize;
    return order == Order::BackToFront ? kSteemGuardSize + ramSize : kHatariBlockSize;
}

std::size_t RamLayout::regionSize(std::size_t ramSize) const {
    return roundUp(header + blockSize(ramSize), regionRounding);
}

std::size_t RamLayout::atariZero(std::size_t ramSize) const {
    return order == Order::BackToFront ? kSteemGuardSize + ramSize - 1 : 0;
}

std::vector<std::uint8_t> RamLayout::headerBytes(std::size_t ramSize) const {
    std::vector<std::uint8_t> bytes(header, 0);
    const std::size_t region = regionSize(ramSize);
    if (name == "classic") {
        putLittle(bytes, 0, region - header, 4);
    } else if (name == "windows-heap") {
        // The block's size, then the region's unused tail.
        putLittle(bytes, 0, blockSize(ramSize), 8);
        putLittle(bytes, 8, region - header - blockSize(ramSize), 8);
    } else if (name == "linux" || name == "hatari") {
        constexpr std::uint64_t kMapped = 2;
        putLittle(bytes, 8, region | kMapped, 8);
    }
    // Wine's header starts with zeros, as measured.
    return bytes;
}

std::span<const RamLayout> ramLayouts() { return kLayouts; }

const RamLayout* findRamLayout(std::string_view name) {
    for (const RamLayout& layout : kLayouts)
        if (layout.name == name) return &layout;
    return nullptr;
}

}  // namespace overseer
