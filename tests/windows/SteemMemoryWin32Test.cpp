// The emulator link on Windows, end to end: the system's process access finds
// the Windows demo emulator through Toolhelp by its module name, finds its RAM
// region and copies the image it serves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "emulator/RamSnapshot.h"
#include "emulator/SteemLayout.h"
#include "emulator/SteemMemory.h"
#include "windows/Win32Support.h"

namespace {

// The system's process access with the process list cut down to the processes
// a test names.
class OnlyTheseProcesses final : public ProcessAccess {
 public:
  std::set<int> processIds;

  std::optional<std::vector<ProcessEntry>> processes() override {
    auto list = system_.processes();
    if (list) std::erase_if(*list, [this](const ProcessEntry& e) { return processIds.count(e.processId) == 0; });
    return list;
  }
  ProcessHandle open(int processId) override { return system_.open(processId); }
  int processId(ProcessHandle process) override { return system_.processId(process); }
  std::optional<std::vector<std::string>> modules(ProcessHandle process) override {
    return system_.modules(process);
  }
  std::uint64_t highestAddress() override { return system_.highestAddress(); }
  std::optional<MemoryRegion> region(ProcessHandle process, std::uint64_t address) override {
    return system_.region(process, address);
  }
  std::size_t read(ProcessHandle process, std::uint64_t address, void* buffer, std::size_t length) override {
    return system_.read(process, address, buffer, length);
  }
  void close(ProcessHandle process) override { system_.close(process); }

 private:
  ProcessAccess& system_ = systemProcessAccess();
};

std::vector<std::uint8_t> randomImage(unsigned seed) {
  std::vector<std::uint8_t> image(kAtariRamSize);
  std::mt19937 random(seed);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());
  return image;
}

bool snapshotHolds(const RamSnapshot& snapshot, const std::vector<std::uint8_t>& image) {
  return std::equal(image.begin(), image.end(), snapshot.data());
}

class SteemMemoryWin32 : public ::testing::Test {
 protected:
  win32test::TempDir dir;
  std::filesystem::path file = dir.path() / "ram.bin";
  std::vector<std::uint8_t> image = randomImage(12);
  RamSnapshot snapshot;

  void SetUp() override { win32test::writeFile(file, image); }
};

TEST_F(SteemMemoryWin32, AttachesThroughTheWholeProcessListAndFollowsTheImage) {
  win32test::Emulator emulator({file.string()});
  SteemMemory memory;  // the system's own list: only this test starts emulators here
  EXPECT_EQ(memory.processId(), emulator.pid());
  EXPECT_EQ(memory.ramAddress(), emulator.region() + kSteemRamOffset);
  ASSERT_EQ(memory.readAll(snapshot.data()), 0);
  EXPECT_TRUE(snapshotHolds(snapshot, image));

  // A new image is served anew and seen through a chunk read.
  std::vector<std::uint8_t> changed = image;
  std::copy_n("RATT-DOS", 8, changed.begin() + 626);
  win32test::writeFile(file, changed);
  EXPECT_TRUE(win32test::waitFor([&] {
    return memory.readChunk(snapshot.data(), 626, 8) == 0 &&
           std::equal(changed.begin() + 626, changed.begin() + 634, snapshot.data() + 626);
  }));

  // Gone: reads fail and a reattach finds nothing; back: found again.
  emulator.stop();
  EXPECT_EQ(memory.readAll(snapshot.data()), -1);
  EXPECT_EQ(memory.reattach(), -1);
  win32test::Emulator again({file.string()});
  EXPECT_EQ(memory.reattach(), 0);
  EXPECT_EQ(memory.processId(), again.pid());
  ASSERT_EQ(memory.readAll(snapshot.data()), 0);
  EXPECT_TRUE(snapshotHolds(snapshot, changed));
}

// The module name decides, in any mix of case; the same program under another
// name is not the emulator's classic region (a name starting with "steem" is
// still looked at, by content, and holds no system variables here).
TEST_F(SteemMemoryWin32, TheModuleNameDecides) {
  const struct {
    const char* name;
    bool found;
    const char* message;
  } cases[] = {{"STEEM.EXE", true, ""},
               {"steem.exe", true, ""},
               {"NotSteem.exe", false, "Cannot find or open STEem process."},
               {"Steem2.exe", false, "Cannot find Atari memory zone in STEem."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path copy = dir.path() / c.name;
    std::filesystem::copy_file(win32test::emulatorPath(), copy, std::filesystem::copy_options::overwrite_existing);
    win32test::Emulator emulator({file.string()}, copy);
    OnlyTheseProcesses access;
    access.processIds = {emulator.pid()};
    if (c.found) {
      SteemMemory memory(&access);
      EXPECT_EQ(memory.processId(), emulator.pid());
      ASSERT_EQ(memory.readAll(snapshot.data()), 0);
      EXPECT_TRUE(snapshotHolds(snapshot, image));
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

    OnlyTheseProcesses only;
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
