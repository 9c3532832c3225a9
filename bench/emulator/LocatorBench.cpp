// The emulator link's own costs, against a real second process (a child of
// this benchmark):
//   - a look that finds nothing in a process of Hatari's size with a window
//     (about 100 MiB of private memory in regions large enough for a block,
//     measured on Hatari 2.4.1 under X): the content search reads it all;
//   - a look that finds Hatari's block at the far end of the same memory;
//   - the look a tick makes while nothing is there: the link's budget of
//     bytes, going on where the last one stopped;
//   - the three refresh chunks, from a block kept back to front (STEem) and
//     from one in the Atari's order (Hatari), and the check that the block
//     still carries its system variables;
//   - a tick with the emulator closed, over the processes of this machine;
//   - a look that meets a still copy and the live block;
// and the floor: a plain copy of the same bytes in this process.
// The share of one core is the look's time over the 500 ms of a tick.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ctime>
#include <string>
#include <stdexcept>
#include <vector>

#include "emulator/AtariSystemVariables.h"
#include "emulator/ContentSearch.h"
#include "emulator/EmulatorFamilies.h"
#include "emulator/families/HatariFamily.h"
#include "emulator/RamSnapshot.h"
#include "emulator/families/SteemFamily.h"
#include "emulator/SteemMemory.h"
#include "process/ProcessAccess.h"
#include "process/linux/LinuxProcessAccess.h"
#include "tests/support/FilteredProcessAccess.h"

