// The Win32 process access against a real second process: the Windows demo
// emulator, started by the test in the same Wine server (or Windows session).

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "emulator/families/SteemFamily.h"
#include "process/ProcessAccess.h"
#include "support/DemoEmulator.h"

namespace overseer {

namespace {

// Runs the system's process access against a live demo emulator and compares its answers with what
// the emulator reported of itself, its process id and the address of its region. GoogleTest builds
// the fixture anew for each test, so a test may stop its emulator without disturbing the next. A
// test opens a handle, asks for processes, modules, regions or bytes through it, and closes it
// again. Failures are expected as empty or zero results, not as exceptions.
class Win32ProcessAccessTest : public ::testing::Test {
protected:
    ProcessAccess& access = systemProcessAccess();
    // The scenario matters: the read test below expects the emulator's whole RAM to be zeros.
    demo::Emulator emulator{{"--scenario", "zeros"}};

    // Uses EXPECT because ASSERT returns without a value, which a function returning a handle
    // cannot do. After a failed open the test goes on with kNoProcess.
    ProcessHandle openEmulator() {
        const ProcessHandle handle = access.open(emulator.pid());
        EXPECT_NE(handle, kNoProcess);
        return handle;
    }
};

TEST_F(Win32ProcessAccessTest, ListsTheEmulatorAndItsModules) {
    const auto processes = access.processes();
    ASSERT_TRUE(processes);
    const auto entry = std::find_if(
        processes->begin(), processes->end(), [&](const ProcessEntry& e) { return e.processId == emulator.pid(); });
    // Must stop the test here, as the end iterator cannot be dereferenced on the next line.
    ASSERT_NE(entry, processes->end());
    EXPECT_EQ(entry->name, "Steem.exe");

    const ProcessHandle handle = openEmulator();
    EXPECT_EQ(access.processId(handle), emulator.pid());
    const auto modules = access.modules(handle);
    ASSERT_TRUE(modules);
    EXPECT_EQ(std::count(modules->begin(), modules->end(), "Steem.exe"), 1);
    access.close(handle);
}

TEST_F(Win32ProcessAccessTest, FindsTheRegionOfItsExactSizeAndReadsIt) {
    const ProcessHandle handle = openEmulator();
    EXPECT_GT(access.highestAddress(), emulator.region() + kSteemRegionSize);

    // Asked at its start, the region is the whole allocation; asked inside, it
    // is the rest of it from the page holding the address (Windows' own answer).
    for (const std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{0x1000}, kSteemRegionSize - 1}) {
        const auto region = access.region(handle, emulator.region() + offset);
        ASSERT_TRUE(region) << offset;
        // Dividing and multiplying by 0x1000 rounds the offset down to its page. Offset 0x1000
        // stays 0x1000, so that region starts one page in and is 0x1000 bytes shorter; the end
        // stays the same for each offset.
        EXPECT_EQ(region->base, emulator.region() + offset / 0x1000 * 0x1000) << offset;
        EXPECT_EQ(region->base + region->size, emulator.region() + kSteemRegionSize) << offset;
    }
    // Free space or another mapping lies right after it, and a region always
    // reaches past the address asked about.
    const auto after = access.region(handle, emulator.region() + kSteemRegionSize);
    ASSERT_TRUE(after);
    EXPECT_GT(after->base + after->size, emulator.region() + kSteemRegionSize);

