// The real process access, against this test program itself and a child it
// starts and ends.

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>

#include "process/linux/LinuxProcessAccess.h"

namespace overseer {

namespace {

// The mappings below are sized and placed in multiples of this, because mmap, mprotect and munmap
// work on whole pages.
constexpr std::size_t kPage = 0x1000;

// A read-write mapping with an inaccessible page on each side, so the kernel
// keeps it as one maps line of exactly its own size.
class GuardedMapping {
public:
    // Everything is first reserved as PROT_NONE in one call, and then only the middle is opened.
    // For a size of 0x101000 the reservation is 0x103000 bytes and base_ lies 0x1000 into it. The
    // guards differ in permissions from the middle, so the kernel cannot join it to a neighbouring
    // line. The size must be a multiple of kPage, or the mapping would end on a later page
    // boundary than size() says.
    explicit GuardedMapping(std::size_t size) : size_(size) {
        void* all = ::mmap(nullptr, size + 2 * kPage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (all == MAP_FAILED) throw std::runtime_error("mmap");
        base_ = static_cast<unsigned char*>(all) + kPage;
        if (::mprotect(base_, size, PROT_READ | PROT_WRITE) != 0) throw std::runtime_error("mprotect");
    }
    // Steps back over the lower guard, so that the whole reservation goes and not just the usable
    // middle.
    ~GuardedMapping() { ::munmap(base_ - kPage, size_ + 2 * kPage); }
    unsigned char* data() const { return base_; }
    std::uint64_t address() const { return reinterpret_cast<std::uintptr_t>(base_); }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    unsigned char* base_;
};

// Each test gets a fresh access with no cached state from another test. A test that opens this
// program stores the handle in self, and TearDown closes it even when an ASSERT has ended the test
// early.
class LinuxAccess : public ::testing::Test {
protected:
    void TearDown() override {
        if (self != kNoProcess) access.close(self);
    }
    LinuxProcessAccess access;
    ProcessHandle self = kNoProcess;
};

TEST_F(LinuxAccess, ListsProcessesInAscendingIdWithTheirNames) {
    const auto list = access.processes();
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(std::is_sorted(list->begin(), list->end(), [](const ProcessEntry& a, const ProcessEntry& b) {
        return a.processId < b.processId;
    }));
    // is_sorted accepts equal neighbours, so duplicates need a check of their own. Looking at
    // adjacent entries is enough, since ascending order puts equal ids side by side.
    EXPECT_TRUE(std::adjacent_find(list->begin(), list->end(), [](const ProcessEntry& a, const ProcessEntry& b) {
                    return a.processId == b.processId;
                }) == list->end());
    const auto me =
        std::find_if(list->begin(), list->end(), [](const ProcessEntry& e) { return e.processId == ::getpid(); });
    ASSERT_NE(me, list->end());
    // The kernel keeps at most 15 characters of a process name. "test_process" has 12, so here the
    // cut leaves it whole.
    EXPECT_EQ(me->name, std::string("test_process").substr(0, 15));
}

// Starts and reaps a process, so that the system has given out a new id.
void startAnother() {
    // The child leaves through _exit, so it runs none of the exit handlers and flushes none of the
    // output buffers it inherited from the test program. When fork fails, nothing is waited for.
    const pid_t other = ::fork();
    if (other == 0) ::_exit(0);
    if (other > 0) ::waitpid(other, nullptr, 0);
}

// A process listed before it took its name (as between a fork and its exec)
// is seen under its new name within two calls, whether or not other processes
// start in between (a busy system, where every call lists /proc again).
void newProcessListedAndRenameSeen(LinuxProcessAccess& access, bool busy) {
    // Listing once before the fork means that the child is new to an access that has already
    // listed, not part of its first listing.
    const auto before = access.processes();
    ASSERT_TRUE(before.has_value());
    // Two pipes keep parent and child in step: the child reports on ready, and the parent lets it
    // continue through go.
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c;
        // After its first byte the child blocks on go, so the parent's next listing is sure to
        // find it alive and not yet renamed.
        if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(1);
        ::prctl(PR_SET_NAME, "renamed-later");
        if (::write(ready[1], "r", 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const auto find = [&](const std::vector<ProcessEntry>& list) {
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const ProcessEntry& e) { return e.processId == child; });
        return it == list.end() ? std::optional<ProcessEntry>() : *it;
    };
    const auto listed = access.processes();
    ASSERT_TRUE(listed.has_value());
    const auto entry = find(*listed);
    ASSERT_TRUE(entry.has_value());
    // The child has not called exec, so it still carries the name it inherited from this program
    // at the fork.
    EXPECT_EQ(entry->name, std::string("test_process").substr(0, 15));
    EXPECT_GT(entry->startTime, 0u);
    // Another access sees the same start time.
    LinuxProcessAccess other;
    // This access has no earlier listing to draw on, so an equal start time shows that the value
    // belongs to the process and not to the moment it was first seen.
    const auto again = find(*other.processes());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->startTime, entry->startTime);

