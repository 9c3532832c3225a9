// Finding the RAM by its content in a real second process: a child of this
// test allocates a block the way STEem's Linux build or Hatari does (the C
// library's allocator), under a name of its own that the link is told, and
// later frees it and allocates it anew, as a cold reset does.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "emulator/AtariSystemVariables.h"
#include "emulator/RamSnapshot.h"
#include "emulator/SteemHeapLayout.h"
#include "emulator/SteemMemory.h"
#include "process/ProcessAccess.h"

namespace {

std::vector<std::uint8_t> atariRam(std::uint32_t size) {
  std::vector<std::uint8_t> atari(size);
  for (std::size_t a = 0; a < atari.size(); ++a) atari[a] = static_cast<std::uint8_t>(a * 5 + a / 253);
  const auto put = [&](std::uint32_t address, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) atari[address + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  };
  put(kMemvalidAddress, kMemvalid);
  put(kPhystopAddress, size);
  put(kMemval2Address, kMemval2);
  put(kMemval3Address, kMemval3);
  return atari;
}

// The child: allocates its block, says where the RAM image begins, and on
// each byte it is sent frees the block and allocates it anew; ends when the
// pipe closes.
class BlockHolder {
 public:
  BlockHolder(bool steem, std::uint32_t ramSize) : name_("ovs-blk-" + std::to_string(::getpid())) {
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) throw std::runtime_error("pipe");
    const auto atari = atariRam(ramSize);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      ::prctl(PR_SET_NAME, name_.c_str());
      const std::size_t guard = steem ? SteemHeapLayout::kGuardSize : 0;
      for (;;) {
        auto* block = static_cast<std::uint8_t*>(std::malloc(guard + ramSize + 0xE040));
        std::memset(block, 0xFF, guard);
        if (steem) {
          std::reverse_copy(atari.begin(), atari.end(), block + guard);
        } else {
          std::copy(atari.begin(), atari.end(), block);
        }
        const std::uint64_t image = reinterpret_cast<std::uintptr_t>(block + guard);
        if (::write(fromChild[1], &image, sizeof image) != sizeof image) ::_exit(1);
        char command;
        if (::read(toChild[0], &command, 1) != 1) ::_exit(0);
        // Cleared before it is freed, as the emulator's memory would be reused.
        std::memset(block, 0, guard + ramSize);
        std::free(block);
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

  // Frees the block and allocates it anew.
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

// The system's process access, showing one process only: other emulators
// that run on this machine (other tests, other people) stay out of the way.
class OneProcess final : public ProcessAccess {
 public:
  explicit OneProcess(int processId) : processId_(processId) {}
  std::optional<std::vector<ProcessEntry>> processes() override {
    auto all = system_.processes();
    if (!all) return all;
    std::erase_if(*all, [this](const ProcessEntry& e) { return e.processId != processId_; });
    return all;
  }
  ProcessHandle open(int processId) override { return system_.open(processId); }
  int processId(ProcessHandle process) override { return system_.processId(process); }
  std::optional<std::vector<std::string>> modules(ProcessHandle process) override { return system_.modules(process); }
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
  int processId_;
};

struct Case {
  bool steem;
  std::uint32_t ramSize;
};

class LiveBlock : public ::testing::TestWithParam<Case> {};

TEST_P(LiveBlock, IsFoundReadAndFoundAgainAfterItMoved) {
  const Case c = GetParam();
  BlockHolder holder(c.steem, c.ramSize);
  OneProcess access(holder.pid());
  SteemMemory memory(&access, holder.name());
  memory.setLog(nullptr);
  EXPECT_EQ(memory.processId(), holder.pid());
  const auto found = memory.attachment();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->layout, c.steem ? "steem" : "hatari");
  EXPECT_EQ(found->ramSize, c.ramSize);
  EXPECT_EQ(found->address, holder.address());
  EXPECT_EQ(found->processName, holder.name());

  const auto atari = atariRam(c.ramSize);
  RamSnapshot snapshot;
  ASSERT_EQ(memory.readAll(snapshot.data()), 0);
  const std::size_t inRam = std::min<std::size_t>(c.ramSize, kAtariRamSize);
  EXPECT_TRUE(std::equal(atari.begin(), atari.begin() + static_cast<std::ptrdiff_t>(inRam), snapshot.data()));
  EXPECT_TRUE(memory.stillAttached());

  // A cold reset: the block is freed and allocated again, now inside the heap
  // (which, in a forked child, the system lists as two neighbouring regions).
  holder.move();
  EXPECT_FALSE(memory.stillAttached());
  // Each tick's look reads a bounded part of the process and goes on from
  // there on the next (under the sanitizers the allocator keeps far more).
  int ticks = 1;
  while (memory.reattach() != 0 && ticks < 500) ++ticks;
  ASSERT_LT(ticks, 500);
  EXPECT_EQ(memory.ramAddress(), holder.address());
  EXPECT_TRUE(memory.stillAttached());
  ASSERT_EQ(memory.readAll(snapshot.data()), 0);
  EXPECT_TRUE(std::equal(atari.begin(), atari.begin() + static_cast<std::ptrdiff_t>(inRam), snapshot.data()));
}

INSTANTIATE_TEST_SUITE_P(Emulators, LiveBlock,
                         ::testing::Values(Case{true, 0x100000}, Case{true, 0x80000}, Case{false, 0x100000},
                                           Case{false, 0x80000}, Case{false, 0x400000}),
                         [](const auto& info) {
                           return std::string(info.param.steem ? "Steem" : "Hatari") +
                                  std::to_string(info.param.ramSize / 1024) + "K";
                         });

}  // namespace
