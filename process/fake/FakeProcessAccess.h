#pragma once

#include <functional>
#include <map>
#include <set>

#include "process/ProcessAccess.h"

namespace overseer {

// An in-memory stand-in for the system's process access: scripted processes
// with their names, modules, memory regions and bytes, and every way the
// system can fail (a process that cannot be opened, a module list or a region
// query that fails, a read cut short). It counts the handles it gives out so
// tests can see that none is left open.
class FakeProcessAccess final : public ProcessAccess {
public:
    struct Region {
        Region() = default;
        Region(std::uint64_t base, std::uint64_t size, std::vector<std::uint8_t> bytes, bool readable = true,
               bool privateMemory = true, std::string path = {})
            : base(base),
              size(size),
              bytes(std::move(bytes)),
              readable(readable),
              privateMemory(privateMemory),
              path(std::move(path)) {}

        std::uint64_t base = 0;
        std::uint64_t size = 0;
        // The bytes from base on. A read is cut short where they end, so bytes
        // shorter than size make the rest of the region unreadable.
        std::vector<std::uint8_t> bytes;
        bool readable = true;
        bool privateMemory = true;
        std::string path;
        // Called before each read that reaches the region: what the emulator
        // does between two reads (a frame counter that advances, a game that
        // runs). Nothing happens when empty.
        std::function<void(Region&)> onRead;
    };

    struct Process {
        int processId = 0;
        std::string name;
        std::vector<std::string> modules;
        std::vector<Region> regions;  // need not be sorted; must not overlap
        bool canOpen = true;
        bool modulesFail = false;
        std::set<std::uint64_t> failingQueries;  // addresses whose region query fails
        std::uint64_t startTime = 0;
    };

    // Adds a process; the list is kept in ascending process id.
    Process& addProcess(Process process);
    // Ends a process: it leaves the list, and its open handles read nothing.
    void endProcess(int processId);
    // The process with that id (it must exist).
    Process& process(int processId);

    bool listFails = false;
    // What creationMark() answers: nothing (no sign, as by default) unless a
    // test scripts it; addProcess moves a scripted mark on, as the system does
    // when it gives out a process id.
    std::optional<std::uint64_t> mark;
    // Process lists taken.
    std::size_t lists = 0;
    std::uint64_t highest = 0x7FFFFFFEFFFF;

    // Handles given out and not closed yet.
    std::size_t openHandles() const { return handles_.size(); }
    // Closes of a handle that was not open (closed twice, or never given out).
    std::size_t strayCloses = 0;
    // Every read asked for: address and length, in order (while recordReads).
    std::vector<std::pair<std::uint64_t, std::size_t>> reads;
    bool recordReads = true;
    // Reads with a byte outside every readable private mapping (neighbouring
    // ones joined): in free space, in memory that cannot be read, in shared
    // memory or a file's image. A reader that keeps to the regions it may search
    // makes none.
    std::size_t outsideReads = 0;
    // Bytes asked for by all reads.
    std::uint64_t bytesRead = 0;
    // Module lists taken.
    std::size_t moduleLists = 0;

    std::optional<std::vector<ProcessEntry>> processes() override;
    ProcessHandle open(int processId) override;
    int processId(ProcessHandle process) override;
    std::optional<std::vector<std::string>> modules(ProcessHandle process) override;
    std::uint64_t highestAddress() override { return highest; }
    std::optional<std::uint64_t> creationMark() override { return mark; }
    std::optional<MemoryRegion> region(ProcessHandle process, std::uint64_t address) override;
    std::size_t read(ProcessHandle process, std::uint64_t address, void* buffer, std::size_t length) override;
    void close(ProcessHandle process) override;

private:
    // The running process a handle reaches, or none once it has ended.
    Process* reach(ProcessHandle process);
    // The region around an address, as region() reports it when the query works.
    std::optional<MemoryRegion> locate(const Process& p, std::uint64_t address) const;
    // Every byte of the read lies in readable private mappings.
    bool covered(const Process& p, std::uint64_t address, std::size_t length) const;

    // Each process started gets a new serial number; a handle holds the serial
    // of the process it opened.
    struct Running {
        Process process;
        int serial;
    };
    struct Opened {
        int processId;
        int serial;
    };

    std::map<int, Running> processes_;
    std::map<ProcessHandle, Opened> handles_;
    int nextSerial_ = 1;
    ProcessHandle nextHandle_ = 100;
};

}  // namespace overseer
