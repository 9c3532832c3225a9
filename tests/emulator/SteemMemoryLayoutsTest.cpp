// The emulator link finds the Atari RAM in every emulator's memory that the
// demo emulator mimics, for every RAM size it offers, reads the same 1 MiB the
// emulator serves, and finds the block again after it moved.
//
// Each test looks through a process list that holds only the processes it
// started.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator/RamSnapshot.h"
#include "emulator/SteemMemory.h"
#include "support/DemoEmulator.h"
#include "support/DemoLayouts.h"
#include "support/SteemMemoryStory.h"

namespace overseer {

namespace {

using demo::expectAttachment;
using demo::expectedSnapshot;
using demo::field;

class SteemMemoryLayouts : public ::testing::Test {
protected:
    // Hatari's layout runs in a process named as Hatari's: the link looks for
    // it in Hatari's processes only.
    std::string programFor(const MemoryShape& shape) { return demo::programFor(shape, dir); }

    demo::TempDir dir;
    std::vector<std::uint8_t> image = demo::randomImage(static_cast<unsigned>(::getpid()));
    demo::RamImageFile file{dir, image};
    demo::OnlyTheseProcesses access;
    RamSnapshot snapshot;
};

TEST_F(SteemMemoryLayouts, FindsEveryLayoutAndRamSizeAndReadsWhatItServes) {
    for (const MemoryShape& shape : demo::allocatedShapes()) {
        for (const std::uint32_t kib : demo::kRamSizesKiB) {
            SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(kib) + " KiB");
            const demo::Emulator emulator(
                {file.path(), "--layout", std::string(shape.name), "--ram-size", std::to_string(kib)},
                programFor(shape));
            access.processIds = {::getpid(), emulator.pid()};
            SteemMemory memory(&access);
            memory.setLog(nullptr);
            EXPECT_EQ(memory.processId(), emulator.pid());
            expectAttachment(memory, shape, kib * 1024, field(emulator.readyLine(), "block"));
            std::fill_n(snapshot.data(), kSnapshotSize, 0x55);
            ASSERT_EQ(memory.readAll(snapshot.data()), 0);
            EXPECT_TRUE(demo::snapshotHolds(snapshot, expectedSnapshot(image, kib * 1024)));
            // The chunks a tick reads come from the same place.
            std::fill_n(snapshot.data(), kSnapshotSize, 0x55);
            for (const RamChunk row : refreshChunks) {
                ASSERT_EQ(memory.readChunk(snapshot.data(), row.start, row.length()), 0);
            }
            const auto expected = expectedSnapshot(image, kib * 1024);
            for (const RamChunk row : refreshChunks) {
                EXPECT_TRUE(
                    std::equal(expected.begin() + row.start, expected.begin() + row.end, snapshot.data() + row.start));
            }
        }
    }
}

TEST_F(SteemMemoryLayouts, FindsTheBlockAgainAfterItMoved) {
    for (const MemoryShape& shape : demo::allocatedShapes()) {
        SCOPED_TRACE(shape.name);
        // Moved on request (SIGUSR1), so that a slow look cannot race a move.
        demo::Emulator emulator({file.path(), "--layout", std::string(shape.name)}, programFor(shape));
        access.processIds = {::getpid(), emulator.pid()};
        SteemMemory memory(&access);
        memory.setLog(nullptr);
        ASSERT_EQ(memory.readAll(snapshot.data()), 0);
        ASSERT_EQ(::kill(emulator.pid(), SIGUSR1), 0);
        const std::string moved = emulator.readLine(std::chrono::seconds(5));
        ASSERT_EQ(moved.rfind("moved ", 0), 0u) << moved;
        // Where it was is gone: the link notices, and a reattach finds it where
        // it is now.
        EXPECT_FALSE(memory.stillAttached() && memory.readAll(snapshot.data()) == 0);
        ASSERT_TRUE(demo::waitFor([&] { return memory.reattach() == 0; }));
        EXPECT_EQ(memory.processId(), emulator.pid());
        // Where it is now: the block of the move seen, or of one that came since
        // (a slow machine may have seen another).
        std::uint64_t block = field(moved, "block");
        const auto found = memory.attachment();
        ASSERT_TRUE(found);
        for (std::string more; found->address != block + (shape.backToFront() ? demo::kSteemGuard : 0) &&
                               !(more = emulator.readLine(std::chrono::milliseconds(100))).empty();) {
            block = field(more, "block");
        }
        expectAttachment(memory, shape, 0x100000, block);
        ASSERT_EQ(memory.readAll(snapshot.data()), 0);
        EXPECT_TRUE(demo::snapshotHolds(snapshot, demo::servedImage(image)));
    }
}

TEST_F(SteemMemoryLayouts, FindsHatarisStaticArrayInEveryRamSize) {
    // Hatari up to 2.3: the RAM at the start of a 16 MiB array of the program's
    // own data, in a process named hatari.
    const MemoryShape& hatari = demo::shapeNamed("hatari-static");
    ASSERT_FALSE(hatari.backToFront());
    for (const std::uint32_t kib : demo::kRamSizesKiB) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        const demo::Emulator emulator({file.path(), "--layout", "hatari-static", "--ram-size", std::to_string(kib)},
                                      programFor(hatari));
        access.processIds = {::getpid(), emulator.pid()};
        SteemMemory memory(&access);
        memory.setLog(nullptr);
        EXPECT_EQ(memory.processId(), emulator.pid());
        const std::uint64_t block = field(emulator.readyLine(), "block");
        EXPECT_EQ(block, field(emulator.readyLine(), "region"));  // no header in front
        expectAttachment(memory, hatari, kib * 1024, block);
        ASSERT_EQ(memory.readAll(snapshot.data()), 0);
        EXPECT_TRUE(demo::snapshotHolds(snapshot, expectedSnapshot(image, kib * 1024)));
        EXPECT_TRUE(memory.stillAttached());
    }
}

