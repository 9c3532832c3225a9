// The emulator link against scripted processes: which process it picks, where
// it finds the RAM, how it copies and turns the RAM around, and every way the
// system can let it down.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/RamSnapshot.h"
#include "emulator/families/SteemFamily.h"
#include "emulator/SteemMemory.h"
#include "process/fake/FakeProcessAccess.h"

namespace overseer {

namespace {

using Process = FakeProcessAccess::Process;
using Region = FakeProcessAccess::Region;

// The constructor throws one of these two: the first when no process could be taken for the
// emulator, the second when one was but its RAM was not found. The tests compare the whole text,
// so a change of wording in the link has to be made here too.
constexpr char kFindMessage[] = "Cannot find or open STEem process.";
constexpr char kZoneMessage[] = "Cannot find Atari memory zone in STEem.";

// An Atari RAM image whose every byte differs from its neighbours.
std::vector<std::uint8_t> patternedImage() {
    std::vector<std::uint8_t> image(kSnapshotSize);
    // The factor 7 makes neighbours differ by 7, or by 8 where a passes a multiple of 251: address
    // 250 holds 214, address 251 holds 222. The a / 251 term also keeps the pattern from repeating
    // every 256 bytes, so a copy shifted by 256 is noticed as well.
    for (std::size_t a = 0; a < image.size(); ++a) image[a] = static_cast<std::uint8_t>(a * 7 + a / 251);
    return image;
}

// A region as the emulator lays it out: marker first, the image mirrored at
// its offset.
Region ramRegion(std::uint64_t base, const std::vector<std::uint8_t>& image) {
    // The bytes are allocated in full, because the fake can only hand out what the vector holds;
    // tests cut it short to make reads fail.
    Region region{base, kSteemRegionSize, std::vector<std::uint8_t>(kSteemRegionSize)};
    region.bytes[0] = kSteemRegionMarker;
    // Atari address 0 ends up in the last of the RAM bytes and address 0xFFFFF in the first, so a
    // copy that is not turned around cannot match the image.
    for (std::size_t a = 0; a < image.size(); ++a) region.bytes[kSteemRamOffset + mirroredOffset(a)] = image[a];
    return region;
}

// A region that says it has the given size but holds only 16 bytes. That is enough for the 10
// bytes the link reads at a region's start, so such a region is turned down for its size or its
// first byte, not for a failed read.
Region plainRegion(std::uint64_t base, std::uint64_t size, std::uint8_t first = 0) {
    Region region{base, size, std::vector<std::uint8_t>(16)};
    region.bytes[0] = first;
    return region;
}

// The name serves as process name and as module name alike; a test that needs the two to differ
// changes p.name afterwards. The module stands between two libraries, so it is found only by
// looking through the list, not by taking the first or last entry.
Process steem(int id, std::vector<Region> regions, std::string module = "Steem.exe") {
    Process p;
    p.processId = id;
    p.name = module;
    p.modules = {"libc.so.6", module, "libSDL2-2.0.so.0"};
    p.regions = std::move(regions);
    return p;
}

// A process that is no emulator by name, module or memory. Tests put it in the list to show that
// the search goes past it.
Process other(int id, std::string name = "bash") {
    Process p;
    p.processId = id;
    p.name = name;
    p.modules = {name, "libc.so.6"};
    p.regions = {plainRegion(0x400000, 0x1000)};
    return p;
}

// Each test gets a new fixture, and so an empty process list. A SteemMemory made in a test body
// points at the fake and is destroyed before it.
class SteemMemoryFake : public ::testing::Test {
protected:
    // Runs after the test body has ended, so closes made by the destructors of the links in it are
    // counted too.
    void TearDown() override { EXPECT_EQ(fake.strayCloses, 0u); }

