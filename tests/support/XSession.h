#pragma once

// Test helpers that talk to the X server (the tests run under Xvfb). Kept free
// of X11 headers: their macros clash with C++ code.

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

}  // namespace overseer::testing
