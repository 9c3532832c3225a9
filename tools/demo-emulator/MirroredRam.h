#pragma once

#include <cstdint>
#include <span>

#include "emulator/SteemLayout.h"

// The emulated Atari RAM laid out as STEem lays it out: a memory region of
// exactly kSteemRegionSize bytes whose first byte is kSteemRegionMarker, with
// the 1 MiB image kSteemRamOffset bytes in, stored back to front. An
// inaccessible page on each side keeps the kernel from merging the region with
// a neighbouring mapping, so it stays one region of exactly its own size.
class MirroredRam {
 public:
  // Maps the region, all zeros but the marker (an Atari RAM of zeros: no game
  // running). Throws std::system_error when it cannot.
  MirroredRam();
  ~MirroredRam();
  MirroredRam(const MirroredRam&) = delete;
  MirroredRam& operator=(const MirroredRam&) = delete;

  // Where the region starts in this process.
  std::uintptr_t regionAddress() const;

  // Puts the whole image in: byte i of it is Atari address i. It must be
  // exactly the size of the Atari RAM.
  void serve(std::span<const std::uint8_t> image);
  // Changes the Atari bytes from atariAddress on (they must lie in the RAM).
  void write(std::uint32_t atariAddress, std::span<const std::uint8_t> bytes);

 private:
  std::uint8_t* region_ = nullptr;
};
