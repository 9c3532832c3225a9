/*
 * Describes the hatariB core on top of Hatari's record: reported name, byte order, front, RAM
 * sizes and alignment are taken from it, so a change there carries over, while the names, hosts
 * and block sizes are set here.
 */
#include "emulator/families/RetroArchFamily.h"

#include "emulator/families/HatariFamily.h"

namespace overseer {

namespace {

constexpr std::string_view kNames[] = {"hatarib_libretro"};
// RetroArch loads the core when the player picks it, and unloads it again.
constexpr std::string_view kHosts[] = {"retroarch"};
// Hatari's heap block size is left out because the core keeps its RAM in the static array.
constexpr std::uint64_t kBlockSizes[] = {kHatariStaticArraySize};

}  // namespace

const EmulatorFamily& retroArchFamily() {
    const EmulatorFamily& hatari = hatariFamily();
    static const EmulatorFamily family{
        .name = "retroarch",
        .reportedName = hatari.reportedName,
        .namePrefixes = kNames,
        .hostPrefixes = kHosts,
        .order = hatari.order,
        .front = hatari.front,
        .ramSizes = hatari.ramSizes,
        .blockSizes = kBlockSizes,
        .anchorAlignment = hatari.anchorAlignment,
        .classicRule = nullptr,
        .tickChecksGuard = false,
    };
    return family;
}

}  // namespace overseer