namespace overseer {

namespace {

constexpr std::size_t MiB = 1024 * 1024;
constexpr double kTickSeconds = 0.5;

void atariRam(std::uint8_t* atari, std::uint32_t size) {
    for (std::size_t a = 0; a < size; ++a) atari[a] = static_cast<std::uint8_t>(a * 5 + a / 253);
    SystemVariables::booted(size).encode(
        std::span<std::uint8_t, kSystemVariables.length()>(atari + kSystemVariables.start, kSystemVariables.length()));
}

// A child process that maps `regions` private regions of 12 MiB, every page
// written (so the system holds real pages, as in a running emulator), with
// the bytes of an Atari RAM in a family's block (Hatari's unless told) in the
// last one when asked, under the family's name,
// and waits to be killed.
class Child {
public:
    Child(int regions, bool withBlock, const EmulatorFamily& family = hatariFamily()) {
        const std::string name(family.namePrefixes.front());
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::prctl(PR_SET_NAME, name.c_str());
            std::uint64_t image = 0;
            for (int r = 0; r < regions; ++r) {
                // A page of no access between regions keeps them apart.
                auto* p = static_cast<std::uint8_t*>(
                    ::mmap(nullptr, 12 * MiB + 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
                ::mprotect(p + 12 * MiB, 4096, PROT_NONE);
                for (std::size_t i = 0; i < 12 * MiB; ++i) p[i] = static_cast<std::uint8_t>(i * 131 + r);
                // The system hands out mappings downwards: the first is the farthest.
                if (withBlock && r == 0) {
                    // Written in place: a copy freed elsewhere would still hold it.
                    const std::size_t at = 12 * MiB - 0x100000 - 0x1000;
                    atariRam(p + at, 0x100000);
                    if (family.backToFront()) std::reverse(p + at, p + at + 0x100000);
                    if (family.front.fill)
                        std::memset(p + at - family.front.size, *family.front.fill, family.front.size);
                    image = reinterpret_cast<std::uintptr_t>(p + at);
                }
            }
            if (::write(ready[1], &image, sizeof image) != sizeof image) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        if (::read(ready[0], &image_, sizeof image_) != sizeof image_) throw std::runtime_error("child");
        ::close(ready[0]);
    }
    ~Child() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    int pid() const { return pid_; }
    std::uint64_t image() const { return image_; }

private:
    int pid_ = -1;
    std::uint64_t image_ = 0;
};

// Every family's rule, as for a process the player names.
const std::span<const EmulatorFamily* const> kFamilies = emulatorFamilies();

void lookOver(benchmark::State& state, bool withBlock) {
    const int regions = static_cast<int>(state.range(0));
    const Child child(regions, withBlock);
    ProcessAccess& access = systemProcessAccess();
    const ProcessHandle process = access.open(child.pid());
    if (process == kNoProcess) {
        state.SkipWithError("cannot open the child");
        return;
    }
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        std::uint64_t budget = ContentSearch::kSearchBudget;
        const auto blocks = searchByContent(access, process, kFamilies, budget).blocks;
        if (blocks.empty() == withBlock || (withBlock && blocks.front().address != child.image())) {
            state.SkipWithError("the look found the wrong thing");
            break;
        }
    }
    const double cpuPerLook =
        static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / static_cast<double>(state.iterations());
    access.close(process);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * regions * 12 *
                            static_cast<std::int64_t>(MiB));
    state.counters["MiB"] = regions * 12.0;
    // Of one core, were such a look made on every 500 ms tick.
    state.counters["core_%_at_one_look_a_tick"] = 100.0 * cpuPerLook / kTickSeconds;
}

// What a tick's look costs while nothing is there: at most the link's budget
// of bytes, going on where the last look stopped, as reattach does.
void BM_LookOnATickWhileNothingIsThere(benchmark::State& state) {
    const Child child(static_cast<int>(state.range(0)), false);
    ProcessAccess& access = systemProcessAccess();
    const ProcessHandle process = access.open(child.pid());
    SearchCursor cursor;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        std::uint64_t budget = SteemMemory::kLookBudget;
        const auto result = searchByContent(access, process, kFamilies, budget, cursor);
        cursor = result.resume.value_or(SearchCursor{});
    }
    const double cpuPerLook =
        static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / static_cast<double>(state.iterations());
    access.close(process);
    state.counters["core_%"] = 100.0 * cpuPerLook / kTickSeconds;
}
BENCHMARK(BM_LookOnATickWhileNothingIsThere)->Arg(8)->Unit(benchmark::kMillisecond);

// A tick's look with the emulator closed, over every process of this machine
// (start extra ones beside it to see their cost), one tick every 500 ms as the
// program makes them, CPU time counted: the link attached to a child holding
// a block, the child ended, then reattach as each tick calls it. Emulators of
// other people's on this machine are kept out of its sight, and so is the
// benchmark itself (which holds a copy of nothing, but is the child's parent).
// The system's sign of new processes is the program's: the filter keeps it.
class FilteredWithMark final : public FilteredProcessAccess {
public:
    using FilteredProcessAccess::FilteredProcessAccess;
    std::optional<std::uint64_t> creationMark() override { return systemProcessAccess().creationMark(); }
};

void BM_TickWithTheEmulatorClosed(benchmark::State& state) {
    int childId = 0;
    FilteredWithMark access([&](const ProcessEntry& e) {
        const bool emulator = familyClaiming(e.name) != nullptr;
        return !(emulator && e.processId != childId) && e.processId != ::getpid();
    });
    std::optional<SteemMemory> memory;
    {
        const Child child(1, true);
        childId = child.pid();
        memory.emplace(&access, "", nullptr);
        if (memory->processId() != child.pid()) {
            state.SkipWithError("not attached to the child");
            return;
        }
    }
    const auto processes = systemProcessAccess().processes();
    double cpu = 0;
    for (auto _ : state) {
        ::usleep(500000);
        const std::clock_t start = std::clock();
        if (memory->reattach() == 0) {
            state.SkipWithError("an emulator appeared");
            break;
        }
        cpu += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    }
    state.counters["processes"] = static_cast<double>(processes ? processes->size() : 0);
    state.counters["cpu_us_per_tick"] = 1e6 * cpu / static_cast<double>(state.iterations());
    state.counters["core_%"] = 100.0 * cpu / static_cast<double>(state.iterations()) / kTickSeconds;
}
BENCHMARK(BM_TickWithTheEmulatorClosed)->Iterations(40)->Unit(benchmark::kMillisecond);

// The same on a machine where no process is created meanwhile: the system's
// sign of new processes stands still (here held still, whatever other builds
// on this machine start), so the ticks after the first few list nothing.
class FilteredStillMark final : public FilteredProcessAccess {
public:
    using FilteredProcessAccess::FilteredProcessAccess;
    std::optional<std::uint64_t> creationMark() override { return 1; }
};

void BM_TickWithTheEmulatorClosedNothingCreated(benchmark::State& state) {
    int childId = 0;
    FilteredStillMark access([&](const ProcessEntry& e) {
        const bool emulator = familyClaiming(e.name) != nullptr;
        return !(emulator && e.processId != childId) && e.processId != ::getpid();
    });
    std::optional<SteemMemory> memory;
    {
        const Child child(1, true);
        childId = child.pid();
        memory.emplace(&access, "", nullptr);
    }
    // The first looks after the emulator went away still list.
    for (int i = 0; i <= SteemMemory::kListAfterNewcomer; ++i) memory->reattach();
    double cpu = 0;
    for (auto _ : state) {
        ::usleep(500000);
        const std::clock_t start = std::clock();
        if (memory->reattach() == 0) {
            state.SkipWithError("an emulator appeared");
            break;
        }
        cpu += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    }
    state.counters["cpu_us_per_tick"] = 1e6 * cpu / static_cast<double>(state.iterations());
    state.counters["core_%"] = 100.0 * cpu / static_cast<double>(state.iterations()) / kTickSeconds;
}
BENCHMARK(BM_TickWithTheEmulatorClosedNothingCreated)->Iterations(40)->Unit(benchmark::kMillisecond);

// The process list alone, taken every 500 ms as a tick takes it.
void BM_ProcessListEveryTick(benchmark::State& state) {
    LinuxProcessAccess access;
    access.processes();
    double cpu = 0;
    std::size_t count = 0;
    for (auto _ : state) {
        ::usleep(500000);
        const std::clock_t start = std::clock();
        count = access.processes()->size();
        cpu += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    }
    state.counters["processes"] = static_cast<double>(count);
    state.counters["cpu_us_per_tick"] = 1e6 * cpu / static_cast<double>(state.iterations());
    state.counters["core_%"] = 100.0 * cpu / static_cast<double>(state.iterations()) / kTickSeconds;
}
BENCHMARK(BM_ProcessListEveryTick)->Iterations(40)->Unit(benchmark::kMillisecond);

// The reads alone, without looking at the bytes.
void BM_ReadsAlone(benchmark::State& state) {
    const Child child(static_cast<int>(state.range(0)), false);
    ProcessAccess& access = systemProcessAccess();
    const ProcessHandle process = access.open(child.pid());
    std::vector<std::uint8_t> window(ContentSearch::kWindow);
    std::vector<MemoryRegion> regions;
    for (std::uint64_t a = 0; a < access.highestAddress();) {
        const auto r = access.region(process, a);
        if (!r) break;
        if (r->readable && r->privateMemory && r->size >= 0x80000) regions.push_back(*r);
        a = r->base + r->size;
    }
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        for (const MemoryRegion& r : regions) {
            for (std::uint64_t at = r.base; at < r.base + r.size; at += window.size()) {
                bytes += access.read(
                    process, at, window.data(), std::min<std::uint64_t>(window.size(), r.base + r.size - at));
            }
        }
    }
    access.close(process);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReadsAlone)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_LookThatFindsNothing(benchmark::State& state) { lookOver(state, false); }