TEST_F(SteemMemoryLayouts, FindsRetroArchRunningTheHatariBCore) {
    // RetroArch runs Hatari as a library, the hatariB core, whose 16 MiB static
    // array holds the RAM: the core's library claims the process, whatever
    // RetroArch's own name. The same RetroArch running another core is no
    // emulator's.
    const auto retroArch = dir.path() / "retroarch";
    const auto core = dir.path() / "hatarib_libretro.so";
    std::filesystem::copy_file(demo::emulatorPath(), retroArch);
    std::filesystem::copy_file(demo::emulatorPath(), core);
    {
        const demo::Emulator otherCore({file.path(), "--layout", "hatari-static"}, retroArch.string());
        access.processIds = {::getpid(), otherCore.pid()};
        EXPECT_THROW(SteemMemory memory(&access), std::runtime_error);
    }
    const demo::Emulator emulator({file.path(), "--layout", "hatari-static", "--map-library", core.string()},
                                  retroArch.string());
    access.processIds = {::getpid(), emulator.pid()};
    SteemMemory memory(&access);
    memory.setLog(nullptr);
    ASSERT_TRUE(memory.attachment().has_value());
    EXPECT_EQ(memory.attachment()->processName, "retroarch");
    expectAttachment(memory, demo::shapeNamed("hatari-static"), 0x100000, field(emulator.readyLine(), "block"));
    ASSERT_EQ(memory.readAll(snapshot.data()), 0);
    EXPECT_TRUE(demo::snapshotHolds(snapshot, expectedSnapshot(image, 0x100000)));
    for (const RamChunk row : refreshChunks) {
        ASSERT_EQ(memory.readChunk(snapshot.data(), row.start, row.length()), 0);
    }
    EXPECT_TRUE(memory.stillAttached());
}

}  // namespace

}  // namespace overseer
