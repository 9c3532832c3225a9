// The emulator link over hostile memory: arbitrary region lists and contents
// (through the fake process access), sometimes with a RAM block planted in
// them. It must never crash, never read outside the regions the system
// reports, always end, and find a planted block wherever it lies (or one that
// the search meets before it).

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "emulator/AtariSystemVariables.h"
#include "emulator/EmulatorFamilies.h"
#include "emulator/LinkClock.h"
#include "emulator/RamSnapshot.h"
#include "emulator/SteemMemory.h"
#include "process/fake/FakeProcessAccess.h"
#include "support/TestFamily.h"
#include "tools/demo-layouts/MemoryShape.h"

namespace overseer {
namespace {

constexpr std::uint64_t kLargestRegion = 0x180000;

void require(bool condition) {
    if (!condition) std::abort();
}

struct Planted {
    std::uint64_t anchor;  // where memvalid lies in the emulator
};

// Time that passes only by the link's own waits: a look that reads blocks
// twice does not sleep.
class FuzzClock final : public LinkClock {
public:
    TimePoint now() override { return at; }
    void wait(std::chrono::milliseconds duration) override { at += duration; }
    TimePoint at{};
};

// Where the search meets memvalid in a block of the family's, whose RAM
// begins at image.
std::uint64_t anchorOf(const EmulatorFamily& family, std::uint64_t image, std::uint32_t ramSize) {
    return family.backToFront() ? image + ramSize - kMemvalidAddress - 4 : image + kMemvalidAddress;
}

// The same for what the link attached to, by the family that reports its layout.
std::uint64_t anchorOf(const SteemMemory::Attachment& found) {
    for (const EmulatorFamily* family : emulatorFamilies()) {
        if (family->reportedName == found.layout) return anchorOf(*family, found.address, found.ramSize);
    }
    std::abort();
}

}  // namespace
}  // namespace overseer

using namespace overseer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    FakeProcessAccess fake;
    fake.recordReads = false;
    fake.highest = in.ConsumeBool() ? 0x7FFFFFFEFFFF : in.ConsumeIntegralInRange<std::uint64_t>(0, 0x40000000);

    // A process of each family (by the first name it claims), the classic
    // rule's module and one the player pins.
    const auto families = emulatorFamilies();
    std::vector<std::string> names{"Steem.exe", "emu"};
    for (const EmulatorFamily* family : families) names.emplace_back(family->namePrefixes.front());
    FakeProcessAccess::Process process;
    process.processId = 10;
    process.name = names[in.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)];
    process.modules = {process.name};

    // Regions in ascending order, with gaps (possibly none) between them.
    std::uint64_t at = in.ConsumeIntegralInRange<std::uint64_t>(0, 0x10000000);
    const int count = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        const std::uint64_t size = in.ConsumeIntegralInRange<std::uint64_t>(1, kLargestRegion);
        FakeProcessAccess::Region region(
            at, size, {}, in.ConsumeProbability<double>() < 0.8, in.ConsumeProbability<double>() < 0.8);
        // Its bytes: a fill, bytes of the input, and maybe fewer than the region holds.
        const std::size_t held = in.ConsumeBool() ? size : in.ConsumeIntegralInRange<std::size_t>(0, size);
        region.bytes.assign(held, in.ConsumeIntegral<std::uint8_t>());
        const auto pattern = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 64));
        const std::size_t where = held == 0 ? 0 : in.ConsumeIntegralInRange<std::size_t>(0, held - 1);
        for (std::size_t k = 0; k < pattern.size() && where + k < held; ++k) region.bytes[where + k] = pattern[k];
        process.regions.push_back(std::move(region));
        at += size + (in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<std::uint64_t>(1, 0x100000));
    }
    if (in.ConsumeBool() && !process.regions.empty()) {
        process.failingQueries.insert(process.regions[in.ConsumeIntegralInRange<std::size_t>(0, count - 1)].base);
    }

    // A block planted in one of them, where it fits.
    std::optional<Planted> planted;
    if (!process.regions.empty() && in.ConsumeBool()) {
        const EmulatorFamily& family = *families[in.ConsumeIntegralInRange<std::size_t>(0, families.size() - 1)];
        const std::uint32_t ramSize = family.ramSizes[in.ConsumeIntegralInRange<std::size_t>(
            0, std::min<std::size_t>(family.ramSizes.size(), 4) - 1)];
        auto& region = process.regions[in.ConsumeIntegralInRange<std::size_t>(0, process.regions.size() - 1)];
        const std::uint64_t guard = family.front.size;
        const std::uint64_t alignment = family.anchorAlignment;
        if (region.bytes.size() >= guard + ramSize) {
            const std::uint64_t room = region.bytes.size() - guard - ramSize;
            std::uint64_t offset = in.ConsumeIntegralInRange<std::uint64_t>(0, room);
            offset -= (region.base + offset + guard) % alignment;
            if (offset <= room && (region.base + offset + guard) % alignment == 0) {
                std::vector<std::uint8_t> atari(ramSize, 0x5A);
                SystemVariables::booted(ramSize).encode(std::span<std::uint8_t, kSystemVariables.length()>(
                    atari.data() + kSystemVariables.start, kSystemVariables.length()));
                writeBlock(family, std::span(region.bytes).subspan(offset), atari);
                const std::uint64_t image = region.base + offset + guard;
                const bool claimed = process.name == "emu" || family.claimsName(process.name);
                const bool reachable = region.readable && region.privateMemory &&
                                       region.base + region.size <= fake.highest && process.failingQueries.empty();
                if (claimed && reachable) {
                    planted = Planted{anchorOf(family, image, ramSize)};
                }
            }
        }
    }
    // The player pins a process of a name of its own ("emu"); the emulators'
    // own names are found unpinned.
    const std::string pin = process.name == std::string("emu") ? "emu" : "";
    fake.addProcess(process);

    try {
        FuzzClock clock;
        SteemMemory memory(&fake, pin, nullptr, &clock);
        const auto found = memory.attachment();
        require(found.has_value());
        if (planted && found->layout != "steem-region") require(anchorOf(*found) <= planted->anchor);
        RamSnapshot snapshot;
        memory.readAll(snapshot.data());
        for (const RamChunk row : refreshChunks) memory.readChunk(snapshot.data(), row.start, row.length());
        // Ticks: the survey of the blocks met goes on through them.
        for (int tick = 0; tick < 3; ++tick) {
            clock.at += std::chrono::milliseconds(500);
            memory.stillAttached();
        }
        memory.reattach();
        clock.at += std::chrono::milliseconds(500);
        memory.stillAttached();
    } catch (const std::runtime_error&) {
        // Nothing found: only allowed when nothing was planted where the search
        // looks.
        require(!planted);
    }
    require(fake.outsideReads == 0);
    require(fake.openHandles() == 0);
    return 0;
}