BENCHMARK(BM_LookThatFindsNothing)->Arg(1)->Arg(8)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LookThatFindsHatariAtTheEnd(benchmark::State& state) { lookOver(state, true); }
BENCHMARK(BM_LookThatFindsHatariAtTheEnd)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A look that meets two blocks in one process: the copy a cold reset left
// (lower, standing still) and the live block, whose frame counter the child
// advances every millisecond, as a program that reads once makes it (the
// windows' ticks never wait: see the next benchmark). The look reads both, and
// again two vertical blanks later (settle), and takes the live one: its wall
// time is the wait and the reads, its CPU time the reads alone.
void BM_LookWithTwoCandidateBlocks(benchmark::State& state) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_NAME, "hatari");
        std::uint8_t* blocks[2];
        for (auto& p : blocks) {
            p = static_cast<std::uint8_t*>(
                ::mmap(nullptr, 0x40F000 + 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            ::mprotect(p + 0x40F000, 4096, PROT_NONE);
            atariRam(p + 16, 0x100000);
        }
        std::uint8_t* live = std::max(blocks[0], blocks[1]) + 16;
        const std::uint64_t image = reinterpret_cast<std::uintptr_t>(live);
        if (::write(ready[1], &image, sizeof image) != sizeof image) ::_exit(1);
        for (std::uint32_t frames = 0;; ++frames) {
            live[kFrclockAddress + 3] = static_cast<std::uint8_t>(frames);
            ::usleep(1000);
        }
    }
    ::close(ready[1]);
    std::uint64_t live = 0;
    if (::read(ready[0], &live, sizeof live) != sizeof live) throw std::runtime_error("child");
    ::close(ready[0]);
    FilteredProcessAccess only([&](const ProcessEntry& e) { return e.processId == pid; });
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        SteemMemory memory(&only, "", nullptr);
        memory.settle();
        if (memory.ramAddress() != live) {
            state.SkipWithError("the look did not take the live block");
            break;
        }
    }
    state.counters["cpu_ms_per_look"] =
        1e3 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / static_cast<double>(state.iterations());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}
