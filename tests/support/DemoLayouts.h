#pragma once

// What each emulator's memory looks like, as the emulators' own allocation and
// measurements give it, for the demo emulator's --layout and --ram-size: the
// expectations the tests hold its memory (and the link) to.
//
// STEem's block is 320 bytes of 0xFF and then the RAM back to front; Hatari's
// is the RAM in the Atari's order, in a block of 0x40E040 bytes for 512 KiB to
// 4 MiB. Each block lies header bytes into a region of its own.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/SteemHeapLayout.h"
#include "support/DemoEmulator.h"

namespace overseer::demo {

struct LayoutShape {
    const char* layout;
    std::uint64_t header;      // bytes in front of the block
    std::uint64_t region1MiB;  // the region's size with 1 MiB of RAM
    std::uint64_t rounding;    // what the region is rounded up to
    bool steem;                // STEem's guard and order, or Hatari's

    bool classic() const { return std::string(layout) == "classic"; }
};

inline constexpr LayoutShape kLayoutShapes[] = {
    {"classic", 4, 0x101000, 0x1000, true},
    {"windows-heap", 32, 0x101000, 0x1000, true},
    {"wine", 48, 0x110000, 0x10000, true},
    {"linux", 16, 0x101000, 0x1000, true},
    {"hatari", 16, 0x40F000, 0x1000, false},
};
inline constexpr std::uint32_t kRamSizesKiB[] = {512, 1024, 2048, 4096};
inline constexpr std::uint64_t kSteemGuard = SteemHeapLayout::kGuardSize;

inline std::uint64_t blockSize(const LayoutShape& shape, std::uint64_t ramSize) {
    return shape.steem ? kSteemGuard + ramSize : 0x40E040;
}

inline std::uint64_t regionSize(const LayoutShape& shape, std::uint64_t ramSize) {
    const std::uint64_t used = shape.header + blockSize(shape, ramSize);
    return (used + shape.rounding - 1) / shape.rounding * shape.rounding;
}

// Where Atari address a lies, from the region's start. For STEem the bytes of
// a 32-bit value run the other way: its first byte lies highest.
inline std::uint64_t atariOffset(const LayoutShape& shape, std::uint64_t ramSize, std::uint64_t a) {
    return shape.steem ? shape.header + kSteemGuard + ramSize - 1 - a : shape.header + a;
}

// A number after "name=" in a line of the demo emulator's ("0x" numbers in
// hex): its ready and moved lines say where its region and block are.
inline std::uint64_t field(const std::string& line, const std::string& name) {
    const auto at = line.find(" " + name + "=");
    if (at == std::string::npos) return 0;
    return std::stoull(line.substr(at + name.size() + 2), nullptr, 0);
}

// The demo emulator's program under the name of the emulator whose layout it
// mimics: Steem.exe itself, or a copy named as Hatari's program in dir.
inline std::string programFor(const LayoutShape& shape, const TempDir& dir) {
    if (shape.steem) return emulatorPath();
#ifdef _WIN32
    const auto copy = dir.path() / "hatari.exe";
#else
    const auto copy = dir.path() / "hatari";
#endif
    if (!std::filesystem::exists(copy)) std::filesystem::copy_file(emulatorPath(), copy);
    return copy.string();
}

// What the link should read from an Atari of ramSize bytes serving image (1
// MiB): the served image as far as the RAM reaches, zeros above.
inline std::vector<std::uint8_t> expectedSnapshot(const std::vector<std::uint8_t>& image, std::uint32_t ramSize) {
    std::vector<std::uint8_t> snapshot = servedImage(image, ramSize);
    if (ramSize < snapshot.size()) std::fill(snapshot.begin() + ramSize, snapshot.end(), 0);
    return snapshot;
}

}  // namespace overseer::demo
