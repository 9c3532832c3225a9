// The emulator link on Windows, end to end: the system's process access finds
// the Windows demo emulator through Toolhelp by its module name, finds its RAM
// region and copies the image it serves.

#include <gtest/gtest.h>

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
  } cases[] = {{"STEEM.EXE", true}, {"steem.exe", true}, {"SteemBeta.exe", true}, {"NotSteem.exe", false}};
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
        EXPECT_STREQ(e.what(), "Cannot find or open STEem process.");
      }
    }
    emulator.stop();
    std::filesystem::remove(copy);
  }
}

}  // namespace
