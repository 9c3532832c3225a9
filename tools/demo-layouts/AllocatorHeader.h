#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/demo-layouts/MemoryShape.h"

namespace overseer {

// The header an emulator's allocator writes in front of the RAM block, as the
// demo emulator mimics it for a shape of the emulator families (where the
// block lies, and how big it and its region are, the shape says).
std::vector<std::uint8_t> allocatorHeader(const MemoryShape& shape, std::uint64_t ramSize);

// The RAM sizes the demo emulator offers, in KiB.
inline constexpr unsigned kRamSizesKiB[] = {512, 1024, 2048, 4096};

}  // namespace overseer
