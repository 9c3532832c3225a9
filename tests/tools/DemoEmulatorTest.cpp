// The demo emulator as the link sees it from outside: the memory of each
// emulator it mimics, how it follows its RAM image file, how it starts and
// stops.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "emulator/RamSnapshot.h"
#include "emulator/families/SteemFamily.h"
#include "process/linux/ProcMaps.h"
#include "emulator/AtariSystemVariables.h"
#include "support/DemoEmulator.h"
#include "support/DemoLayouts.h"
#include "tools/DemoRun.h"

namespace overseer {

namespace {

std::vector<std::uint8_t> patternedImage(std::uint8_t salt) {
    std::vector<std::uint8_t> image(kSnapshotSize);
    for (std::size_t a = 0; a < image.size(); ++a) image[a] = static_cast<std::uint8_t>(a * 31 + a / 977 + salt);
    return image;
}

// Bytes of the emulator's memory, read straight from /proc/PID/mem; empty
// when they cannot all be read.
std::vector<std::uint8_t> readMemory(int pid, std::uint64_t address, std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    const std::string path = "/proc/" + std::to_string(pid) + "/mem";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(address));
    ::close(fd);
    if (n != static_cast<ssize_t>(bytes.size())) return {};
    return bytes;
}

// The classic layout's whole region.
std::vector<std::uint8_t> readRegion(const demo::Emulator& emulator) {
    return readMemory(emulator.pid(), emulator.region(), kSteemRegionSize);
}

// The Atari RAM as it lies in the classic region, turned around.
std::vector<std::uint8_t> atariRam(const std::vector<std::uint8_t>& region) {
    std::vector<std::uint8_t> ram(kSnapshotSize);
    for (std::size_t a = 0; a < ram.size(); ++a) ram[a] = region[kSteemRamOffset + mirroredOffset(a)];
    return ram;
}

std::vector<MapsLine> mapsOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << in.rdbuf();
    return parseMaps(text.str());
}

using demo::field;
using demo::kRamSizesKiB;
using demo::kSteemGuard;

// Checks one emulator's whole memory against its shape: one region between
// inaccessible pages, the allocator's header, STEem's guard, the RAM in the
// layout's byte order holding the image as far as both reach, zeros beyond.
void expectShape(const demo::Emulator& emulator, const MemoryShape& shape, std::uint32_t ramSize,
                 const std::vector<std::uint8_t>& image) {
    const std::uint64_t regionStart = emulator.region();
    const std::uint64_t size = shape.regionSize(ramSize);
    const std::uint64_t block = field(emulator.readyLine(), "block");
    EXPECT_EQ(block - regionStart, shape.header);

    const auto lines = mapsOf(emulator.pid());
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const MapsLine& l) { return l.start == regionStart; });
    ASSERT_NE(it, lines.end());
    EXPECT_EQ(it->end - it->start, size);
    EXPECT_EQ(it->perms, "rw-p");
    ASSERT_NE(it, lines.begin());
    ASSERT_NE(it + 1, lines.end());
    EXPECT_EQ(std::prev(it)->end, it->start);
    EXPECT_EQ(std::prev(it)->perms, "---p");
    EXPECT_EQ(std::next(it)->start, it->end);
    EXPECT_EQ(std::next(it)->perms, "---p");

    const auto region = readMemory(emulator.pid(), regionStart, size);
    ASSERT_EQ(region.size(), size);
    // Only the classic layout starts with 0xFC, so the classic rule cannot find
    // the others by accident.
    EXPECT_EQ(region[0] == kSteemRegionMarker, demo::classicHeap(shape));

    const auto blockAt = region.begin() + static_cast<std::ptrdiff_t>(shape.header);
    const std::uint64_t ramStart = shape.ramOffset();
    if (shape.backToFront()) {
        EXPECT_TRUE(std::all_of(blockAt, blockAt + kSteemGuard, [](std::uint8_t b) { return b == 0xFF; }));
    }
    std::vector<std::uint8_t> ram(ramSize);
    for (std::uint64_t a = 0; a < ramSize; ++a) ram[a] = region[shape.atariOffset(ramSize, a)];
    const std::size_t served = std::min<std::size_t>(ramSize, image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(served), ram.begin()));
    EXPECT_TRUE(std::all_of(
        ram.begin() + static_cast<std::ptrdiff_t>(served), ram.end(), [](std::uint8_t b) { return b == 0; }));
    // After the RAM, to the region's end: zeros.
    EXPECT_TRUE(std::all_of(region.begin() + static_cast<std::ptrdiff_t>(ramStart + ramSize),
                            region.end(),
                            [](std::uint8_t b) { return b == 0; }));
    // The system variables of its RAM size, in the Atari's byte order.
    EXPECT_EQ(demo::bigEndianAt(ram, kMemvalidAddress), 0x752019F3u);
    EXPECT_EQ(demo::bigEndianAt(ram, kPhystopAddress), ramSize);
    EXPECT_EQ(demo::bigEndianAt(ram, kMemval2Address), 0x237698AAu);
    EXPECT_EQ(demo::bigEndianAt(ram, kMemval3Address), 0x5555AAAAu);
}

