#pragma once

// Starting and stopping the child processes of the tests (the program, the
// demo emulator, Hatari): one way to start them and one way to end them.

#include <sys/types.h>

#include <string>
#include <vector>

namespace overseer::testing {

// How to start a child.
struct ChildSetup {
    // Its working directory; empty: ours.
    std::string dir;
    // Changes to our environment: "NAME=value" sets, "NAME" alone removes.
    std::vector<std::string> env;
    // Where its standard output and error go; -1: where ours go. The same
    // descriptor may be given for both.
    int out = -1;
    int err = -1;
    // Ended by the kernel (SIGTERM) when the test program dies first.
    bool endWithUs = false;
};

// Starts argv[0] (searched on PATH when it has no slash); its process id.
// Throws std::runtime_error when it cannot be started.
pid_t startChild(const std::vector<std::string>& argv, const ChildSetup& setup = {});

// Asks a child to stop (SIGTERM, or another signal), kills it when it has not
// ended within 5 s and reaps it; its wait status. pid becomes -1; status is
// returned as it is when pid is not a process.
int stopChild(pid_t& pid, int signal, int status = -1);

// Waits for a child to end and reaps it; its exit code, or 128 + signal. With
// a timeout in milliseconds a child that has not ended by then is killed (-1).
int waitChild(pid_t pid, int timeoutMs = -1);

// A child process with standard output and standard error captured in files.
struct Child {
    pid_t pid = -1;
    std::string outPath;
    std::string errPath;
};
// Starts argv[0] (searched on PATH) in the directory dir (empty: ours) with
// extra environment settings (as ChildSetup::env), its output in files.
Child spawnChild(const std::vector<std::string>& argv, const std::string& dir = {},
                 const std::vector<std::string>& env = {});
// Waits for the child as waitChild above does.
int waitChild(const Child& child, int timeoutMs = -1);
std::string readFile(const std::string& path);
// Waits until the file holds a line starting with prefix; returns that line or
// empty after timeoutMs.
std::string waitForLine(const std::string& path, const std::string& prefix, int timeoutMs);

}  // namespace overseer::testing
