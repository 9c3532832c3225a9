#include "emulator/EmulatorFamilies.h"

#include <algorithm>

#include "emulator/HatariLayout.h"
#include "emulator/SteemHeapLayout.h"

namespace overseer {

namespace {

// STEem: Steem.exe, SteemBeta.exe (the release builds), steem (Linux), any
// name a player gives that keeps the start.
constexpr std::string_view kSteemNames[] = {"steem"};
// Hatari: hatari, hatari.exe.
constexpr std::string_view kHatariNames[] = {"hatari"};

}  // namespace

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
    static const EmulatorFamily families[] = {{"steem", &steemHeapLayout(), kSteemNames},
                                              {"hatari", &hatariLayout(), kHatariNames}};
    return families;
}

const EmulatorFamily* familyClaiming(std::string_view name) {
    for (const EmulatorFamily& family : emulatorFamilies()) {
        if (family.claimsName(name)) return &family;
    }
    return nullptr;
}

}  // namespace overseer
