/*
 * Starts child programs, waits for them or stops them, and reads what they wrote. spawnChild sends
 * a child's output to two files of its own and leaves the fork and exec to startChild; the file
 * readers can then follow that output while the child runs. Each started child should be waited
 * for or stopped once, which also reaps it.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace overseer::testing {

pid_t startChild(const std::vector<std::string>& argv, const ChildSetup& setup) {
    // Everything the child needs is made before the fork: after it, the child
    // of a program with threads may only make system calls.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        environment.emplace_back(*e);
    }
    // "A=1" replaces any inherited A, while a bare "A" just removes it. The "=" added to the name
    // keeps "A" from also matching "AB=2".
    for (const std::string& setting : setup.env) {
        const std::string name = setting.substr(0, setting.find('=')) + "=";
        std::erase_if(environment, [&](const std::string& s) { return s.starts_with(name); });
        if (setting.find('=') != std::string::npos) {
            environment.push_back(setting);
        }
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    // Taken only once the list is complete: adding to environment could move its strings and leave
    // these pointers dangling.
    std::vector<char*> envp;
    for (std::string& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("cannot start " + argv.at(0));
    }
    if (pid == 0) {
        // If the parent died before prctl took effect, no signal would ever come, so the parent's
        // pid is compared as well. Linux sends the signal when the thread that forked ends, not
        // just the whole process.
        if (setup.endWithUs && (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)) {
            _exit(126);
        }
        // dup2 leaves the copies open across exec, even where the originals are close-on-exec.
        if ((setup.out >= 0 && dup2(setup.out, STDOUT_FILENO) < 0) ||
            (setup.err >= 0 && dup2(setup.err, STDERR_FILENO) < 0) ||
            (!setup.dir.empty() && chdir(setup.dir.c_str()) != 0)) {
            _exit(126);
        }
        // Runs after chdir, so a relative path with a slash is looked up from setup.dir. _exit
        // keeps the child from running the parent's exit handlers or flushing its copied buffers.
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Returns the raw wait status, not an exit code as waitChild does. Setting pid to -1 makes a
// second call harmless: it sends nothing and hands back the status passed in.
int stopChild(pid_t& pid, int signal, int status) {
    if (pid <= 0) {
        return status;
    }
    kill(pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
    return status;
}

int waitChild(pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        // A negative timeout blocks here until the child ends; otherwise 0 means it is still
        // running.
        const pid_t r = waitpid(pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
        if (r == pid) {
            break;
        }
        if (r < 0) {
            return -1;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by SIGTERM (15) gives 143; -1 is kept for a timeout or a failed wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Child spawnChild(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env) {
    static int serial = 0;
    Child child;
    // The pid keeps test processes apart, the serial the children of one process. The files stay
    // until the caller removes them.
    const std::string base = "/tmp/overseer-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    child.outPath = base + ".out";
    child.errPath = base + ".err";
    const int out = open(child.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(child.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ChildSetup setup;
    setup.dir = dir;
    setup.env = env;
    setup.out = out;
    setup.err = err;
    try {
        child.pid = startChild(argv, setup);
    } catch (...) {
        close(out);
        close(err);
        throw;
    }
    close(out);
    close(err);
    return child;
}

int waitChild(const Child& child, int timeoutMs) { return waitChild(child.pid, timeoutMs); }

// A missing file reads as empty, so waitForLine can start before the file exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads the whole file afresh every 20 ms, so lines written before the call count too. Returns an
// empty string when time runs out.
std::string waitForLine(const std::string& path, const std::string& prefix, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::istringstream lines(readFile(path));
        for (std::string line; std::getline(lines, line);) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                return line;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

}  // namespace overseer::testing
