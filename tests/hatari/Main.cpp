// The Hatari tests run in a process-id namespace of their own when the system
// allows it (as root, or with user namespaces): the link looks through every
// process for an emulator, and on a shared machine another test's, or another
// person's, emulator would be found before the Hatari these tests start. In
// the namespace only the test program and what it starts are to be seen, and
// when the program ends everything it started ends with it. Where no namespace
// can be made the tests run as they are and wait for other emulators to end.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace overseer {

namespace {

constexpr char kIsolated[] = "OVERSEER_TEST_ISOLATED";

void runIsolated(int argc, char** argv) {
    if (::getenv(kIsolated) != nullptr) return;
    ::setenv(kIsolated, "1", 1);
    // Does the system let us? (unshare says why not on its standard error.)
    if (std::system("unshare --pid --fork --mount-proc true >/dev/null 2>&1") != 0) return;
    std::vector<std::string> words{"unshare", "--pid", "--fork", "--mount-proc", "--kill-child", "--"};
    for (int i = 0; i < argc; ++i) words.emplace_back(argv[i]);
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    // Not there after all: run as we are.
}

}  // namespace

}  // namespace overseer

using namespace overseer;

int main(int argc, char** argv) {
    runIsolated(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
