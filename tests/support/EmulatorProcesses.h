#pragma once

// The emulators running on this machine, as the program's link sees them:
// other tests, and other people, may run their own beside a test's.

#include <vector>

namespace overseer::testing {

// Process ids of the processes whose name one of the emulator families
// claims (the link may take them for the emulator), other than those given.
std::vector<int> otherEmulatorProcesses(const std::vector<int>& ours = {});

}  // namespace overseer::testing
