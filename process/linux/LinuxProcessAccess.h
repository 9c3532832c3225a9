#pragma once

#include <map>
#include <optional>
#include <string>

#include "process/ProcessAccess.h"

namespace overseer {

// Process access through /proc: the Linux backend of process/. Implements
// every operation of ProcessAccess, read-only. Lacks: a process of another
// user, or one that is not a descendant where the kernel limits tracing
// (Yama's ptrace_scope), cannot be opened: its open fails as a vanished
// process's does, and the link passes it by.
//
// - processes: the numeric entries of /proc in ascending process id, named by
//   their comm file, with their start time from their stat file. Taking the
//   list costs little when nothing started: the list is kept between calls
//   and /proc is listed again only when the last process id the system gave
//   out (the last field of /proc/loadavg) has moved by more than a few ids,
//   or every kRescanEvery calls whatever it says; only processes whose ids
//   were given out since are read anew, and when those are few they are
//   looked up one by one without listing /proc (ended ones then leave at
//   their next name check). The names of processes in their first
//   kYoungCalls calls are read on every call (a program renames itself early:
//   exec, Wine), those of the others a few a call in turn, all within
//   kRescanEvery calls;
// - open: a descriptor of the /proc/PID directory and, through it, one of
//   /proc/PID/mem opened read-only; the handle is the mem descriptor. Both stay
//   bound to the process they were opened for: after it exits reads fail, and
//   a process that later gets the same id cannot be reached through them;
// - modules and regions: the lines of /proc/PID/maps, read through the
//   directory descriptor; the gaps between lines are free regions. Within a
//   look (beginLook) maps is read and parsed once per process, for its
//   modules and every walk of its regions; outside looks, once per walk;
// - read: pread on the mem descriptor, which reports a copy cut short by
//   memory that cannot be read.
//
// Used from one thread only.
class LinuxProcessAccess final : public ProcessAccess {
public:
    LinuxProcessAccess() = default;
    ~LinuxProcessAccess() override;
    LinuxProcessAccess(const LinuxProcessAccess&) = delete;
    LinuxProcessAccess& operator=(const LinuxProcessAccess&) = delete;

    std::optional<std::vector<ProcessEntry>> processes() override;
    ProcessHandle open(int processId) override;
    int processId(ProcessHandle process) override;
    std::optional<std::vector<std::string>> modules(ProcessHandle process) override;
    std::uint64_t highestAddress() override;
    std::optional<MemoryRegion> region(ProcessHandle process, std::uint64_t address) override;
    std::size_t read(ProcessHandle process, std::uint64_t address, void* buffer, std::size_t length) override;
    void close(ProcessHandle process) override;
    // The last process id the system gave out (the last field of
    // /proc/loadavg); nothing when it cannot be read.
    std::optional<std::uint64_t> creationMark() override;
    void beginLook() override { ++look_; }

    // How often a maps file was read and parsed, for tests and benchmarks.
    std::size_t mapsReads() const { return mapsReads_; }
    // How often /proc was listed, for tests and benchmarks.
    std::size_t listings() const { return listings_; }

private:
    struct OpenProcess {
        int processId = 0;
        int directory = -1;  // /proc/PID
        // The mappings as the last walk saw them (see region()).
        std::vector<MemoryRegion> mappings;
        std::vector<std::string> modules;
        std::optional<std::uint64_t> lastQuery;
        // The look in which maps was last read (0: outside any look).
        std::uint64_t parsedInLook = 0;
    };

    OpenProcess* find(ProcessHandle process);
    // Reads and parses maps unless it was in this look; false when it cannot
    // be read.
    bool readMaps(OpenProcess& opened);

    static constexpr int kRescanEvery = 120;
    static constexpr int kYoungCalls = 4;
    // Up to this many ids given out since the last call are looked up one by
    // one; more, and /proc is listed again.
    static constexpr int kLookUpAtMost = 32;
    struct Listed {
        std::string name;
        std::uint64_t startTime = 0;
        int youngCalls = 0;  // calls left in which the name is read again
    };
    // Lists /proc again; ids given out since `since` are read anew.
    bool rescan(std::optional<int> since, std::optional<int> last);
    // Reads the ids given out after `since` up to `last` one by one, in place
    // of a listing.
    bool lookUpNew(int since, int last);
    void youngNamesAndSomeInTurn();
    // The name in the comm file; nothing when the process is gone.
    std::optional<std::string> readName(int processId);

    std::map<ProcessHandle, OpenProcess> open_;
    std::uint64_t look_ = 0;
    std::size_t mapsReads_ = 0;
    std::map<int, Listed> listed_;
    std::optional<int> lastGivenOut_;
    int callsSinceRescan_ = 0;
    int nextRenameCheck_ = 0;
    std::optional<bool> ownNamespace_;
    std::size_t listings_ = 0;
    int loadavg_ = -1;  // /proc/loadavg, kept open
};

}  // namespace overseer
