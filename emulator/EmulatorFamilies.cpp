/*
 * Decides whether the bytes around a memvalid match form a family's RAM block, and which family a
 * process or module name belongs to. For a match, blockAt has variablesAt put the system variables
 * into the Atari's order and work out the RAM start, then tests RAM size, region bounds and guard
 * before it fills a RamBlock. The name lookups walk one shared list of families, so its order
 * decides which family answers first.
 */
#include "emulator/EmulatorFamilies.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "emulator/AtariSystemVariables.h"
#include "emulator/families/HatariFamily.h"
#include "emulator/families/RetroArchFamily.h"
#include "emulator/families/SteemFamily.h"

namespace overseer {

namespace {

// The program's own families, in the order the link asks them: one row each.
std::vector<const EmulatorFamily*>& registry() {
    // Built on the first call, so a family can be added even while other statics are being
    // initialised. The list holds plain pointers and owns nothing: an added family must outlive
    // every later lookup.
    static std::vector<const EmulatorFamily*> families{
        &steemFamily(),
        &hatariFamily(),
        &retroArchFamily(),
    };
    return families;
}

bool sameLetter(char a, char b) {
    // The casts matter because std::toupper is undefined for a negative char other than EOF.
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// The system variables of a block whose memvalid lies at the anchor, in the
// Atari's order, and where its RAM then begins; nothing when they do not fit
// the region.
struct Found {
    SystemVariables variables;
    std::uint64_t ramStart;
};

// Nothing is validated here beyond the bounds: the variables may be chance bytes, so the caller
// must check them before it relies on ramStart.
std::optional<Found> variablesAt(const EmulatorFamily& family, RegionReader& reader, std::uint64_t anchorAddress) {
    std::array<std::uint8_t, kSystemVariables.length()> bytes{};
    if (!family.backToFront()) {
        // The first comparison keeps the subtraction from wrapping; the second keeps ramStart from
        // falling below the region.
        if (anchorAddress < reader.base() || anchorAddress - reader.base() < kMemvalidAddress) return std::nullopt;
        if (!reader.read(anchorAddress, bytes.data(), bytes.size())) return std::nullopt;
        return Found{SystemVariables::decode(bytes), anchorAddress - kMemvalidAddress};
    }
    // The RAM ends this far past the four bytes of memvalid; its system
    // variables lie turned around just below that.
    const std::uint64_t toEnd = kMemvalidAddress + 4;
    if (!reader.holds(anchorAddress, toEnd)) return std::nullopt;
    const std::uint64_t end = anchorAddress + toEnd;
    if (!reader.read(end - kSystemVariables.end, bytes.data(), bytes.size())) return std::nullopt;
    std::reverse(bytes.begin(), bytes.end());
    const SystemVariables variables = SystemVariables::decode(bytes);
    // phystop checked by the caller; a RAM larger than what lies below is not here.
    if (end - reader.base() < variables.phystop) return std::nullopt;
    // The check above keeps this from wrapping, even when phystop is a chance value.
    return Found{variables, end - variables.phystop};
}

}  // namespace

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal would otherwise read past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameLetter);
}

bool startsWithIgnoringCase(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && equalIgnoringCase(name.substr(0, prefix.size()), prefix);
}

std::array<std::uint8_t, 4> EmulatorFamily::anchor() const {
    // The masks keep each constant within a byte, as brace initialisation requires.
    const std::array<std::uint8_t, 4> atari{
        kMemvalid >> 24, kMemvalid >> 16 & 0xFF, kMemvalid >> 8 & 0xFF, kMemvalid & 0xFF};
    if (!backToFront()) return atari;
    return {atari[3], atari[2], atari[1], atari[0]};
}

bool EmulatorFamily::hasRamSize(std::uint32_t size) const {
    return std::find(ramSizes.begin(), ramSizes.end(), size) != ramSizes.end();
}

std::optional<RamBlock> EmulatorFamily::blockAt(RegionReader& reader, std::uint64_t anchorAddress) const {
    const auto found = variablesAt(*this, reader, anchorAddress);
    if (!found || !found->variables.valid() || !hasRamSize(found->variables.phystop)) return std::nullopt;
    const std::uint32_t size = found->variables.phystop;
    // The front and the whole RAM lie in the region, and a guard holds its fill.
    if (found->ramStart < reader.base() || found->ramStart - reader.base() < front.size) return std::nullopt;
    // For a front of 320 bytes and a phystop of 0x80000, 0x80140 bytes from the start of the front
    // must lie in the region.
    if (!reader.holds(found->ramStart - front.size, front.size + size)) return std::nullopt;
    // A front without a fill is accepted unread, since its contents are not known.
    if (front.fill) {
        std::vector<std::uint8_t> guard(front.size);
        if (!reader.read(found->ramStart - front.size, guard.data(), guard.size())) return std::nullopt;
        if (!std::all_of(guard.begin(), guard.end(), [&](std::uint8_t b) { return b == *front.fill; })) {
            return std::nullopt;
        }
    }
    RamBlock block;
    block.layout = reportedName;
    // The address is that of the RAM itself, past the front.
    block.address = found->ramStart;
    block.ramSize = size;
    block.reversed = backToFront();
    block.checkSystemVariables = true;
    // Otherwise guardSize stays 0, even though the guard was checked here.
    if (tickChecksGuard && front.fill) {
        block.guardSize = static_cast<std::uint32_t>(front.size);
        block.guardByte = *front.fill;
    }
    return block;
}

bool EmulatorFamily::claimsName(std::string_view processName) const {
    return std::any_of(namePrefixes.begin(), namePrefixes.end(), [&](std::string_view prefix) {
        return startsWithIgnoringCase(processName, prefix);
    });
}

bool EmulatorFamily::mayHost(std::string_view processName) const {
    return std::any_of(hostPrefixes.begin(), hostPrefixes.end(), [&](std::string_view prefix) {
        return startsWithIgnoringCase(processName, prefix);
    });
}

bool EmulatorFamily::claims(std::string_view processName, const std::vector<std::string>& modules) const {
    return claimsName(processName) ||
           std::any_of(modules.begin(), modules.end(), [this](const std::string& m) { return claimsName(m); });
}

std::span<const EmulatorFamily* const> emulatorFamilies() { return registry(); }

void addEmulatorFamily(const EmulatorFamily& family) {
    auto& families = registry();
    // Compared by address, so adding the same object twice has no effect. Growing the vector may
    // move its storage, so a span taken from emulatorFamilies earlier must not be used afterwards.
    if (std::find(families.begin(), families.end(), &family) == families.end()) families.push_back(&family);
}

const EmulatorFamily& familyNamed(std::string_view name) {
    for (const EmulatorFamily* family : emulatorFamilies()) {
        // Unlike the prefix matches, this comparison is exact, case included.
        if (family->name == name) return *family;
    }
    throw std::invalid_argument("no emulator family " + std::string(name));
}

const EmulatorFamily* familyClaiming(std::string_view name) {
    for (const EmulatorFamily* family : emulatorFamilies()) {
        if (family->claimsName(name)) return family;
    }
    return nullptr;
}

}  // namespace overseer
