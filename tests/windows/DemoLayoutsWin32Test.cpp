// The Windows demo emulator in each emulator's layout and RAM size under the
// system's process access: the region as VirtualQueryEx reports it, the
// allocator's header, the RAM in the layout's byte order with the system
// variables of its RAM size; and the link finds it and reads what it serves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/RamSnapshot.h"
#include "emulator/families/SteemFamily.h"
#include "emulator/SteemMemory.h"
#include "process/ProcessAccess.h"
#include "emulator/AtariSystemVariables.h"
#include "support/DemoEmulator.h"
#include "support/DemoLayouts.h"
#include "support/SteemMemoryStory.h"

namespace overseer {

namespace {

// The region as the system reports it and the bytes in it.
void expectRegion(ProcessAccess& access, const demo::Emulator& emulator, const MemoryShape& shape,
                  std::uint64_t ramSize, const std::vector<std::uint8_t>& served) {
    const ProcessHandle handle = access.open(emulator.pid());
    ASSERT_NE(handle, kNoProcess);
    const auto region = access.region(handle, emulator.region());
    std::vector<std::uint8_t> bytes(shape.regionSize(ramSize));
    const std::size_t read = access.read(handle, emulator.region(), bytes.data(), bytes.size());
    access.close(handle);
    ASSERT_TRUE(region);
    EXPECT_EQ(region->base, emulator.region());
    EXPECT_EQ(region->size, shape.regionSize(ramSize));
    ASSERT_EQ(read, bytes.size());
    EXPECT_EQ(bytes[0] == kSteemRegionMarker, demo::classicHeap(shape));
    if (shape.backToFront()) {
        EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(shape.header),
                                bytes.begin() + static_cast<std::ptrdiff_t>(shape.header + demo::kSteemGuard),
                                [](std::uint8_t b) { return b == 0xFF; }));
    }
    std::vector<std::uint8_t> ram(kSnapshotSize);
    for (std::uint64_t a = 0; a < std::min<std::uint64_t>(ramSize, kSnapshotSize); ++a) {
        ram[a] = bytes[shape.atariOffset(ramSize, a)];
    }
    EXPECT_TRUE(ram == served);
    EXPECT_EQ(demo::bigEndianAt(ram, kPhystopAddress), ramSize);
}

TEST(DemoLayoutsWin32, EachLayoutAndRamSizeIsWhereItShouldBeAndTheLinkFindsIt) {
    demo::TempDir dir;
    const std::vector<std::uint8_t> image = demo::randomImage(15);
    const demo::RamImageFile file(dir, image);
    RamSnapshot snapshot;
    for (const MemoryShape& shape : demo::allocatedShapes()) {
        for (const std::uint32_t kib : demo::kRamSizesKiB) {
            SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(kib) + " KiB");
            const std::uint32_t ramSize = kib * 1024;
            const auto expected = demo::expectedSnapshot(image, ramSize);
            demo::Emulator emulator(
                {file.path(), "--layout", std::string(shape.name), "--ram-size", std::to_string(kib)},
                demo::programFor(shape, dir));
            const std::uint64_t block = demo::field(emulator.readyLine(), "block");
            EXPECT_EQ(block, emulator.region() + shape.header);
            expectRegion(systemProcessAccess(), emulator, shape, ramSize, expected);

            demo::OnlyTheseProcesses access;
            access.processIds = {emulator.pid()};
            SteemMemory memory(&access);
            memory.setLog(nullptr);
            EXPECT_EQ(memory.processId(), emulator.pid());
            demo::expectAttachment(memory, shape, ramSize, block);
            std::fill_n(snapshot.data(), kSnapshotSize, 0x55);
            ASSERT_EQ(memory.readAll(snapshot.data()), 0);
            EXPECT_TRUE(demo::snapshotHolds(snapshot, expected));
        }
    }
}

TEST(DemoLayoutsWin32, HatarisStaticArrayIsFoundInTheProgramsOwnData) {
    // Hatari up to 2.3: the RAM at the start of a 16 MiB array of the
    // executable's zero-initialised data, which is part of its image.
    demo::TempDir dir;
    const std::vector<std::uint8_t> image = demo::randomImage(16);
    const demo::RamImageFile file(dir, image);
    const MemoryShape& hatari = demo::shapeNamed("hatari-static");
    ASSERT_FALSE(hatari.backToFront());
    demo::Emulator emulator({file.path(), "--layout", "hatari-static"}, demo::programFor(hatari, dir));
    const std::uint64_t block = demo::field(emulator.readyLine(), "block");
    demo::OnlyTheseProcesses access;
    access.processIds = {emulator.pid()};
    SteemMemory memory(&access);
    memory.setLog(nullptr);
    EXPECT_EQ(memory.processId(), emulator.pid());
    demo::expectAttachment(memory, hatari, 0x100000, block);
    RamSnapshot snapshot;
    ASSERT_EQ(memory.readAll(snapshot.data()), 0);
    EXPECT_TRUE(demo::snapshotHolds(snapshot, demo::expectedSnapshot(image, 0x100000)));
}

}  // namespace

}  // namespace overseer
