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
#include "emulator/LinkClock.h"
#include "emulator/RamBlock.h"
#include "process/ProcessAccess.h"

namespace overseer {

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
// Live beats stale: an emulator that allocates its RAM anew (a cold reset, a
// saved state loaded) can leave the old block behind as it was, system
// variables and all, and that copy never changes again. So when one process
// holds more than one block, each is read twice, kLiveGap apart, and the
// first whose bytes changed (the operating system's frame counter, or the
// game's own ranges) wins; the lowest address decides only among blocks that
// all stand still. While attached to a block found by content that has not
// changed for kStillFor, each tick's check makes a bounded look every
// kStillLookEvery for another block of the process that does change, and moves
// to it. A block that stands still is never taken for the emulator going
// away: a paused emulator, or a game that runs the vertical blank without the
// operating system, stops the counter too.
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
    // The same with a clock of the caller's (which must outlive this object).
    SteemMemory(ProcessAccess* access, std::string extraProcessName, std::ostream* log, LinkClock* clock);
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
    // Two vertical blanks at 50 Hz: the frame counter of a running operating
    // system has advanced between two reads this far apart.
    static constexpr std::chrono::milliseconds kLiveGap{40};
    static constexpr int kLiveGaps = 3;
    static constexpr std::chrono::seconds kStillFor{10};
    static constexpr std::chrono::seconds kStillLookEvery{2};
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
    // reads tell. While the block has stood still for kStillFor this is also
    // where the link looks for a live block beside it (see above).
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
    std::vector<const EmulatorLayout*> layoutsFor(std::string_view name, const std::vector<std::string>& modules) const;
    // Keeps one candidate's handle open as the process, closes the others.
    void keep(std::size_t index);
    // Takes the block as the one attached to and tells it.
    void take(const RamBlock& block);
    void tellAttach() const;
    // Of blocks in ascending address order, the first whose bytes change
    // between reads kLiveGap apart (up to kLiveGaps times); nothing when all
    // stand still.
    std::optional<std::size_t> firstLive(ProcessHandle process, const std::vector<RamBlock>& blocks);
    // Of the blocks, the live one, else the lowest.
    const RamBlock& liveOrLowest(ProcessHandle process, const std::vector<RamBlock>& blocks);
    // Notes the bytes of one watched range of the attached block (the system
    // variables, or a refresh row): a change restarts the still time.
    void watch(std::size_t range, const std::uint8_t* bytes, std::size_t length);
    // The bounded look for a live block beside a still one.
    void lookWhileStill();

    ProcessAccess* access_;
    // A further process name the player asked for; empty when none.
    std::string extraProcessName_;
    ProcessHandle process_ = kNoProcess;
    std::string processName_;
    // The layouts of the process attached to.
    std::vector<const EmulatorLayout*> layouts_;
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
    LinkClock* clock_;

    // Whether the attached block changes: a digest of each watched range as
    // last read (the system variables, then each refresh row), and when one
    // last changed.
    std::vector<std::optional<std::uint64_t>> digests_;
    LinkClock::TimePoint lastChange_{};
    // The look while still: when it last ran, and where it goes on.
    std::optional<LinkClock::TimePoint> lastStillLook_;
    SearchCursor stillCursor_;
};

}  // namespace overseer