    ASSERT_EQ(::write(go[1], "g", 1), 1);
    // The second byte is written after prctl has returned. From here on the kernel holds the new
    // name, and an old one can only come from what the access remembers.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    std::string name;
    // The loop ends as soon as the new name shows up. If call 0 still gives the old name, call 1
    // is the last chance, and the check after the loop fails if that is stale too. The start time
    // is compared each time, because a rename must not look like a different process.
    for (int call = 0; call < 2 && name != "renamed-later"; ++call) {
        if (busy) startAnother();
        const auto now = find(*access.processes());
        ASSERT_TRUE(now.has_value());
        name = now->name;
        EXPECT_EQ(now->startTime, entry->startTime);
    }
    EXPECT_EQ(name, "renamed-later");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

// The test starts nothing between the calls here, so the access cannot count on a new process id
// as its cue to look at names again.
TEST_F(LinuxAccess, ANewProcessIsListedWithItsStartTimeAndARenameIsSeenWithinTwoCalls) {
    newProcessListedAndRenameSeen(access, false);
}

TEST_F(LinuxAccess, ARenameIsSeenWithinTwoCallsWhileOtherProcessesStart) {
    newProcessListedAndRenameSeen(access, true);
}

// A few ids given out since the last call are looked up one by one: a new
// process is listed, while a new thread of a listed process (its id comes from
// the same counter and /proc opens it by number) and a process that already
// ended are not.
TEST_F(LinuxAccess, IdsGivenOutSinceTheLastCallListTheNewProcessNotAThreadNorAnEndedOne) {
    ASSERT_TRUE(access.processes().has_value());
    const auto markBefore = access.creationMark();
    ASSERT_TRUE(access.processes().has_value());
    const std::size_t listingsBefore = access.listings();

    pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;) ::pause();
    }
    std::atomic<pid_t> threadId{0};
    std::atomic<bool> done{false};
    std::thread thread([&] {
        threadId = static_cast<pid_t>(::gettid());
        while (!done) ::usleep(1000);
    });
    while (threadId == 0) ::usleep(1000);

    const auto mark = access.creationMark();
    const auto list = access.processes();
    done = true;
    thread.join();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(list.has_value());
    const auto listed = [&](pid_t id) {
        return std::any_of(list->begin(), list->end(), [&](const ProcessEntry& e) { return e.processId == id; });
    };
    EXPECT_TRUE(listed(child));
    EXPECT_TRUE(listed(::getpid()));
    EXPECT_FALSE(listed(threadId.load()));
    EXPECT_FALSE(listed(ended));
    // On a quiet system (few ids given out meanwhile) /proc was not listed.
    ASSERT_TRUE(markBefore && mark);
    if (*mark > *markBefore && *mark - *markBefore <= 32) {
        EXPECT_EQ(access.listings(), listingsBefore);
    }
}

// Asking for the mark and not for the list (a look with nothing new) leaves
// nothing behind: a list taken later still sees what started in between.
TEST_F(LinuxAccess, AMarkAskedWithoutAListHidesNothingFromALaterList) {
    ASSERT_TRUE(access.processes().has_value());
    ASSERT_TRUE(access.creationMark().has_value());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;) ::pause();
    }
    const auto list = access.processes();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(std::any_of(list->begin(), list->end(), [&](const ProcessEntry& e) { return e.processId == child; }));
}

