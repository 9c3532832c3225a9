// Finding the RAM by its content in a real second process: a child of this
// test allocates a block the way an emulator family does with the C library's
// allocator (STEem's Linux build, Hatari, the tests' own third family), under
// a name of its own that the link is told, keeps its frame counter running,
// and later allocates it anew and frees the old one, as a cold reset does.

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "emulator/AtariSystemVariables.h"
#include "emulator/EmulatorFamilies.h"
#include "emulator/RamSnapshot.h"
#include "emulator/families/HatariFamily.h"
#include "emulator/families/SteemFamily.h"
#include "emulator/SteemMemory.h"
#include "emulator/LinkClock.h"
#include "process/ProcessAccess.h"
#include "process/linux/LinuxProcessAccess.h"
#include "support/FilteredProcessAccess.h"
#include "support/TestFamily.h"
#include "tools/demo-layouts/MemoryShape.h"

namespace overseer {

namespace {

std::vector<std::uint8_t> atariRam(std::uint32_t size) {
    std::vector<std::uint8_t> atari(size);
    for (std::size_t a = 0; a < atari.size(); ++a) atari[a] = static_cast<std::uint8_t>(a * 5 + a / 253);
    SystemVariables::booted(size).encode(std::span<std::uint8_t, kSystemVariables.length()>(
        atari.data() + kSystemVariables.start, kSystemVariables.length()));
    return atari;
}

// Time for the link: the test moves it on by the tick, while the link's own
// waits are real, so the child's frame counter runs during them.
class TickClock final : public LinkClock {
public:
    TimePoint now() override { return at; }
    void wait(std::chrono::milliseconds duration) override {
        std::this_thread::sleep_for(duration);
        at += duration;
    }
    TimePoint at{};
};

// The child: allocates its block, says where the RAM image begins, and runs:
// every few milliseconds it advances the frame counter as the operating
// system's vertical blank does. On each byte it is sent it allocates a new
// block and frees the old one as an allocator does (never cleared: the first
// frees give a mapping of its own back to the system, later ones leave the
// copy in the heap as it was); ends when the pipe closes.
class BlockHolder {
public:
    BlockHolder(const EmulatorFamily& family, std::uint32_t ramSize) : name_("ovs-blk-" + std::to_string(::getpid())) {
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            ::prctl(PR_SET_NAME, name_.c_str());
            // Made here, so that the parent's copy of it is not in the child.
            const auto atari = atariRam(ramSize);
            const std::size_t guard = family.front.size;
            const auto allocate = [&] {
                auto* block = static_cast<std::uint8_t*>(std::malloc(guard + ramSize + 0xE040));
                writeBlock(family, std::span(block, guard + ramSize), atari);
                const std::uint64_t image = reinterpret_cast<std::uintptr_t>(block + guard);
                if (::write(fromChild[1], &image, sizeof image) != sizeof image) ::_exit(1);
                return block;
            };
            std::uint8_t* block = allocate();
            std::uint32_t frames = 0;
            for (;;) {
                pollfd command{toChild[0], POLLIN, 0};
                if (::poll(&command, 1, 5) == 0) {
                    // _frclock, in the Atari's order or back to front.
                    ++frames;
                    for (int i = 0; i < 4; ++i) {
                        const auto byte = static_cast<std::uint8_t>(frames >> (24 - 8 * i));
                        if (family.backToFront()) {
                            block[guard + ramSize - 1 - (kFrclockAddress + i)] = byte;
                        } else {
                            block[guard + kFrclockAddress + i] = byte;
                        }
                    }
                    continue;
                }
                char c;
                if (::read(toChild[0], &c, 1) != 1) ::_exit(0);
                std::uint8_t* const old = block;
                block = allocate();
                std::free(old);
            }
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        toChild_ = toChild[1];
        fromChild_ = fromChild[0];
        address_ = next();
    }
    ~BlockHolder() {
        ::close(toChild_);
        ::close(fromChild_);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    // Allocates the block anew and frees the old one.
    void move() {
        if (::write(toChild_, "m", 1) != 1) throw std::runtime_error("write");
        address_ = next();
    }

    int pid() const { return pid_; }
    const std::string& name() const { return name_; }
    std::uint64_t address() const { return address_; }

private:
    std::uint64_t next() {
        std::uint64_t address = 0;
        if (::read(fromChild_, &address, sizeof address) != sizeof address) throw std::runtime_error("child");
        return address;
    }

    std::string name_;
    int pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::uint64_t address_ = 0;
};

struct Case {
    const EmulatorFamily* family;
    std::uint32_t ramSize;
};

class LiveBlock : public ::testing::TestWithParam<Case> {};

TEST_P(LiveBlock, IsFoundReadAndFollowedWhenItMoves) {
    const Case c = GetParam();
    BlockHolder holder(*c.family, c.ramSize);
    FilteredProcessAccess access([&](const ProcessEntry& e) { return e.processId == holder.pid(); });
    TickClock clock;
    auto& system = static_cast<LinuxProcessAccess&>(systemProcessAccess());
    const std::size_t mapsReads = system.mapsReads();
    // A tick of the program: a real pause, long enough for the child's frame
    // counter to move, then the check, and a look when it failed.
    const auto tick = [&](SteemMemory& memory) {
        clock.wait(SteemMemory::kLiveGap);
        clock.at += std::chrono::milliseconds(500) - SteemMemory::kLiveGap;
        if (!memory.stillAttached()) memory.reattach();
    };
    SteemMemory memory(&access, holder.name(), nullptr, &clock);
    // One reading of the process's maps for its modules and the whole search.
    EXPECT_EQ(system.mapsReads() - mapsReads, 1u);
    // The look may have met the child's own Atari-ordered source of the block
    // below it: the first tick tells the live one.
    tick(memory);
    EXPECT_EQ(memory.processId(), holder.pid());
    const auto found = memory.attachment();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->layout, c.family->reportedName);
    EXPECT_EQ(found->ramSize, c.ramSize);
    EXPECT_EQ(found->address, holder.address());
    EXPECT_EQ(found->processName, holder.name());