class DemoEmulator : public ::testing::Test {
protected:
    demo::TempDir dir;
    std::vector<std::uint8_t> image = patternedImage(1);
    demo::RamImageFile file{dir, image};
};

TEST_F(DemoEmulator, MimicsEachEmulatorsMemoryForEachRamSize) {
    // The regions of a 1 MiB Atari, as measured on each build or published.
    const std::map<std::string_view, std::uint64_t> measured = {{"classic", 0x101000},
                                                                {"windows-heap", 0x101000},
                                                                {"wine", 0x110000},
                                                                {"linux", 0x101000},
                                                                {"hatari", 0x40F000},
                                                                {"hatari-static", 0x1000000}};
    for (const MemoryShape& shape : memoryShapes()) {
        ASSERT_TRUE(measured.contains(shape.name)) << shape.name;
        EXPECT_EQ(shape.regionSize(0x100000), measured.at(shape.name)) << shape.name;
    }
    for (const MemoryShape& shape : demo::allocatedShapes()) {
        for (const std::uint32_t kib : kRamSizesKiB) {
            SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(kib) + " KiB");
            const demo::Emulator emulator(
                {file.path(), "--layout", std::string(shape.name), "--ram-size", std::to_string(kib)});
            EXPECT_NE(emulator.readyLine().find(" layout=" + std::string(shape.name) + " "), std::string::npos);
            EXPECT_EQ(field(emulator.readyLine(), "ram"), kib);
            expectShape(emulator, shape, kib * 1024, demo::servedImage(image, kib * 1024));
        }
    }
}

TEST_F(DemoEmulator, TheClassicLayoutIsTheDefault) {
    const demo::Emulator emulator({file.path()});
    expectShape(emulator, memoryShapes()[0], 0x100000, demo::servedImage(image));
    const auto region = readRegion(emulator);
    ASSERT_EQ(region.size(), kSteemRegionSize);
    // The allocator's header: the chunk's size less the header, little-endian.
    EXPECT_EQ(std::vector<std::uint8_t>(region.begin(), region.begin() + 4),
              (std::vector<std::uint8_t>{0xFC, 0x0F, 0x10, 0x00}));
    // Atari byte a lies at the image's start + 0xFFFFF - a.
    EXPECT_EQ(region[kSteemRamOffset + 0xFFFFF - 626], image[626]);
}

