#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace overseer {

// Reading another process's memory: everything the emulator link needs from the
// operating system, and nothing more. It only ever reads; there is no way to
// write through it.

// An opened process. On Linux it is the file descriptor of /proc/PID/mem,
// opened read-only, so it stays bound to that very process: once the process
// has exited every read through it fails, even when a newcomer gets the same
// process id.
using ProcessHandle = std::intptr_t;
inline constexpr ProcessHandle kNoProcess = -1;

struct ProcessEntry {
    int processId = 0;
    std::string name;  // the system's short name for it (may be cut short)
    // When the process started, in the system's own units (clock ticks since
    // boot on Linux, a file time on Windows); 0 when unknown. A process id
    // together with its start time names one process for its whole life, even
    // after the id is given to a newcomer.
    std::uint64_t startTime = 0;
};

// One region of another process's address space: a mapping, or the free space
// between two mappings.
struct MemoryRegion {
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    // Its bytes can be read (free space and inaccessible mappings cannot).
    bool readable = false;
    // Memory of the process's own, not shared with another process and not the
    // image of a file: where a program's heap and its allocations live.
    bool privateMemory = false;
    // What the system says the region holds: the file it maps, a name in
    // brackets for the kernel's own areas ("[heap]", "[stack]"), or nothing.
    std::string path;
};

class ProcessAccess {
public:
    virtual ~ProcessAccess() = default;

    // The running processes in the system's order (ascending process id on
    // Linux); nothing when the list cannot be taken.
    virtual std::optional<std::vector<ProcessEntry>> processes() = 0;

    // Opens the process for reading its memory; kNoProcess when it cannot be
    // opened (gone, or not ours to read).
    virtual ProcessHandle open(int processId) = 0;

    // The process id an open handle was opened for.
    virtual int processId(ProcessHandle process) = 0;

    // The names of the modules loaded in the process (file names without their
    // directory), each once, in the order the system lists them; nothing when
    // the list cannot be taken.
    virtual std::optional<std::vector<std::string>> modules(ProcessHandle process) = 0;

    // The highest address an application's memory can lie at.
    virtual std::uint64_t highestAddress() = 0;

    // The region that contains the address: a mapping, or the free space around
    // it, so that base + size is always past the address and a walk from address
    // 0 always advances. Nothing when the query fails.
    virtual std::optional<MemoryRegion> region(ProcessHandle process, std::uint64_t address) = 0;

    // Copies up to length bytes starting at the address into the buffer and
    // returns how many were copied: fewer than asked when the copy ran into
    // memory that cannot be read, 0 when nothing could be read at all. Only a
    // copy of every byte asked for counts as a successful read.
    virtual std::size_t read(ProcessHandle process, std::uint64_t address, void* buffer, std::size_t length) = 0;

    // Releases the handle.
    virtual void close(ProcessHandle process) = 0;

    // A cheap sign of new processes: a value that changes whenever a process
    // may have been created since the last call (on Linux the last process id
    // the system gave out). An unchanged value means that no process was
    // created; a changed one only that one may have been (ids wrap round).
    // Nothing when the system gives no such sign: then the processes must be
    // listed to know.
    virtual std::optional<std::uint64_t> creationMark() { return std::nullopt; }

    // A look begins. What the system says of an opened process's memory (its
    // modules and regions) may be kept from here until the next look begins,
    // so that one look asks the system once per process; without looks every
    // walk asks anew. Nothing by default.
    virtual void beginLook() {}
};

// The running system's process access; it lives as long as the program.
ProcessAccess& systemProcessAccess();

}  // namespace overseer
