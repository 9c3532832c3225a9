// cmake --install into a private prefix: both programs, the pictures in the
// data directory, the desktop entry with its icon, the manual pages, the
// metadata and the copyright file, the demo emulator.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/ChildProcess.h"
#include "support/DemoEmulator.h"

namespace overseer {

namespace {

namespace fs = std::filesystem;

using testing::readFile;

// The existence test has to stay: the status of a missing path carries perms::unknown, whose bits
// include owner_exec, so the second test alone would call it executable.
bool executable(const fs::path& path) {
    return fs::exists(path) && (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

TEST(Install, PutsEveryFileWhereTheDesktopAndThePackageLookForIt) {
    demo::TempDir dir;
    const fs::path prefix = dir.path() / "usr";
    // cmake --install wants the top of the build tree, taken here as the directory above the one
    // holding the programs.
    const fs::path build = fs::path(OVERSEER_BIN_DIR).parent_path();
    const std::string command =
        "cmake --install '" + build.string() + "' --prefix '" + prefix.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // The checks below all read the installed tree, so a failed install ends the test here and
    // shows the command to repeat by hand.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    const fs::path data = prefix / "share/overseer";
    const fs::path assets = fs::path(OVERSEER_SOURCE_DIR) / "assets";
    for (const char* picture : {"icons.png", "font.png"}) {
        SCOPED_TRACE(picture);
        // Compared byte for byte with the source tree, so a wrong or outdated picture fails as
        // well as a missing one.
        EXPECT_EQ(readFile(data / picture), readFile(assets / picture));
    }
    for (const char* size : {"48", "64", "128"}) {
        SCOPED_TRACE(size);
        // The install renames the icons: for "48", assets/overseer-48.png becomes
        // 48x48/apps/overseer.png, the size moving from the name to the directory.
        EXPECT_EQ(readFile(prefix / "share/icons/hicolor" / (std::string(size) + "x" + size) / "apps/overseer.png"),
                  readFile(assets / ("overseer-" + std::string(size) + ".png")));
    }
    EXPECT_TRUE(executable(prefix / "lib/overseer/Steem.exe"));
    // Only their presence is checked, not what they hold.
    for (const char* file : {"share/doc/overseer/README.md",
                             "share/doc/overseer/docs/legend.png",
                             "share/doc/overseer/copyright",
                             "share/doc/overseer/changelog.gz",
                             "share/man/man1/overseer.1.gz",
                             "share/man/man1/overseer-inspect.1.gz",
                             "share/metainfo/io.github.overseer_st.overseer.metainfo.xml"}) {
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    }
    EXPECT_TRUE(executable(prefix / "bin/overseer-inspect"));

    // The skip comes after the checks that do not need this program; a failure among those still
    // fails the test.
    if (!fs::exists(fs::path(OVERSEER_BIN_DIR) / "overseer")) GTEST_SKIP() << "the program itself is not built here";
    EXPECT_TRUE(executable(prefix / "bin/overseer"));
    // The program finds its pictures itself: the entry sets no working
    // directory, and names the icon installed above.
    const std::string entry = readFile(prefix / "share/applications/io.github.overseer_st.overseer.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    // The path includes the temporary prefix, so the entry has to be filled in at install time,
    // not when the build is configured. The newlines on both sides demand the whole line: an
    // argument after the path would fail.
    EXPECT_NE(entry.find("\nExec=" + (prefix / "bin/overseer").string() + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=overseer\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("\nPath="), std::string::npos) << entry;
}

}  // namespace

}  // namespace overseer
