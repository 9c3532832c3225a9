// The entry point: builds the Application, runs it, and shows why when the
// start-up fails.
#include <exception>

#include "app/Application.h"
#include "platform/WindowSystem.h"

int main() {
    using namespace overseer;
    int exitCode = 0;
    try {
        Application application(platform::currentModule());
        exitCode = application.run(Application::kShowNormal);
    } catch (const std::exception& e) {
        platform::showErrorBox(e.what(), "Error");
        exitCode = 0;
    } catch (...) {
        platform::showErrorBox("Make sure Captive is currently running on STEem.", "Error");
        exitCode = 0;
    }
    return exitCode;
}
