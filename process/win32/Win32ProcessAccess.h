#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "process/ProcessAccess.h"

namespace overseer {

// Process access through the Win32 API: the Windows backend of process/.
// Implements every operation of ProcessAccess, read-only. Lacks: an elevated
// or protected process cannot be opened by a program that is not elevated
// itself; its open fails and the link passes it by.
//
// - processes: a Toolhelp snapshot of the process list (Process32First/Next),
//   named by their executable file names, with their creation time
//   (GetProcessTimes), asked for only for processes not listed before (or
//   listed with another parent or name);
// - open: OpenProcess with PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, the
//   least that querying and reading need; the handle is the process handle;
// - modules: EnumProcessModulesEx (LIST_MODULES_ALL) and GetModuleBaseName
//   through the opened handle, never by process id: a reused id cannot
//   answer for another process;
// - regions: VirtualQueryEx (private: the process's own allocations and the
//   writable data of its images); the highest address from GetSystemInfo;
// - read: ReadProcessMemory, with the byte count it reports.
//
// Used from one thread only.
class Win32ProcessAccess final : public ProcessAccess {
public:
    Win32ProcessAccess() = default;
    ~Win32ProcessAccess() override;
    Win32ProcessAccess(const Win32ProcessAccess&) = delete;
    Win32ProcessAccess& operator=(const Win32ProcessAccess&) = delete;

    std::optional<std::vector<ProcessEntry>> processes() override;
    ProcessHandle open(int processId) override;
    int processId(ProcessHandle process) override;
    std::optional<std::vector<std::string>> modules(ProcessHandle process) override;
    std::uint64_t highestAddress() override;
    std::optional<MemoryRegion> region(ProcessHandle process, std::uint64_t address) override;
    std::size_t read(ProcessHandle process, std::uint64_t address, void* buffer, std::size_t length) override;
    void close(ProcessHandle process) override;

private:
    // The process id each open handle was opened for.
    std::map<ProcessHandle, int> open_;
    // What the last list said of each process, and its creation time.
    struct Listed {
        unsigned long parent = 0;  // the parent process id
        std::string name;
        std::uint64_t startTime = 0;
    };
    std::map<int, Listed> listed_;
};

}  // namespace overseer
