#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/ContentSearch.h"
#include "emulator/EmulatorLayout.h"
#include "emulator/RamBlock.h"
#include "process/ProcessAccess.h"

// The link to the emulator running as a separate process: finds the
// emulator's process, opens it for reading (and never anything else), finds
// the emulated Atari RAM in it and copies that RAM, or parts of it, into a
// RamSnapshot in the Atari's byte order.
//
// Finding the RAM, in this order:
// 1. the classic STEem rule (SteemRegionRule.h) in the first process, in the
//    system's list order, with a module "Steem.exe": a set-up that worked
//    before any other emulator was known sees no change;
// 2. only when that finds nothing: the RAM block by its content (the Atari's
//    system variables, ContentSearch.h) in each process of a known emulator,
//    in list order, in the layouts of that emulator (STEem's, Hatari's), and
//    in every layout in a process the player named.
//
// States: detached (no process), attached (process open, RAM found), and after
// a look that found an emulator's process but not its RAM: process open, no
// RAM (reads fail; the next reattach looks again).
class SteemMemory {
 public:
  // Attaches through the system's process access. Throws std::runtime_error
  // "Cannot find or open STEem process." (no emulator's process could be
  // opened) or "Cannot find Atari memory zone in STEem." (none held its RAM);
  // no handle is left open then.
  SteemMemory();
  // The same through another process access, which must outlive this object.
  explicit SteemMemory(ProcessAccess* access);
  // The same, also considering processes of the given name (a process or one
  // of its modules, the whole name in any mix of case), which the player names
  // when the emulator runs under a name of its own (empty: none).
  explicit SteemMemory(std::string extraProcessName);
  SteemMemory(ProcessAccess* access, std::string extraProcessName);
  // The same, telling each attach there (nowhere when null) instead of on
  // standard error.
  SteemMemory(ProcessAccess* access, std::string extraProcessName, std::ostream* log);
  ~SteemMemory();
  SteemMemory(const SteemMemory&) = delete;
  SteemMemory& operator=(const SteemMemory&) = delete;

  // Closes, then finds the emulator and its RAM again: 0 when both were
  // found, -1 otherwise. An emulator's process found without its RAM stays
  // open. The search by content reads at most kLookBudget bytes a call and
  // goes on where the last call stopped, so that looking for a block that is
  // not there (yet) costs little on every tick; the constructor's look is
  // whole.
  int reattach();
  static constexpr std::uint64_t kLookBudget = 8 * 1024 * 1024;
  // Closes the process, if open.
  void close();

  // The size of a snapshot: 1,048,576, Atari addresses 0 to 0xFFFFF. An Atari
  // with less RAM leaves the rest zero; of a larger one only these are read.
  unsigned size() const;
  // Copies the whole RAM into the snapshot, in the Atari's order: 0 on
  // success, -1 when not every byte could be copied (then the bytes are left
  // as they came).
  int readAll(std::uint8_t* snapshot);
  // The same for Atari addresses start to start + length - 1 only, with one
  // read; no other byte of the snapshot is written.
  int readChunk(std::uint8_t* snapshot, unsigned start, unsigned length);
  // Whether the RAM is still where it was found: a block found by the
  // system variables must still carry them (the emulator frees and allocates
  // it anew on a cold reset or when a saved state is loaded). False when
  // detached. A block found by the classic rule is not read here: the chunk
  // reads tell.
  bool stillAttached();

  // What the link is attached to.
  bool hasProcess() const { return process_ != kNoProcess; }
  int processId() const;  // 0 when no process is open
  std::optional<std::uint64_t> ramAddress() const;

  struct Attachment {
    std::string processName;
    int processId = 0;
    std::string_view layout;  // "steem-region", "steem" or "hatari"
    std::uint32_t ramSize = 0;
    std::uint64_t address = 0;  // where the RAM image begins
  };
  // The process and RAM block attached to; nothing while the RAM is not found.
  std::optional<Attachment> attachment() const;

  // Where the line that tells each attach goes (standard error unless told
  // otherwise; nowhere when null).
  void setLog(std::ostream* log) { log_ = log; }

 private:
  struct Candidate {
    ProcessHandle handle = kNoProcess;
    int processId = 0;
    std::string name;
    bool steemModule = false;
    std::vector<const EmulatorLayout*> layouts;
  };

  // Looks through the processes and attaches; true when the RAM was found.
  // A bounded look reads at most kLookBudget bytes by content and goes on
  // from where the last one stopped.
  bool attach(bool bounded);
  // The layouts that claim a process of this name with these modules.
  std::vector<const EmulatorLayout*> layoutsFor(std::string_view name,
                                                const std::vector<std::string>& modules) const;
  // Keeps one candidate's handle open as the process, closes the others.
  void keep(std::size_t index);
  void tellAttach() const;

  ProcessAccess* access_;
  // A further process name the player asked for; empty when none.
  std::string extraProcessName_;
  ProcessHandle process_ = kNoProcess;
  std::string processName_;
  // Processes of known emulators opened during a look.
  std::vector<Candidate> candidates_;
  // Whether a look opened an emulator's process at all.
  bool sawEmulator_ = false;
  // Processes looked at before and found to be no emulator's, by process id,
  // with the start time and name they had: a look passes over them while
  // both stay the same (a process that changes its name, as one does when it
  // starts another program or when Wine loads the emulator into it, is looked
  // at again; a newcomer under a reused id has another start time).
  struct Known {
    std::uint64_t startTime = 0;
    std::string name;
  };
  std::map<int, Known> known_;

  // Where a bounded search by content goes on: in which process, where.
  struct Sweep {
    int processId = 0;
    SearchCursor cursor;
  };
  std::optional<Sweep> sweep_;
  // Where the RAM lies; none until found.
  std::optional<RamBlock> block_;
  std::ostream* log_;
};
