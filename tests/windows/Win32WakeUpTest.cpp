// Wake-ups of the windows' loop from other threads on Win32 (the live view's
// server asks the windows for clicks, pictures and the state this way): none
// is lost, whether it comes before the handler or while the system runs a
// modal loop of its own. And the session ending under Overseer.exe ends it at
// once, with one line and a non-zero code.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/WindowSystem.h"
#include "support/DemoEmulator.h"
#include "ui/Window.h"

namespace overseer {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct CountingWake : platform::LoopWakeInterface {
    std::atomic<int> calls{0};
    std::function<void()> also;
    void onWake() override {
        ++calls;
        if (also) also();
    }
};

// Runs the message loop for about ms milliseconds, driven by a hidden window
// of its own.
struct QuitOnTick : TimerInterface {
    void tick() override { platform::postQuit(0); }
};
void runFor(int ms) {
    Window driver(platform::currentModule(), "driver", 8, 8, 0);
    QuitOnTick quit;
    driver.setTimerHandler(&quit);
    driver.startTimer(ms);
    runMessageLoop();
}

TEST(Win32WakeUp, OneThatComesBeforeTheHandlerIsDeliveredOnceTheHandlerIsSet) {
    platform::setWakeHandler(nullptr);
    std::thread([] { platform::wakeLoop(); }).join();
    runFor(50);
    CountingWake handler;
    platform::setWakeHandler(&handler);
    runFor(200);
    EXPECT_EQ(handler.calls.load(), 1) << "the early wake-up was lost";
    std::thread([] { platform::wakeLoop(); }).join();
    runFor(200);
    EXPECT_EQ(handler.calls.load(), 2) << "a later wake-up was lost";
    platform::setWakeHandler(nullptr);
}

TEST(Win32WakeUp, OneThatComesDuringAModalLoopIsDeliveredInIt) {
    // The system's own modal loop: a message box, as a window being dragged
    // or a menu runs one. The wake-up comes from another thread while it
    // shows; the box is closed when it arrives, or after 5 s.
    constexpr const char* kTitle = "Overseer wake-up test";
    std::atomic<bool> inModal{false};
    std::atomic<int> duringModal{0};
    CountingWake handler;
    const auto closeBox = [&] {
        if (HWND box = ::FindWindowA(nullptr, kTitle)) ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    };
    handler.also = [&] {
        if (inModal.load()) {
            ++duringModal;
            closeBox();
        }
    };
    platform::setWakeHandler(&handler);
    std::atomic<bool> boxDone{false};
    std::thread other([&] {
        // Once the box shows, wake the loop; close the box ourselves if the
        // wake-up never arrives.
        const auto start = Clock::now();
        while (!boxDone.load() && ::FindWindowA(nullptr, kTitle) == nullptr && Clock::now() - start < 10s)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(100ms);
        platform::wakeLoop();
        while (!boxDone.load() && Clock::now() - start < 15s) {
            if (Clock::now() - start > 5s) closeBox();
            std::this_thread::sleep_for(50ms);
        }
    });
    inModal = true;
    ::MessageBoxA(nullptr, "A modal loop", kTitle, MB_OK);
    inModal = false;
    boxDone = true;
    other.join();
    EXPECT_EQ(duringModal.load(), 1) << "the wake-up did not reach the handler during the modal loop";
    runFor(100);
    EXPECT_EQ(handler.calls.load(), 1);
    platform::setWakeHandler(nullptr);
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The top-level window of the process with this title; null when none.
HWND windowOf(DWORD pid, const char* title) {
    struct Search {
        DWORD pid;
        const char* title;
        HWND found;
    } search{pid, title, nullptr};
    ::EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            char name[64] = {};
            ::GetWindowTextA(hwnd, name, sizeof name);
            if (owner == s->pid && std::string(name) == s->title) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(Win32WakeUp, TheSessionEndingEndsOverseerAtOnceWithOneLine) {
    demo::TempDir dir;
    demo::Emulator emulator({"--scenario", "base"});
    const fs::path program = demo::programFolder() / "Overseer.exe";
    ASSERT_TRUE(fs::exists(program));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const fs::path errPath = dir.path() / "stderr.txt";
    HANDLE err = ::CreateFileA(errPath.string().c_str(),
                               GENERIC_WRITE,
                               FILE_SHARE_READ,
                               &inherit,
                               CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    std::string commandLine = "\"" + program.string() + "\" --serve 0";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = err;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    const std::string folder = demo::programFolder().string();
    const BOOL started = ::CreateProcessA(program.string().c_str(),
                                          commandLine.data(),
                                          nullptr,
                                          nullptr,
                                          TRUE,
                                          0,
                                          nullptr,
                                          folder.c_str(),
                                          &startup,
                                          &info);
    ::CloseHandle(err);
    ASSERT_TRUE(started);
    ::CloseHandle(info.hThread);
    HWND main = nullptr;
    // Shown: the program is in its message loop.
    demo::waitFor([&] { return (main = windowOf(info.dwProcessId, "Overseer")) != nullptr && ::IsWindowVisible(main); },
                  30s);
    if (!main) {
        ::TerminateProcess(info.hProcess, 1);
        ::CloseHandle(info.hProcess);
        FAIL() << "Overseer.exe showed no window: " << fileText(errPath);
    }

    // The system asks whether the session may end (yes), then ends it.
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer);
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
    const auto sent = Clock::now();
    ::SendMessageTimeoutA(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer);
    const bool ended = ::WaitForSingleObject(info.hProcess, 5000) == WAIT_OBJECT_0;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
    DWORD code = 0;
    if (!ended) ::TerminateProcess(info.hProcess, 99);
    ::WaitForSingleObject(info.hProcess, 5000);
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hProcess);
    EXPECT_TRUE(ended) << "still running 5 s after the session ended";
    EXPECT_LE(took, 2000ms);
    EXPECT_EQ(code, static_cast<DWORD>(platform::kDisplayClosedExitCode));
    EXPECT_NE(fileText(errPath).find("overseer: the display closed"), std::string::npos) << fileText(errPath);
}

}  // namespace
}  // namespace overseer
