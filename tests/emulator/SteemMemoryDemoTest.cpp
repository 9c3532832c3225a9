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

#include "emulator/RamSnapshot.h"
#include "emulator/SteemLayout.h"
#include "emulator/SteemMemory.h"
#include "support/DemoEmulator.h"

namespace {

// The system's process access with the process list cut down to the
// processes a test names; it remembers the handles it gave out.
class OnlyTheseProcesses final : public ProcessAccess {
 public:
  std::set<int> processIds;
  std::vector<ProcessHandle> opened;

  std::optional<std::vector<ProcessEntry>> processes() override {
    auto list = system_.processes();
    if (list) {
      std::erase_if(*list, [this](const ProcessEntry& e) { return processIds.count(e.processId) == 0; });
    }
    return list;
  }
  ProcessHandle open(int processId) override {
    const ProcessHandle handle = system_.open(processId);
    if (handle != kNoProcess) opened.push_back(handle);
    return handle;
  }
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

class SteemMemoryDemo : public ::testing::Test {
 protected:
  demo::TempDir dir;
  std::vector<std::uint8_t> image = randomImage(static_cast<unsigned>(::getpid()));
  demo::RamImageFile file{dir, image};
  OnlyTheseProcesses access;
  RamSnapshot snapshot;
};

TEST_F(SteemMemoryDemo, AttachesAndCopiesTheServedImage) {
  demo::Emulator emulator({file.path()});
  access.processIds = {::getpid(), emulator.pid()};
  SteemMemory memory(&access);
  EXPECT_EQ(memory.processId(), emulator.pid());
  EXPECT_EQ(memory.ramAddress(), emulator.region() + kSteemRamOffset);
  ASSERT_EQ(memory.readAll(snapshot.data()), 0);
  EXPECT_TRUE(snapshotHolds(snapshot, image));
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
  std::fill_n(snapshot.data(), kAtariRamSize, 0x55);
  ASSERT_EQ(memory.readAll(snapshot.data()), 0);
  EXPECT_TRUE(std::all_of(snapshot.data(), snapshot.data() + kAtariRamSize, [](std::uint8_t b) { return b == 0; }));
}

TEST_F(SteemMemoryDemo, AChunkRefreshSeesTheFileChange) {
  demo::Emulator emulator({file.path()});
  access.processIds = {emulator.pid()};
  SteemMemory memory(&access);
  ASSERT_EQ(memory.readAll(snapshot.data()), 0);

  // The game starts: its signature, a variable and the station's name change.
  std::vector<std::uint8_t> changed = image;
  std::memcpy(changed.data() + 626, "RATT-DOS", 8);
  changed[0x1B400] ^= 0xFF;
  changed[0x1F3FF] ^= 0xFF;
  std::memcpy(changed.data() + 198398, "STATION", 7);
  changed[0x50000] ^= 0xFF;  // outside every chunk
  file.write(changed);

  const auto chunksHoldTheChange = [&] {
    for (const RamChunk row : refreshChunks) {
      if (memory.readChunk(snapshot.data(), row.start, row.length()) != 0) return false;
    }
    return std::equal(changed.begin() + 626, changed.begin() + 634, snapshot.data() + 626) &&
           snapshot.data()[0x1B400] == changed[0x1B400] && snapshot.data()[0x1F3FF] == changed[0x1F3FF] &&
           std::memcmp(snapshot.data() + 198398, "STATION", 7) == 0;
  };
  ASSERT_TRUE(demo::waitFor(chunksHoldTheChange));
  EXPECT_EQ(std::memcmp(snapshot.data() + 626, "RATT-DOS", 8), 0);
  // Every chunk is exactly what the file holds now; the rest is as copied before.
  for (const RamChunk row : refreshChunks) {
    EXPECT_TRUE(std::equal(changed.begin() + row.start, changed.begin() + row.end, snapshot.data() + row.start));
  }
  EXPECT_EQ(snapshot.data()[0x50000], image[0x50000]);
  // The emulator may still be writing the rest of the new image.
  EXPECT_TRUE(demo::waitFor([&] { return memory.readAll(snapshot.data()) == 0 && snapshotHolds(snapshot, changed); }));
}

TEST_F(SteemMemoryDemo, AStoppedEmulatorIsFoundAgainOnceItIsBack) {
  auto emulator = std::make_unique<demo::Emulator>(std::vector<std::string>{file.path()});
  access.processIds = {emulator->pid()};
  SteemMemory memory(&access);
  ASSERT_EQ(memory.readAll(snapshot.data()), 0);

  emulator->stop();
  EXPECT_EQ(memory.readAll(snapshot.data()), -1);
  EXPECT_EQ(memory.readChunk(snapshot.data(), refreshChunks[0].start, refreshChunks[0].length()), -1);
  EXPECT_TRUE(snapshotHolds(snapshot, image));  // the last picture stays
  EXPECT_EQ(memory.reattach(), -1);
  EXPECT_FALSE(memory.hasProcess());

  const std::vector<std::uint8_t> next = randomImage(static_cast<unsigned>(::getpid()) + 1);
  file.write(next);
  emulator = std::make_unique<demo::Emulator>(std::vector<std::string>{file.path()});
  access.processIds = {emulator->pid()};
  EXPECT_EQ(memory.reattach(), 0);
  EXPECT_EQ(memory.processId(), emulator->pid());
  EXPECT_EQ(memory.ramAddress(), emulator->region() + kSteemRamOffset);
  ASSERT_EQ(memory.readAll(snapshot.data()), 0);
  EXPECT_TRUE(snapshotHolds(snapshot, next));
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

  // Through the whole system's list: whatever it attaches to, not this one.
  try {
    SteemMemory memory;
    EXPECT_NE(memory.processId(), impostor.pid());
  } catch (const std::runtime_error&) {
  }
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
  EXPECT_GT(memory->processId(), 0);
  EXPECT_LE(memory->processId(), emulator.pid());
  if (memory->processId() == emulator.pid()) {
    ASSERT_EQ(memory->readAll(snapshot.data()), 0);
    EXPECT_TRUE(snapshotHolds(snapshot, image));
  }
}

}  // namespace
