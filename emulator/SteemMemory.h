#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ProcessAccess.h"

// The link to the STEem emulator running as a separate process: finds the
// emulator's process, opens it for reading (and never anything else), finds
// the emulated Atari RAM in it and copies that RAM, or parts of it, into a
// RamSnapshot, turned around into the Atari's byte order.
//
// States: detached (no process), attached (process open, RAM found), and after
// a reattach that found the process but not its RAM: process open, no RAM
// (reads fail; the next reattach looks again).
class SteemMemory {
 public:
  // Attaches through the system's process access. Throws std::runtime_error
  // "Cannot find or open STEem process." or "Cannot find Atari memory zone in
  // STEem."; no handle is left open then.
  SteemMemory();
  // The same through another process access, which must outlive this object.
  explicit SteemMemory(ProcessAccess* access);
  // The same, also considering processes of the given name, which the player
  // names when the emulator runs under a name of its own (empty: none).
  explicit SteemMemory(std::string extraProcessName);
  SteemMemory(ProcessAccess* access, std::string extraProcessName);
  ~SteemMemory();
  SteemMemory(const SteemMemory&) = delete;
  SteemMemory& operator=(const SteemMemory&) = delete;

  // Opens the first process, in the system's list order, that has a module
  // named "Steem.exe" in any mix of case (the whole name), and keeps it open;
  // leaves no process when there is none.
  void findProcess();
  // Walks the open process's memory from the lowest address up for the first
  // region of the emulator's RAM size that starts with its marker byte, and
  // keeps the RAM image's address; leaves none when there is no such region.
  void locateRam();
  // Closes, then finds the process and its RAM again: 0 when both were found,
  // -1 otherwise. A process found without its RAM stays open.
  int reattach();
  // Closes the process, if open.
  void close();

  // The size of the Atari RAM, and so of a snapshot: 1,048,576.
  unsigned size() const;
  // Copies the whole RAM into the snapshot and turns it around: 0 on success,
  // -1 when not every byte could be copied (then the bytes are not turned).
  int readAll(std::uint8_t* snapshot);
  // The same for Atari addresses start to start + length - 1 only; no other
  // byte of the snapshot is written.
  int readChunk(std::uint8_t* snapshot, unsigned start, unsigned length);

  // What the link is attached to.
  bool hasProcess() const { return process_ != kNoProcess; }
  int processId() const;  // 0 when no process is open
  std::optional<std::uint64_t> ramAddress() const { return ramAddress_; }

 private:
  ProcessAccess* access_;
  // A further process name the player asked for; empty when none.
  std::string extraProcessName_;
  ProcessHandle process_ = kNoProcess;
  // Where the RAM image begins in the emulator's address space.
  std::optional<std::uint64_t> ramAddress_;
};
