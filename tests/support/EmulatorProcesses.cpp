/*
 * Walks the numbered directories of /proc and collects the ids whose kernel-reported name an
 * emulator family claims, skipping the caller's own.
 */
#include "support/EmulatorProcesses.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "emulator/EmulatorFamilies.h"

namespace overseer::testing {

std::vector<int> otherEmulatorProcesses(const std::vector<int>& ours) {
    std::vector<int> pids;
    std::error_code error;
    // When /proc cannot be opened, error takes the failure and the list comes back empty.
    for (const auto& entry : std::filesystem::directory_iterator(
             "/proc", std::filesystem::directory_options::skip_permission_denied, error)) {
        // Entries such as "self" or "meminfo" give 0 and are dropped below.
        const int pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0 || std::find(ours.begin(), ours.end(), pid) != ours.end()) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        // getline strips the newline that ends comm, so the bare name is matched.
        std::getline(comm, name);
        if (familyClaiming(name) != nullptr) pids.push_back(pid);
    }
    return pids;
}

}  // namespace overseer::testing
