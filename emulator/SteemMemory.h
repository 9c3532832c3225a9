#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/ContentSearch.h"
#include "emulator/EmulatorFamilies.h"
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
// 1. the classic STEem rule (families/SteemFamily.h) in the first process, in
//    the system's list order, with a module "Steem.exe": the shape STEem has
//    always had, so it is tried before any search;
// 2. only when that finds nothing: the RAM block by its content (the Atari's
//    system variables, ContentSearch.h) in each process of a known emulator,
//    in list order, by the rules of the families that claim it
//    (EmulatorFamilies.h).
// When the player pins the emulator (a process name, or a process id given as
// digits), only that process, or the processes of that name, are looked at,
// by both rules and by every family's; no other emulator is ever taken.
//
// Live beats stale: an emulator that allocates its RAM anew (a cold reset, a
// saved state loaded) can leave the old block behind as it was, system
// variables and all, and that copy never changes again. The link never waits
// to tell them apart: when a look meets more than one block in a process, or
// met one before it had searched the whole process, it takes the lowest block
// met and notes the bytes of each (the operating system's frame counter, the
// game's own ranges); on the following ticks it reads them again (at least
// kLiveGap later), goes on searching the rest of the process, kLookBudget a
// tick, and moves to the first block whose bytes changed. While attached to a
// block found by content that has not changed for kStillFor, the same survey
// starts again every kStillLookEvery. A block that stands still is never taken
// for the emulator going away: a paused emulator, or a game that runs the
// vertical blank without the operating system, stops the counter too.
//
// While no emulator is there, a tick lists the processes only when one may
// have been created since (the process access's creation mark), and for a
// few ticks after that (a newcomer may rename itself when it starts the
// emulator's program), or once every kListEvery looks; every
// kListWhileHostEvery looks while a host runs that may load an emulator
// later (RetroArch, whose core the player loads from its menu), which is
// looked at again on each list.
//
// States: detached (no process), attached (process open, RAM found), and after
// a look that found an emulator's process but not its RAM: process open, no
// RAM (reads fail; the next reattach looks again).
class SteemMemory {
public:
    // Attaches through the system's process access, for a program that reads
    // once: it settles on the live block (see settle). Throws std::runtime_error
    // "Cannot find or open STEem process." (no emulator's process could be
    // opened) or "Cannot find Atari memory zone in STEem." (none held its RAM);
    // no handle is left open then.
    SteemMemory();
    // Through another process access, which must outlive this object; these
    // never wait: the ticks that follow tell the live block.
    explicit SteemMemory(ProcessAccess* access);
    // The same, pinned to the emulator the player names (empty: none): a
    // process id written in decimal digits (that very process), or a name
    // (every process of that name or with a module of that name, the whole name
    // in any mix of case). Nothing else is ever attached to.
    explicit SteemMemory(std::string pinnedProcess);
    SteemMemory(ProcessAccess* access, std::string pinnedProcess);
    // The same, telling each attach there (nowhere when null) instead of on
    // standard error.
    SteemMemory(ProcessAccess* access, std::string pinnedProcess, std::ostream* log);
    // The same with a clock of the caller's (which must outlive this object).
    SteemMemory(ProcessAccess* access, std::string pinnedProcess, std::ostream* log, LinkClock* clock);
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
    // While no emulator is there: the looks that still list the processes
    // after the creation mark last moved, and the most looks between two lists.
    static constexpr int kListAfterNewcomer = 4;
    static constexpr int kListEvery = 120;
    // The most looks between two lists while a process that may load an
    // emulator later (a host, see EmulatorFamily::hostPrefixes) runs.
    static constexpr int kListWhileHostEvery = 4;

    // For a program that reads once (a tool, not the windows' loop): when the
    // look met more than one candidate block, waits for the survey (up to
    // kLiveGaps times kLiveGap) so that the live block is the one attached.
    void settle();
    // Whether the attached block is still being compared with others met
    // beside it, or the rest of its process searched.
    bool surveying() const { return survey_.has_value(); }
    // Closes the process, if open.
    void close();

