#pragma once

// The system's process access with its process list cut down to the processes
// a predicate admits: other emulators that run on this machine (other tests,
// other people) stay out of the way. Everything else is the system's own.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "process/ProcessAccess.h"

namespace overseer {

class FilteredProcessAccess : public ProcessAccess {
public:
    explicit FilteredProcessAccess(std::function<bool(const ProcessEntry&)> admit,
                                   ProcessAccess& system = systemProcessAccess())
        : admit_(std::move(admit)), system_(system) {}

    std::optional<std::vector<ProcessEntry>> processes() override {
        auto list = system_.processes();
        if (list) std::erase_if(*list, [this](const ProcessEntry& e) { return !admit_(e); });
        return list;
    }
    ProcessHandle open(int processId) override { return system_.open(processId); }
    int processId(ProcessHandle process) override { return system_.processId(process); }
    std::optional<std::vector<std::string>> modules(ProcessHandle process) override { return system_.modules(process); }
    std::uint64_t highestAddress() override { return system_.highestAddress(); }
    std::optional<MemoryRegion> region(ProcessHandle process, std::uint64_t address) override {
        return system_.region(process, address);
    }
    std::size_t read(ProcessHandle process, std::uint64_t address, void* buffer, std::size_t length) override {
        return system_.read(process, address, buffer, length);
    }
    void close(ProcessHandle process) override { system_.close(process); }
    void beginLook() override { system_.beginLook(); }

private:
    std::function<bool(const ProcessEntry&)> admit_;
    ProcessAccess& system_;
};

}  // namespace overseer
