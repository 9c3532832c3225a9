// The demo emulator as the link sees it from outside: its memory layout, how
// it follows its RAM image file, how it starts and stops.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "emulator/RamSnapshot.h"
#include "emulator/SteemLayout.h"
#include "platform/linux/ProcMaps.h"
#include "support/DemoEmulator.h"

namespace {

std::vector<std::uint8_t> patternedImage(std::uint8_t salt) {
  std::vector<std::uint8_t> image(kAtariRamSize);
  for (std::size_t a = 0; a < image.size(); ++a) image[a] = static_cast<std::uint8_t>(a * 31 + a / 977 + salt);
  return image;
}

// The emulator's whole region, read straight from /proc/PID/mem.
std::vector<std::uint8_t> readRegion(const demo::Emulator& emulator) {
  std::vector<std::uint8_t> region(kSteemRegionSize);
  const std::string path = "/proc/" + std::to_string(emulator.pid()) + "/mem";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t n = ::pread(fd, region.data(), region.size(), static_cast<off_t>(emulator.region()));
  ::close(fd);
  if (n != static_cast<ssize_t>(region.size())) return {};
  return region;
}

// The Atari RAM as it lies in the region, turned around.
std::vector<std::uint8_t> atariRam(const std::vector<std::uint8_t>& region) {
  std::vector<std::uint8_t> ram(kAtariRamSize);
  for (std::size_t a = 0; a < ram.size(); ++a) ram[a] = region[kSteemRamOffset + mirroredOffset(a)];
  return ram;
}

std::vector<MapsLine> mapsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::stringstream text;
  text << in.rdbuf();
  return parseMaps(text.str());
}

int runToTheEnd(const std::string& arguments) {
  const int status = std::system((demo::emulatorPath() + " " + arguments + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DemoEmulator : public ::testing::Test {
 protected:
  demo::TempDir dir;
  std::vector<std::uint8_t> image = patternedImage(1);
  demo::RamImageFile file{dir, image};
};

TEST_F(DemoEmulator, KeepsTheImageMirroredInOneGuardedRegion) {
  demo::Emulator emulator({file.path()});
  const auto lines = mapsOf(emulator.pid());
  const auto it = std::find_if(lines.begin(), lines.end(), [&](const MapsLine& l) { return l.start == emulator.region(); });
  ASSERT_NE(it, lines.end());
  EXPECT_EQ(it->end - it->start, kSteemRegionSize);
  EXPECT_EQ(it->perms, "rw-p");
  ASSERT_NE(it, lines.begin());
  ASSERT_NE(it + 1, lines.end());
  EXPECT_EQ(std::prev(it)->end, it->start);
  EXPECT_EQ(std::prev(it)->perms, "---p");
  EXPECT_EQ(std::next(it)->start, it->end);
  EXPECT_EQ(std::next(it)->perms, "---p");

  const auto region = readRegion(emulator);
  ASSERT_EQ(region.size(), kSteemRegionSize);
  EXPECT_EQ(region[0], kSteemRegionMarker);
  EXPECT_TRUE(std::all_of(region.begin() + 1, region.begin() + kSteemRamOffset, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(region.begin() + kSteemRamOffset + kAtariRamSize, region.end(),
                          [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(atariRam(region), image);
  // Atari byte a lies at the image's start + 0xFFFFF - a.
  EXPECT_EQ(region[kSteemRamOffset + 0xFFFFF - 626], image[626]);
}

TEST_F(DemoEmulator, TheZerosSceneIsARamOfZeros) {
  demo::Emulator emulator({"--scenario", "zeros"});
  const auto region = readRegion(emulator);
  ASSERT_EQ(region.size(), kSteemRegionSize);
  EXPECT_EQ(region[0], kSteemRegionMarker);
  EXPECT_TRUE(std::all_of(region.begin() + 1, region.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(DemoEmulator, FollowsItsFileAndKeepsTheLastGoodImage) {
  demo::Emulator emulator({file.path()});
  const auto serves = [&](const std::vector<std::uint8_t>& expected) {
    return demo::waitFor([&] {
      const auto region = readRegion(emulator);
      return !region.empty() && atariRam(region) == expected;
    });
  };
  const auto next = patternedImage(2);
  file.write(next);
  ASSERT_TRUE(serves(next));

  // A file that is not a RAM image, or no file at all: the last image stays.
  std::vector<std::uint8_t> shortImage(next.begin(), next.end() - 1);
  shortImage[0] ^= 0xFF;
  file.write(shortImage);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::filesystem::remove(file.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(atariRam(readRegion(emulator)), next);

  const auto last = patternedImage(3);
  file.write(last);
  EXPECT_TRUE(serves(last));
}

TEST_F(DemoEmulator, StopsCleanlyOnTermAndInterrupt) {
  for (const int signal : {SIGTERM, SIGINT}) {
    demo::Emulator emulator({file.path()});
    const int status = emulator.stop(signal);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST_F(DemoEmulator, RefusesWhatIsNotARamImage) {
  EXPECT_EQ(runToTheEnd((dir.path() / "missing.bin").string()), 1);
  std::ofstream(dir.path() / "short.bin") << "RATT-DOS";
  EXPECT_EQ(runToTheEnd((dir.path() / "short.bin").string()), 1);
  EXPECT_EQ(runToTheEnd(file.path() + " " + file.path()), 2);
  EXPECT_EQ(runToTheEnd("--help"), 2);
}

TEST_F(DemoEmulator, ItsFileIsNamedSteemExe) {
  EXPECT_EQ(std::filesystem::path(demo::emulatorPath()).filename(), "Steem.exe");
  demo::Emulator emulator;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(emulator.pid()) + "/exe");
  EXPECT_EQ(exe.filename(), "Steem.exe");
}

}  // namespace
