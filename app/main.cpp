// The entry point: reads the command line, builds the Application, runs it,
// and shows why when the start-up fails. On Windows it is WinMain, which gets
// the module instance and the show command from the system, and the
// arguments through the C runtime's __argc and __argv.
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "app/Application.h"
#include "app/CommandLine.h"
#include "platform/Program.h"
#include "platform/WindowSystem.h"

namespace {

int runProgram(overseer::platform::ModuleInstance instance, int showCommand, int argc, char** argv) {
    using namespace overseer;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        if (argv[i] != nullptr) {
            arguments.emplace_back(argv[i]);
        }
    }
    // --help, --version and a mistaken command line are answered without a
    // window.
    const CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.action != CommandLine::Action::Run) {
        platform::writeToUser(commandLine.text, commandLine.action == CommandLine::Action::Error,
                              commandLine.action == CommandLine::Action::Error ? "Error" : "Overseer");
        return commandLine.exitCode();
    }
    int exitCode = 0;
    try {
        Application application(instance, commandLine.options);
        exitCode = application.run(showCommand);
    } catch (const std::exception& e) {
        platform::showErrorBox(e.what(), "Error");
        exitCode = 0;
    } catch (...) {
        platform::showErrorBox("Make sure Captive is currently running on STEem.", "Error");
        exitCode = 0;
    }
    return exitCode;
}

} // namespace

#ifdef _WIN32
int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int showCommand) {
    return runProgram(instance, showCommand, __argc, __argv);
}
#else
int main(int argc, char** argv) {
    return runProgram(overseer::platform::currentModule(), overseer::Application::kShowNormal, argc, argv);
}
#endif