TEST_F(DemoEmulator, AnImageWithItsOwnSystemVariablesKeepsThem) {
    // A RAM taken from a running 512 KiB Atari, served by a 1 MiB one.
    std::vector<std::uint8_t> taken = image;
    const std::uint8_t memvalid[] = {0x75, 0x20, 0x19, 0xF3};
    const std::uint8_t phystop[] = {0x00, 0x08, 0x00, 0x00};
    std::copy(std::begin(memvalid), std::end(memvalid), taken.begin() + kMemvalidAddress);
    std::copy(std::begin(phystop), std::end(phystop), taken.begin() + kPhystopAddress);
    file.write(taken);
    const demo::Emulator emulator({file.path()});
    EXPECT_EQ(demo::servedImage(taken), taken);
    EXPECT_EQ(atariRam(readRegion(emulator)), taken);
}

TEST_F(DemoEmulator, MovesItsBlockElsewhereAndKeepsWhatItHolds) {
    for (const MemoryShape& shape : demo::allocatedShapes()) {
        SCOPED_TRACE(shape.name);
        demo::Emulator emulator({file.path(), "--layout", std::string(shape.name), "--move-every", "0.3"});
        const std::uint64_t size = shape.regionSize(0x100000);
        const std::uint64_t before = emulator.region();
        const std::string moved = emulator.readLine(std::chrono::seconds(5));
        ASSERT_EQ(moved.rfind("moved region=0x", 0), 0u) << moved;
        const std::uint64_t after = field(moved, "region");
        EXPECT_NE(after, before);
        EXPECT_EQ(field(moved, "block") - after, shape.header);
        // Where it was is gone (until a later move may land there again).
        const auto lines = mapsOf(emulator.pid());
        EXPECT_TRUE(std::none_of(
            lines.begin(), lines.end(), [&](const MapsLine& l) { return l.start == before && l.perms == "rw-p"; }));
        const auto now = readMemory(emulator.pid(), after, size);
        ASSERT_EQ(now.size(), size);
        const auto first = readMemory(emulator.pid(), after, 1);
        EXPECT_EQ(first[0] == kSteemRegionMarker, demo::classicHeap(shape));
        // The RAM moved with it: memvalid still stands at its place.
        const std::uint8_t memvalid[] = {0x75, 0x20, 0x19, 0xF3};
        for (std::uint64_t i = 0; i < 4; ++i) {
            EXPECT_EQ(now[shape.atariOffset(0x100000, kMemvalidAddress + i)], memvalid[i]);
        }
    }
}

TEST_F(DemoEmulator, LeavesTheOldBlockAsItWasWhenAskedTo) {
    // As an allocator that keeps what it got back leaves a freed block: a stale
    // copy, system variables and all, that no longer changes.
    const MemoryShape& shape = demo::shapeNamed("linux");
    demo::Emulator emulator({file.path(), "--layout", "linux", "--leave-copy"});
    const std::uint64_t size = shape.regionSize(0x100000);
    const std::uint64_t before = emulator.region();
    const auto held = readMemory(emulator.pid(), before, size);
    ASSERT_EQ(::kill(emulator.pid(), SIGUSR1), 0);
    const std::string moved = emulator.readLine(std::chrono::seconds(5));
    ASSERT_EQ(moved.rfind("moved region=0x", 0), 0u) << moved;
    const std::uint64_t after = field(moved, "region");
    EXPECT_EQ(field(moved, "copy"), before + shape.header);
    // The new block above the copy, so that a search by address meets the copy first.
    EXPECT_GT(after, before);
    const auto readRam = [&](std::uint64_t region) {
        const auto bytes = readMemory(emulator.pid(), region, size);
        std::vector<std::uint8_t> ram(bytes.empty() ? 0 : 0x100000);
        for (std::uint64_t a = 0; a < ram.size(); ++a) ram[a] = bytes[shape.atariOffset(0x100000, a)];
        return ram;
    };
    EXPECT_EQ(readMemory(emulator.pid(), before, size), held);
    EXPECT_EQ(readRam(after), demo::servedImage(image));

    // What is served now goes to the new block only.
    const auto next = patternedImage(2);
    file.write(next);
    ASSERT_TRUE(demo::waitFor([&] { return readRam(after) == demo::servedImage(next); }));
    EXPECT_EQ(readMemory(emulator.pid(), before, size), held);
}