    // Filled with 0x55, which is neither the guard's 0xFF nor the RAM's 0, so bytes the read left
    // untouched fail the checks below.
    std::vector<std::uint8_t> bytes(kSteemRegionSize, 0x55);
    EXPECT_EQ(access.read(handle, emulator.region(), bytes.data(), bytes.size()), bytes.size());
    EXPECT_EQ(bytes[0], kSteemRegionMarker);
    // STEem's guard of 0xFF, then the RAM of zeros to the region's end.
    EXPECT_TRUE(std::all_of(bytes.begin() + kSteemRamOffset - kSteemGuardSize,
                            bytes.begin() + kSteemRamOffset,
                            [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::all_of(bytes.begin() + kSteemRamOffset, bytes.end(), [](std::uint8_t b) { return b == 0; }));
    access.close(handle);
}

TEST_F(Win32ProcessAccessTest, AWalkFromAddressZeroReachesTheRegion) {
    const ProcessHandle handle = openEmulator();
    std::uint64_t address = 0;
    bool found = false;
    while (address < access.highestAddress()) {
        const auto region = access.region(handle, address);
        ASSERT_TRUE(region) << std::hex << address;
        // Each region must end past the address asked about, or the walk would ask for the same
        // address for ever.
        ASSERT_GT(region->base + region->size, address);
        if (region->base == emulator.region()) {
            // The base alone is not enough: if the system reported the allocation in several
            // pieces, the size would differ and found would stay false.
            found = region->size == kSteemRegionSize;
            break;
        }
        address = region->base + region->size;
    }
    EXPECT_TRUE(found);
    access.close(handle);
}

TEST_F(Win32ProcessAccessTest, RegionsSayWhetherTheyAreReadableAndPrivate) {
    const ProcessHandle handle = openEmulator();
    const auto ram = access.region(handle, emulator.region());
    ASSERT_TRUE(ram);
    EXPECT_TRUE(ram->readable);
    EXPECT_TRUE(ram->privateMemory);
    access.close(handle);

    // In this process: reserved but not committed memory, a page that cannot
    // be read, and the program's own image.
    const ProcessHandle self = access.open(static_cast<int>(::GetCurrentProcessId()));
    ASSERT_NE(self, kNoProcess);
    // Reserved pages have no storage behind them until they are committed, so they cannot be read
    // although PAGE_READWRITE is asked for.
    void* reserved = ::VirtualAlloc(nullptr, 0x20000, MEM_RESERVE, PAGE_READWRITE);
    void* locked = ::VirtualAlloc(nullptr, 0x1000, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    const auto at = [](const void* p) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)); };
    const auto r1 = access.region(self, at(reserved));
    const auto r2 = access.region(self, at(locked));
    // A function's address lies in a loaded module, which is mapped as an image and so is not
    // private memory.
    const auto image = access.region(self, at(reinterpret_cast<const void*>(&::GetCurrentProcessId)));
    ::VirtualFree(reserved, 0, MEM_RELEASE);
    ::VirtualFree(locked, 0, MEM_RELEASE);
    // Checked only after both blocks are released, because a failing ASSERT leaves the test at
    // once.
    ASSERT_TRUE(r1 && r2 && image);
    EXPECT_FALSE(r1->readable);
    EXPECT_FALSE(r2->readable);
    EXPECT_FALSE(image->privateMemory);
    access.close(self);
}

TEST_F(Win32ProcessAccessTest, ProcessesCarryTheirStartTime) {
    const auto first = access.processes();
    ASSERT_TRUE(first);
    const int self = static_cast<int>(::GetCurrentProcessId());
    // Returns an iterator into the list it is given, so that list must outlive the result.
    const auto mine = [&](const std::vector<ProcessEntry>& list) {
        return std::find_if(list.begin(), list.end(), [&](const ProcessEntry& e) { return e.processId == self; });
    };
    ASSERT_NE(mine(*first), first->end());
    EXPECT_NE(mine(*first)->startTime, 0u);
    const auto second = access.processes();
    ASSERT_TRUE(second);
    // The start time belongs to the process, not to the listing: two listings must agree on it, so
    // it can tell a process from a later one with the same id.
    EXPECT_EQ(mine(*second)->startTime, mine(*first)->startTime);
}

TEST_F(Win32ProcessAccessTest, TheHandleCanReadButNotWrite) {
    const ProcessHandle handle = openEmulator();
    const std::uint8_t zero = 0;
    SIZE_T written = 0;
    // The system refuses the write because the handle was opened without the right to write.
    EXPECT_FALSE(::WriteProcessMemory(reinterpret_cast<HANDLE>(handle),
                                      reinterpret_cast<void*>(static_cast<std::uintptr_t>(emulator.region())),
                                      &zero,
                                      1,
                                      &written));
    EXPECT_EQ(written, 0u);
    std::uint8_t marker = 0;
    // The same handle and address work for reading, so the refusal above came from the missing
    // right and not from a bad handle or address.
    EXPECT_EQ(access.read(handle, emulator.region(), &marker, 1), 1u);
    EXPECT_EQ(marker, kSteemRegionMarker);
    access.close(handle);
}

TEST_F(Win32ProcessAccessTest, ReadsFailOnceTheProcessIsGone) {
    const ProcessHandle handle = openEmulator();
    // The handle is opened before the stop and stays open: it still names the process, but the
    // memory behind it is gone.
    emulator.stop();
    std::uint8_t marker = 0;
    EXPECT_EQ(access.read(handle, emulator.region(), &marker, 1), 0u);
    access.close(handle);
}

TEST_F(Win32ProcessAccessTest, UnknownProcessesAndClosedHandlesGiveNothing) {
    // Process id 0 is the system's idle process, which Windows does not let anyone open.
    EXPECT_EQ(access.open(0), kNoProcess);
    EXPECT_EQ(access.open(-4), kNoProcess);

    const ProcessHandle handle = openEmulator();
    access.close(handle);
    std::uint8_t marker = 0;
    // Nothing is opened between the close and these calls, since Windows may give a closed
    // handle's value to a new object.
    EXPECT_EQ(access.read(handle, emulator.region(), &marker, 1), 0u);
    EXPECT_FALSE(access.region(handle, emulator.region()));
    EXPECT_FALSE(access.modules(handle));
    EXPECT_EQ(access.processId(handle), 0);
}

}  // namespace

}  // namespace overseer
