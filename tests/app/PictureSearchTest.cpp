// Where the program finds icons.png and font.png: the working directory, then
// beside the program, then the data directory installed with it; only a
// directory holding both counts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/PictureSearch.h"
#include "support/DemoEmulator.h"
#include "support/Overseer.h"
#include "support/XSession.h"

namespace overseer {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

// A directory removed with everything in it.
struct TempRoot {
    fs::path path;
    explicit TempRoot(const std::string& name)
        : path(fs::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempRoot() { fs::remove_all(path); }
};

void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

TEST(PictureSearch, TheFirstDirectoryHoldingBothPicturesIsTaken) {
    const TempRoot root("overseer-picture-search");
    const fs::path& r = root.path;
    // clang-format off
    touch(r / "both/icons.png");
    touch(r / "both/font.png");
    touch(r / "alsoBoth/icons.png");
    touch(r / "alsoBoth/font.png");
    touch(r / "iconsOnly/icons.png");
    touch(r / "fontOnly/font.png");
    fs::create_directories(r / "folderNamedIcons/icons.png");
    touch(r / "folderNamedIcons/font.png");
    fs::create_directories(r / "links");
    // clang-format on
    fs::create_symlink(r / "both/icons.png", r / "links/icons.png");
    fs::create_symlink(r / "both/font.png", r / "links/font.png");
    fs::create_directories(r / "brokenLink");
    fs::create_symlink(r / "nowhere.png", r / "brokenLink/icons.png");
    touch(r / "brokenLink/font.png");

    auto dir = [&](const char* name) { return (r / name).string(); };
    struct Case {
        std::vector<std::string> directories;
        std::string found;
    };
    const Case cases[] = {
        {{dir("both"), dir("alsoBoth")}, dir("both")},
        {{dir("iconsOnly"), dir("fontOnly"), dir("alsoBoth")}, dir("alsoBoth")},
        {{dir("folderNamedIcons"), dir("brokenLink"), dir("links")}, dir("links")},
        {{dir("missing"), dir("alsoBoth")}, dir("alsoBoth")},
        // None holds both: the working directory, where the load then fails.
        {{dir("iconsOnly"), dir("fontOnly"), dir("missing")}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.directories));
        EXPECT_EQ(findPictureDirectory(c.directories), c.found);
    }
}

TEST(PictureSearch, WorkingDirectoryThenTheProgramsThenTheInstalledData) {
    EXPECT_EQ(pictureDirectories("/opt/overseer/bin"),
              (std::vector<std::string>{"", "/opt/overseer/bin", "/opt/overseer/bin/../share/overseer"}));
    // Where the system cannot name the program's directory, only the working
    // directory is left.
    EXPECT_EQ(pictureDirectories(""), std::vector<std::string>{""});
}

// The real program, installed with cmake --install into a private prefix and
// started from directories of the test's making, with the pictures put where
// each case says. Either its main window opens, or it says why it stopped.
TEST(PictureSearch, AnInstalledProgramFindsItsPicturesFromAnyDirectory) {
    const TempRoot root("overseer-installed");
    const fs::path prefix = root.path / "usr";
    const fs::path build = fs::path(OVERSEER_BIN_DIR).parent_path();
    const std::string command =
        "cmake --install '" + build.string() + "' --prefix '" + prefix.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const fs::path program = prefix / "bin/overseer";
    const fs::path data = prefix / "share/overseer";
    ASSERT_TRUE(fs::exists(program));
    ASSERT_TRUE(fs::exists(data / "icons.png"));

    const std::string ram = (root.path / "ram.bin").string();
    demo::RamImage().writeTo(ram);
    const demo::Emulator emulator({ram});

    const fs::path cwd = root.path / "somewhere";
    const std::string badPicture = "not a picture";
    enum Where { WorkingDirectory, BesideProgram, InstalledData };
    struct Put {
        Where where;
        const char* name;
        bool good;
    };
    struct Case {
        const char* what;
        std::vector<Put> puts;
        bool opens;
    };
    const Case cases[] = {
        {"from a directory without pictures", {}, true},
        // The working directory comes first, even when its pictures are bad ...
        {"bad pictures in the working directory",
         {{WorkingDirectory, "icons.png", false}, {WorkingDirectory, "font.png", false}},
         false},
        // ... but counts only when it holds both.
        {"one bad picture in the working directory", {{WorkingDirectory, "icons.png", false}}, true},
        // Beside the program comes before the data directory.
        {"bad pictures beside the program",
         {{BesideProgram, "icons.png", false}, {BesideProgram, "font.png", false}},
         false},
        // The installed data directory holds good pictures too: broken, it
        // shows that those beside the program are the ones taken.
        {"good pictures beside the program",
         {{BesideProgram, "icons.png", true},
          {BesideProgram, "font.png", true},
          {InstalledData, "icons.png", false},
          {InstalledData, "font.png", false}},
         true},
    };
    // The installed pictures, put back before each case.
    const fs::path kept = root.path / "kept";
    fs::create_directories(kept);
    for (const char* name : {"icons.png", "font.png"}) fs::copy_file(data / name, kept / name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(cwd);
        fs::create_directories(cwd);
        for (const char* name : {"icons.png", "font.png"}) {
            fs::remove(program.parent_path() / name);
            fs::copy_file(kept / name, data / name, fs::copy_options::overwrite_existing);
        }
        for (const Put& put : c.puts) {
            const fs::path to = (put.where == WorkingDirectory ? cwd
                                 : put.where == BesideProgram  ? program.parent_path()
                                                               : data) /
                                put.name;
            if (put.good) {
                fs::copy_file(kept / put.name, to, fs::copy_options::overwrite_existing);
            } else {
                std::ofstream(to, std::ios::trunc) << badPicture;
            }
        }

        // A failure is told in a box that waits for the user where there is
        // a display: without one it goes to standard error.
        const testing::Child child = testing::spawnChild(
            {program.string()},
            cwd.string(),
            c.opens ? std::vector<std::string>{}
                    : std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=dummy"});
        struct Reaper {
            const testing::Child& child;
            bool done = false;
            ~Reaper() {
                if (!done && kill(child.pid, SIGKILL) == 0) testing::waitChild(child);
            }
        } reaper{child};
        if (c.opens) {
            uint64_t window = 0;
            for (int i = 0; i < 1500 && window == 0; ++i) {
                window = testing::xFindWindowOf(child.pid, "Overseer");
                if (window == 0) usleep(10000);
            }
            ASSERT_NE(window, 0u) << readFile(child.errPath);
            ASSERT_TRUE(testing::xRequestClose(window));
            EXPECT_EQ(testing::waitChild(child, 10000), 0);
            EXPECT_EQ(testing::withoutAttachLines(readFile(child.errPath)), "");
        } else {
            EXPECT_EQ(testing::waitChild(child, 30000), 0);
            const std::string err = readFile(child.errPath);
            EXPECT_TRUE(err.ends_with("Error: Cannot load pictures.\n")) << err;
        }
        reaper.done = true;
        std::remove(child.outPath.c_str());
        std::remove(child.errPath.c_str());
    }
}

}  // namespace
}  // namespace overseer