    const auto atari = atariRam(c.ramSize);
    const std::size_t inRam = std::min<std::size_t>(c.ramSize, kSnapshotSize);
    const auto holdsTheRam = [&] {
        RamSnapshot snapshot;
        if (memory.readAll(snapshot.data()) != 0) return false;
        // The frame counter runs; everything else is as the child wrote it.
        std::copy_n(atari.begin() + kFrclockAddress, 4, snapshot.data() + kFrclockAddress);
        return std::equal(atari.begin(), atari.begin() + static_cast<std::ptrdiff_t>(inRam), snapshot.data());
    };
    EXPECT_TRUE(holdsTheRam());
    EXPECT_TRUE(memory.stillAttached());

    // Cold resets. The first gives the block's own mapping back to the system:
    // the check fails and the ticks' looks find the new block in the heap. The
    // later ones leave the old block in the heap as it was: a Hatari copy still
    // carries its system variables, and only its standing still tells it.
    for (int reset = 1; reset <= 3; ++reset) {
        SCOPED_TRACE("cold reset " + std::to_string(reset));
        const std::uint64_t old = holder.address();
        holder.move();
        const auto movedAt = clock.at;
        // Each tick's look reads a bounded part of the process and goes on from
        // there on the next (under the sanitizers the allocator keeps far more).
        int ticks = 0;
        for (; memory.ramAddress() != holder.address() && ticks < 500; ++ticks) tick(memory);
        ASSERT_EQ(memory.ramAddress(), holder.address());
#ifndef __SANITIZE_ADDRESS__
        // Within the still time and a few looks (under the sanitizer the
        // allocator keeps so much more that the bounded looks take far longer).
        EXPECT_LE(clock.at - movedAt, SteemMemory::kStillFor + std::chrono::seconds(10));
#else
        static_cast<void>(movedAt);
#endif
        EXPECT_TRUE(holdsTheRam());
        if (reset == 3 && !c.family->backToFront()) {
            // The copy the link left lies there still, variables and all.
            std::uint8_t memvalid[4] = {};
            const ProcessHandle h = access.open(holder.pid());
            ASSERT_NE(h, kNoProcess);
            EXPECT_EQ(access.read(h, old + kMemvalidAddress, memvalid, 4), 4u);
            access.close(h);
            EXPECT_EQ(std::uint32_t{memvalid[0]} << 24 | memvalid[1] << 16 | memvalid[2] << 8 | memvalid[3], kMemvalid);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Emulators, LiveBlock,
                         ::testing::Values(Case{&steemFamily(), 0x100000}, Case{&steemFamily(), 0x80000},
                                           Case{&hatariFamily(), 0x100000}, Case{&hatariFamily(), 0x80000},
                                           Case{&hatariFamily(), 0x400000}, Case{&demo::thirdFamily(), 0xA0000}),
                         [](const auto& info) {
                             return std::string(info.param.family->name) + std::to_string(info.param.ramSize / 1024) +
                                    "K";
                         });

}  // namespace

}  // namespace overseer
