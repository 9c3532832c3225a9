// The emulator link finds the Atari RAM in every emulator's memory that the
// demo emulator mimics, for every RAM size it offers, reads the same 1 MiB the
// emulator serves, and finds the block again after it moved.
//
// Each test looks through a process list that holds only the processes it
// started.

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

namespace {

// What the link should read from an Atari of ramSize bytes serving image: the
// served image as far as the RAM reaches, zeros above.
std::vector<std::uint8_t> expectedSnapshot(const std::vector<std::uint8_t>& image, std::uint32_t ramSize) {
  std::vector<std::uint8_t> snapshot = demo::servedImage(image, ramSize);
  if (ramSize < snapshot.size()) std::fill(snapshot.begin() + ramSize, snapshot.end(), 0);
  return snapshot;
}

// A number after "name=" in a line of the emulator's ("0x" numbers in hex).
std::uint64_t field(const std::string& line, const std::string& name) {
  const auto at = line.find(" " + name + "=");
  if (at == std::string::npos) return 0;
  return std::stoull(line.substr(at + name.size() + 2), nullptr, 0);
}

// What the link says it found: the classic rule for the classic region of
// 1 MiB, the content search for every other.
void expectAttachment(const SteemMemory& memory, const demo::LayoutShape& shape, std::uint32_t ramSize,
                      std::uint64_t block) {
  const auto found = memory.attachment();
  ASSERT_TRUE(found);
  const bool classicRule = shape.classic() && ramSize == 0x100000;
  EXPECT_EQ(found->layout, classicRule ? "steem-region" : shape.steem ? "steem" : "hatari");
  EXPECT_EQ(found->ramSize, ramSize);
  // The RAM image begins after STEem's guard, at Hatari's block.
  EXPECT_EQ(found->address, block + (shape.steem ? demo::kSteemGuard : 0));
}

class SteemMemoryLayouts : public ::testing::Test {
 protected:
  // The emulator's program under the name its emulator's processes have:
  // Hatari's layout in a process named hatari.
  std::string programFor(const demo::LayoutShape& shape) {
    if (shape.steem) return demo::emulatorPath();
    const auto copy = dir.path() / "hatari";
    if (!std::filesystem::exists(copy)) std::filesystem::copy_file(demo::emulatorPath(), copy);
    return copy.string();
  }

  demo::TempDir dir;
  std::vector<std::uint8_t> image = demo::randomImage(static_cast<unsigned>(::getpid()));
  demo::RamImageFile file{dir, image};
  demo::OnlyTheseProcesses access;
  RamSnapshot snapshot;
};

TEST_F(SteemMemoryLayouts, FindsEveryLayoutAndRamSizeAndReadsWhatItServes) {
  for (const demo::LayoutShape& shape : demo::kLayoutShapes) {
    for (const std::uint32_t kib : demo::kRamSizesKiB) {
      SCOPED_TRACE(std::string(shape.layout) + ", " + std::to_string(kib) + " KiB");
      const demo::Emulator emulator({file.path(), "--layout", shape.layout, "--ram-size", std::to_string(kib)},
                                    programFor(shape));
      access.processIds = {::getpid(), emulator.pid()};
      SteemMemory memory(&access);
      memory.setLog(nullptr);
      EXPECT_EQ(memory.processId(), emulator.pid());
      expectAttachment(memory, shape, kib * 1024, field(emulator.readyLine(), "block"));
      std::fill_n(snapshot.data(), kAtariRamSize, 0x55);
      ASSERT_EQ(memory.readAll(snapshot.data()), 0);
      EXPECT_TRUE(demo::snapshotHolds(snapshot, expectedSnapshot(image, kib * 1024)));
      // The chunks a tick reads come from the same place.
      std::fill_n(snapshot.data(), kAtariRamSize, 0x55);
      for (const RamChunk row : refreshChunks) {
        ASSERT_EQ(memory.readChunk(snapshot.data(), row.start, row.length()), 0);
      }
      const auto expected = expectedSnapshot(image, kib * 1024);
      for (const RamChunk row : refreshChunks) {
        EXPECT_TRUE(std::equal(expected.begin() + row.start, expected.begin() + row.end, snapshot.data() + row.start));
      }
    }
  }
}

TEST_F(SteemMemoryLayouts, FindsTheBlockAgainAfterItMoved) {
  for (const demo::LayoutShape& shape : demo::kLayoutShapes) {
    SCOPED_TRACE(shape.layout);
    demo::Emulator emulator({file.path(), "--layout", shape.layout, "--move-every", "2"}, programFor(shape));
    access.processIds = {::getpid(), emulator.pid()};
    SteemMemory memory(&access);
    memory.setLog(nullptr);
    ASSERT_EQ(memory.readAll(snapshot.data()), 0);
    const std::string moved = emulator.readLine(std::chrono::seconds(5));
    ASSERT_EQ(moved.rfind("moved ", 0), 0u) << moved;
    // Where it was is gone: the link notices, and a reattach finds it where
    // it is now.
    EXPECT_FALSE(memory.stillAttached() && memory.readAll(snapshot.data()) == 0);
    ASSERT_TRUE(demo::waitFor([&] { return memory.reattach() == 0; }));
    EXPECT_EQ(memory.processId(), emulator.pid());
    expectAttachment(memory, shape, 0x100000, field(moved, "block"));
    ASSERT_EQ(memory.readAll(snapshot.data()), 0);
    EXPECT_TRUE(demo::snapshotHolds(snapshot, demo::servedImage(image)));
  }
}

}  // namespace
