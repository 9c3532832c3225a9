#pragma once

// Starting the real program as a user does, and seeing how it ended.

#include <cstdio>
#include <string>
#include <vector>

#include "support/XSession.h"

namespace overseer::testing {

inline const std::string kOverseer = std::string(OVERSEER_BIN_DIR) + "/overseer";

// Without a display SDL's stand-in video driver still gives windows, and the
// message box, which cannot be shown, goes to standard error.
inline const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=dummy"};

struct Outcome {
    int exitCode;  // -1: still running at the timeout, and killed
    std::string err;
};

// Runs the program in dir with the environment settings (see spawnChild),
// behind the command words in front (a program that runs it, such as
// setpriv), until it ends or the timeout has passed.
inline Outcome runOverseer(const std::vector<std::string>& env = kNoDisplay, const std::string& dir = OVERSEER_BIN_DIR,
                           const std::vector<std::string>& front = {}, int timeoutMs = 30000) {
    std::vector<std::string> argv = front;
    argv.push_back(kOverseer);
    const Child child = spawnChild(argv, dir, env);
    Outcome o{waitChild(child, timeoutMs), readFile(child.errPath)};
    std::remove(child.outPath.c_str());
    std::remove(child.errPath.c_str());
    return o;
}

} // namespace overseer::testing
