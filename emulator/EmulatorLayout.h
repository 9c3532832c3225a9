#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/RamBlock.h"
#include "emulator/RegionReader.h"

namespace overseer {

// How one emulator keeps the Atari RAM, as the content search asks it (which
// processes are whose is told in EmulatorFamilies.h). Each layout answers:
// 1. is there a RAM block of mine around this spot of a region, where the
//    search met the first system variable (memvalid) as I store it;
// 2. which way round do I keep the bytes (answered in the RamBlock).
class EmulatorLayout {
public:
    virtual ~EmulatorLayout() = default;

    virtual std::string_view name() const = 0;

    // The four bytes of memvalid as this emulator stores them, and the
    // alignment of their address; the search looks for them there.
    virtual std::array<std::uint8_t, 4> anchor() const = 0;
    virtual std::uint64_t anchorAlignment() const = 0;
    // The smallest region that can hold a block of this emulator.
    virtual std::uint64_t smallestBlock() const = 0;

    // 1. The RAM block whose memvalid lies at the address, when the bytes
    //    around it make one; reads only through the reader, which keeps to the
    //    region.
    virtual std::optional<RamBlock> blockAt(RegionReader& reader, std::uint64_t anchorAddress) const = 0;
};

// True when name starts with prefix, upper and lower case alike.
bool startsWithIgnoringCase(std::string_view name, std::string_view prefix);
// True when the whole names are equal, upper and lower case alike.
bool equalIgnoringCase(std::string_view a, std::string_view b);

}  // namespace overseer
