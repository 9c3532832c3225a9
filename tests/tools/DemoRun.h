#pragma once

// The demo emulator run with arguments it is to refuse: how it ended and what
// it said on standard error. One that does not end within 10 s is killed (an
// option taken for a good one would otherwise keep it serving for ever).

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/DemoEmulator.h"

namespace overseer::demo {

struct Ending {
    int code = -1;     // the exit code; -1 when it did not exit by itself
    std::string said;  // on standard error
};

inline Ending runToTheEnd(const std::string& arguments) {
    const TempDir dir;
    const std::string err = (dir.path() / "stderr.txt").string();
    const int status =
        std::system(("timeout -s KILL 10 " + emulatorPath() + " " + arguments + " >/dev/null 2>'" + err + "'").c_str());
    std::ifstream in(err);
    Ending ending{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                  std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
    if (ending.code == 128 + 9) ending.code = -1;  // killed by timeout
    return ending;
}

// The first line of the usage text it prints for a command line it does not
// understand.
inline const std::string kUsageStart = "usage: Steem.exe [--scenario NAME]";

}  // namespace overseer::demo
