#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/EmulatorLayout.h"

namespace overseer {

// The emulators the link knows, in the order the search by content asks them:
// each with the layout that finds its RAM and the names it claims (a process
// or one of its modules whose name starts with one of them, in any mix of
// case). The link, the tests, the benchmarks and the fuzz target all take them
// from here.
struct EmulatorFamily {
    std::string_view name;
    const EmulatorLayout* layout;
    std::span<const std::string_view> namePrefixes;

    // Whether a process or module of this name is this emulator's.
    bool claimsName(std::string_view name) const;
    // Whether a process of this name, with these modules, runs this emulator.
    bool claims(std::string_view processName, const std::vector<std::string>& modules) const;
};

std::span<const EmulatorFamily> emulatorFamilies();

// The family that claims a process or module of this name; null when none.
const EmulatorFamily* familyClaiming(std::string_view name);

}  // namespace overseer
