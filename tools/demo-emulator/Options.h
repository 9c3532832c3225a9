#pragma once

#include <optional>
#include <string>
#include <vector>

namespace overseer {

// What the demo emulator was asked to serve.
struct DemoOptions {
    // The tour (the default), a still scenario by name ("base", "outdoor",
    // "station", "no-game"), "zeros" (an Atari RAM of zeros), or a RAM image
    // file served as it is.
    std::string scenario = "tour";
    std::string ramFile;
    // Steps of the tour a second.
    double speed = 3.0;
    // A step of the tour to show and stay on (a still of the tour), or -1.
    int frame = -1;
    // Which build's memory shape to mimic (a MemoryShape's name) and the RAM size
    // of the emulated Atari, in KiB.
    std::string layout = "classic";
    unsigned ramSizeKiB = 1024;
    // Seconds between moves of the RAM block to another address; 0: it stays.
    double moveEvery = 0;
    // A move leaves the old block where it was, as it was (as an allocator
    // keeps memory it got back), and takes the new one above it.
    bool leaveCopy = false;
    // The operating system's frame counter runs, 50 frames a second.
    bool frameCounter = false;
    // Linux only: the process made non-dumpable, so that no process of the same
    // user (only one with CAP_SYS_PTRACE, such as root's) may read its memory.
    bool noDump = false;
    // Linux only: a file mapped into the process read-only, as a loader maps a
    // library, so that the process lists a module of its name (a host that
    // runs the emulator as a library: RetroArch with an emulator core).
    std::string mappedLibrary;
};

// Reads the command line (without the program's name); nothing when it is
// not one the emulator understands.
std::optional<DemoOptions> parseDemoOptions(const std::vector<std::string>& args);

}  // namespace overseer
