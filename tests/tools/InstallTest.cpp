// cmake --install into a private prefix: the program, its pictures in its data
// directory, the desktop entry that starts it there, the demo emulator.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/DemoEmulator.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Install, PutsThePicturesWhereTheDesktopEntryStartsTheProgram)
{
    demo::TempDir dir;
    const fs::path prefix = dir.path() / "usr";
    const fs::path build = fs::path(OVERSEER_BIN_DIR).parent_path();
    const std::string command =
        "cmake --install '" + build.string() + "' --prefix '" + prefix.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    const fs::path data = prefix / "share/overseer";
    for (const char* picture : {"icons.png", "font.png"}) {
        SCOPED_TRACE(picture);
        EXPECT_EQ(readFile(data / picture), readFile(fs::path(OVERSEER_SOURCE_DIR) / "assets" / picture));
    }
    const fs::path emulator = prefix / "lib/overseer/Steem.exe";
    ASSERT_TRUE(fs::exists(emulator));
    EXPECT_NE(fs::status(emulator).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_TRUE(fs::exists(prefix / "share/doc/overseer/README.md"));
    EXPECT_TRUE(fs::exists(prefix / "share/doc/overseer/docs/legend.png"));

    if (!fs::exists(fs::path(OVERSEER_BIN_DIR) / "overseer"))
        GTEST_SKIP() << "the program itself is not built here";
    EXPECT_TRUE(fs::exists(prefix / "bin/overseer"));
    const std::string entry = readFile(prefix / "share/applications/overseer.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=" + (prefix / "bin/overseer").string() + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nPath=" + data.string() + "\n"), std::string::npos) << entry;
}

}  // namespace