TEST_F(LinuxAccess, OpensForReadingOnly) {
    self = access.open(::getpid());
    ASSERT_NE(self, kNoProcess);
    EXPECT_EQ(access.processId(self), ::getpid());
    // The value of the handle is used as a file descriptor number, here and in the /proc/self/fd
    // path below. Both checks depend on that.
    const int flags = ::fcntl(static_cast<int>(self), F_GETFL);
    ASSERT_NE(flags, -1);
    // O_RDONLY is zero, so it cannot be tested as a bit: the access mode has to be masked out and
    // compared as a whole.
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    char link[256] = {};
    const std::string fd = "/proc/self/fd/" + std::to_string(self);
    // readlink writes no terminator. The zeroed buffer and the one byte held back supply it.
    ASSERT_GT(::readlink(fd.c_str(), link, sizeof link - 1), 0);
    EXPECT_EQ(std::string(link), "/proc/" + std::to_string(::getpid()) + "/mem");
}

TEST_F(LinuxAccess, ModulesNameTheProgramAndItsLibraries) {
    self = access.open(::getpid());
    ASSERT_NE(self, kNoProcess);
    const auto modules = access.modules(self);
    ASSERT_TRUE(modules.has_value());
    EXPECT_EQ(modules->front(), "test_process");
    EXPECT_NE(
        std::find_if(modules->begin(), modules->end(), [](const std::string& m) { return m.starts_with("libc.so"); }),
        modules->end());
    // A library is usually mapped in several pieces, each with a maps line and the full path. The
    // list must therefore have been cut to bare names and reduced to one entry per name.
    for (const std::string& m : *modules) {
        EXPECT_EQ(m.find('/'), std::string::npos) << m;
        EXPECT_EQ(std::count(modules->begin(), modules->end(), m), 1) << m;
    }
}

TEST_F(LinuxAccess, AWalkFromZeroVisitsEveryRegionOnceAndAlwaysAdvances) {
    const GuardedMapping mapping(0x101000);
    self = access.open(::getpid());
    ASSERT_NE(self, kNoProcess);
    const std::uint64_t highest = access.highestAddress();
    EXPECT_GE(highest, 0x7FFFFFFFFFFFu);
    std::uint64_t address = 0;
    int steps = 0;
    bool sawMapping = false;
    // The next address is the end of the region just returned. The two ASSERTs on base and end
    // show that the region contains the address asked for, so each step moves forward and no gap
    // is skipped.
    while (address < highest) {
        const auto region = access.region(self, address);
        ASSERT_TRUE(region.has_value()) << std::hex << address;
        ASSERT_LE(region->base, address);
        ASSERT_GT(region->base + region->size, address);
        if (region->base == mapping.address()) {
            EXPECT_EQ(region->size, mapping.size());
            sawMapping = true;
        }
        address = region->base + region->size;
        // A bound on the loop: regions far too small would otherwise keep it going almost without
        // end.
        ASSERT_LT(++steps, 1000000);
    }
    EXPECT_TRUE(sawMapping);
    EXPECT_GT(steps, 10);
}

TEST_F(LinuxAccess, ARegionInsideAMappingIsTheWholeLineAndAGapIsFreeSpace) {
    const GuardedMapping mapping(0x101000);
    self = access.open(::getpid());
    ASSERT_NE(self, kNoProcess);
    // 0x5000 lies inside the 0x101000 bytes, so the answer has to reach back to the start of the
    // mapping instead of beginning at the address asked for.
    auto region = access.region(self, mapping.address() + 0x5000);
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(region->base, mapping.address());
    EXPECT_EQ(region->size, mapping.size());
    // Address 0 is never mapped: the free space from 0 up to the first line.
    region = access.region(self, 0);
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(region->base, 0u);
    EXPECT_GT(region->size, 0u);
}

