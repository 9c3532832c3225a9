// The Windows programs as a player starts them: Overseer.exe answering its
// command line without a window, and overseer-inspect.exe run on a RAM file
// from a folder without pictures (it finds them beside itself).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/DemoEmulator.h"
#include "scenario/ScenarioBuilder.h"

namespace overseer {

namespace {

namespace fs = std::filesystem;

// Runs the built programs as child processes and judges them by exit code, printed text and the
// files they leave. Each test makes a temporary folder and hands it to run(), which uses it as the
// child's working folder and as the place for stdout.txt and stderr.txt. run() returns once the
// child has ended or its time is up, with both files read back into an Outcome. A second run in
// the same folder overwrites those files, so the texts are copied into the result.
struct Outcome {
    // Stays at this value when the program could not be started, so a failed start matches neither
    // of the codes the tests expect, 0 and 2.
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
    std::string err;
};

// Binary mode keeps line ends as the program wrote them. A file that cannot be opened gives an
// empty string.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts the program in the folder with its standard output and error going to
// files, and waits for it (a minute at most).
Outcome run(const fs::path& program, const std::vector<std::string>& args, const fs::path& folder) {
    // The TRUE makes the created file handles inheritable; without it the child could not use them
    // as its standard output and error.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const fs::path outPath = folder / "stdout.txt";
    const fs::path errPath = folder / "stderr.txt";
    // A new file the child inherits.
    const auto create = [&](const fs::path& path) {
        return ::CreateFileA(path.string().c_str(),
                             GENERIC_WRITE,
                             FILE_SHARE_READ,
                             &inherit,
                             CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    };
    HANDLE out = create(outPath);
    HANDLE err = create(errPath);
    std::string commandLine = "\"" + program.string() + "\"";
    // Each argument gets its own quotes, so {"--zoom", "7"} follows the quoted program path as
    // "--zoom" "7", and a path with spaces stays one argument.
    for (const std::string& a : args) commandLine += " \"" + a + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    const std::string folderName = folder.string();
    const BOOL started = ::CreateProcessA(program.string().c_str(),
                                          commandLine.data(),
                                          nullptr,
                                          nullptr,
                                          TRUE,
                                          0,
                                          nullptr,
                                          folderName.c_str(),
                                          &startup,
                                          &info);
    ::CloseHandle(out);
    ::CloseHandle(err);
    Outcome result;
    if (!started) return result;
    ::CloseHandle(info.hThread);
    // A program that hangs is ended after 60000 ms, so it cannot hold up the whole test run.
    if (::WaitForSingleObject(info.hProcess, 60000) != WAIT_OBJECT_0) ::TerminateProcess(info.hProcess, 1);
    ::GetExitCodeProcess(info.hProcess, &result.exitCode);
    ::CloseHandle(info.hProcess);
    // Read only after the wait, when a program that ended by itself has written everything.
    result.out = fileText(outPath);
    result.err = fileText(errPath);
    return result;
}

TEST(ProgramsWin32, OverseerAnswersItsCommandLineWithoutAWindow) {
    demo::TempDir dir;
    const fs::path overseer = demo::programFolder() / "Overseer.exe";
    ASSERT_TRUE(fs::exists(overseer));

    const Outcome version = run(overseer, {"--version"}, dir.path());
    EXPECT_EQ(version.exitCode, 0u);
    // The whole text is compared, so a carriage return before the line end or any extra line would
    // fail here.
    EXPECT_EQ(version.out, "Overseer " OVERSEER_VERSION "\n");
    EXPECT_EQ(version.err, "");

    const Outcome help = run(overseer, {"--help"}, dir.path());
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_NE(help.out.find("--zoom N"), std::string::npos) << help.out;

    // 7 lies outside 1 to 4: the program must refuse it with code 2 and put its message on
    // standard error alone.
    const Outcome mistake = run(overseer, {"--zoom", "7"}, dir.path());
    EXPECT_EQ(mistake.exitCode, 2u);
    EXPECT_EQ(mistake.out, "");
    EXPECT_EQ(mistake.err, "overseer: --zoom takes a whole number from 1 to 4, not '7' (see --help)\n");
}

TEST(ProgramsWin32, TheInspectorRunsOnARamFileWithThePicturesBesideIt) {
    demo::TempDir dir;
    const fs::path inspect = demo::programFolder() / "overseer-inspect.exe";
    ASSERT_TRUE(fs::exists(inspect));
    overseer::ScenarioBuilder b;
    b.indoor().exploreAll();
    b.rows(1, 1, {".....", "##.##", "##..."});
    b.party(3, 1, overseer::Facing::North).mission(2).planet(5).score(777);
    // Saved in the folder the tool will run in, so the bare name ram.bin on its command line
    // resolves to this file.
    ASSERT_TRUE(b.save((dir.path() / "ram.bin").string()));

    // The folder it runs in has no pictures: they are found beside the tool.
    const Outcome r =
        run(inspect, {"--target", "4,3", "--json", "view.json", "--main", "main.png", "ram.bin"}, dir.path());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    const std::string json = fileText(dir.path() / "view.json");
    EXPECT_NE(json.find("\"score\": 777"), std::string::npos) << json.substr(0, 400);
    const std::string png = fileText(dir.path() / "main.png");
    // A PNG file opens with an 8-byte signature whose bytes 1 to 3 spell PNG. The size is asserted
    // first because substr throws when its start lies past the end.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

}  // namespace

}  // namespace overseer
