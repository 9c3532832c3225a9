// Finding the RAM by what it holds, against scripted processes: every layout
// of STEem and Hatari wherever the block lies, the RAM sizes, the byte orders,
// what must not count as a block, which processes are looked at, and the
// block moving under a running link.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/AtariSystemVariables.h"
#include "emulator/ContentSearch.h"
#include "emulator/EmulatorFamilies.h"
#include "emulator/families/HatariFamily.h"
#include "emulator/families/RetroArchFamily.h"
#include "emulator/LinkClock.h"
#include "emulator/RamSnapshot.h"
#include "emulator/families/SteemFamily.h"
#include "emulator/SteemMemory.h"
#include "process/fake/FakeProcessAccess.h"
#include "support/TestFamily.h"
#include "tools/demo-layouts/MemoryShape.h"

namespace overseer {

namespace {

using Process = FakeProcessAccess::Process;
using Region = FakeProcessAccess::Region;

constexpr std::uint32_t KiB = 1024;
constexpr std::uint64_t kGuard = kSteemGuardSize;

void putLong(std::vector<std::uint8_t>& atari, std::uint32_t address, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) atari[address + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// An Atari RAM of the given size whose every byte differs from its
// neighbours, with the system variables the operating system leaves.
std::vector<std::uint8_t> atariRam(std::uint32_t size) {
    std::vector<std::uint8_t> atari(size);
    for (std::size_t a = 0; a < atari.size(); ++a) atari[a] = static_cast<std::uint8_t>(a * 7 + a / 251);
    SystemVariables::booted(size).encode(std::span<std::uint8_t, kSystemVariables.length()>(
        atari.data() + kSystemVariables.start, kSystemVariables.length()));
    return atari;
}

// A family's block at offset in the region.
void place(const EmulatorFamily& family, Region& region, std::uint64_t offset, const std::vector<std::uint8_t>& atari) {
    writeBlock(family, std::span(region.bytes).subspan(offset), atari);
}

// STEem's block: 320 bytes of 0xFF, then the RAM back to front.
void placeSteem(Region& region, std::uint64_t offset, const std::vector<std::uint8_t>& atari) {
    place(steemFamily(), region, offset, atari);
}

// Hatari's block: the RAM as the Atari sees it.
void placeHatari(Region& region, std::uint64_t offset, const std::vector<std::uint8_t>& atari) {
    place(hatariFamily(), region, offset, atari);
}

Region zeros(std::uint64_t base, std::uint64_t size) { return Region(base, size, std::vector<std::uint8_t>(size)); }

using Placer = void (*)(Region& region, std::uint64_t offset, const std::vector<std::uint8_t>& atari);

// A region of zeros with the RAM placed in it as a block at offset.
Region regionWith(std::uint64_t base, std::uint64_t size, Placer place, std::uint64_t offset,
                  const std::vector<std::uint8_t>& atari) {
    Region region = zeros(base, size);
    place(region, offset, atari);
    return region;
}

// What an allocator leaves of a freed block: its bookkeeping over the first
// bytes, everything else as the emulator left it.
void freeBlock(Region& region, std::uint64_t offset) {
    std::fill_n(region.bytes.begin() + static_cast<std::ptrdiff_t>(offset), 32, 0x11);
}

// A clock that moves only when told to, or by the link's own waits, which it
// counts: the program's ticks must never ask for one.
class TestClock final : public LinkClock {
public:
    TimePoint now() override { return at; }
    void wait(std::chrono::milliseconds duration) override {
        at += duration;
        ++waits;
    }
    TimePoint at{};
    int waits = 0;
};

// The Atari long at an address of a family's block lying at offset in the region.
void addToLong(Region& region, std::uint64_t offset, const EmulatorFamily& family, std::uint32_t ramSize,
               std::uint32_t address) {
    if (family.backToFront()) {
        // Back to front, the Atari's big-endian long reads little-endian.
        auto* p = region.bytes.data() + offset + family.front.size + ramSize - address - 4;
        std::uint32_t value = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        ++value;
        for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    } else {
        auto* p = region.bytes.data() + offset + family.front.size + address;
        std::uint32_t value = static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        ++value;
        for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

Process emulator(int id, std::string name, std::vector<Region> regions) {
    Process p;
    p.processId = id;
    p.name = name;
    p.modules = {name, "libc.so.6"};
    p.regions = std::move(regions);
    return p;
}

// Ticks of the running program on the fake clock: the check, then the chunk
// reads, every 500 ms; returns false when the check failed.
bool tick(SteemMemory& memory, TestClock& clock) {
    clock.at += std::chrono::milliseconds(500);
    if (!memory.stillAttached()) return false;
    RamSnapshot snapshot;
    for (const RamChunk row : refreshChunks) {
        if (memory.readChunk(snapshot.data(), row.start, row.length()) != 0) return false;
    }
    return true;
}

class SearchByContent : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(fake.strayCloses, 0u);
        EXPECT_EQ(fake.outsideReads, 0u);
        EXPECT_EQ(clock.waits, 0) << "the link waited";
    }

    // A link on the fake with the test's clock, telling nothing.
    SteemMemory attach() { return SteemMemory(&fake, {}, nullptr, &clock); }

    std::string constructionError(std::string extraName = {}) {
        try {
            SteemMemory memory(&fake, extraName);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

    // The RAM as a link attached to the fake reads it.
    std::vector<std::uint8_t> snapshotOf(SteemMemory& memory) {
        RamSnapshot snapshot;
        EXPECT_EQ(memory.readAll(snapshot.data()), 0);
        return {snapshot.data(), snapshot.data() + snapshot.size()};
    }

    FakeProcessAccess fake;
    TestClock clock;
};

// --- Every layout, wherever the block lies ----------------------------------

struct Placement {
    const char* label;
    const char* process;
    const EmulatorFamily* family;
    std::uint32_t ramSize;
    std::uint64_t regionSize;
    std::uint64_t offset;  // of the block in the region
};

class Layouts : public SearchByContent, public ::testing::WithParamInterface<Placement> {};

TEST_P(Layouts, TheBlockIsFoundAndReadInTheAtarisOrder) {
    const Placement& p = GetParam();
    const std::uint64_t base = 0x7f3c00000000;
    const auto atari = atariRam(p.ramSize);
    Region region = zeros(base, p.regionSize);
    place(*p.family, region, p.offset, atari);
    fake.addProcess(emulator(40, "bash", {zeros(0x400000, 0x200000)}));
    fake.addProcess(emulator(41, p.process, {zeros(0x10000, 0x1000), region}));

    SteemMemory memory(&fake);
    ASSERT_TRUE(memory.attachment().has_value());
    const auto found = *memory.attachment();
    EXPECT_EQ(found.processId, 41);
    EXPECT_EQ(found.layout, p.family->reportedName);
    EXPECT_EQ(found.ramSize, p.ramSize);
    EXPECT_EQ(found.address, base + p.offset + p.family->front.size);
    EXPECT_TRUE(memory.stillAttached());

    // The first 1 MiB of the Atari's addresses; a smaller RAM leaves the rest zero.
    const auto snapshot = snapshotOf(memory);
    const std::size_t inRam = std::min<std::size_t>(p.ramSize, kSnapshotSize);
    EXPECT_TRUE(std::equal(atari.begin(), atari.begin() + static_cast<std::ptrdiff_t>(inRam), snapshot.begin()));
    EXPECT_TRUE(std::all_of(
        snapshot.begin() + static_cast<std::ptrdiff_t>(inRam), snapshot.end(), [](std::uint8_t b) { return b == 0; }));

    // Each refresh chunk is one read, whichever way round the bytes lie.
    for (const RamChunk row : refreshChunks) {
        RamSnapshot chunked;
        fake.reads.clear();
        ASSERT_EQ(memory.readChunk(chunked.data(), row.start, row.length()), 0);
        EXPECT_EQ(fake.reads.size(), 1u);
        EXPECT_TRUE(std::equal(atari.begin() + row.start, atari.begin() + row.end, chunked.data() + row.start));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, Layouts,
    ::testing::Values(
        // Windows' own heap: a 32-byte header in a region of its own.
        Placement{"WindowsHeap", "Steem.exe", &steemFamily(), 1024 * KiB, 0x101000, 32},
        // Wine's heap rounds header and block up to 64 KiB.
        Placement{"Wine", "Steem.exe", &steemFamily(), 1024 * KiB, 0x110000, 32},
        Placement{"Wine64", "SteemBeta.exe", &steemFamily(), 1024 * KiB, 0x110000, 48},
        // The 64-bit Linux build: a 16-byte header; the 32-bit one: deep in a
        // larger region.
        Placement{"Linux64", "steem", &steemFamily(), 1024 * KiB, 0x101000, 16},
        Placement{"Linux32", "steem", &steemFamily(), 1024 * KiB, 0x144000, 0x41010 + 8},
        Placement{"Steem512K", "STEEM.EXE", &steemFamily(), 512 * KiB, 0x81000, 16},
        Placement{"Steem2M", "Steem.exe", &steemFamily(), 2048 * KiB, 0x201000, 32},
        Placement{"Steem14M", "Steem.exe", &steemFamily(), 14336 * KiB, 0xE01000, 32},
        // Hatari: 16 bytes into its own mapping at start-up; anywhere
        // 16-byte aligned in a merged line or in the heap after a cold reset.
        Placement{"Hatari", "hatari", &hatariFamily(), 1024 * KiB, 0x40F000, 16},
        Placement{"HatariMerged", "hatari", &hatariFamily(), 1024 * KiB, 0x40F000 + 0x201000, 0x201000 + 16},
        Placement{"HatariInHeap", "hatari", &hatariFamily(), 1024 * KiB, 0x800000, 0x123450},
        Placement{"Hatari512K", "hatari", &hatariFamily(), 512 * KiB, 0x40F000, 16},
        Placement{"Hatari4M", "Hatari.exe", &hatariFamily(), 4096 * KiB, 0x40F000, 16},
        Placement{"Hatari14M", "hatari", &hatariFamily(), 14336 * KiB, 0xE10000, 16},
        // A family of the tests' own: behind its 64-byte header.
        Placement{"Third", "ovs-third", &demo::thirdFamily(), 640 * KiB, 0x110000, 8}),
    [](const auto& info) { return std::string(info.param.label); });

// --- What does not count ----------------------------------------------------

struct Spoiler {
    const char* label;
    void (*spoil)(Region& region, std::vector<std::uint8_t>& atari);
    const EmulatorFamily* family;
    // Where the block goes in the region (0: near its end), and what is
    // spoiled after it has been placed.
    std::uint64_t offset = 0;
    void (*spoilPlaced)(Region& region) = nullptr;
};

class NotABlock : public SearchByContent, public ::testing::WithParamInterface<Spoiler> {};

TEST_P(NotABlock, IsNotTaken) {
    const Spoiler& s = GetParam();
    auto atari = atariRam(1024 * KiB);
    Region region = zeros(0x20000000, 0x110000);
    s.spoil(region, atari);
    place(*s.family, region, s.offset ? s.offset : region.size - kSnapshotSize - kGuard - 16, atari);
    if (s.spoilPlaced) s.spoilPlaced(region);
    fake.addProcess(emulator(7, std::string(s.family->namePrefixes.front()), {region}));
    EXPECT_EQ(constructionError(), "Cannot find Atari memory zone in STEem.");
    EXPECT_EQ(fake.openHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, NotABlock,
    ::testing::Values(
        Spoiler{"NoMemval2",
                [](Region&, std::vector<std::uint8_t>& a) { putLong(a, kMemval2Address, 0); },
                &hatariFamily()},
        Spoiler{
            "NoMemval3", [](Region&, std::vector<std::uint8_t>& a) { putLong(a, kMemval3Address, 0); }, &steemFamily()},
        Spoiler{"PhystopTooLarge",
                [](Region&, std::vector<std::uint8_t>& a) { putLong(a, kPhystopAddress, 0x200000); },
                &hatariFamily()},
        Spoiler{"SizeSteemDoesNotOffer",
                [](Region&, std::vector<std::uint8_t>& a) { putLong(a, kPhystopAddress, 0xC0000); },
                &steemFamily()},
        Spoiler{"HatariSizeOffStep",
                [](Region&, std::vector<std::uint8_t>& a) { putLong(a, kPhystopAddress, 0x90000); },
                &hatariFamily()},
        Spoiler{
            "SharedMemory", [](Region& r, std::vector<std::uint8_t>&) { r.privateMemory = false; }, &hatariFamily()},
        Spoiler{"Unreadable", [](Region& r, std::vector<std::uint8_t>&) { r.readable = false; }, &steemFamily()},
        Spoiler{"SteemGuardNotWhole",
                [](Region&, std::vector<std::uint8_t>&) {},
                &steemFamily(),
                32,
                [](Region& r) { r.bytes[32 + 100] = 0xFE; }},
        Spoiler{"HatariBlockNotSixteenByteAligned", [](Region&, std::vector<std::uint8_t>&) {}, &hatariFamily(), 24},
        Spoiler{"ThirdSizeNotItsOwn",
                [](Region&, std::vector<std::uint8_t>& a) { putLong(a, kPhystopAddress, 0x80000); },
                &demo::thirdFamily()}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SearchByContent, AScreenBufferCopyOfTheVariablesIsNotTheRam) {
    // Hatari's screen buffer (311,296 bytes) copies the Atari memory the screen
    // shows, system variables and all, when the screen starts at address 0;
    // the whole RAM does not fit in it. The real block comes after it.
    const auto atari = atariRam(1024 * KiB);
    Region screen = zeros(0x10000000, 311296);
    std::copy(atari.begin(), atari.begin() + 32000, screen.bytes.begin());
    Region ram = regionWith(0x20000000, 0x40F000, placeHatari, 16, atari);
    fake.addProcess(emulator(7, "hatari", {screen, ram}));
    SteemMemory memory(&fake);
    EXPECT_EQ(memory.ramAddress(), 0x20000010u);
}

TEST_F(SearchByContent, ABlockMaySpanNeighbouringRegionsButNotAGap) {
    // The system lists one allocation as two regions: the RAM runs from one
    // into the next.
    const auto atari = atariRam(1024 * KiB);
    Region all = regionWith(0x20000000, 0x180000, placeHatari, 0x10, atari);
    Region low(0x20000000, 0x80000, {all.bytes.begin(), all.bytes.begin() + 0x80000});
    Region high(0x20080000, 0x100000, {all.bytes.begin() + 0x80000, all.bytes.end()});
    fake.addProcess(emulator(7, "hatari", {low, high}));
    {
        SteemMemory memory(&fake);
        EXPECT_EQ(memory.ramAddress(), 0x20000010u);
    }
    // With a page of free space between them it is no block.
    fake.process(7).regions[1].base += 0x1000;
    EXPECT_EQ(constructionError(), "Cannot find Atari memory zone in STEem.");
    // Nor with a neighbour that cannot be read.
    fake.process(7).regions[1].base -= 0x1000;
    fake.process(7).regions[1].readable = false;
    EXPECT_EQ(constructionError(), "Cannot find Atari memory zone in STEem.");
}

TEST_F(SearchByContent, ARegionReadOnlyInPartDoesNotHideItsNeighboursBlock) {
    // The first region's last 64 KiB cannot be read; the block begins in the
    // next region, in the same 256 KiB piece of the search.
    const auto atari = atariRam(1024 * KiB);
    Region torn(0x20000000, 0x30000, std::vector<std::uint8_t>(0x20000));
    Region ram = regionWith(0x20030000, 0x110000, placeHatari, 0x10, atari);
    fake.addProcess(emulator(7, "hatari", {torn, ram}));
    SteemMemory memory(&fake);
    EXPECT_EQ(memory.ramAddress(), 0x20030010u);
    EXPECT_EQ(snapshotOf(memory), atari);
}

TEST_F(SearchByContent, AnAnchorInTheLastBytesOfAPieceIsFound) {
    // The search reads 256 KiB pieces that end at multiples of their size and
    // walks each 64 bytes at a time: a piece that starts off that step ends in
    // a tail shorter than a step, whose last words are looked at one by one.
    const auto atari = atariRam(512 * KiB);
    for (const std::uint64_t skew : {4u, 20u, 36u, 52u}) {
        for (const std::uint64_t fromEnd : {16u, 32u, 48u, 64u, 80u}) {
            SCOPED_TRACE(::testing::Message()
                         << "piece starts " << skew << " in, anchor " << fromEnd << " from its end");
            FakeProcessAccess access;
            const std::uint64_t base = 0x20000000 + skew;
            const std::uint64_t offset = ContentSearch::kWindow - fromEnd - kMemvalidAddress - skew;
            access.addProcess(emulator(7, "hatari", {regionWith(base, 0x500000, placeHatari, offset, atari)}));
            SteemMemory memory(&access, {}, nullptr, &clock);
            EXPECT_EQ(memory.ramAddress(), base + offset);
            EXPECT_EQ(access.outsideReads, 0u);
        }
    }
}

// --- Which processes are looked at ----------------------------------------

class EmulatorNames : public SearchByContent,
                      public ::testing::WithParamInterface<std::pair<const char*, const EmulatorFamily*>> {};

TEST_P(EmulatorNames, AreLookedAtByTheirLayout) {
    const auto [name, family] = GetParam();
    const auto atari = atariRam(1024 * KiB);
    Region region = zeros(0x20000000, 0x110000);
    place(*family, region, 16, atari);
    Process p = emulator(7, "wine64-preloader", {region});
    p.modules = {"ntdll.so", name};
    fake.addProcess(p);
    SteemMemory memory(&fake);
    EXPECT_EQ(memory.processId(), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, EmulatorNames,
    ::testing::Values(std::pair{"Steem.exe", &steemFamily()}, std::pair{"SteemBeta.exe", &steemFamily()},
                      std::pair{"steem", &steemFamily()}, std::pair{"STEEM_SSE.EXE", &steemFamily()},
                      std::pair{"hatari", &hatariFamily()}, std::pair{"hatari.exe", &hatariFamily()},
                      std::pair{"HATARI", &hatariFamily()}, std::pair{"hatarib_libretro.so", &retroArchFamily()},
                      std::pair{"OVS-THIRD", &demo::thirdFamily()}));

TEST_F(SearchByContent, OtherProcessesAreNotRead) {
    const auto atari = atariRam(1024 * KiB);
    for (const char* name : {"stem.exe", "xsteem", "hatar", "bash", "ahatari"}) {
        Region region = regionWith(0x20000000, 0x110000, placeHatari, 16, atari);
        placeSteem(region, 0x10, atari);
        fake.addProcess(emulator(static_cast<int>(fake.processes()->size()) + 1, name, {region}));
    }
    fake.reads.clear();
    EXPECT_EQ(constructionError(), "Cannot find or open STEem process.");
    EXPECT_TRUE(fake.reads.empty());
}

TEST_F(SearchByContent, EachEmulatorIsLookedAtOnlyInItsOwnLayout) {
    // STEem's layout in a Hatari process is not Hatari's.
    const auto atari = atariRam(1024 * KiB);
    Region region = regionWith(0x20000000, 0x110000, placeSteem, 16, atari);
    fake.addProcess(emulator(7, "hatari", {region}));
    EXPECT_EQ(constructionError(), "Cannot find Atari memory zone in STEem.");
}

TEST_F(SearchByContent, AProcessThePlayerNamesIsLookedAtInEveryLayout) {
    const auto atari = atariRam(1024 * KiB);
    Region region = regionWith(0x20000000, 0x110000, placeSteem, 16, atari);
    fake.addProcess(emulator(7, "ste-emu", {region}));
    EXPECT_EQ(constructionError(), "Cannot find or open STEem process.");
    EXPECT_EQ(constructionError("STE-EMU"), "");
    Process byModule = emulator(8, "runner", {region});
    byModule.modules = {"libc.so.6", "my-emulator.bin"};
    fake.endProcess(7);
    fake.addProcess(byModule);
    SteemMemory memory(&fake, "my-emulator.bin");
    EXPECT_EQ(memory.processId(), 8);
}

TEST_F(SearchByContent, TheClassicRuleComesFirstAndContentInListOrder) {
    const auto atari = atariRam(1024 * KiB);
    Region hatari = regionWith(0x20000000, 0x40F000, placeHatari, 16, atari);
    Region steem = regionWith(0x30000000, 0x110000, placeSteem, 32, atari);
    Region classic = zeros(0x40000000, kSteemRegionSize);
    classic.bytes[0] = kSteemRegionMarker;
    fake.addProcess(emulator(100, "hatari", {hatari}));
    fake.addProcess(emulator(200, "Steem.exe", {steem}));
    fake.addProcess(emulator(300, "Steem.exe", {classic}));
    {
        // The first Steem.exe (200) has no classic region, so content decides:
        // the first emulator in list order.
        SteemMemory memory(&fake);
        EXPECT_EQ(memory.processId(), 100);
        EXPECT_EQ(memory.attachment()->layout, "hatari");
        EXPECT_EQ(fake.openHandles(), 1u);
    }
    fake.endProcess(200);
    {
        // Now the first Steem.exe holds a classic region: it wins over everything.
        SteemMemory memory(&fake);
        EXPECT_EQ(memory.processId(), 300);
        EXPECT_EQ(memory.attachment()->layout, "steem-region");
        EXPECT_EQ(memory.ramAddress(), 0x40000000 + kSteemRamOffset);
    }
}

TEST_F(SearchByContent, TheLowestBlockInAProcessWins) {
    const auto atari = atariRam(1024 * KiB);
    Region high = regionWith(0x30000000, 0x110000, placeSteem, 32, atari);
    Region low = regionWith(0x20000000, 0x110000, placeSteem, 48, atari);
    fake.addProcess(emulator(7, "Steem.exe", {high, low}));
    SteemMemory memory(&fake);
    EXPECT_EQ(memory.ramAddress(), 0x20000000 + 48 + kGuard);
}

// --- Live beats stale --------------------------------------------------------

// One process holds the live block and, below or above it, the copy the
// emulator left when it allocated its RAM anew: freed, never cleared.
enum class Runs { Counter, Game, Nothing };

struct StaleCopy {
    const char* label;
    const EmulatorFamily* family;
    bool copyBelow;
    Runs runs;  // what changes in the live block between two reads
    bool liveWins;
};

class LiveAndStale : public SearchByContent, public ::testing::WithParamInterface<StaleCopy> {};

TEST_P(LiveAndStale, TheLiveBlockWins) {
    const StaleCopy& c = GetParam();
    const auto atari = atariRam(1024 * KiB);
    Region region = zeros(0x20000000, 0x300000);
    const std::uint64_t copyAt = c.copyBelow ? 0x10 : 0x180010;
    const std::uint64_t liveAt = c.copyBelow ? 0x180010 : 0x10;
    const EmulatorFamily& family = *c.family;
    place(family, region, copyAt, atari);
    freeBlock(region, copyAt);
    place(family, region, liveAt, atari);
    if (c.runs == Runs::Counter) {
        region.onRead = [=, &family](Region& r) { addToLong(r, liveAt, family, 1024 * KiB, kFrclockAddress); };
    } else if (c.runs == Runs::Game) {
        region.onRead = [=, &family](Region& r) {
            addToLong(r, liveAt, family, 1024 * KiB, refreshChunks[1].start + 0x100);
        };
    }
    fake.addProcess(emulator(7, std::string(family.namePrefixes.front()), {region}));

    // A freed block whose guard the allocator wrote over is no block at all.
    const bool guarded = family.front.fill.has_value();
    const std::uint64_t guard = family.front.size;
    const std::uint64_t expected = c.liveWins ? liveAt : std::min(liveAt, copyAt);
    {
        // The look takes the lowest block met at once, without waiting; the
        // next tick reads them again and moves to the one that changed.
        SteemMemory memory = attach();
        EXPECT_EQ(memory.ramAddress(), 0x20000000 + (guarded ? liveAt : std::min(liveAt, copyAt)) + guard);
        EXPECT_EQ(memory.surveying(), !guarded);
        ASSERT_TRUE(tick(memory, clock));
        EXPECT_EQ(memory.ramAddress(), 0x20000000 + expected + guard);
        EXPECT_FALSE(memory.surveying());
        EXPECT_EQ(clock.waits, 0);
    }
    {
        // A program that reads once waits for the survey: two vertical blanks.
        SteemMemory memory = attach();
        memory.settle();
        EXPECT_EQ(memory.ramAddress(), 0x20000000 + expected + guard);
        EXPECT_EQ(clock.waits, guarded ? 0 : c.liveWins ? 1 : SteemMemory::kLiveGaps);
        clock.waits = 0;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, LiveAndStale,
    ::testing::Values(StaleCopy{"HatariCounterRuns", &hatariFamily(), true, Runs::Counter, true},
                      StaleCopy{"HatariGameRunsCounterStill", &hatariFamily(), true, Runs::Game, true},
                      StaleCopy{"HatariCopyAbove", &hatariFamily(), false, Runs::Counter, true},
                      // A paused emulator: nothing tells them apart.
                      StaleCopy{"HatariAllStillLowestWins", &hatariFamily(), true, Runs::Nothing, false},
                      // A freed STEem block has lost its guard: no block at all.
                      StaleCopy{"SteemCopyIsNoBlock", &steemFamily(), true, Runs::Nothing, true},
                      StaleCopy{"ThirdCounterRuns", &demo::thirdFamily(), true, Runs::Counter, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SearchByContent, AStillCopyGivesWayToTheLiveBlockOnceItBoots) {
    // A cold reset: the old block is freed and left as it was; the new one has
    // no system variables until the operating system has booted, so the link
    // can only find the copy.
    const auto atari = atariRam(1024 * KiB);
    Region heap = regionWith(0x20000000, 0x300000, placeHatari, 0x10, atari);
    freeBlock(heap, 0x10);
    fake.addProcess(emulator(7, "hatari", {heap}));
    std::ostringstream log;
    SteemMemory memory(&fake, {}, &log, &clock);
    ASSERT_EQ(memory.ramAddress(), 0x20000010u);

    // Booted 1.5 s later: the new block carries the variables and its frame
    // counter runs.
    const auto boot = clock.at + std::chrono::milliseconds(1500);
    std::optional<LinkClock::TimePoint> moved;
    for (int i = 0; i < 60 && !moved; ++i) {
        if (clock.at >= boot && !fake.process(7).regions[0].onRead) {
            placeHatari(fake.process(7).regions[0], 0x180010, atari);
            fake.process(7).regions[0].onRead = [](Region& r) {
                addToLong(r, 0x180010, hatariFamily(), 1024 * KiB, kFrclockAddress);
            };
        }
        const std::uint64_t before = fake.bytesRead;
        ASSERT_TRUE(tick(memory, clock));  // a still block never counts as gone
        EXPECT_LE(fake.bytesRead - before, SteemMemory::kLookBudget + 0x10000);
        if (memory.ramAddress() == 0x20180010u) moved = clock.at;
    }
    ASSERT_TRUE(moved);
    EXPECT_LE(*moved - boot, std::chrono::seconds(10));
    EXPECT_NE(log.str().find("at 0x20180010"), std::string::npos);
}

TEST_F(SearchByContent, AStillBlockAloneStaysAttachedAndIsLookedBesideEveryFewSeconds) {
    // A paused emulator: nothing in its block changes, and nothing else is
    // there.
    const auto atari = atariRam(1024 * KiB);
    Region region = regionWith(0x20000000, 0x300000, placeHatari, 0x10, atari);
    fake.addProcess(emulator(7, "hatari", {region}));
    SteemMemory memory = attach();
    int looks = 0;
    for (int i = 0; i < 120; ++i) {
        const std::uint64_t before = fake.bytesRead;
        ASSERT_TRUE(tick(memory, clock));
        // A look reads the process; a plain tick only the variables and the rows.
        if (fake.bytesRead - before > 0x100000) ++looks;
        if (clock.at - LinkClock::TimePoint{} < SteemMemory::kStillFor) {
            EXPECT_EQ(looks, 0);
        }
    }
    EXPECT_EQ(memory.ramAddress(), 0x20000010u);
    // From 10 s to 60 s, one every 2 s.
    EXPECT_GE(looks, 24);
    EXPECT_LE(looks, 26);
}

TEST_F(SearchByContent, ARunningBlockIsNeverLookedBeside) {
    const auto atari = atariRam(1024 * KiB);
    Region region = regionWith(0x20000000, 0x300000, placeHatari, 0x10, atari);
    Region copy = region;
    freeBlock(copy, 0x10);
    copy.base = 0x10000000;
    region.onRead = [](Region& r) { addToLong(r, 0x10, hatariFamily(), 1024 * KiB, kFrclockAddress); };
    fake.addProcess(emulator(7, "hatari", {copy, region}));
    SteemMemory memory = attach();
    // The copy lies lower: the first tick moves to the live block.
    ASSERT_TRUE(tick(memory, clock));
    ASSERT_EQ(memory.ramAddress(), 0x20000010u);
    const std::uint64_t before = fake.bytesRead;
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(tick(memory, clock));
    EXPECT_EQ(fake.bytesRead - before, 60 * (kSystemVariables.length() + 16 + 16384 + 16));
    EXPECT_EQ(memory.ramAddress(), 0x20000010u);
}

TEST_F(SearchByContent, AStaleCopyInTheFirstSliceGivesWayToAFarLiveBlockWithinAFewTicks) {
    // The block has a mapping of its own below a 40 MiB heap that holds, near
    // its start, the copy an earlier cold reset left (still, variables and
    // all).
    constexpr std::uint64_t kHeap = 0x20000000;
    constexpr std::uint64_t kFar = 30 << 20;
    const auto atari = atariRam(1024 * KiB);
    Region own = regionWith(0x10000000, 0x40F000, placeHatari, 16, atari);
    own.onRead = [](Region& r) { addToLong(r, 16, hatariFamily(), 1024 * KiB, kFrclockAddress); };
    Region heap = regionWith(kHeap, 40 << 20, placeHatari, 0x10, atari);
    freeBlock(heap, 0x10);
    fake.addProcess(emulator(7, "hatari", {own, heap}));
    fake.recordReads = false;
    SteemMemory memory = attach();
    ASSERT_TRUE(tick(memory, clock));
    ASSERT_EQ(memory.ramAddress(), 0x10000010u);

    // A cold reset: the mapping goes back to the system, the new block lies far
    // into the heap and runs. The tick's look meets the copy first, in its
    // first slice, and takes it for now; the ticks after it search on, a
    // slice a tick, and move to the block that changes.
    fake.process(7).regions.erase(fake.process(7).regions.begin());
    placeHatari(fake.process(7).regions[0], kFar, atari);
    fake.process(7).regions[0].onRead = [](Region& r) {
        addToLong(r, kFar, hatariFamily(), 1024 * KiB, kFrclockAddress);
    };
    ASSERT_FALSE(tick(memory, clock));
    fake.outsideReads = 0;  // the check read where the block was: free space now
    ASSERT_EQ(memory.reattach(), 0);
    EXPECT_EQ(memory.ramAddress(), kHeap + 0x10);
    EXPECT_TRUE(memory.surveying());
    int ticks = 0;
    for (; ticks < 20 && memory.ramAddress() != kHeap + kFar; ++ticks) {
        const std::uint64_t before = fake.bytesRead;
        ASSERT_TRUE(tick(memory, clock));
        EXPECT_LE(fake.bytesRead - before, SteemMemory::kLookBudget + 0x10000);
    }
    EXPECT_EQ(memory.ramAddress(), kHeap + kFar);
    // 30 MiB at 8 MiB a tick, and one tick to compare: not the 10 s of
    // standing still.
    EXPECT_LE(ticks, 5);
    EXPECT_EQ(clock.waits, 0);
}

TEST_F(SearchByContent, ABlockMetByALookCutShortIsKeptWhenNothingElseIsThere) {
    // The look meets the only block in its first slice; the rest of the
    // process is searched on the next ticks, then the survey ends.
    const auto atari = atariRam(1024 * KiB);
    fake.addProcess(emulator(7, "hatari", {regionWith(0x20000000, 24 << 20, placeHatari, 20 << 20, atari)}));
    fake.recordReads = false;
    SteemMemory memory = attach();
    EXPECT_FALSE(memory.surveying());
    auto& bytes = fake.process(7).regions[0].bytes;
    std::fill(bytes.begin(), bytes.end(), 0);
    placeHatari(fake.process(7).regions[0], 0x10, atari);
    EXPECT_FALSE(tick(memory, clock));
    EXPECT_EQ(memory.reattach(), 0);
    EXPECT_TRUE(memory.surveying());
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(tick(memory, clock));
    EXPECT_FALSE(memory.surveying());
    EXPECT_EQ(memory.ramAddress(), 0x20000010u);
}

// --- Saying what it found ---------------------------------------------------

TEST_F(SearchByContent, EachAttachIsOneLine) {
    const auto atari = atariRam(512 * KiB);
    Region region = regionWith(0x7f0000000000, 0x40F000, placeHatari, 16, atari);
    fake.addProcess(emulator(4242, "hatari", {region}));
    std::ostringstream log;
    {
        auto* old = std::cerr.rdbuf(log.rdbuf());
        SteemMemory memory(&fake);
        EXPECT_EQ(memory.reattach(), 0);
        std::cerr.rdbuf(old);
    }
    EXPECT_EQ(log.str(),
              "Found the Atari RAM in hatari (process 4242): layout hatari, 512 KiB at 0x7f0000000010\n"
              "Found the Atari RAM in hatari (process 4242): layout hatari, 512 KiB at 0x7f0000000010\n");
}

// --- The block moves ------------------------------------------------------

TEST_F(SearchByContent, ABlockThatMovedIsNoLongerAttachedAndIsFoundAgain) {
    // At start-up the block has a mapping of its own.
    const auto atari = atariRam(1024 * KiB);
    Region own = regionWith(0x30000000, 0x40F000, placeHatari, 16, atari);
    fake.addProcess(emulator(7, "hatari", {zeros(0x20000000, 0x800000), own}));
    SteemMemory memory = attach();
    EXPECT_TRUE(memory.stillAttached());

    // A cold reset: the allocator gives the mapping back to the system, and the
    // new block lies in the heap.
    fake.process(7).regions.pop_back();
    placeHatari(fake.process(7).regions[0], 0x200040, atari);
    EXPECT_FALSE(memory.stillAttached());
    // The check read where the block was, now free space, and the system
    // refused it: the one read outside this test allows.
    EXPECT_EQ(fake.outsideReads, 1u);
    fake.outsideReads = 0;
    EXPECT_EQ(memory.reattach(), 0);
    EXPECT_EQ(memory.ramAddress(), 0x20200040u);
    EXPECT_TRUE(memory.stillAttached());

    // A block whose RAM size changed no longer counts either.
    putLong(fake.process(7).regions[0].bytes, 0x200040 + kPhystopAddress, 0x80000);
    EXPECT_FALSE(memory.stillAttached());

    // Between the free and the new allocation nothing is found: the process
    // stays open without its RAM, and reads fail.
    std::fill(fake.process(7).regions[0].bytes.begin(), fake.process(7).regions[0].bytes.end(), 0);
    EXPECT_EQ(memory.reattach(), -1);
    EXPECT_TRUE(memory.hasProcess());
    EXPECT_FALSE(memory.stillAttached());
    RamSnapshot snapshot;
    EXPECT_EQ(memory.readChunk(snapshot.data(), 0x270, 16), -1);
}

TEST_F(SearchByContent, AFreedSteemBlockIsNoLongerAttached) {
    // The allocator's bookkeeping over the guard tells a freed STEem block at
    // once, even with its system variables left.
    const auto atari = atariRam(1024 * KiB);
    Region region = regionWith(0x20000000, 0x110000, placeSteem, 32, atari);
    fake.addProcess(emulator(7, "Steem.exe", {region}));
    SteemMemory memory = attach();
    EXPECT_TRUE(memory.stillAttached());
    freeBlock(fake.process(7).regions[0], 32);
    EXPECT_FALSE(memory.stillAttached());
}

TEST_F(SearchByContent, ALookOnATickReadsLittleAndGoesOnWhereTheLastStopped) {
    // 40 MiB of an emulator's memory; the block lies at the far end, then
    // moves to the near end once the sweep has passed it.
    constexpr std::uint64_t kSize = 40 << 20;
    const auto atari = atariRam(1024 * KiB);
    fake.addProcess(emulator(7, "hatari", {zeros(0x20000000, kSize)}));
    fake.recordReads = false;
    std::optional<SteemMemory> memory;
    EXPECT_EQ(constructionError(), "Cannot find Atari memory zone in STEem.");
    placeHatari(fake.process(7).regions[0], kSize - kSnapshotSize - 0x1000, atari);
    memory.emplace(&fake);  // the look at start-up reads as far as it takes
    EXPECT_EQ(memory->ramAddress(), 0x20000000 + kSize - kSnapshotSize - 0x1000);

    std::fill(fake.process(7).regions[0].bytes.begin(), fake.process(7).regions[0].bytes.end(), 0);
    int ticks = 0;
    int found = -1;
    for (; ticks < 12 && found != 0; ++ticks) {
        const std::uint64_t before = fake.bytesRead;
        found = memory->reattach();
        // The budget, the few bytes a layout checks around a match and the
        // first reading of a block met.
        EXPECT_LE(fake.bytesRead - before, SteemMemory::kLookBudget + 0x10000);
        // Once the sweep has passed the near end, the block appears there.
        if (ticks == 1) placeHatari(fake.process(7).regions[0], 0x10, atari);
    }
    // The sweep goes to the end (5 ticks), then starts again from the lowest
    // address and finds it at once.
    EXPECT_EQ(found, 0);
    EXPECT_EQ(ticks, 6);
    EXPECT_EQ(memory->ramAddress(), 0x20000010u);
}

// --- Looking for a closed emulator ---------------------------------------

TEST_F(SearchByContent, WhileDetachedOnlyNewOrRenamedProcessesAreLookedAt) {
    const auto atari = atariRam(1024 * KiB);
    Region block = regionWith(0x20000000, 0x110000, placeHatari, 16, atari);
    for (int id = 1; id <= 50; ++id) {
        Process p = emulator(id, "bash", {zeros(0x400000, 0x1000)});
        p.startTime = 1000 + static_cast<std::uint64_t>(id);
        fake.addProcess(p);
    }
    fake.addProcess(emulator(60, "hatari", {block}));
    SteemMemory memory(&fake);
    EXPECT_EQ(fake.moduleLists, 51u);

    // The emulator closes: ticks look at nothing they have seen before.
    fake.endProcess(60);
    EXPECT_EQ(memory.reattach(), -1);
    EXPECT_EQ(memory.reattach(), -1);
    EXPECT_EQ(fake.moduleLists, 51u);

    // A newcomer is looked at once.
    fake.addProcess(emulator(70, "sleep", {zeros(0x400000, 0x1000)}));
    EXPECT_EQ(memory.reattach(), -1);
    EXPECT_EQ(memory.reattach(), -1);
    EXPECT_EQ(fake.moduleLists, 52u);

    // A process that starts the emulator's program, or into which Wine loads
    // it, changes its name: it is looked at again and found on that tick.
    fake.process(30).name = "hatari";
    fake.process(30).modules = {"hatari"};
    fake.process(30).regions.push_back(block);
    EXPECT_EQ(memory.reattach(), 0);
    EXPECT_EQ(memory.processId(), 30);

    // A newcomer under a reused id (another start time) is looked at too.
    fake.endProcess(30);
    EXPECT_EQ(memory.reattach(), -1);
    Process reused = emulator(20, "bash", {zeros(0x400000, 0x1000), block});
    reused.startTime = 5000;
    reused.modules = {"Steem.exe"};
    fake.endProcess(20);
    fake.addProcess(reused);
    EXPECT_EQ(memory.reattach(), -1);  // STEem's layout only: the Hatari block is not its
    EXPECT_EQ(fake.moduleLists, 54u);
}

TEST_F(SearchByContent, WhileDetachedTheProcessesAreListedOnlyWhenOneWasCreated) {
    const auto atari = atariRam(1024 * KiB);
    Region block = regionWith(0x20000000, 0x110000, placeHatari, 16, atari);
    fake.mark = 1000;
    for (int id = 1; id <= 20; ++id) fake.addProcess(emulator(id, "bash", {zeros(0x400000, 0x1000)}));
    fake.addProcess(emulator(60, "hatari", {block}));
    SteemMemory memory = attach();
    fake.endProcess(60);  // the emulator closes
    // The first looks list (a newcomer may still rename itself), then the
    // ticks list nothing while the mark stands.
    const auto looks = [&](int n) {
        const std::size_t before = fake.lists;
        for (int i = 0; i < n; ++i) EXPECT_EQ(memory.reattach(), -1);
        return fake.lists - before;
    };
    EXPECT_EQ(looks(SteemMemory::kListAfterNewcomer), std::size_t(SteemMemory::kListAfterNewcomer));
    EXPECT_EQ(looks(20), 0u);

    // A process is created: the very next tick lists, and finds the emulator
    // in it.
    fake.addProcess(emulator(70, "hatari", {block}));
    EXPECT_EQ(memory.reattach(), 0);
    EXPECT_EQ(memory.processId(), 70);

    // Gone again; one that starts later, whose id is given out as the mark
    // wraps round to a value seen before, is found on the next tick too: any
    // change of the mark lists.
    fake.endProcess(70);
    looks(SteemMemory::kListAfterNewcomer + 5);
    fake.mark = 1000;
    fake.addProcess(emulator(71, "hatari", {block}));
    fake.mark = 999;
    EXPECT_EQ(memory.reattach(), 0);
    EXPECT_EQ(memory.processId(), 71);

    // A process that renames itself into the emulator a little after it
    // started (exec, Wine) is found while the looks go on listing.
    fake.endProcess(71);
    fake.addProcess(emulator(72, "sh", {zeros(0x400000, 0x1000)}));
    EXPECT_EQ(memory.reattach(), -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(memory.reattach(), -1);
    fake.process(72).name = "hatari";
    fake.process(72).modules = {"hatari"};
    fake.process(72).regions.push_back(block);
    EXPECT_EQ(memory.reattach(), 0);

    // Without a mark the processes are listed on every look.
    fake.endProcess(72);
    fake.mark.reset();
    EXPECT_EQ(looks(SteemMemory::kListAfterNewcomer + 10), std::size_t(SteemMemory::kListAfterNewcomer + 10));
}

TEST_F(SearchByContent, WhileTheMarkStandsTheProcessesAreStillListedNowAndThen) {
    fake.mark = 5;
    fake.addProcess(emulator(60, "hatari", {regionWith(0x20000000, 0x110000, placeHatari, 16, atariRam(1024 * KiB))}));
    SteemMemory memory = attach();
    fake.endProcess(60);
    const std::size_t before = fake.lists;
    for (int i = 0; i < 3 * SteemMemory::kListEvery; ++i) memory.reattach();
    const std::size_t lists = fake.lists - before;
    EXPECT_GE(lists, std::size_t(SteemMemory::kListAfterNewcomer + 2));
    EXPECT_LE(lists, std::size_t(SteemMemory::kListAfterNewcomer + 3));
}

// RetroArch runs Hatari as a core it loads when the player picks it, and may
// unload and load again while it runs: a RetroArch met without the core is
// looked at again every few looks, and found once the core is back.
TEST_F(SearchByContent, RetroArchLoadingItsCoreLaterIsFoundWithinAFewLooks) {
    fake.mark = 1000;
    for (int id = 1; id <= 20; ++id) fake.addProcess(emulator(id, "bash", {zeros(0x400000, 0x1000)}));
    Region core = zeros(0x40000000, kHatariStaticArraySize);
    place(retroArchFamily(), core, 0, atariRam(1024 * KiB));
    Process retroArch = emulator(50, "retroarch", {zeros(0x400000, 0x1000), core});
    retroArch.modules = {"retroarch", "libc.so.6", "hatarib_libretro.so"};
    fake.addProcess(retroArch);
    SteemMemory memory = attach();
    ASSERT_EQ(memory.processId(), 50);

    // The core unloaded: its RAM goes with it.
    fake.process(50).modules = {"retroarch", "libc.so.6"};
    fake.process(50).regions = {zeros(0x400000, 0x1000)};
    for (int i = 0; i < 3 * SteemMemory::kListAfterNewcomer; ++i) EXPECT_EQ(memory.reattach(), -1);
    const std::size_t lists = fake.lists;
    const std::size_t moduleLists = fake.moduleLists;
    for (int i = 0; i < 3 * SteemMemory::kListWhileHostEvery; ++i) EXPECT_EQ(memory.reattach(), -1);
    EXPECT_LE(fake.lists - lists, 3u) << "a host does not make every look list";
    // Only the host is looked at again; the others stay passed over.
    EXPECT_EQ(fake.moduleLists - moduleLists, fake.lists - lists);

    // Loaded again, in the same process.
    fake.process(50).modules = {"retroarch", "libc.so.6", "hatarib_libretro.so"};
    fake.process(50).regions = {zeros(0x400000, 0x1000), core};
    int looks = 1;
    while (memory.reattach() != 0 && looks < 2 * SteemMemory::kListWhileHostEvery) ++looks;
    EXPECT_EQ(memory.processId(), 50);
    EXPECT_LE(looks, SteemMemory::kListWhileHostEvery);
}

// --- The emulator the player pins --------------------------------------------

TEST_F(SearchByContent, APinnedNameIsTheOnlyProcessEverTaken) {
    const auto atari = atariRam(1024 * KiB);
    Region block = regionWith(0x20000000, 0x110000, placeSteem, 32, atari);
    Region classic = zeros(0x40000000, kSteemRegionSize);
    classic.bytes[0] = kSteemRegionMarker;
    fake.addProcess(emulator(100, "Steem.exe", {classic}));  // the classic rule would take it first
    fake.addProcess(emulator(200, "hatari", {block}));
    fake.addProcess(emulator(300, "MyEmu.exe", {block}));
    SteemMemory memory(&fake, "myemu.EXE", nullptr, &clock);
    EXPECT_EQ(memory.processId(), 300);
    EXPECT_EQ(fake.openHandles(), 1u);

    // Ended: no other emulator is taken in its place, on any tick.
    fake.endProcess(300);
    EXPECT_FALSE(memory.stillAttached());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(memory.reattach(), -1);
        EXPECT_FALSE(memory.hasProcess());
    }
    // Restarted, under a new id: taken again.
    fake.addProcess(emulator(400, "MyEmu.exe", {block}));
    EXPECT_EQ(memory.reattach(), 0);
    EXPECT_EQ(memory.processId(), 400);
    // A process whose module carries the name counts too.
    fake.endProcess(400);
    Process runner = emulator(500, "wine64-preloader", {block});
    runner.modules = {"ntdll.so", "MYEMU.exe"};
    fake.addProcess(runner);
    EXPECT_EQ(memory.reattach(), 0);
    EXPECT_EQ(memory.processId(), 500);
}

TEST_F(SearchByContent, APinnedIdIsThatOneProcessNotALaterOneWithItsId) {
    const auto atari = atariRam(1024 * KiB);
    Region block = regionWith(0x20000000, 0x110000, placeHatari, 16, atari);
    Process first = emulator(200, "hatari", {block});
    first.startTime = 10;
    fake.addProcess(emulator(100, "hatari", {block}));
    fake.addProcess(first);
    SteemMemory memory(&fake, "200", nullptr, &clock);
    EXPECT_EQ(memory.processId(), 200);
    fake.endProcess(200);
    EXPECT_EQ(memory.reattach(), -1);
    Process reused = emulator(200, "hatari", {block});
    reused.startTime = 99;
    fake.addProcess(reused);
    EXPECT_EQ(memory.reattach(), -1);
    EXPECT_FALSE(memory.hasProcess());
    // Any process of that id runs STEem's or Hatari's layout: a pinned id is
    // looked at in every layout, whatever its name.
    fake.endProcess(100);
    Process named = emulator(100, "runner", {block});
    fake.addProcess(named);
    EXPECT_EQ(SteemMemory(&fake, "100", nullptr, &clock).processId(), 100);
}

TEST_F(SearchByContent, TheFirstEmulatorInListOrderStillWinsAmongNewcomers) {
    const auto atari = atariRam(1024 * KiB);
    Region block = regionWith(0x20000000, 0x110000, placeHatari, 16, atari);
    fake.addProcess(emulator(90, "hatari", {block}));
    SteemMemory memory(&fake);
    fake.endProcess(90);
    EXPECT_EQ(memory.reattach(), -1);
    fake.addProcess(emulator(95, "hatari", {block}));
    fake.addProcess(emulator(91, "hatari", {block}));
    EXPECT_EQ(memory.reattach(), 0);
    EXPECT_EQ(memory.processId(), 91);
}

TEST_F(SearchByContent, TheClassicRegionIsNotCheckedForVariables) {
    // A set-up found by the classic rule before keeps working without any
    // system variables in its RAM: besides the three chunk reads, the tick
    // reads the region's marker byte alone.
    Region classic = zeros(0x40000000, kSteemRegionSize);
    classic.bytes[0] = kSteemRegionMarker;
    fake.addProcess(emulator(300, "Steem.exe", {classic}));
    SteemMemory memory(&fake);
    fake.reads.clear();
    EXPECT_TRUE(memory.stillAttached());
    EXPECT_EQ(fake.reads, (std::vector<std::pair<std::uint64_t, std::size_t>>{{0x40000000, 1}}));
}

}  // namespace

}  // namespace overseer
