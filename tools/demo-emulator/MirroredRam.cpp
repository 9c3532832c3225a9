#include "tools/demo-emulator/MirroredRam.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32

// Windows: one allocation of exactly the region's size, as STEem's own is. (A
// heap block of that size lies in a larger region there.)
MirroredRam::MirroredRam() {
  void* region = ::VirtualAlloc(nullptr, kSteemRegionSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (region == nullptr) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "VirtualAlloc");
  }
  region_ = static_cast<std::uint8_t*>(region);
  region_[0] = kSteemRegionMarker;
}

MirroredRam::~MirroredRam() { ::VirtualFree(region_, 0, MEM_RELEASE); }

#else

namespace {

std::size_t pageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

}  // namespace

MirroredRam::MirroredRam() {
  // Reserve the region with a guard page on each side, all inaccessible, then
  // open up the middle.
  const std::size_t guard = pageSize();
  void* all = ::mmap(nullptr, kSteemRegionSize + 2 * guard, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (all == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
  auto* region = static_cast<std::uint8_t*>(all) + guard;
  if (::mprotect(region, kSteemRegionSize, PROT_READ | PROT_WRITE) != 0) {
    const int error = errno;
    ::munmap(all, kSteemRegionSize + 2 * guard);
    throw std::system_error(error, std::generic_category(), "mprotect");
  }
  region_ = region;
  region_[0] = kSteemRegionMarker;
}

MirroredRam::~MirroredRam() {
  const std::size_t guard = pageSize();
  ::munmap(region_ - guard, kSteemRegionSize + 2 * guard);
}

#endif

std::uintptr_t MirroredRam::regionAddress() const {
  return reinterpret_cast<std::uintptr_t>(region_);
}

void MirroredRam::serve(std::span<const std::uint8_t> image) {
  if (image.size() != kAtariRamSize) throw std::length_error("not a whole Atari RAM image");
  write(0, image);
}

void MirroredRam::write(std::uint32_t atariAddress, std::span<const std::uint8_t> bytes) {
  if (atariAddress > kAtariRamSize || bytes.size() > kAtariRamSize - atariAddress) {
    throw std::out_of_range("write beyond the Atari RAM");
  }
  if (bytes.empty()) return;
  // The last of the bytes lies lowest in the region.
  std::uint8_t* ram = region_ + kSteemRamOffset;
  std::reverse_copy(bytes.begin(), bytes.end(), ram + mirroredOffset(atariAddress + bytes.size() - 1));
}
