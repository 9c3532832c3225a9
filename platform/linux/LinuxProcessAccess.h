#pragma once

#include <map>

#include "platform/ProcessAccess.h"

// Process access through /proc.
//
// - processes: the numeric entries of /proc in ascending process id, named by
//   their comm file;
// - open: a descriptor of the /proc/PID directory and, through it, one of
//   /proc/PID/mem opened read-only; the handle is the mem descriptor. Both stay
//   bound to the process they were opened for: after it exits reads fail, and
//   a process that later gets the same id cannot be reached through them;
// - modules and regions: the lines of /proc/PID/maps, read through the
//   directory descriptor; the gaps between lines are free regions;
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
  std::size_t read(ProcessHandle process, std::uint64_t address, void* buffer,
                   std::size_t length) override;
  void close(ProcessHandle process) override;

 private:
  struct OpenProcess {
    int processId = 0;
    int directory = -1;  // /proc/PID
    // The mappings as the last walk saw them (see region()).
    std::vector<MemoryRegion> mappings;
    std::optional<std::uint64_t> lastQuery;
  };

  OpenProcess* find(ProcessHandle process);

  std::map<ProcessHandle, OpenProcess> open_;
};
