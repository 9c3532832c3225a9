#pragma once

// A demo emulator (the build's Steem.exe) serving a RAM image file that the
// test writes, and what other Steem.exe processes run on this machine.

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/XSession.h"

namespace overseer::testing {

// Standard error without the lines the link writes when it attaches ("Found
// the Atari RAM in ...").
inline std::string withoutAttachLines(const std::string& err) {
    std::string rest;
    std::size_t at = 0;
    while (at < err.size()) {
        const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
        const std::string line = err.substr(at, end - at);
        if (line.rfind("Found the Atari RAM in ", 0) != 0) rest += line;
        at = end;
    }
    return rest;
}

// Pids of processes whose command name is Steem.exe or starts with hatari,
// other than those given.
inline std::vector<int> otherSteemProcesses(const std::vector<int>& ours = {}) {
    std::vector<int> pids;
    DIR* proc = opendir("/proc");
    if (!proc) {
        return pids;
    }
    while (dirent* e = readdir(proc)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) {
            continue;
        }
        std::ifstream comm("/proc/" + std::string(e->d_name) + "/comm");
        std::string name;
        std::getline(comm, name);
        bool mine = false;
        for (int p : ours) mine = mine || p == pid;
        // Hatari's processes count too: the link finds its RAM as well.
        if ((name == "Steem.exe" || name.rfind("hatari", 0) == 0) && !mine) {
            pids.push_back(pid);
        }
    }
    closedir(proc);
    return pids;
}

// An Atari RAM image: 1,048,576 bytes, byte i at address i.
struct RamImage {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(1048576, 0);
    void put(uint32_t address, const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i) bytes[address + i] = static_cast<uint8_t>(text[i]);
    }
    // Written next to the path, then renamed over it: the emulator never
    // sees half a file.
    void writeTo(const std::string& path) const {
        const std::string part = path + ".part";
        std::ofstream(part, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::rename(part.c_str(), path.c_str());
    }
};

class DemoEmulator {
public:
    explicit DemoEmulator(const std::string& ramFile) {
        child_ = spawnChild({std::string(OVERSEER_BIN_DIR) + "/Steem.exe", ramFile});
        ready_ = !waitForLine(child_.outPath, "ready", 10000).empty();
    }
    ~DemoEmulator() { stop(); }
    DemoEmulator(const DemoEmulator&) = delete;
    DemoEmulator& operator=(const DemoEmulator&) = delete;

    bool ready() const { return ready_; }
    int pid() const { return child_.pid; }
    void stop() {
        if (child_.pid > 0) {
            kill(child_.pid, SIGKILL);
            waitChild(child_);
            std::remove(child_.outPath.c_str());
            std::remove(child_.errPath.c_str());
            child_.pid = -1;
        }
    }

private:
    Child child_;
    bool ready_ = false;
};

} // namespace overseer::testing
