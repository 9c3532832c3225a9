#pragma once

#include <string>
#include <vector>

#include "app/Options.h"

namespace overseer {

// What the command line asks of the program: run with the options, or only
// answer (--help, --version, or a mistake in the command line).
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    Options options;
    // The help text, the version line or the one line that names the mistake,
    // each ending in a newline; empty when the program runs.
    std::string text;
    // The exit code when the program only answers: 0, or 2 for a mistake.
    int exitCode() const { return action == Action::Error ? 2 : 0; }
};

// Reads the arguments that follow the program's name, left to right:
//   --zoom N        both windows scaled by N (1 to 4)
//   --process NAME  read only this emulator process: a name, or an id in digits
//   --serve [ADDRESS:]PORT  the live view for browsers
//   --help, --version
// Values follow as the next argument or after "=" (--zoom=2). --help and
// --version answer at once; the first mistake (an unknown option, a missing or
// bad value, an argument that is no option) ends the reading.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace overseer
