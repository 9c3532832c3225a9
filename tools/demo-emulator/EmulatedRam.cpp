#include "tools/demo-emulator/EmulatedRam.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "emulator/AtariSystemVariables.h"
#include "emulator/families/HatariFamily.h"
#include "tools/demo-layouts/AllocatorHeader.h"

namespace overseer {

namespace {

#ifdef _WIN32

// One allocation of exactly the region's size: a region of its own.
std::uint8_t* allocateRegion(std::size_t size, std::uint8_t* = nullptr) {
    void* region = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (region == nullptr) {
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "VirtualAlloc");
    }
    return static_cast<std::uint8_t*>(region);
}

void releaseRegion(std::uint8_t* region, std::size_t) { ::VirtualFree(region, 0, MEM_RELEASE); }

#else

std::size_t pageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// Reserves the region with a guard page on each side, all inaccessible, then
// opens up the middle; near the hint when the hint's place is free.
std::uint8_t* allocateRegion(std::size_t size, std::uint8_t* hint = nullptr) {
    const std::size_t guard = pageSize();
    void* all = ::mmap(hint, size + 2 * guard, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (all == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
    auto* region = static_cast<std::uint8_t*>(all) + guard;
    if (::mprotect(region, size, PROT_READ | PROT_WRITE) != 0) {
        const int error = errno;
        ::munmap(all, size + 2 * guard);
        throw std::system_error(error, std::generic_category(), "mprotect");
    }
    return region;
}

void releaseRegion(std::uint8_t* region, std::size_t size) {
    const std::size_t guard = pageSize();
    ::munmap(region - guard, size + 2 * guard);
}

#endif

// Hatari up to 2.3: the RAM array in the program's zero-initialised data (on
// a page of its own start, as a 16 MiB object lands).
alignas(4096) std::uint8_t staticRam[kHatariStaticArraySize];

}  // namespace

EmulatedRam::EmulatedRam(const MemoryShape& shape, std::uint32_t ramSize) : shape_(&shape), ramSize_(ramSize) {
    if (staticArray()) {
        region_ = staticRam;  // all zeros until served
        return;
    }
    region_ = allocateRegion(regionSize());  // all zeros
    const auto header = allocatorHeader(shape, ramSize_);
    std::copy(header.begin(), header.end(), region_);
    const BlockFront& front = shape.family->front;
    if (front.fill) std::fill_n(region_ + shape.header, front.size, *front.fill);
}

EmulatedRam::~EmulatedRam() {
    if (staticArray()) return;
    releaseRegion(region_, regionSize());
    for (std::uint8_t* copy : copies_) releaseRegion(copy, regionSize());
}

bool EmulatedRam::staticArray() const { return shape_->allocator == MemoryShape::Allocator::StaticData; }

std::uintptr_t EmulatedRam::regionAddress() const { return reinterpret_cast<std::uintptr_t>(region_); }

std::uintptr_t EmulatedRam::blockAddress() const { return regionAddress() + shape_->header; }

void EmulatedRam::serve(std::span<const std::uint8_t> image) {
    const std::size_t length = std::min<std::size_t>(image.size(), ramSize_);
    if (length == 0) return;
    if (shape_->backToFront()) {
        // The last of the bytes lies lowest in the block.
        std::reverse_copy(image.begin(),
                          image.begin() + static_cast<std::ptrdiff_t>(length),
                          region_ + shape_->atariOffset(ramSize_, length - 1));
    } else {
        std::copy_n(image.begin(), length, region_ + shape_->atariOffset(ramSize_, 0));
    }
}

std::uint8_t& EmulatedRam::atari(std::uint32_t address) { return region_[shape_->atariOffset(ramSize_, address)]; }

void EmulatedRam::boot() {
    const auto big = [&](std::uint32_t address) {
        std::uint32_t value = 0;
        for (std::uint32_t i = 0; i < 4; ++i) value = value << 8 | atari(address + i);
        return value;
    };
    if (big(kMemvalidAddress) == kMemvalid) return;
    // Through the Atari's order, whichever way the block keeps it.
    std::array<std::uint8_t, kSystemVariables.length()> bytes{};
    for (std::uint32_t i = 0; i < bytes.size(); ++i) bytes[i] = atari(kSystemVariables.start + i);
    SystemVariables::booted(ramSize_).encode(bytes);
    for (std::uint32_t i = 0; i < bytes.size(); ++i) atari(kSystemVariables.start + i) = bytes[i];
}

void EmulatedRam::setFrameCounter(std::uint32_t frames) {
    for (std::uint32_t i = 0; i < 4; ++i)
        atari(kFrclockAddress + i) = static_cast<std::uint8_t>(frames >> (24 - 8 * i));
}

void EmulatedRam::move(bool leaveCopy) {
    // The program's own array stays where it is.
    if (staticArray()) return;
    // The new region is taken while the old one still stands, so it cannot land
    // where the old one is; asked for well below it, it does not come back to
    // where the one before was either (Linux takes the hint when that place is
    // free). The old place is unmapped: reading it fails. A copy left behind
    // stays, and the new region is asked for well above it.
    constexpr std::uintptr_t kStep = 64u << 20;
    const std::uintptr_t here = regionAddress();
    std::uint8_t* hint = nullptr;
    if (leaveCopy) {
        hint = reinterpret_cast<std::uint8_t*>(here + kStep);
    } else if (here > 2 * kStep) {
        hint = reinterpret_cast<std::uint8_t*>(here - kStep);
    }
    std::uint8_t* next = allocateRegion(regionSize(), hint);
    std::memcpy(next, region_, regionSize());
    if (leaveCopy) {
        copies_.push_back(region_);
    } else {
        releaseRegion(region_, regionSize());
    }
    region_ = next;
}

std::uintptr_t EmulatedRam::copyAddress() const {
    return copies_.empty() ? 0 : reinterpret_cast<std::uintptr_t>(copies_.back()) + shape_->header;
}

}  // namespace overseer