    // The size of a snapshot: 1,048,576, Atari addresses 0 to 0xFFFFF. An Atari
    // with less RAM leaves the rest zero; of a larger one only these are read.
    unsigned size() const;
    // Copies the whole RAM into the snapshot, in the Atari's order: 0 on
    // success, -1 when not every byte could be copied (then the bytes are left
    // as they came, and the link no longer counts as attached: stillAttached
    // says false until a whole copy succeeds, so the refresh cycle looks
    // again).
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
        std::string_view layout;  // "steem-region", or the reported name of the family whose block it is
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
        // The classic rule one of its modules marks it for; null when none.
        const ClassicRule* classic = nullptr;
        std::vector<const EmulatorFamily*> families;
    };
    // What a look made of one listed process.
    enum class Lookup : std::uint8_t {
        PassedOver,  // no emulator's, or not the one pinned
        Candidate,   // an emulator's process, opened: added to candidates_
        Attached,    // its classic rule found the RAM: attached
    };

    // Looks through the processes and attaches; true when the RAM was found.
    // A bounded look reads at most kLookBudget bytes by content and goes on
    // from where the last one stopped.
    bool attach(bool bounded);
    // The steps of a look: whether the processes may be listed now (while no
    // emulator is there, not on every look); forgetting the processes no longer
    // listed; one listed process looked at; the search by content in the
    // candidates.
    bool mayList(bool bounded);
    void forgetUnlisted(const std::vector<ProcessEntry>& list);
    Lookup lookAt(const ProcessEntry& entry, bool& classicTried);
    bool searchCandidates(bool bounded);
    // The families that claim a process of this name with these modules.
    std::vector<const EmulatorFamily*> familiesFor(std::string_view name,
                                                   const std::vector<std::string>& modules) const;
    // Keeps one candidate's handle open as the process, closes the others.
    void keep(std::size_t index);
    // Takes the block as the one attached to and tells it.
    void take(const RamBlock& block);
    void tellAttach() const;
    // Whether a process of this name with these modules (or this entry, for a
    // pinned id) is the one the player pinned; true when nothing is pinned.
    bool pinned(const ProcessEntry& entry, const std::vector<std::string>& modules) const;
    bool mayBePinned(const ProcessEntry& entry);
    // Starts a survey of the attached block beside these others (the blocks a
    // look met), going on searching from the cursor when it is given.
    void startSurvey(const std::vector<RamBlock>& met, std::optional<SearchCursor> cursor, bool fromStart);
    // One tick of the survey: compares the readings old enough, moves to a
    // block that changed, searches on; ends it when all is known (unless told
    // that it may not end yet).
    void advanceSurvey(bool mayEnd = true);
    // Notes the bytes of one watched range of the attached block (the system
    // variables, or a refresh row): a change restarts the still time.
    void watch(std::size_t range, const std::uint8_t* bytes, std::size_t length);
    // The bounded look for a live block beside a still one.
    void lookWhileStill();

    ProcessAccess* access_;
    // The process the player pinned: by name (empty: none), or by id.
    std::string pinnedName_;
    std::optional<int> pinnedId_;
    // The start time of the process the pinned id named when first seen.
    std::optional<std::uint64_t> pinnedStart_;
    ProcessHandle process_ = kNoProcess;
    std::string processName_;
    // The families of the process attached to.
    std::vector<const EmulatorFamily*> families_;
    // The candidate a look keeps open when it finds no RAM: the first the
    // classic rule was tried in, else the first.
    std::optional<std::size_t> classicCandidate_;
    // Processes of known emulators opened during a look.
    std::vector<Candidate> candidates_;
    // Whether a look opened an emulator's process at all, and whether it met
    // a host that may load one later.
    bool sawEmulator_ = false;
    bool sawHost_ = false;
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
    // When the survey while still last started.
    std::optional<LinkClock::TimePoint> lastStillLook_;

    // A block and its bytes as read at a moment (empty when unreadable).
    struct Reading {
        RamBlock block;
        std::vector<std::uint8_t> bytes;
        LinkClock::TimePoint at{};
        bool compared = false;
    };
    // Telling the live block among those met, tick by tick: the attached
    // block's reading first, then the others in ascending address order; and
    // where the search of the attached process goes on (none when done).
    struct Survey {
        std::vector<Reading> readings;
        std::optional<SearchCursor> cursor;
        // Whether the search began at the lowest address; if not, it goes round
        // once more from there.
        bool fromStart = true;
    };
    std::optional<Survey> survey_;

    // A whole copy failed: the RAM is not all where it was found.
    bool copyFailed_ = false;

    // Looking for a closed emulator: the creation mark at the last list, the
    // looks since it last moved, and the looks since the last list.
    std::optional<std::uint64_t> lastMark_;
    int looksSinceNewcomer_ = 0;
    int looksSinceList_ = 0;
};

}  // namespace overseer