TEST_F(LinuxAccess, WithinALookMapsIsReadOncePerProcessAndAgainInTheNext) {
    self = access.open(::getpid());
    ASSERT_NE(self, kNoProcess);
    // One walk makes many region() calls, at least one for each stretch of the address space. The
    // counts below therefore measure how well a single reading is shared among them.
    const auto walk = [&] {
        for (std::uint64_t at = 0; at < access.highestAddress();) {
            const auto region = access.region(self, at);
            if (!region) break;
            at = region->base + region->size;
        }
    };
    // Outside looks every walk reads it anew.
    const std::size_t before = access.mapsReads();
    walk();
    walk();
    EXPECT_EQ(access.mapsReads() - before, 2u);

    // In a look: the modules and two walks share one reading, which does not
    // see a mapping made since ...
    access.beginLook();
    // This is the first request of the look and accounts for the third reading: two from the walks
    // above and one shared by everything up to the next beginLook().
    ASSERT_TRUE(access.modules(self).has_value());
    walk();
    std::optional<GuardedMapping> later;
    later.emplace(0x101000);
    walk();
    EXPECT_EQ(access.mapsReads() - before, 3u);
    auto region = access.region(self, later->address());
    // The old reading may show free space or something else at this address, or give no region at
    // all. The one wrong answer is the exact new mapping, since that would mean maps had been read
    // again.
    EXPECT_FALSE(region && region->base == later->address() && region->size == later->size());
    // ... until the next look.
    access.beginLook();
    region = access.region(self, later->address());
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(region->base, later->address());
    EXPECT_EQ(access.mapsReads() - before, 4u);
}

TEST_F(LinuxAccess, RegionsSayWhetherTheyAreReadableAndPrivate) {
    const GuardedMapping mapping(0x101000);
    self = access.open(::getpid());
    ASSERT_NE(self, kNoProcess);
    const auto anonymous = access.region(self, mapping.address());
    ASSERT_TRUE(anonymous.has_value());
    EXPECT_TRUE(anonymous->readable);
    EXPECT_TRUE(anonymous->privateMemory);
    EXPECT_EQ(anonymous->path, "");
    // One byte below the mapping is the last byte of the lower guard page. It is mapped but
    // PROT_NONE, which is a different case from free space.
    const auto guard = access.region(self, mapping.address() - 1);
    ASSERT_TRUE(guard.has_value());
    EXPECT_FALSE(guard->readable);
    // The program's own code is the image of a file, not its own memory.
    const auto code = access.region(self, reinterpret_cast<std::uintptr_t>(&::getpid));
    ASSERT_TRUE(code.has_value());
    EXPECT_TRUE(code->readable);
    EXPECT_FALSE(code->privateMemory);
    EXPECT_EQ(code->path.front(), '/');
    // Free space is neither.
    const auto free = access.region(self, 0);
    ASSERT_TRUE(free.has_value());
    EXPECT_FALSE(free->readable);
    EXPECT_FALSE(free->privateMemory);
    // A shared mapping is not private.
    void* shared = ::mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    // The region is fetched while the page exists and judged after munmap, so a failing ASSERT
    // does not leave the page behind.
    const auto sharedRegion = access.region(self, reinterpret_cast<std::uintptr_t>(shared));
    ::munmap(shared, kPage);
    ASSERT_TRUE(sharedRegion.has_value());
    EXPECT_FALSE(sharedRegion->privateMemory);
}

