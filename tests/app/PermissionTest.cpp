// The program started by a user who may not read the emulator's memory: it
// must say so and end with code 0, not crash. An emulator of another user
// needs root to start; one that forbids reading its memory (the demo
// emulator's --no-dump) any user can start.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/EmulatorProcesses.h"
#include "support/DemoEmulator.h"
#include "support/Overseer.h"

namespace overseer {
namespace {

using testing::kNoDisplay;
using testing::Outcome;
using testing::runOverseer;

// The unprivileged user and group every Linux system has.
const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

TEST(Permissions, AnEmulatorOfAnotherUserCannotBeOpened) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run the emulator and the program as two different users";
    }
    const std::string ram = "/tmp/overseer-permissions-" + std::to_string(getpid()) + ".ram";
    demo::RamImage().writeTo(ram);
    const demo::Emulator emulator({ram});

    // As root the program attaches and runs on (it is stopped here).
    const Outcome asRoot = runOverseer({.timeoutMs = 1500});
    EXPECT_EQ(asRoot.exitCode, -1) << "the program ended as root: " << asRoot.err;
    EXPECT_EQ(testing::withoutAttachLines(asRoot.err), "");

    // As nobody the emulator's memory cannot be opened.
    const Outcome asNobody = runOverseer({.front = kAsNobody});
    EXPECT_EQ(asNobody.exitCode, 0);
    EXPECT_EQ(asNobody.err, "Error: Cannot find or open STEem process.\n");
    std::remove(ram.c_str());
}

// Whether another Steem.exe than ours runs as this user (its real user id).
bool otherSteemOf(uid_t user, const std::vector<int>& ours) {
    for (int pid : testing::otherEmulatorProcesses(ours)) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Uid:", 0) == 0 && std::stoul(line.substr(4)) == user) return true;
        }
    }
    return false;
}

TEST(Permissions, AnEmulatorThatForbidsReadingItsMemoryCannotBeOpenedByItsOwnUser) {
    // The emulator and the program run as one user: this test's, or nobody
    // when that is root (which may read any process's memory). Other
    // emulators on this machine belong to other users, or to nobody only while
    // a copy of this test runs.
    const bool root = geteuid() == 0;
    const std::vector<std::string> as = root ? kAsNobody : std::vector<std::string>{};
    const auto start = [&](std::vector<std::string> arguments) {
        if (!root) return std::make_unique<demo::Emulator>(arguments);
        arguments.insert(arguments.begin(), demo::emulatorPath());
        arguments.insert(arguments.begin(), kAsNobody.begin() + 1, kAsNobody.end());
        return std::make_unique<demo::Emulator>(arguments, "/usr/bin/setpriv");
    };
    const std::string ram = "/tmp/overseer-nodump-" + std::to_string(getpid()) + ".ram";
    demo::RamImage().writeTo(ram);
    ::chmod(ram.c_str(), 0644);

    auto closed = start({"--no-dump", ram});
    const uid_t user = root ? 65534 : getuid();
    if (otherSteemOf(user, {closed->pid()})) {
        std::remove(ram.c_str());
        GTEST_SKIP() << "another Steem.exe of the same user runs on this machine";
    }
    const Outcome refused = runOverseer({.front = as});
    EXPECT_EQ(refused.exitCode, 0);
    EXPECT_EQ(refused.err, "Error: Cannot find or open STEem process.\n");

    // The same user reads one that allows it, beside the closed one: the
    // closed one was passed over for what it forbids, not for what it is.
    auto open = start({ram});
    const Outcome found = runOverseer({.front = as, .timeoutMs = 1500});
    EXPECT_EQ(found.exitCode, -1) << "the program ended: " << found.err;
    EXPECT_EQ(found.err.rfind("Found the Atari RAM in Steem.exe (process " + std::to_string(open->pid()) + "):", 0), 0u)
        << found.err;
    EXPECT_EQ(testing::withoutAttachLines(found.err), "");
    open.reset();
    closed.reset();
    std::remove(ram.c_str());
}

}  // namespace
}  // namespace overseer
