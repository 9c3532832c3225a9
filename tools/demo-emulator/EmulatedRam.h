#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/demo-layouts/MemoryShape.h"

namespace overseer {

// The emulated Atari RAM laid out in this process's memory as one emulator's
// build lays it out (its MemoryShape): a region of its own holding the allocator's
// header and then the RAM block. On Linux an inaccessible page on each side
// keeps the kernel from merging the region with a neighbouring mapping, so it
// stays one region of exactly its own size; on Windows the region is one
// allocation of its own.
class EmulatedRam {
public:
    // Allocates the region: the header, the block with its guard, an Atari RAM
    // of zeros (no operating system has run). Throws std::system_error when it
    // cannot.
    EmulatedRam(const MemoryShape& shape, std::uint32_t ramSize);
    ~EmulatedRam();
    EmulatedRam(const EmulatedRam&) = delete;
    EmulatedRam& operator=(const EmulatedRam&) = delete;

    const MemoryShape& shape() const { return *shape_; }
    std::uint32_t ramSize() const { return ramSize_; }
    std::size_t regionSize() const { return shape_->regionSize(ramSize_); }
    // Where the region, and the block in it, start in this process.
    std::uintptr_t regionAddress() const;
    std::uintptr_t blockAddress() const;

    // Puts the image in (byte i is Atari address i) as far as the RAM reaches;
    // the RAM beyond the image keeps what it holds.
    void serve(std::span<const std::uint8_t> image);
    // Puts the operating system's variables of this RAM size in, as a booted
    // Atari has them, unless memvalid already stands there. Written straight
    // into the block, so that no other copy of a booted RAM lies in this
    // process for a search by content to find.
    void boot();
    // Sets the operating system's frame counter (_frclock), as its vertical
    // blank handler keeps it.
    void setFrameCounter(std::uint32_t frames);
    // Frees the block and allocates it anew at another address, keeping what it
    // holds, as an emulator does on a cold reset or when it loads a saved state.
    // Reading the old place fails then. With leaveCopy the old block stays
    // where it was, as it was, as an allocator that keeps the memory it got
    // back leaves it (a stale copy that never changes again), and the new one
    // is asked for above it, so that a search by address meets the copy first.
    void move(bool leaveCopy = false);
    // Where the last move left the old block (with leaveCopy), or 0.
    std::uintptr_t copyAddress() const;

private:
    // Hatari up to 2.3: the program's own array, never allocated or freed.
    bool staticArray() const;
    std::uint8_t& atari(std::uint32_t address);

    const MemoryShape* shape_;
    std::uint32_t ramSize_;
    std::uint8_t* region_ = nullptr;
    // The regions moves left behind, released with this one.
    std::vector<std::uint8_t*> copies_;
};

}  // namespace overseer
