#include "process/fake/FakeProcessAccess.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace overseer {

FakeProcessAccess::Process& FakeProcessAccess::addProcess(Process process) {
    const int id = process.processId;
    if (mark) ++*mark;
    processes_.insert_or_assign(id, Running{std::move(process), nextSerial_++});
    return processes_.at(id).process;
}

void FakeProcessAccess::endProcess(int processId) { processes_.erase(processId); }

FakeProcessAccess::Process& FakeProcessAccess::process(int processId) {
    const auto it = processes_.find(processId);
    if (it == processes_.end()) throw std::logic_error("no such fake process");
    return it->second.process;
}

std::optional<std::vector<ProcessEntry>> FakeProcessAccess::processes() {
    ++lists;
    if (listFails) return std::nullopt;
    std::vector<ProcessEntry> list;
    for (const auto& [id, running] : processes_) {
        list.push_back({id, running.process.name, running.process.startTime});
    }
    return list;
}

ProcessHandle FakeProcessAccess::open(int processId) {
    const auto it = processes_.find(processId);
    if (it == processes_.end() || !it->second.process.canOpen) return kNoProcess;
    const ProcessHandle handle = nextHandle_++;
    handles_[handle] = Opened{processId, it->second.serial};
    return handle;
}

FakeProcessAccess::Process* FakeProcessAccess::reach(ProcessHandle process) {
    const auto handle = handles_.find(process);
    if (handle == handles_.end()) return nullptr;
    // A handle stays bound to the process it was opened for: once that process
    // has ended, a newcomer under the same id is not reached through it.
    const auto it = processes_.find(handle->second.processId);
    if (it == processes_.end() || it->second.serial != handle->second.serial) return nullptr;
    return &it->second.process;
}

int FakeProcessAccess::processId(ProcessHandle process) {
    const auto handle = handles_.find(process);
    return handle == handles_.end() ? 0 : handle->second.processId;
}

std::optional<std::vector<std::string>> FakeProcessAccess::modules(ProcessHandle process) {
    const Process* p = reach(process);
    ++moduleLists;
    if (p == nullptr || p->modulesFail) return std::nullopt;
    return p->modules;
}

std::optional<MemoryRegion> FakeProcessAccess::region(ProcessHandle process, std::uint64_t address) {
    const Process* p = reach(process);
    if (p == nullptr || p->failingQueries.count(address) != 0) return std::nullopt;
    return locate(*p, address);
}

bool FakeProcessAccess::covered(const Process& p, std::uint64_t address, std::size_t length) const {
    // Every byte in a readable private mapping (neighbouring ones joined): a
    // read of free space, of memory that cannot be read or of shared memory or
    // a file's image counts as outside, even where the system would copy it.
    std::uint64_t at = address;
    std::uint64_t left = length;
    for (;;) {
        const auto r = std::find_if(p.regions.begin(), p.regions.end(), [at](const Region& region) {
            return at >= region.base && at - region.base < region.size;
        });
        if (r == p.regions.end() || !r->readable || !r->privateMemory) return false;
        const std::uint64_t room = r->base + r->size - at;
        if (left <= room) return true;
        at += room;
        left -= room;
    }
}

std::optional<MemoryRegion> FakeProcessAccess::locate(const Process& p, std::uint64_t address) const {
    // The region that holds the address, or the free space between the regions
    // around it.
    std::uint64_t gapStart = 0;
    std::uint64_t gapEnd = highest == UINT64_MAX ? highest : highest + 1;
    for (const Region& r : p.regions) {
        if (address >= r.base && address - r.base < r.size) {
            MemoryRegion region;
            region.base = r.base;
            region.size = r.size;
            region.readable = r.readable;
            region.privateMemory = r.privateMemory;
            region.path = r.path;
            return region;
        }
        if (r.base + r.size <= address) gapStart = std::max(gapStart, r.base + r.size);
        if (r.base > address) gapEnd = std::min(gapEnd, r.base);
    }
    if (address >= gapEnd) return std::nullopt;
    MemoryRegion gap;
    gap.base = gapStart;
    gap.size = gapEnd - gapStart;
    return gap;
}

std::size_t FakeProcessAccess::read(ProcessHandle process, std::uint64_t address, void* buffer, std::size_t length) {
    if (recordReads) reads.emplace_back(address, length);
    bytesRead += length;
    Process* p = reach(process);
    if (p == nullptr) return 0;
    if (length > 0 && !covered(*p, address, length)) ++outsideReads;
    for (Region& r : p->regions) {
        const bool reaches = r.base >= address ? r.base - address < length : address - r.base < r.size;
        if (r.onRead && reaches) r.onRead(r);
    }
    // As the system does, a copy runs on into a neighbouring region while the
    // bytes go on.
    std::size_t copied = 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (copied < length) {
        const std::uint64_t at = address + copied;
        const auto r = std::find_if(p->regions.begin(), p->regions.end(), [at](const Region& region) {
            return at >= region.base && at - region.base < region.size;
        });
        if (r == p->regions.end()) break;
        const std::uint64_t offset = at - r->base;
        const std::uint64_t available = std::min<std::uint64_t>(r->bytes.size(), r->size);
        if (offset >= available) break;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length - copied, available - offset));
        std::memcpy(out + copied, r->bytes.data() + offset, n);
        copied += n;
        if (offset + n < r->size) break;  // the region's bytes ended before the region did
    }
    return copied;
}

void FakeProcessAccess::close(ProcessHandle process) {
    if (handles_.erase(process) == 0) ++strayCloses;
}

}  // namespace overseer
