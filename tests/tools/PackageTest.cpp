// The Debian package as CPack makes it from this build (cpack -G DEB): what it
// holds, lintian's verdict on it (no errors), and the desktop entry and the
// AppStream metadata inside it as their validators see them.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/ChildProcess.h"
#include "support/DemoEmulator.h"

namespace overseer {

namespace {

namespace fs = std::filesystem;

using testing::readFile;

// Runs a shell command with its output (both streams) going to a file; returns
// the exit code and the output.
int shell(const std::string& command, const fs::path& log, std::string& output) {
    const int status = std::system((command + " >'" + log.string() + "' 2>&1").c_str());
    output = readFile(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool found(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(Package, TheDebianPackageHoldsEverythingAndPassesItsChecks) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the package is made from the plain build, not the sanitizers'";
#endif
    if (!fs::exists(fs::path(OVERSEER_BIN_DIR) / "overseer")) GTEST_SKIP() << "the program itself is not built here";
    for (const char* tool : {"cpack", "dpkg-deb", "lintian", "appstreamcli", "desktop-file-validate"})
        ASSERT_TRUE(found(tool)) << tool << " is missing: bash scripts/install-deps.sh installs it";

    demo::TempDir dir;
    const fs::path log = dir.path() / "log.txt";
    const fs::path build = fs::path(OVERSEER_BIN_DIR).parent_path();
    std::string output;
    ASSERT_EQ(shell("cd '" + build.string() + "' && cpack -G DEB -B '" + dir.path().string() + "'", log, output), 0)
        << output;
    fs::path deb;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty()) << output;

    // What it installs, under /usr.
    ASSERT_EQ(shell("dpkg-deb -c '" + deb.string() + "'", log, output), 0) << output;
    for (const char* file : {"./usr/bin/overseer",
                             "./usr/bin/overseer-inspect",
                             "./usr/share/overseer/icons.png",
                             "./usr/share/overseer/font.png",
                             "./usr/share/applications/io.github.overseer_st.overseer.desktop",
                             // clang-format off
                             "./usr/share/icons/hicolor/48x48/apps/overseer.png",
                             "./usr/share/icons/hicolor/64x64/apps/overseer.png",
                             "./usr/share/icons/hicolor/128x128/apps/overseer.png",
                             "./usr/share/metainfo/io.github.overseer_st.overseer.metainfo.xml",
                             // clang-format on
                             "./usr/share/man/man1/overseer.1.gz",
                             "./usr/share/man/man1/overseer-inspect.1.gz",
                             "./usr/share/doc/overseer/copyright",
                             "./usr/share/doc/overseer/changelog.gz",
                             "./usr/lib/overseer/Steem.exe"}) {
        EXPECT_NE(output.find(" " + std::string(file) + "\n"), std::string::npos) << file << " in\n" << output;
    }

    // lintian: warnings may remain, errors may not.
    EXPECT_EQ(shell("lintian --fail-on error --no-tag-display-limit '" + deb.string() + "'", log, output), 0) << output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) EXPECT_FALSE(line.starts_with("E: ")) << line;

    // The desktop entry and the metadata, as installed.
    const fs::path root = dir.path() / "root";
    ASSERT_EQ(shell("dpkg-deb -x '" + deb.string() + "' '" + root.string() + "'", log, output), 0) << output;
    EXPECT_EQ(shell("desktop-file-validate '" +
                        (root / "usr/share/applications/io.github.overseer_st.overseer.desktop").string() + "'",
                    log,
                    output),
              0)
        << output;
    const std::string entry = readFile(root / "usr/share/applications/io.github.overseer_st.overseer.desktop");
    EXPECT_NE(entry.find("\nExec=/usr/bin/overseer\n"), std::string::npos) << entry;
    EXPECT_EQ(shell("appstreamcli validate --no-net '" +
                        (root / "usr/share/metainfo/io.github.overseer_st.overseer.metainfo.xml").string() + "'",
                    log,
                    output),
              0)
        << output;
}

}  // namespace

}  // namespace overseer