TEST_F(LinuxAccess, ReadsCopyTheBytesAndReportAShortCopy) {
    // Three pages, then nothing mapped: a read that runs past them is cut short.
    // (An inaccessible page is no such end: reading another process's memory
    // through /proc/PID/mem reaches its PROT_NONE pages as well.)
    constexpr std::size_t kSize = 0x3000;
    // One page too many is mapped and then removed again, which leaves a hole right behind the
    // three pages. Mapping just three could have placed them directly against another mapping.
    void* all = ::mmap(nullptr, kSize + kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(all, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(all);
    ASSERT_EQ(::munmap(bytes + kSize, kPage), 0);
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(bytes);
    // 13 is odd, so the byte pattern repeats only every 256 bytes, and a copy shifted by less than
    // that does not compare equal.
    for (std::size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<unsigned char>(i * 13);
    self = access.open(::getpid());
    ASSERT_NE(self, kNoProcess);

    std::vector<unsigned char> copy(kSize);
    EXPECT_EQ(access.read(self, address, copy.data(), copy.size()), copy.size());
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), bytes));

    std::vector<unsigned char> across(0x2000);
    // From offset 0x2800 to the end at 0x3000 there are 0x800 bytes, so only that much of the
    // 0x2000 asked for can arrive.
    EXPECT_EQ(access.read(self, address + 0x2800, across.data(), across.size()), 0x800u);
    EXPECT_TRUE(std::equal(across.begin(), across.begin() + 0x800, bytes + 0x2800));

    // Where nothing is mapped, and above anything that can be: nothing.
    EXPECT_EQ(access.read(self, address + kSize, across.data(), 16), 0u);
    EXPECT_EQ(access.read(self, 0xFFFFFFFFFFFF0000u, across.data(), 16), 0u);
    ::munmap(bytes, kSize);
}

TEST_F(LinuxAccess, AProcessThatIsGoneCannotBeOpened) {
    EXPECT_EQ(access.open(0), kNoProcess);
    EXPECT_EQ(access.open(-5), kNoProcess);
    // This number is far above the largest process id that Linux gives out, so no running process
    // can have it by chance.
    EXPECT_EQ(access.open(0x3FFFFFFF), kNoProcess);
}

TEST_F(LinuxAccess, AHandleReachesNothingOnceItsProcessHasEnded) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;) ::pause();
    }
    // The calls up to the kill show that this handle works, so the failures afterwards can only
    // come from the end of the process.
    const ProcessHandle handle = access.open(child);
    ASSERT_NE(handle, kNoProcess);
    ASSERT_TRUE(access.modules(handle).has_value());
    ASSERT_TRUE(access.region(handle, 0).has_value());
    // The child is a copy of this process: the same address holds the same bytes.
    static const char marker[] = "bound to the child";
    char copy[sizeof marker] = {};
    // sizeof counts the terminator as well, 19 bytes in all, which is why the copy can be compared
    // as a string.
    EXPECT_EQ(access.read(handle, reinterpret_cast<std::uintptr_t>(marker), copy, sizeof copy), sizeof copy);
    EXPECT_STREQ(copy, marker);

    ::kill(child, SIGKILL);
    int status = 0;
    // A killed child stays in /proc as a zombie until it is waited for. Reaping it here makes sure
    // that the checks below meet a process that is really gone.
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    EXPECT_EQ(access.read(handle, reinterpret_cast<std::uintptr_t>(marker), copy, sizeof copy), 0u);
    EXPECT_FALSE(access.modules(handle).has_value());
    EXPECT_FALSE(access.region(handle, 0).has_value());
    EXPECT_EQ(access.open(child), kNoProcess);
    // This handle is not kept in self, so TearDown does not close it. It has to be given back even
    // though its process has ended.
    access.close(handle);
}

TEST_F(LinuxAccess, TheSystemAccessIsTheLinuxOne) {
    ProcessAccess& system = systemProcessAccess();
    // Comparing addresses shows that repeated calls hand out one shared object and not a new one
    // each time.
    EXPECT_EQ(&system, &systemProcessAccess());
    EXPECT_NE(dynamic_cast<LinuxProcessAccess*>(&system), nullptr);
}

}  // namespace

}  // namespace overseer
