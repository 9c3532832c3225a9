// The entry point: builds the Application, runs it, and shows why when the
// start-up fails. On Windows it is WinMain, which gets the module instance and
// the show command from the system.
#include <exception>

#ifdef _WIN32
#include <windows.h>
#endif

#include "app/Application.h"
#include "platform/WindowSystem.h"

namespace {

int runProgram(overseer::platform::ModuleInstance instance, int showCommand) {
    using namespace overseer;
    int exitCode = 0;
    try {
        Application application(instance);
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
    return runProgram(instance, showCommand);
}
#else
int main() { return runProgram(overseer::platform::currentModule(), overseer::Application::kShowNormal); }
#endif
