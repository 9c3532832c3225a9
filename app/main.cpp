// The entry point: reads the command line, builds the Application, runs it,
// and shows why when the start-up fails. On Windows it is WinMain, which gets
// the module instance and the show command from the system, and the
// arguments through the C runtime's __argc and __argv.
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "app/Application.h"
#include "app/CommandLine.h"
#include "platform/Program.h"
#include "platform/WindowSystem.h"
#include "serve/LiveFeed.h"
#include "serve/LiveServer.h"

namespace {

// Sets the hook the platform runs when the display goes, for as long as it
// lives.
struct DisplayClosedHook {
    explicit DisplayClosedHook(std::function<void()> hook) {
        overseer::platform::setDisplayClosedHook(std::move(hook));
    }
    ~DisplayClosedHook() { overseer::platform::setDisplayClosedHook({}); }
    DisplayClosedHook(const DisplayClosedHook&) = delete;
    DisplayClosedHook& operator=(const DisplayClosedHook&) = delete;
};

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
        platform::writeToUser(commandLine.text,
                              commandLine.action == CommandLine::Action::Error,
                              commandLine.action == CommandLine::Action::Error ? "Error" : "Overseer");
        return commandLine.exitCode();
    }
    // The live view listens before any window opens, so that a port it
    // cannot have ends the program at once.
    std::unique_ptr<LiveFeed> liveFeed;
    std::unique_ptr<LiveServer> liveServer;
    if (const auto& address = commandLine.options.serve) {
        std::string why;
        try {
            liveFeed = std::make_unique<LiveFeed>([] { platform::wakeLoop(); });
            liveServer = std::make_unique<LiveServer>(*address, *liveFeed);
            why = liveServer->open();
        } catch (const std::exception& e) {
            why = e.what();
        }
        if (!why.empty()) {
            platform::writeToUser(
                "overseer: cannot listen on " + address->host + ":" + std::to_string(address->port) + ": " + why + "\n",
                true,
                "Error");
            return 2;
        }
        platform::writeToUser("overseer: the live view is at " + liveServer->url() + "\n", true, "Overseer");
        liveServer->start();
    }
    // What a display that goes away under the windows leaves time for before
    // the process ends at once: the live view's viewers see it close rather
    // than a picture that no longer changes. Cleared when this returns.
    // The atlas is saved first, while the application that keeps it runs.
    Application* running = nullptr;
    const DisplayClosedHook displayClosed([&liveServer, &running] {
        if (running) {
            running->saveAtlas();
        }
        if (liveServer) {
            liveServer->stop();
        }
    });
    int exitCode = 0;
    try {
        Application application(instance, commandLine.options, liveFeed.get());
        running = &application;
        exitCode = application.run(showCommand);
        running = nullptr;
    } catch (const std::exception& e) {
        running = nullptr;
        platform::showErrorBox(e.what(), "Error");
        exitCode = 0;
    } catch (...) {
        running = nullptr;
        platform::showErrorBox("Make sure Captive is currently running on STEem.", "Error");
        exitCode = 0;
    }
    return exitCode;
}

}  // namespace

#ifdef _WIN32
int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int showCommand) {
    return runProgram(instance, showCommand, __argc, __argv);
}
#else
int main(int argc, char** argv) {
    return runProgram(overseer::platform::currentModule(), overseer::Application::kShowNormal, argc, argv);
}
#endif