    // Returns what the constructor threw, or an empty text if it attached. After a failure no link
    // is left to close anything, so callers also check that openHandles() is 0: the constructor
    // has to give back its handle before the exception leaves it. Exceptions that are not
    // runtime_errors pass through and fail the test.
    std::string constructionError() {
        try {
            SteemMemory memory(&fake);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

    FakeProcessAccess fake;
    std::vector<std::uint8_t> image = patternedImage();
};

// --- Finding the process --------------------------------------------------

class ModuleNames : public SteemMemoryFake, public ::testing::WithParamInterface<const char*> {};

TEST_P(ModuleNames, AnyMixOfCaseMatches) {
    // The foreign process has the lower id and comes first in the list, so the search has to go on
    // after a process that does not match.
    fake.addProcess(other(10));
    fake.addProcess(steem(20, {ramRegion(0x10000000, image)}, GetParam()));
    SteemMemory memory(&fake);
    EXPECT_EQ(memory.processId(), 20);
    EXPECT_EQ(memory.ramAddress(), 0x10000000 + kSteemRamOffset);
}

INSTANTIATE_TEST_SUITE_P(Emulator, ModuleNames, ::testing::Values("Steem.exe", "STEEM.EXE", "steem.exe", "sTEEM.eXe"));

// Only the whole name "Steem.exe" makes the classic region count. Other names
// that start with "steem" (STEem's release builds are SteemBeta.exe) are still
// looked at, by content, and hold no Atari system variables here; any other
// name is not the emulator at all.
struct ForeignName {
    // The expected message tells how far the search got: kZoneMessage means the process was taken
    // for an emulator and searched for RAM, kFindMessage that its name already ruled it out.
    const char* name;
    const char* message;
};
class ForeignModuleNames : public SteemMemoryFake, public ::testing::WithParamInterface<ForeignName> {};

TEST_P(ForeignModuleNames, OnlyTheWholeNameMatches) {
    // The region is complete and carries the marker, so nothing but the name can make the
    // attachment fail.
    fake.addProcess(steem(20, {ramRegion(0x10000000, image)}, GetParam().name));
    EXPECT_EQ(constructionError(), GetParam().message);
    EXPECT_EQ(fake.openHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Emulator, ForeignModuleNames,
                         ::testing::Values(ForeignName{"Steem.exe2", kZoneMessage},
                                           ForeignName{"xSteem.exe", kFindMessage},
                                           ForeignName{"Steem.ex", kZoneMessage}, ForeignName{"Steem", kZoneMessage},
                                           ForeignName{"Steem.exe ", kZoneMessage}, ForeignName{"", kFindMessage},
                                           ForeignName{"NotSteem", kFindMessage}),
                         [](const ::testing::TestParamInfo<ForeignName>& info) {
                             // The tests are numbered because names with dots or spaces, or an
                             // empty one, are not valid in a GoogleTest test name.
                             return "Case" + std::to_string(info.index);
                         });

TEST_F(SteemMemoryFake, TheClassicRuleNeedsTheModuleNotTheProcessName) {
    // A process called Steem.exe is an emulator's, but its classic region
    // counts only with the module: without the system variables nothing else
    // finds the RAM.
    Process p = steem(20, {ramRegion(0x10000000, image)}, "Other.exe");
    // Only the process name changes; the module list keeps Other.exe. This is the reverse of what
    // a match by module needs.
    p.name = "Steem.exe";
    fake.addProcess(p);
    EXPECT_EQ(constructionError(), kZoneMessage);
    EXPECT_EQ(fake.openHandles(), 0u);
}

// Added as 300, 100, 200, but listed by process id: 100 is no emulator, so 200 wins over 300
// although it was added last.
TEST_F(SteemMemoryFake, TheFirstEmulatorInListOrderIsUsed) {
    fake.addProcess(steem(300, {ramRegion(0x30000000, image)}));
    fake.addProcess(other(100));
    fake.addProcess(steem(200, {ramRegion(0x20000000, image)}));
    SteemMemory memory(&fake);
    EXPECT_EQ(memory.processId(), 200);
    EXPECT_EQ(memory.ramAddress(), 0x20000000 + kSteemRamOffset);
    // Only the chosen process stays open; whatever else was opened during the search has been
    // closed.
    EXPECT_EQ(fake.openHandles(), 1u);
}

TEST_F(SteemMemoryFake, AProcessThatCannotBeOpenedIsSkipped) {
    Process locked = steem(100, {ramRegion(0x10000000, image)});
    locked.canOpen = false;
    fake.addProcess(locked);
    fake.addProcess(steem(200, {ramRegion(0x20000000, image)}));
    SteemMemory memory(&fake);
    EXPECT_EQ(memory.processId(), 200);
    EXPECT_EQ(fake.openHandles(), 1u);
}

TEST_F(SteemMemoryFake, AProcessWhoseModuleListFailsIsSkippedAndClosed) {
    Process broken = steem(100, {ramRegion(0x10000000, image)});
    // Unlike a process that cannot be opened, this one already has a handle when the failure
    // comes. If the search moved on without closing it, two handles would be open at the end.
    broken.modulesFail = true;
    fake.addProcess(broken);
    fake.addProcess(steem(200, {ramRegion(0x20000000, image)}));
    SteemMemory memory(&fake);
    EXPECT_EQ(memory.processId(), 200);
    EXPECT_EQ(fake.openHandles(), 1u);
}

TEST_F(SteemMemoryFake, NoEmulatorThatCanBeOpenedMeansNoProcess) {
    Process locked = steem(100, {ramRegion(0x10000000, image)});
    locked.canOpen = false;
    fake.addProcess(locked);
    fake.addProcess(other(200));
    // An emulator that is in the list but cannot be opened counts as not found; it does not lead
    // to the message about the memory zone.
    EXPECT_EQ(constructionError(), kFindMessage);
    EXPECT_EQ(fake.openHandles(), 0u);
}

TEST_F(SteemMemoryFake, AProcessListThatCannotBeTakenMeansNoProcess) {
    fake.addProcess(steem(100, {ramRegion(0x10000000, image)}));
    // The emulator in the list is a good one, so the error can only come from the failed listing.
    fake.listFails = true;
    EXPECT_EQ(constructionError(), kFindMessage);
    EXPECT_EQ(fake.openHandles(), 0u);
}

// --- Finding the RAM -------------------------------------------------------

TEST_F(SteemMemoryFake, TheWalkTakesTheLowestQualifyingRegion) {
    // Listed out of address order: the walk goes by address, not by list.
    fake.addProcess(steem(10,
                          {ramRegion(0x50000000, image),
                           plainRegion(0x1000, 0x1000),
                           ramRegion(0x20000000, image),
                           ramRegion(0x20101000, image)}));
    // By address the regions are 0x1000, 0x20000000, 0x20101000 and 0x50000000. The first has the
    // wrong size, so the second is taken and the two good ones above it are left alone.
    SteemMemory memory(&fake);
    EXPECT_EQ(memory.ramAddress(), 0x20000000 + kSteemRamOffset);
}

TEST_F(SteemMemoryFake, OnlyTheExactSizeWithTheMarkerQualifies) {
    fake.addProcess(steem(10,
                          {plainRegion(0x10000000, kSteemRegionSize - 0x1000, 0xFC),
                           plainRegion(0x11000000, kSteemRegionSize + 0x1000, 0xFC),
                           plainRegion(0x12000000, kSteemRegionSize, 0xFD),
                           ramRegion(0x13000000, image)}));
    // The three decoys lie below the good region and are met first: one is 0x1000 too small, one
    // 0x1000 too large, and one has the right size but the wrong first byte. Accepting any of them
    // would give a lower address.
    SteemMemory memory(&fake);
    EXPECT_EQ(memory.ramAddress(), 0x13000000 + kSteemRamOffset);
}

TEST_F(SteemMemoryFake, ARegionWhoseStartCannotBeReadIsSkipped) {
    Region unreadable = ramRegion(0x10000000, image);
    // The region keeps its size and place in the address map, but no byte of it can be read. The
    // walk has to treat this as no match and go on, not give up.
    unreadable.bytes.clear();
    Region cutShort = ramRegion(0x11000000, image);
    cutShort.bytes.resize(4);  // the 10 bytes asked for cannot all be copied
    fake.addProcess(steem(10, {unreadable, cutShort, ramRegion(0x12000000, image)}));
    SteemMemory memory(&fake);
    EXPECT_EQ(memory.ramAddress(), 0x12000000 + kSteemRamOffset);
}

TEST_F(SteemMemoryFake, AFailingRegionQueryEndsTheWalk) {
    Process p = steem(10, {plainRegion(0x1000, 0x1000), ramRegion(0x10000000, image)});
    // The first region runs from 0x1000 up to 0x2000, so 0x2000 is the next address the walk asks
    // about.
    p.failingQueries = {0x2000};  // the free space after the first region
    fake.addProcess(p);
    // The walk did get past the region at 0x1000, yet no read is recorded: a region's size is
    // compared before its bytes are fetched.
    EXPECT_EQ(constructionError(), kZoneMessage);
    // The qualifying region beyond the failing question was never looked at.
    EXPECT_TRUE(fake.reads.empty());
}

TEST_F(SteemMemoryFake, RegionsAtOrAboveTheHighestAddressAreNotVisited) {
    // The limit is exclusive: a region that starts exactly at the highest address is already out
    // of reach, even though it would qualify.
    fake.highest = 0x10000000;
    fake.addProcess(steem(10, {ramRegion(0x10000000, image)}));
    EXPECT_EQ(constructionError(), kZoneMessage);
}

TEST_F(SteemMemoryFake, AnEmulatorWithoutItsRegionLeavesNoHandleOpen) {
    fake.addProcess(steem(10, {plainRegion(0x10000000, 0x1000)}));
    // The constructor closes the process here and throws. reattach() in the same situation keeps
    // it open and returns -1.
    EXPECT_EQ(constructionError(), kZoneMessage);
    EXPECT_EQ(fake.openHandles(), 0u);
}

TEST_F(SteemMemoryFake, TheDestructorClosesTheProcess) {
    fake.addProcess(steem(10, {ramRegion(0x10000000, image)}));
    {
        SteemMemory memory(&fake);
        EXPECT_EQ(fake.openHandles(), 1u);
    }
    EXPECT_EQ(fake.openHandles(), 0u);
}

// --- Reattaching ----------------------------------------------------------

TEST_F(SteemMemoryFake, ReattachWithNoEmulatorReturnsMinusOneAndHoldsNoHandle) {
    fake.addProcess(steem(10, {ramRegion(0x10000000, image)}));
    SteemMemory memory(&fake);
    fake.endProcess(10);
    // A failed reattach() reports by its return value and does not throw, and the link stays
    // usable: later reads return -1, and reattach() can be called again.
    EXPECT_EQ(memory.reattach(), -1);
    EXPECT_FALSE(memory.hasProcess());
    EXPECT_EQ(fake.openHandles(), 0u);
    RamSnapshot snapshot;
    EXPECT_EQ(memory.readAll(snapshot.data()), -1);
}

TEST_F(SteemMemoryFake, ReattachToAnEmulatorWithoutItsRegionKeepsTheHandle) {
    fake.addProcess(steem(10, {ramRegion(0x10000000, image)}));
    {
        SteemMemory memory(&fake);
        fake.endProcess(10);
        fake.addProcess(steem(11, {plainRegion(0x10000000, 0x1000)}));
        EXPECT_EQ(memory.reattach(), -1);
        // The link now has a process but no RAM address. hasProcess() alone therefore does not
        // mean that reads can work.
        EXPECT_TRUE(memory.hasProcess());
        EXPECT_EQ(memory.processId(), 11);
        EXPECT_EQ(memory.ramAddress(), std::nullopt);
        EXPECT_EQ(fake.openHandles(), 1u);

        // Reads fail in this state, without asking the system.
        RamSnapshot snapshot;
        // Looking for the region may itself have read memory, so the record is emptied before the
        // two copies are tried.
        fake.reads.clear();
        EXPECT_EQ(memory.readAll(snapshot.data()), -1);
        EXPECT_EQ(memory.readChunk(snapshot.data(), 0x270, 16), -1);
        EXPECT_TRUE(fake.reads.empty());

        // The next reattach closes it before it looks again.
        EXPECT_EQ(memory.reattach(), -1);
        // Process 11 has been opened a second time; a count of 2 would mean the earlier handle was
        // lost.
        EXPECT_EQ(fake.openHandles(), 1u);
    }
    EXPECT_EQ(fake.openHandles(), 0u);
}

TEST_F(SteemMemoryFake, ReattachToARestartedEmulatorReturnsZero) {
    fake.addProcess(steem(10, {ramRegion(0x10000000, image)}));
    SteemMemory memory(&fake);
    fake.endProcess(10);
    RamSnapshot snapshot;
    EXPECT_EQ(memory.readAll(snapshot.data()), -1);  // the old handle reaches nothing
    fake.addProcess(steem(12, {ramRegion(0x30000000, image)}));
    // Both the process id and the region's address are new, so reattach() has to repeat the whole
    // search; an address remembered from process 10 would be wrong.
    EXPECT_EQ(memory.reattach(), 0);
    EXPECT_EQ(memory.processId(), 12);
    EXPECT_EQ(memory.ramAddress(), 0x30000000 + kSteemRamOffset);
    EXPECT_EQ(fake.openHandles(), 1u);
    ASSERT_EQ(memory.readAll(snapshot.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), snapshot.data()));
}

TEST_F(SteemMemoryFake, AHandleIsBoundToItsProcessNotToItsNumber) {
    fake.addProcess(steem(10, {ramRegion(0x10000000, image)}));
    SteemMemory memory(&fake);
    fake.endProcess(10);
    fake.addProcess(steem(10, {ramRegion(0x10000000, image)}));  // the same number again
    RamSnapshot snapshot;
    // Id 10 exists again with the same region at the same address, so a link that looked its
    // process up by number would succeed here. Only reattach() takes the new process.
    EXPECT_EQ(memory.readAll(snapshot.data()), -1);
    EXPECT_EQ(memory.reattach(), 0);
    EXPECT_EQ(memory.readAll(snapshot.data()), 0);
}

// --- Copying the RAM --------------------------------------------------------

TEST_F(SteemMemoryFake, SizeIsTheAtariRam) {
    fake.addProcess(steem(10, {ramRegion(0x10000000, image)}));
    SteemMemory memory(&fake);
    EXPECT_EQ(memory.size(), 1048576u);
    EXPECT_EQ(RamSnapshot::size(), 1048576u);
}

// The letters last one first, where the emulator keeps Atari bytes 633 down to 626.
Region regionWithMirroredSignature() {
    Region region{0x10000000, kSteemRegionSize, std::vector<std::uint8_t>(kSteemRegionSize)};
    region.bytes[0] = kSteemRegionMarker;
    const std::string backwards = "SOD-TTAR";
    // The first letter written, S, is Atari byte 633; each following one is an address lower, down
    // to R at 626. 0xFFFFF is the last Atari address, so byte 633 sits 1047942 bytes into the RAM
    // and byte 626 seven bytes later.
    const std::uint64_t at = kSteemRamOffset + 0xFFFFF - 633;
    std::memcpy(region.bytes.data() + at, backwards.data(), backwards.size());
    return region;
}

// A whole copy (readAll) or one of the refresh rows (readChunk).
struct Copy {
    // The label becomes part of the test's name. The row is ignored when whole is true, which is
    // why those entries leave it empty.
    const char* label;
    bool whole;
    RamChunk row;
};

int copy(SteemMemory& memory, const Copy& c, RamSnapshot& snapshot) {
    // A row holds a start and an exclusive end, whereas readChunk() wants a start and a length.
    return c.whole ? memory.readAll(snapshot.data()) : memory.readChunk(snapshot.data(), c.row.start, c.row.length());
}

class EachCopy : public SteemMemoryFake, public ::testing::WithParamInterface<Copy> {};
using CopyOfTheSignature = EachCopy;

TEST_P(CopyOfTheSignature, TurnsItAround) {
    fake.addProcess(steem(10, {regionWithMirroredSignature()}));
    SteemMemory memory(&fake);
    RamSnapshot snapshot;
    ASSERT_EQ(copy(memory, GetParam(), snapshot), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(snapshot.data()) + 626, 8), "RATT-DOS");
}

TEST_P(EachCopy, FailsWhenCutShortAndLeavesWhatCameUnturned) {
    const Copy& c = GetParam();
    const RamChunk range = c.whole ? RamChunk{0, kSnapshotSize} : c.row;
    // The copy stops part way: the region's bytes end there.
    const std::uint64_t from = kSteemRamOffset + kSnapshotSize - range.end;
    // For a row of 16 bytes from 0x270, range.end is 0x280: the read starts 0x100000 - 0x280 =
    // 0xFFD80 bytes into the RAM, and 8 bytes arrive. Only the region's tail is cut off, so its
    // marker is still there and the constructor can attach.
    const std::size_t copied = range.length() / 2;
    Region region = ramRegion(0x10000000, image);
    region.bytes.resize(from + copied);
    fake.addProcess(steem(10, {region}));
    SteemMemory memory(&fake);
    RamSnapshot snapshot;
    EXPECT_EQ(copy(memory, c, snapshot), -1);
    // What was copied stays as it came: back to front; the rest is untouched.
    EXPECT_TRUE(std::equal(
        region.bytes.begin() + static_cast<std::ptrdiff_t>(from), region.bytes.end(), snapshot.data() + range.start));
    // This relies on a new RamSnapshot being all zeros: a nonzero byte behind the copied half
    // would have been written by the failed copy.
    EXPECT_TRUE(std::all_of(snapshot.data() + range.start + copied,
                            snapshot.data() + kSnapshotSize,
                            [](std::uint8_t b) { return b == 0; }));
}

const auto copyLabel = [](const auto& info) { return std::string(info.param.label); };
// Only copies that take in Atari addresses 626 to 633 belong in this list, since the test looks
// for the letters there. That is why it is a suite of its own, with fewer entries than the next
// one.
INSTANTIATE_TEST_SUITE_P(Copies, CopyOfTheSignature,
                         ::testing::Values(Copy{"Whole", true, {}}, Copy{"Signature", false, refreshChunks[0]}),
                         copyLabel);
INSTANTIATE_TEST_SUITE_P(Copies, EachCopy,
                         ::testing::Values(Copy{"Whole", true, {}}, Copy{"Signature", false, refreshChunks[0]},
                                           Copy{"Variables", false, refreshChunks[1]}),
                         copyLabel);

// The emulator frees its region (it quits, or takes another RAM size) and the
// system maps other memory where the region was before the process ends:
// what stands there then must not be read as the Atari's RAM. The game's
// first rows lie in the region's top pages, where new memory lands first.
TEST_F(SteemMemoryFake, ARegionFreedAndMappedAnewIsNoLongerTheRam) {
    constexpr std::uint64_t kBase = 0x10000000;
    struct Case {
        const char* what;
        std::vector<Region> regions;
        bool attached;
    };
    // The second case maps memory from 0x3000 below the old region's end to 0x2000 beyond it,
    // leaving nothing at the old base. The third keeps both base and size, so only the missing
    // marker gives it away.
    const std::vector<Case> cases = {
        {"the region as it was", {ramRegion(kBase, image)}, true},
        {"its top pages mapped anew, all zeros",
         {Region{kBase + kSteemRegionSize - 0x3000, 0x5000, std::vector<std::uint8_t>(0x5000)}},
         false},
        {"a region of its size mapped in its place, all zeros",
         {Region{kBase, kSteemRegionSize, std::vector<std::uint8_t>(kSteemRegionSize)}},
         false},
        {"nothing there", {}, false},
    };
    for (const Case& c : cases) {
        // Each case has its own fake and starts from a freshly attached link, so one case's result
        // cannot carry over to the next.
        FakeProcessAccess access;
        access.addProcess(steem(10, {ramRegion(kBase, image)}));
        SteemMemory memory(&access);
        RamSnapshot snapshot;
        ASSERT_EQ(memory.readAll(snapshot.data()), 0);
        ASSERT_TRUE(memory.stillAttached());
        // The process itself goes on and its handle stays valid; stillAttached() can notice the
        // change only by asking about the memory.
        access.process(10).regions = c.regions;
        EXPECT_EQ(memory.stillAttached(), c.attached) << c.what;
    }
}

TEST_F(SteemMemoryFake, AFailedWholeCopyLeavesTheLinkNotAttachedUntilOneSucceeds) {
    // The lowest Atari addresses (the region's last bytes) can no longer be
    // read; the three chunks still can.
    fake.addProcess(steem(10, {ramRegion(0x10000000, image)}));
    SteemMemory memory(&fake);
    // Cuts off the last 0x100 bytes of the RAM, which are Atari addresses 0 to 0xFF because of the
    // mirroring. The marker at the region's start stays readable, so the region itself still looks
    // right.
    fake.process(10).regions[0].bytes.resize(kSteemRamOffset + kSnapshotSize - 0x100);
    RamSnapshot snapshot;
    ASSERT_TRUE(memory.stillAttached());
    for (const RamChunk row : refreshChunks) ASSERT_EQ(memory.readChunk(snapshot.data(), row.start, row.length()), 0);
    EXPECT_EQ(memory.readAll(snapshot.data()), -1);
    // The refresh cycle must not take the snapshot as whole: the check says
    // the link is not attached, so the next tick looks and copies again.
    EXPECT_FALSE(memory.stillAttached());
    // Asked twice on purpose: the answer must not clear the memory of the failed copy.
    EXPECT_FALSE(memory.stillAttached());
    fake.process(10).regions[0] = ramRegion(0x10000000, image);
    // The order is the one a refresh follows: attach again, copy everything, and only then expect
    // the link to count as attached.
    ASSERT_EQ(memory.reattach(), 0);
    ASSERT_EQ(memory.readAll(snapshot.data()), 0);
    EXPECT_TRUE(memory.stillAttached());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), snapshot.data()));
}

