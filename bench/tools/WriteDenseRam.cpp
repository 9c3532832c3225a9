// Writes the dense indoor area's RAM image to the file named on the command
// line, for the demo emulator to serve in live measurements.
#include <cstdio>

#include "scenario/DenseIndoor.h"

namespace overseer {}  // namespace overseer

using namespace overseer;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write-dense-ram FILE\n", stderr);
        return 2;
    }
    if (!overseer::DenseIndoor::build().save(argv[1])) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
