// The emulator link against real processes: the demo emulator Steem.exe, and a
// copy of it under another name.
//
// Other emulators may be running on this machine at the same time (other
// tests, other people). Most tests therefore look through a process list that
// holds only the processes they started; everything else about the system's
// process access is the real thing.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>

#include "emulator/EmulatorFamilies.h"
#include "emulator/RamSnapshot.h"
#include "emulator/SteemMemory.h"
#include "emulator/families/SteemFamily.h"
#include "support/DemoEmulator.h"
#include "support/SteemMemoryStory.h"

namespace overseer {

namespace {

using demo::OnlyTheseProcesses;
using demo::randomImage;
using demo::snapshotHolds;

class SteemMemoryDemo : public ::testing::Test {
protected:
    demo::TempDir dir;
    std::vector<std::uint8_t> image = randomImage(static_cast<unsigned>(::getpid()));
    demo::RamImageFile file{dir, image};
    OnlyTheseProcesses access;
    RamSnapshot snapshot;
};

TEST_F(SteemMemoryDemo, AttachesCopiesFollowsChangesAndFindsTheEmulatorAgainAfterARestart) {
    demo::attachCopyChangeRestart(
        access,
        [&](int pid) {
            access.processIds = {::getpid(), pid};
        },
        static_cast<unsigned>(::getpid()));
}

TEST_F(SteemMemoryDemo, TheHandleItKeepsIsReadOnly) {
    demo::Emulator emulator({file.path()});
    access.processIds = {emulator.pid()};
    SteemMemory memory(&access);
    ASSERT_EQ(access.opened.size(), 1u);
    const int flags = ::fcntl(static_cast<int>(access.opened[0]), F_GETFL);
    ASSERT_NE(flags, -1);
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
}

TEST_F(SteemMemoryDemo, AnEmulatorServingZerosGivesZeros) {
    demo::Emulator emulator({"--scenario", "zeros"});
    access.processIds = {emulator.pid()};
    SteemMemory memory(&access);
    std::fill_n(snapshot.data(), kSnapshotSize, 0x55);
    ASSERT_EQ(memory.readAll(snapshot.data()), 0);
    EXPECT_TRUE(std::all_of(snapshot.data(), snapshot.data() + kSnapshotSize, [](std::uint8_t b) { return b == 0; }));
}

TEST_F(SteemMemoryDemo, TheSameProgramUnderAnotherNameIsIgnored) {
    const std::filesystem::path copy = dir.path() / "NotSteem";
    std::filesystem::copy_file(demo::emulatorPath(), copy);
    demo::Emulator impostor({file.path()}, copy.string());

    // It holds the very region the link looks for ...
    ProcessAccess& system = systemProcessAccess();
    const ProcessHandle handle = system.open(impostor.pid());
    ASSERT_NE(handle, kNoProcess);
    const auto region = system.region(handle, impostor.region());
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(region->base, impostor.region());
    EXPECT_EQ(region->size, kSteemRegionSize);
    std::uint8_t first = 0;
    EXPECT_EQ(system.read(handle, impostor.region(), &first, 1), 1u);
    EXPECT_EQ(first, kSteemRegionMarker);
    system.close(handle);

    // ... but not the module name.
    access.processIds = {::getpid(), impostor.pid()};
    try {
        SteemMemory memory(&access);
        ADD_FAILURE() << "attached to process " << memory.processId();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot find or open STEem process.");
    }
    EXPECT_EQ(access.opened.size(), 2u);  // both looked at, both closed again

    // Through the whole system's list: whatever it attaches to, not this one;
    // with no other emulator there, it finds no emulator at all (it never opens
    // the impostor as one).
    try {
        SteemMemory memory;
        EXPECT_NE(memory.processId(), impostor.pid());
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()) != "Cannot find or open STEem process.") {
            const auto list = systemProcessAccess().processes().value_or(std::vector<ProcessEntry>{});
            EXPECT_TRUE(std::any_of(list.begin(),
                                    list.end(),
                                    [&](const ProcessEntry& p) {
                                        return p.processId != impostor.pid() && familyClaiming(p.name) != nullptr;
                                    }))
                << "with only the impostor running: " << e.what();
        }
    }
}

