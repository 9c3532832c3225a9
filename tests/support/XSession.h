#pragma once

// Test helpers that talk to the X server (the tests run under Xvfb) and start
// child processes. Kept free of X11 headers: their macros clash with C++ code.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace overseer::testing {

// The size of an X window as the server reports it; false when it is unknown.
bool xWindowSize(uint64_t window, int& width, int& height);
// One pixel of the window as it is on screen, 0xRRGGBB; -1 when unreadable.
int64_t xScreenPixel(uint64_t window, int x, int y);
// The window's whole picture as it is on screen, 0xRRGGBB pixels row by row;
// empty when unreadable.
std::vector<uint32_t> xWindowImage(uint64_t window, int width, int height);
// Asks the window to close, as a window manager does for its close box
// (WM_DELETE_WINDOW). False when the message could not be sent.
bool xRequestClose(uint64_t window);
// The first top-level window with this exact title; 0 when there is none.
uint64_t xFindWindow(const std::string& title);
// The same, among the windows of one process (their _NET_WM_PID): another
// copy of the program may show windows of the same title on this display.
uint64_t xFindWindowOf(pid_t pid, const std::string& title);

// A child process with standard output and standard error captured in files.
struct Child {
    pid_t pid = -1;
    std::string outPath;
    std::string errPath;
};
// Starts argv[0] (searched on PATH) in the directory dir (empty: ours) with
// extra environment settings ("NAME=value"; "NAME" alone removes it).
Child spawnChild(const std::vector<std::string>& argv, const std::string& dir = {},
                 const std::vector<std::string>& env = {});
// Waits for the child; returns its exit code, or 128 + signal. With a timeout
// in milliseconds the child is killed when it has not ended by then (-1).
int waitChild(const Child& child, int timeoutMs = -1);
std::string readFile(const std::string& path);
// Waits until the file holds a line starting with prefix; returns that line or
// empty after timeoutMs.
std::string waitForLine(const std::string& path, const std::string& prefix, int timeoutMs);

} // namespace overseer::testing
