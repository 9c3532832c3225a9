#pragma once

// What each emulator build's memory looks like, for the demo emulator's
// --layout and --ram-size: the shapes of the emulator families, which the tests
// hold its memory (and the link) to.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/EmulatorFamilies.h"
#include "emulator/families/SteemFamily.h"
#include "support/DemoEmulator.h"
#include "tools/demo-layouts/MemoryShape.h"

namespace overseer::demo {

inline constexpr std::uint32_t kRamSizesKiB[] = {512, 1024, 2048, 4096};
inline constexpr std::uint64_t kSteemGuard = kSteemGuardSize;

// The shapes whose block an allocator gives: a region of their own, which
// moves on a cold reset (all but Hatari's static array).
inline std::vector<MemoryShape> allocatedShapes() {
    std::vector<MemoryShape> shapes;
    for (const MemoryShape& shape : memoryShapes()) {
        if (shape.allocator != MemoryShape::Allocator::StaticData) shapes.push_back(shape);
    }
    return shapes;
}

inline const MemoryShape& shapeNamed(std::string_view name) { return *findMemoryShape(name); }

// Only the classic builds' heap header starts with 0xFC, the classic rule's
// marker.
inline bool classicHeap(const MemoryShape& shape) { return shape.allocator == MemoryShape::Allocator::ClassicHeap; }

// A number after "name=" in a line of the demo emulator's ("0x" numbers in
// hex): its ready and moved lines say where its region and block are.
inline std::uint64_t field(const std::string& line, const std::string& name) {
    const auto at = line.find(" " + name + "=");
    if (at == std::string::npos) return 0;
    return std::stoull(line.substr(at + name.size() + 2), nullptr, 0);
}

// The demo emulator's program under a name the family of the shape claims:
// Steem.exe itself when that is one, else a copy in dir named as the family's
// program.
inline std::string programFor(const MemoryShape& shape, const TempDir& dir) {
    const std::filesystem::path demo = emulatorPath();
    if (shape.family->claimsName(demo.filename().string())) return demo.string();
    std::string name(shape.family->namePrefixes.front());
#ifdef _WIN32
    name += ".exe";
#endif
    const auto copy = dir.path() / name;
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