TEST_F(DemoEmulator, RunsTheFrameCounterWhenAskedTo) {
    // 50 frames a second, as the operating system's vertical blank counts them.
    demo::Emulator emulator({file.path(), "--frame-counter"});
    const auto frames = [&] { return demo::bigEndianAt(atariRam(readRegion(emulator)), kFrclockAddress); };
    const std::uint32_t first = frames();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GE(frames() - first, 5u);
}

TEST_F(DemoEmulator, TheZerosSceneIsARamOfZerosWithoutSystemVariables) {
    // An Atari whose operating system never ran.
    demo::Emulator emulator({"--scenario", "zeros"});
    const auto region = readRegion(emulator);
    ASSERT_EQ(region.size(), kSteemRegionSize);
    EXPECT_EQ(region[0], kSteemRegionMarker);
    const auto ram = atariRam(region);
    EXPECT_TRUE(std::all_of(ram.begin(), ram.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(DemoEmulator, FollowsItsFileAndKeepsTheLastGoodImage) {
    // Started through the shell, which becomes it, so that what it says on
    // standard error comes with its ready line.
    demo::Emulator emulator({"-c", "exec '" + demo::emulatorPath() + "' '" + file.path() + "' 2>&1"}, "/bin/sh");
    const auto serves = [&](const std::vector<std::uint8_t>& expected) {
        return demo::waitFor([&] {
            const auto region = readRegion(emulator);
            return !region.empty() && atariRam(region) == demo::servedImage(expected);
        });
    };
    const auto next = patternedImage(2);
    file.write(next);
    ASSERT_TRUE(serves(next));

    // A file that is not a RAM image, or no file at all: the last image stays.
    std::vector<std::uint8_t> shortImage(next.begin(), next.end() - 1);
    shortImage[0] ^= 0xFF;
    file.write(shortImage);
    EXPECT_EQ(emulator.readLine(std::chrono::seconds(10)),
              "Steem.exe: " + file.path() +
                  ": not a RAM image (it must be exactly 1048576 bytes); still serving the "
                  "previous image");
    EXPECT_EQ(atariRam(readRegion(emulator)), demo::servedImage(next));
    std::filesystem::remove(file.path());
    EXPECT_EQ(emulator.readLine(std::chrono::seconds(10)),
              "Steem.exe: " + file.path() + ": No such file or directory; still serving the previous image");
    EXPECT_EQ(atariRam(readRegion(emulator)), demo::servedImage(next));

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
    const std::string missing = (dir.path() / "missing.bin").string();
    const std::string shortFile = (dir.path() / "short.bin").string();
    std::ofstream(shortFile) << "RATT-DOS";
    struct Case {
        std::string arguments;
        int code;
        std::string said;  // its start
    };
    const Case cases[] = {
        {missing, 1, "Steem.exe: " + missing + ": No such file or directory\n"},
        {shortFile, 1, "Steem.exe: " + shortFile + ": not a RAM image (it must be exactly 1048576 bytes)\n"},
        {file.path() + " " + file.path(), 2, demo::kUsageStart},
        {"--help", 2, demo::kUsageStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const demo::Ending ending = demo::runToTheEnd(c.arguments);
        EXPECT_EQ(ending.code, c.code);
        EXPECT_EQ(ending.said.substr(0, c.said.size()), c.said) << ending.said;
    }
}

TEST_F(DemoEmulator, ItsFileIsNamedSteemExe) {
    EXPECT_EQ(std::filesystem::path(demo::emulatorPath()).filename(), "Steem.exe");
    demo::Emulator emulator;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(emulator.pid()) + "/exe");
    EXPECT_EQ(exe.filename(), "Steem.exe");
}

}  // namespace

}  // namespace overseer