TEST_F(SteemMemoryFake, ReadAllCopiesTheWholeImageInOneRead) {
    fake.addProcess(steem(10, {ramRegion(0x10000000, image)}));
    SteemMemory memory(&fake);
    RamSnapshot snapshot;
    // Drops the reads made while attaching, so that the count below covers the copy alone.
    fake.reads.clear();
    ASSERT_EQ(memory.readAll(snapshot.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), snapshot.data()));
    ASSERT_EQ(fake.reads.size(), 1u);
    EXPECT_EQ(fake.reads[0].first, 0x10000000 + kSteemRamOffset);
    EXPECT_EQ(fake.reads[0].second, kSnapshotSize);
}

TEST_F(SteemMemoryFake, EachChunkIsOneReadAndWritesOnlyItsRange) {
    fake.addProcess(steem(10, {ramRegion(0x10000000, image)}));
    SteemMemory memory(&fake);
    const std::uint64_t ram = 0x10000000 + kSteemRamOffset;
    for (const RamChunk row : refreshChunks) {
        RamSnapshot snapshot;
        // With 0xAA everywhere, bytes written outside the row show up; zeros in a new snapshot
        // could hide a stray zero.
        std::fill_n(snapshot.data(), kSnapshotSize, 0xAA);
        fake.reads.clear();
        ASSERT_EQ(memory.readChunk(snapshot.data(), row.start, row.length()), 0);
        ASSERT_EQ(fake.reads.size(), 1u);
        // Because of the mirroring, the row's highest Atari address comes first in the emulator.
        // That is row.end - 1, which lies 0xFFFFF - (row.end - 1) bytes into the RAM, the same as
        // kSnapshotSize - row.end.
        EXPECT_EQ(fake.reads[0].first, ram + kSnapshotSize - row.end);
        EXPECT_EQ(fake.reads[0].second, row.length());
        for (std::size_t a = 0; a < kSnapshotSize; ++a) {
            const bool inside = a >= row.start && a < row.end;
            ASSERT_EQ(snapshot.data()[a], inside ? image[a] : 0xAA) << "Atari address " << a;
        }
    }
}

