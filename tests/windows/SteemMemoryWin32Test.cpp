// The emulator link on Windows, end to end: the system's process access finds
// the Windows demo emulator through Toolhelp by its module name, finds its RAM
// region and copies the image it serves.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "emulator/AtariSystemVariables.h"
#include "emulator/LinkClock.h"
#include "emulator/RamSnapshot.h"
#include "emulator/families/HatariFamily.h"
#include "emulator/families/SteemFamily.h"
#include "emulator/SteemMemory.h"
#include "support/DemoEmulator.h"
#include "support/FilteredProcessAccess.h"
#include "support/SteemMemoryStory.h"

namespace overseer {

namespace {

// Through the system's whole process list: only this test starts emulators
// under this Wine server.
TEST(SteemMemoryWin32, AttachesCopiesFollowsChangesAndFindsTheEmulatorAgainAfterARestart) {
    demo::attachCopyChangeRestart(
        systemProcessAccess(), [](int) {}, 12);
}

// The module name decides, in any mix of case: Steem.exe, and any name that
// starts with steem (STEem's release builds are SteemBeta.exe); the same
// program under another name is not the emulator.
TEST(SteemMemoryWin32, TheModuleNameDecides) {
    demo::TempDir dir;
    const std::vector<std::uint8_t> image = demo::randomImage(12);
    const demo::RamImageFile file(dir, image);
    RamSnapshot snapshot;
    const struct {
        const char* name;
        bool found;
        const char* message;
    } cases[] = {{"STEEM.EXE", true, ""},
                 {"steem.exe", true, ""},
                 {"SteemBeta.exe", true, ""},
                 {"NotSteem.exe", false, "Cannot find or open STEem process."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path copy = dir.path() / c.name;
        std::filesystem::copy_file(demo::emulatorPath(), copy, std::filesystem::copy_options::overwrite_existing);
        demo::Emulator emulator({file.path()}, copy.string());
        demo::OnlyTheseProcesses access;
        access.processIds = {emulator.pid()};
        if (c.found) {
            SteemMemory memory(&access);
            memory.setLog(nullptr);
            EXPECT_EQ(memory.processId(), emulator.pid());
            ASSERT_EQ(memory.readAll(snapshot.data()), 0);
            EXPECT_TRUE(demo::snapshotHolds(snapshot, demo::servedImage(image)));
        } else {
            try {
                SteemMemory memory(&access);
                ADD_FAILURE() << "attached to process " << memory.processId();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
        emulator.stop();
        std::filesystem::remove(copy);
    }
}

// The search by content through the Win32 calls, in this very process: a
// block allocated from a heap in each layout, written in place, and moved as
// a cold reset moves it.
void writeAtari(std::uint8_t* atari, std::uint32_t size) {
    for (std::uint32_t a = 0; a < size; ++a) atari[a] = static_cast<std::uint8_t>(a * 3 + a / 255);
    SystemVariables::booted(size).encode(
        std::span<std::uint8_t, kSystemVariables.length()>(atari + kSystemVariables.start, kSystemVariables.length()));
}

// Time for the link: moved on by the test a tick at a time; the link's own
// waits are real, so the counter thread runs during them.
class TickClock final : public LinkClock {
public:
    TimePoint now() override { return at; }
    void wait(std::chrono::milliseconds duration) override {
        std::this_thread::sleep_for(duration);
        at += duration;
    }
    TimePoint at{};
};

struct HeapCase {
    const char* label;
    const EmulatorFamily* family;
    std::uint32_t ramSize;
    // A heap of fixed size keeps even large blocks inside it, so a freed one
    // stays where it was, as the allocator left it.
    bool fixedHeap;
};

TEST(SteemMemoryWin32Content, FindsAHeapBlockInEachLayoutAndFollowsItPastTheFreedCopy) {
    for (const HeapCase c : {HeapCase{"STEem", &steemFamily(), 0x100000, false},
                             HeapCase{"Hatari", &hatariFamily(), 0x100000, false},
                             HeapCase{"HatariCopyLeft", &hatariFamily(), 0x80000, true}}) {
        SCOPED_TRACE(c.label);
        const HANDLE heap = c.fixedHeap ? ::HeapCreate(0, 0x400000, 0x400000) : ::GetProcessHeap();
        ASSERT_NE(heap, nullptr);
        const EmulatorFamily& family = *c.family;
        const std::size_t guard = family.front.size;
        const auto allocate = [&] {
            auto* block = static_cast<std::uint8_t*>(::HeapAlloc(heap, 0, guard + c.ramSize + 0x100));
            if (block == nullptr) return block;
            if (family.front.fill) std::memset(block, *family.front.fill, guard);
            writeAtari(block + guard, c.ramSize);
            if (family.backToFront()) std::reverse(block + guard, block + guard + c.ramSize);
            return block;
        };
        // The emulator runs: a thread advances the frame counter of the live
        // block, as the operating system's vertical blank does.
        std::atomic<std::uint8_t*> live{allocate()};
        ASSERT_NE(live.load(), nullptr);
        std::atomic<bool> stop{false};
        std::thread vbl([&] {
            for (std::uint8_t frames = 0; !stop; ++frames) {
                std::uint8_t* const image = live.load() + guard;
                image[family.backToFront() ? c.ramSize - 1 - (kFrclockAddress + 3) : kFrclockAddress + 3] = frames;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

        const int self = static_cast<int>(::GetCurrentProcessId());
        FilteredProcessAccess only([&](const ProcessEntry& e) { return e.processId == self; });
        TickClock clock;
        {
            SteemMemory memory(&only, "test_windows.exe", nullptr, &clock);
            // Copies of the image left in this process by the earlier cases
            // may be met first: the link settles on the one that runs, as a
            // program that reads once does (the windows' ticks move to it on
            // their own, a tick later).
            memory.settle();
            const auto found = memory.attachment();
            ASSERT_TRUE(found);
            EXPECT_EQ(found->layout, family.reportedName);
            EXPECT_EQ(found->address, reinterpret_cast<std::uintptr_t>(live.load() + guard));
            RamSnapshot snapshot;
            ASSERT_EQ(memory.readAll(snapshot.data()), 0);
            EXPECT_EQ(snapshot.data()[0x42E + 1], c.ramSize >> 16 & 0xFF);
            EXPECT_TRUE(memory.stillAttached());

            // A cold reset: a new block, and the old one freed as the heap frees
            // it, never cleared.
            std::uint8_t* const old = live.load();
            std::uint8_t* const next = allocate();
            ASSERT_NE(next, nullptr);
            live = next;
            ::HeapFree(heap, 0, old);
            int ticks = 0;
            for (; memory.ramAddress() != reinterpret_cast<std::uintptr_t>(next + guard) && ticks < 200; ++ticks) {
                clock.at += std::chrono::milliseconds(500);
                if (!memory.stillAttached()) memory.reattach();
            }
            EXPECT_EQ(memory.ramAddress(), reinterpret_cast<std::uintptr_t>(next + guard));
            if (c.fixedHeap) {
                // The copy was there to be taken, variables and all.
                EXPECT_EQ(std::memcmp(old + 0x420, next + 0x420, 4), 0);
            }
        }
        stop = true;
        vbl.join();
        ::HeapFree(heap, 0, live.load());
        if (c.fixedHeap) ::HeapDestroy(heap);
    }
}

}  // namespace

}  // namespace overseer
