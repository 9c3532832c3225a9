// The stand-in must behave like the system where the link relies on it.

#include <gtest/gtest.h>

#include "process/fake/FakeProcessAccess.h"

namespace overseer {

namespace {

FakeProcessAccess::Process process(int id) {
    FakeProcessAccess::Process p;
    p.processId = id;
    p.name = "p" + std::to_string(id);
    p.modules = {"p.exe"};
    // The regions are given out of address order, and each holds fewer bytes than its size: four
    // at 0x3000 and one at 0x1000, both 0x1000 long.
    p.regions = {{0x3000, 0x1000, {1, 2, 3, 4}}, {0x1000, 0x1000, {9}}};
    return p;
}

TEST(FakeProcessAccess, ListsInAscendingIdAndCountsHandles) {
    FakeProcessAccess fake;
    // Added in descending id, so insertion order cannot pass for the sorted list.
    fake.addProcess(process(30));
    fake.addProcess(process(10));
    const auto list = fake.processes();
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].processId, 10);
    EXPECT_EQ((*list)[1].name, "p30");
    const ProcessHandle a = fake.open(10);
    const ProcessHandle b = fake.open(30);
    EXPECT_NE(a, b);
    EXPECT_EQ(fake.processId(b), 30);
    EXPECT_EQ(fake.openHandles(), 2u);
    fake.close(a);
    // The second close of the same handle must leave b open and be counted as stray.
    fake.close(a);
    EXPECT_EQ(fake.openHandles(), 1u);
    EXPECT_EQ(fake.strayCloses, 1u);
}

TEST(FakeProcessAccess, GapsAreFreeRegionsAndAWalkAdvances) {
    FakeProcessAccess fake;
    fake.addProcess(process(1));
    const ProcessHandle h = fake.open(1);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> walk;
    for (std::uint64_t a = 0; a < fake.highestAddress();) {
        const auto r = fake.region(h, a);
        ASSERT_TRUE(r.has_value());
        walk.emplace_back(r->base, r->size);
        // Stepping to each region's end covers the space without overlap; a region of size zero
        // would keep the loop here forever.
        a = r->base + r->size;
    }
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected{
        {0, 0x1000}, {0x1000, 0x1000}, {0x2000, 0x1000}, {0x3000, 0x1000}, {0x4000, fake.highest + 1 - 0x4000}};
    EXPECT_EQ(walk, expected);
    fake.process(1).failingQueries = {0x2000};
    EXPECT_FALSE(fake.region(h, 0x2000).has_value());
}

TEST(FakeProcessAccess, ReadsStopWhereTheBytesEndAndNothingReachesAnEndedProcess) {
    FakeProcessAccess fake;
    fake.addProcess(process(1));
    const ProcessHandle h = fake.open(1);
    std::uint8_t buffer[8] = {};
    // Eight bytes are asked for from the second of four, so 2, 3 and 4 arrive and the count is 3.
    EXPECT_EQ(fake.read(h, 0x3001, buffer, 8), 3u);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(fake.read(h, 0x2000, buffer, 8), 0u);  // free space
    fake.endProcess(1);
    // The id is in use again, but the old handle stays tied to the ended process; only a fresh
    // open reaches the new one.
    fake.addProcess(process(1));
    EXPECT_EQ(fake.read(h, 0x3000, buffer, 1), 0u);
    EXPECT_FALSE(fake.modules(h).has_value());
    const ProcessHandle again = fake.open(1);
    EXPECT_EQ(fake.read(again, 0x3000, buffer, 1), 1u);
}

}  // namespace

}  // namespace overseer