TEST_F(SteemMemoryDemo, APinnedEmulatorIsTheOnlyOneReadAlsoAfterItIsKilledAndRestarted) {
    // Two emulators: Steem.exe, started first (a lower process id, and the
    // classic rule's module), and the player's under a name of its own.
    const std::filesystem::path mine = dir.path() / "MyEmu.exe";
    std::filesystem::copy_file(demo::emulatorPath(), mine);
    std::vector<std::uint8_t> otherImage = randomImage(static_cast<unsigned>(::getpid()) + 1);
    demo::RamImageFile otherFile{dir, otherImage, "other.bin"};
    demo::Emulator other({otherFile.path()});
    auto player = std::make_unique<demo::Emulator>(std::vector<std::string>{file.path()}, mine.string());
    access.processIds = {::getpid(), other.pid(), player->pid()};

    for (const bool byId : {false, true}) {
        SCOPED_TRACE(byId ? "pinned by id" : "pinned by name");
        SteemMemory memory(&access, byId ? std::to_string(player->pid()) : "myemu.exe", nullptr);
        EXPECT_EQ(memory.processId(), player->pid());
        ASSERT_EQ(memory.readAll(snapshot.data()), 0);
        EXPECT_TRUE(snapshotHolds(snapshot, demo::servedImage(image)));
        if (byId) break;

        // Killed: the other emulator runs on, and is never read.
        player->stop(SIGKILL);
        for (int tick = 0; tick < 6; ++tick) {
            if (!memory.stillAttached()) {
                EXPECT_EQ(memory.reattach(), -1);
            }
            EXPECT_NE(memory.processId(), other.pid());
            EXPECT_FALSE(memory.attachment().has_value());
        }
        // Restarted: read again, under its new id.
        player = std::make_unique<demo::Emulator>(std::vector<std::string>{file.path()}, mine.string());
        access.processIds.insert(player->pid());
        ASSERT_TRUE(demo::waitFor([&] { return memory.reattach() == 0; }));
        EXPECT_EQ(memory.processId(), player->pid());
        ASSERT_EQ(memory.readAll(snapshot.data()), 0);
        EXPECT_TRUE(snapshotHolds(snapshot, demo::servedImage(image)));
    }
    // Pinned by id, the process once gone is never replaced.
    const int pinned = player->pid();
    SteemMemory memory(&access, std::to_string(pinned), nullptr);
    player->stop(SIGKILL);
    player = std::make_unique<demo::Emulator>(std::vector<std::string>{file.path()}, mine.string());
    access.processIds.insert(player->pid());
    for (int tick = 0; tick < 4; ++tick) {
        if (!memory.stillAttached()) {
            EXPECT_EQ(memory.reattach(), -1);
        }
    }
    EXPECT_FALSE(memory.hasProcess());
}

TEST_F(SteemMemoryDemo, TheSystemDefaultFindsTheFirstEmulatorInProcessIdOrder) {
    demo::Emulator emulator({file.path()});
    // Another emulator with a lower process id comes first; one that is just
    // starting or ending may be found without its RAM for a moment.
    std::unique_ptr<SteemMemory> memory;
    ASSERT_TRUE(demo::waitFor([&] {
        try {
            memory = std::make_unique<SteemMemory>();
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    }));
    // The first process in the system's list that runs a module Steem.exe and
    // holds the region: ours, unless another emulator with a lower process id
    // came first.
    int first = 0;
    ProcessAccess& system = systemProcessAccess();
    for (const ProcessEntry& entry : system.processes().value_or(std::vector<ProcessEntry>{})) {
        const ProcessHandle handle = system.open(entry.processId);
        if (handle == kNoProcess) continue;
        const auto modules = system.modules(handle).value_or(std::vector<std::string>{});
        const bool marked =
            std::any_of(modules.begin(), modules.end(), [](const std::string& m) { return isSteemModule(m); });
        const bool region = marked && findSteemRegion(system, handle).has_value();
        system.close(handle);
        if (region) {
            first = entry.processId;
            break;
        }
    }
    EXPECT_EQ(memory->processId(), first);
    if (memory->processId() == emulator.pid()) {
        ASSERT_EQ(memory->readAll(snapshot.data()), 0);
        EXPECT_TRUE(snapshotHolds(snapshot, demo::servedImage(image)));
    }
}

}  // namespace

}  // namespace overseer
