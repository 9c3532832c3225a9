// The emulator link on Windows, end to end: the system's process access finds
// the Windows demo emulator through Toolhelp by its module name, finds its RAM
// region and copies the image it serves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/RamSnapshot.h"
#include "emulator/SteemMemory.h"
#include "support/DemoEmulator.h"
#include "support/SteemMemoryStory.h"

namespace {

// Through the system's whole process list: only this test starts emulators
// under this Wine server.
TEST(SteemMemoryWin32, AttachesCopiesFollowsChangesAndFindsTheEmulatorAgainAfterARestart) {
  demo::attachCopyChangeRestart(systemProcessAccess(), [](int) {}, 12);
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
// block allocated from the process heap in each layout, written in place (a
// copy elsewhere would count as well).
void writeAtari(std::uint8_t* atari, std::uint32_t size) {
  for (std::uint32_t a = 0; a < size; ++a) atari[a] = static_cast<std::uint8_t>(a * 3 + a / 255);
  const auto put = [&](std::uint32_t address, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) atari[address + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  };
  put(0x420, 0x752019F3);
  put(0x42E, size);
  put(0x43A, 0x237698AA);
  put(0x51A, 0x5555AAAA);
}

TEST(SteemMemoryWin32Content, FindsAHeapBlockInEachLayout) {
  for (const bool steem : {true, false}) {
    SCOPED_TRACE(steem ? "STEem" : "Hatari");
    constexpr std::uint32_t kSize = 0x100000;
    const std::size_t guard = steem ? 320 : 0;
    auto* block = static_cast<std::uint8_t*>(::HeapAlloc(::GetProcessHeap(), 0, guard + kSize + 0x1000));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xFF, guard);
    writeAtari(block + guard, kSize);
    if (steem) std::reverse(block + guard, block + guard + kSize);

    demo::OnlyTheseProcesses only;
    only.processIds = {static_cast<int>(::GetCurrentProcessId())};
    {
      SteemMemory memory(&only, "test_windows.exe", nullptr);
      const auto found = memory.attachment();
      ASSERT_TRUE(found);
      EXPECT_EQ(found->layout, steem ? "steem" : "hatari");
      EXPECT_EQ(found->address, reinterpret_cast<std::uintptr_t>(block + guard));
      RamSnapshot snapshot;
      ASSERT_EQ(memory.readAll(snapshot.data()), 0);
      EXPECT_EQ(snapshot.data()[0x42E + 1], 0x10);
      EXPECT_TRUE(memory.stillAttached());
      // Cleared and freed, as by a cold reset: no longer attached.
      std::memset(block, 0, guard + kSize);
      EXPECT_FALSE(memory.stillAttached());
    }
    ::HeapFree(::GetProcessHeap(), 0, block);
  }
}

}  // namespace
