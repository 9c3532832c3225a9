#pragma once

// Starting the real program as a user does, and seeing how it ended.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace overseer::testing {

inline const std::string kOverseer = std::string(OVERSEER_BIN_DIR) + "/overseer";

// Without a display SDL's stand-in video driver still gives windows, and the
// message box, which cannot be shown, goes to standard error.
inline const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=dummy"};

struct Outcome {
    int exitCode;  // -1: still running at the timeout, and killed
    std::string err;
    std::string out;
};

// How to start the program: the environment settings (see spawnChild), the
// working directory, the command words in front (a program that runs it, such
// as setpriv), the program itself and its arguments, and how long to wait.
struct Run {
    std::vector<std::string> env = kNoDisplay;
    std::string dir = OVERSEER_BIN_DIR;
    std::vector<std::string> front = {};
    std::string program = kOverseer;
    std::vector<std::string> arguments = {};
    int timeoutMs = 30000;
};

// Runs the program as told until it ends or the timeout has passed.
inline Outcome runOverseer(const Run& run = {}) {
    std::vector<std::string> argv = run.front;
    argv.push_back(run.program);
    argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
    const Child child = spawnChild(argv, run.dir, run.env);
    Outcome o{waitChild(child, run.timeoutMs), readFile(child.errPath), readFile(child.outPath)};
    std::remove(child.outPath.c_str());
    std::remove(child.errPath.c_str());
    return o;
}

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

}  // namespace overseer::testing