BENCHMARK(BM_LookWithTwoCandidateBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ticks of a look that meets two candidate blocks, as the program makes
// them: the link attached, then looking again (reattach) and the checks of the
// ticks after it (stillAttached, 50 ms apart, not timed) until it sits on the
// live block. Each tick's wall time is taken on its own: the iteration's time
// is their sum, longest_tick_ms the longest of any tick, ticks_to_live how
// many it took. The child is the one of BM_LookWithTwoCandidateBlocks.
void BM_TicksOfALookWithTwoCandidateBlocks(benchmark::State& state) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_NAME, "hatari");
        std::uint8_t* blocks[2];
        for (auto& p : blocks) {
            p = static_cast<std::uint8_t*>(
                ::mmap(nullptr, 0x40F000 + 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            ::mprotect(p + 0x40F000, 4096, PROT_NONE);
            atariRam(p + 16, 0x100000);
        }
        std::uint8_t* live = std::max(blocks[0], blocks[1]) + 16;
        const std::uint64_t image = reinterpret_cast<std::uintptr_t>(live);
        if (::write(ready[1], &image, sizeof image) != sizeof image) ::_exit(1);
        for (std::uint32_t frames = 0;; ++frames) {
            live[kFrclockAddress + 3] = static_cast<std::uint8_t>(frames);
            ::usleep(1000);
        }
    }
    ::close(ready[1]);
    std::uint64_t live = 0;
    if (::read(ready[0], &live, sizeof live) != sizeof live) throw std::runtime_error("child");
    ::close(ready[0]);
    FilteredProcessAccess only([&](const ProcessEntry& e) { return e.processId == pid; });
    std::optional<SteemMemory> memory;
    memory.emplace(&only, "", nullptr);
    using Clock = std::chrono::steady_clock;
    double longest = 0;
    double ticks = 0;
    for (auto _ : state) {
        double spent = 0;
        const auto timed = [&](auto&& tick) {
            const auto start = Clock::now();
            tick();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            spent += seconds;
            longest = std::max(longest, seconds);
            ++ticks;
        };
        timed([&] { memory->reattach(); });
        for (int i = 0; i < 40 && memory->ramAddress() != live; ++i) {
            ::usleep(50000);
            timed([&] { memory->stillAttached(); });
        }
        if (memory->ramAddress() != live) {
            state.SkipWithError("the link did not end on the live block");
            break;
        }
        state.SetIterationTime(spent);
    }
    state.counters["longest_tick_ms"] = 1e3 * longest;
    state.counters["ticks_to_live"] = ticks / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    memory.reset();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}
BENCHMARK(BM_TicksOfALookWithTwoCandidateBlocks)->Iterations(20)->Unit(benchmark::kMillisecond)->UseManualTime();

// The three refresh chunks and the check of the system variables, through
// the link, from a block in each byte order.
void chunks(benchmark::State& state, const EmulatorFamily& family, bool check) {
    const Child child(1, true, family);
    // The link attached as the program attaches, shown only the child (named
    // as the family's; told the name as the player's, so every family's rule
    // is asked).
    FilteredProcessAccess only([&](const ProcessEntry& e) { return e.processId == child.pid(); });
    SteemMemory memory(&only, std::string(family.namePrefixes.front()), nullptr);
    if (memory.ramAddress() != child.image()) {
        state.SkipWithError(("not attached to the child's block: " + std::to_string(memory.ramAddress().value_or(0)) +
                             " for " + std::to_string(child.image()))
                                .c_str());
        return;
    }
    RamSnapshot snapshot;
    for (auto _ : state) {
        if (check && !memory.stillAttached()) state.SkipWithError("the block lost its variables");
        for (const RamChunk& row : refreshChunks) {
            if (memory.readChunk(snapshot.data(), row.start, row.length()) != 0) state.SkipWithError("a read failed");
        }
        benchmark::DoNotOptimize(snapshot.data());
    }
}

void BM_ChunksBackToFront(benchmark::State& state) { chunks(state, steemFamily(), false); }
void BM_ChunksInTheAtarisOrder(benchmark::State& state) { chunks(state, hatariFamily(), false); }
void BM_ChunksAndVariablesCheck(benchmark::State& state) { chunks(state, hatariFamily(), true); }
BENCHMARK(BM_ChunksBackToFront)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChunksInTheAtarisOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChunksAndVariablesCheck)->Unit(benchmark::kMicrosecond);

// The floor: the same 16,416 bytes copied inside this process.
void BM_ChunkCopyFloor(benchmark::State& state) {
    std::vector<std::uint8_t> from(kSnapshotSize, 1);
    std::vector<std::uint8_t> to(kSnapshotSize);
    for (auto _ : state) {
        for (const RamChunk& row : refreshChunks)
            std::memcpy(to.data() + row.start, from.data() + row.start, row.length());
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_ChunkCopyFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace overseer
