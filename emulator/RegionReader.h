#pragma once

#include <cstddef>
#include <cstdint>

#include "process/ProcessAccess.h"

namespace overseer {

// Reads from one region of another process and nowhere else: a read that
// would reach outside the region is refused before the system is asked, and
// only a copy of every byte asked for counts.
class RegionReader {
public:
    RegionReader(ProcessAccess& access, ProcessHandle process, const MemoryRegion& region)
        : access_(access), process_(process), base_(region.base), size_(region.size) {}

    std::uint64_t base() const { return base_; }
    // The address lies in the region and length bytes from it do too.
    bool holds(std::uint64_t address, std::uint64_t length) const {
        return address >= base_ && address - base_ <= size_ && length <= size_ - (address - base_);
    }
    bool read(std::uint64_t address, void* buffer, std::size_t length) {
        return holds(address, length) && access_.read(process_, address, buffer, length) == length;
    }

private:
    ProcessAccess& access_;
    ProcessHandle process_;
    std::uint64_t base_;
    std::uint64_t size_;
};

}  // namespace overseer
