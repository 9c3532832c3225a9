#include "emulator/SteemMemory.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "emulator/RamSnapshot.h"
#include "emulator/SteemLayout.h"

namespace {

// The emulator's executable, as the system names its module.
constexpr std::string_view kSteemModule = "Steem.exe";

// The whole name must match, letter by letter, upper and lower case alike.
bool isSteemModule(std::string_view name) {
  return std::equal(name.begin(), name.end(), kSteemModule.begin(), kSteemModule.end(),
                    [](char a, char b) {
                      return std::toupper(static_cast<unsigned char>(a)) ==
                             std::toupper(static_cast<unsigned char>(b));
                    });
}

// How many bytes of a region's start the walk reads; only the first is looked at.
constexpr std::size_t kRegionProbe = 10;

}  // namespace

SteemMemory::SteemMemory() : SteemMemory(&systemProcessAccess()) {}

SteemMemory::SteemMemory(std::string extraProcessName)
    : SteemMemory(&systemProcessAccess(), std::move(extraProcessName)) {}

SteemMemory::SteemMemory(ProcessAccess* access) : SteemMemory(access, std::string()) {}

SteemMemory::SteemMemory(ProcessAccess* access, std::string extraProcessName)
    : access_(access), extraProcessName_(std::move(extraProcessName)) {
  findProcess();
  if (process_ == kNoProcess) throw std::runtime_error("Cannot find or open STEem process.");
  locateRam();
  if (!ramAddress_) {
    close();
    throw std::runtime_error("Cannot find Atari memory zone in STEem.");
  }
}

SteemMemory::~SteemMemory() { close(); }

void SteemMemory::findProcess() {
  close();
  const auto list = access_->processes();
  if (!list) return;
  for (const ProcessEntry& entry : *list) {
    const ProcessHandle handle = access_->open(entry.processId);
    if (handle == kNoProcess) continue;
    const auto modules = access_->modules(handle);
    if (modules && std::any_of(modules->begin(), modules->end(),
                               [](const std::string& m) { return isSteemModule(m); })) {
      process_ = handle;
      return;
    }
    access_->close(handle);
  }
}

void SteemMemory::locateRam() {
  ramAddress_.reset();
  if (process_ == kNoProcess) return;
  const std::uint64_t highest = access_->highestAddress();
  std::uint64_t address = 0;
  while (address < highest && !ramAddress_) {
    // A failed query ends the walk: asking again would ask about the same
    // address, and there is no region size to skip ahead by.
    const auto region = access_->region(process_, address);
    if (!region) break;
    if (region->size == kSteemRegionSize) {
      std::uint8_t head[kRegionProbe];
      if (access_->read(process_, address, head, sizeof head) == sizeof head &&
          head[0] == kSteemRegionMarker) {
        ramAddress_ = address + kSteemRamOffset;
      }
    }
    const std::uint64_t next = region->base + region->size;
    if (next <= address) break;  // a region that does not reach past the address
    address = next;
  }
}

int SteemMemory::reattach() {
  close();
  findProcess();
  if (process_ == kNoProcess) return -1;
  locateRam();
  return ramAddress_ ? 0 : -1;
}

void SteemMemory::close() {
  if (process_ == kNoProcess) return;
  access_->close(process_);
  process_ = kNoProcess;
}

int SteemMemory::processId() const {
  return process_ == kNoProcess ? 0 : access_->processId(process_);
}

unsigned SteemMemory::size() const { return kAtariRamSize; }

int SteemMemory::readAll(std::uint8_t* snapshot) {
  if (process_ == kNoProcess || !ramAddress_) return -1;
  if (access_->read(process_, *ramAddress_, snapshot, kAtariRamSize) != kAtariRamSize) return -1;
  // The emulator keeps the RAM back to front.
  std::reverse(snapshot, snapshot + kAtariRamSize);
  return 0;
}

int SteemMemory::readChunk(std::uint8_t* snapshot, unsigned start, unsigned length) {
  if (process_ == kNoProcess || !ramAddress_) return -1;
  if (start > kAtariRamSize || length > kAtariRamSize - start) return -1;
  // Atari bytes start + length - 1 down to start lie upwards from here.
  const std::uint64_t from = *ramAddress_ + kAtariRamSize - start - length;
  if (access_->read(process_, from, snapshot + start, length) != length) return -1;
  std::reverse(snapshot + start, snapshot + start + length);
  return 0;
}
