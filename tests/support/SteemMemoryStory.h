#pragma once

// The emulator link against a real demo emulator, told the same way on every
// platform: it attaches and copies the served image, sees a change through its
// chunk reads, keeps the last picture when the emulator goes away and finds
// it again once it is back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "emulator/RamSnapshot.h"
#include "emulator/families/SteemFamily.h"
#include "emulator/SteemMemory.h"
#include "process/ProcessAccess.h"
#include "support/DemoEmulator.h"
#include "support/DemoLayouts.h"
#include "support/FilteredProcessAccess.h"

namespace overseer::demo {

// The system's process access with the process list cut down to the
// processes a test names; it remembers the handles it gave out.
class OnlyTheseProcesses final : public FilteredProcessAccess {
public:
    OnlyTheseProcesses()
        : FilteredProcessAccess([this](const ProcessEntry& e) { return processIds.count(e.processId) != 0; }) {}

    std::set<int> processIds;
    std::vector<ProcessHandle> opened;

    ProcessHandle open(int processId) override {
        const ProcessHandle handle = FilteredProcessAccess::open(processId);
        if (handle != kNoProcess) opened.push_back(handle);
        return handle;
    }
};

inline std::vector<std::uint8_t> randomImage(unsigned seed) {
    std::vector<std::uint8_t> image(kSnapshotSize);
    std::mt19937 random(seed);
    for (auto& b : image) b = static_cast<std::uint8_t>(random());
    return image;
}

inline bool snapshotHolds(const RamSnapshot& snapshot, const std::vector<std::uint8_t>& image) {
    return std::equal(image.begin(), image.end(), snapshot.data());
}

// What the link says it found in a demo emulator of this layout and RAM size
// whose block lies at block: the classic rule for the classic region of 1 MiB,
// the content search for every other.
inline void expectAttachment(const SteemMemory& memory, const MemoryShape& shape, std::uint32_t ramSize,
                             std::uint64_t block) {
    const auto found = memory.attachment();
    ASSERT_TRUE(found);
    const bool classicRule = classicHeap(shape) && ramSize == 0x100000;
    EXPECT_EQ(found->layout, classicRule ? "steem-region" : shape.family->reportedName);
    EXPECT_EQ(found->ramSize, ramSize);
    // The RAM image begins after STEem's guard, at Hatari's block.
    EXPECT_EQ(found->address, block + shape.family->front.size);
}

// The whole story, over the process access given; admit(pid) lets each
// emulator it starts into that access's list (when it has one).
inline void attachCopyChangeRestart(ProcessAccess& access, const std::function<void(int)>& admit, unsigned seed) {
    TempDir dir;
    const std::vector<std::uint8_t> image = randomImage(seed);
    RamImageFile file(dir, image);
    RamSnapshot snapshot;

    // 1. Attach and copy.
    auto emulator = std::make_unique<Emulator>(std::vector<std::string>{file.path()});
    admit(emulator->pid());
    SteemMemory memory(&access);
    EXPECT_EQ(memory.processId(), emulator->pid());
    EXPECT_EQ(memory.ramAddress(), emulator->region() + kSteemRamOffset);
    ASSERT_EQ(memory.readAll(snapshot.data()), 0);
    EXPECT_TRUE(snapshotHolds(snapshot, servedImage(image)));

    // 2. The game starts: its signature, a variable and the station's name
    // change, and a byte outside every chunk.
    std::vector<std::uint8_t> changed = image;
    std::memcpy(changed.data() + 626, "RATT-DOS", 8);
    changed[0x1B400] ^= 0xFF;
    changed[0x1F3FF] ^= 0xFF;
    std::memcpy(changed.data() + 198398, "STATION", 7);
    changed[0x50000] ^= 0xFF;
    file.write(changed);
    const auto chunksHoldTheChange = [&] {
        for (const RamChunk row : refreshChunks) {
            if (memory.readChunk(snapshot.data(), row.start, row.length()) != 0) return false;
        }
        return std::equal(changed.begin() + 626, changed.begin() + 634, snapshot.data() + 626) &&
               snapshot.data()[0x1B400] == changed[0x1B400] && snapshot.data()[0x1F3FF] == changed[0x1F3FF] &&
               std::memcmp(snapshot.data() + 198398, "STATION", 7) == 0;
    };
    ASSERT_TRUE(waitFor(chunksHoldTheChange));
    // Every chunk is exactly what the file holds now; the rest is as copied before.
    for (const RamChunk row : refreshChunks) {
        EXPECT_TRUE(std::equal(changed.begin() + row.start, changed.begin() + row.end, snapshot.data() + row.start));
    }
    EXPECT_EQ(snapshot.data()[0x50000], image[0x50000]);
    // The emulator may still be writing the rest of the new image.
    ASSERT_TRUE(
        waitFor([&] { return memory.readAll(snapshot.data()) == 0 && snapshotHolds(snapshot, servedImage(changed)); }));

    // 3. Gone: reads fail, the last picture stays, a reattach finds nothing.
    emulator->stop();
    EXPECT_EQ(memory.readAll(snapshot.data()), -1);
    EXPECT_EQ(memory.readChunk(snapshot.data(), refreshChunks[0].start, refreshChunks[0].length()), -1);
    EXPECT_TRUE(snapshotHolds(snapshot, servedImage(changed)));
    EXPECT_EQ(memory.reattach(), -1);
    EXPECT_FALSE(memory.hasProcess());

    // 4. Back with other content: found again and copied.
    const std::vector<std::uint8_t> next = randomImage(seed + 1);
    file.write(next);
    emulator = std::make_unique<Emulator>(std::vector<std::string>{file.path()});
    admit(emulator->pid());
    EXPECT_EQ(memory.reattach(), 0);
    EXPECT_EQ(memory.processId(), emulator->pid());
    EXPECT_EQ(memory.ramAddress(), emulator->region() + kSteemRamOffset);
    ASSERT_EQ(memory.readAll(snapshot.data()), 0);
    EXPECT_TRUE(snapshotHolds(snapshot, servedImage(next)));
}

}  // namespace overseer::demo