TEST_F(SteemMemoryFake, AnOddChunkKeepsItsMiddleByte) {
    fake.addProcess(steem(10, {ramRegion(0x10000000, image)}));
    SteemMemory memory(&fake);
    RamSnapshot snapshot;
    // Covers 1001 to 1007: turning it around swaps 1001 with 1007, 1002 with 1006 and 1003 with
    // 1005, while 1004 stays where it is. The odd start also shows that rows need no alignment.
    ASSERT_EQ(memory.readChunk(snapshot.data(), 1001, 7), 0);
    EXPECT_TRUE(std::equal(image.begin() + 1001, image.begin() + 1008, snapshot.data() + 1001));
    ASSERT_EQ(memory.readChunk(snapshot.data(), 0xFFFFF, 1), 0);  // the last byte alone
    EXPECT_EQ(snapshot.data()[0xFFFFF], image[0xFFFFF]);
}

TEST_F(SteemMemoryFake, ReadAllThenEveryChunkChangesNothing) {
    fake.addProcess(steem(10, {ramRegion(0x10000000, image)}));
    SteemMemory memory(&fake);
    RamSnapshot snapshot;
    ASSERT_EQ(memory.readAll(snapshot.data()), 0);
    const std::vector<std::uint8_t> before(snapshot.data(), snapshot.data() + kSnapshotSize);
    for (const RamChunk row : refreshChunks) {
        // The snapshot is already turned around when the row arrives. The chunk has to replace its
        // bytes and turn just those; turning more than its own range would reverse good bytes
        // again, which the comparison with the whole image after each row would show.
        ASSERT_EQ(memory.readChunk(snapshot.data(), row.start, row.length()), 0);
        ASSERT_TRUE(std::equal(before.begin(), before.end(), snapshot.data())) << "row at " << row.start;
    }
}

TEST_F(SteemMemoryFake, AChunkOutsideTheRamIsRefused) {
    fake.addProcess(steem(10, {ramRegion(0x10000000, image)}));
    SteemMemory memory(&fake);
    RamSnapshot snapshot;
    fake.reads.clear();
    // 0xFFFF0 + 0x11 is 0x100001, one byte past the end. A length of 0x10 would end exactly at the
    // limit.
    EXPECT_EQ(memory.readChunk(snapshot.data(), 0xFFFF0, 0x11), -1);
    // A length of zero does not excuse a start beyond the RAM. Both calls are refused before the
    // system is asked for anything.
    EXPECT_EQ(memory.readChunk(snapshot.data(), 0x100001, 0), -1);
    EXPECT_TRUE(fake.reads.empty());
}

}  // namespace

}  // namespace overseer
