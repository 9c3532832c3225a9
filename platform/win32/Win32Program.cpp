// The running program on Windows: its file through GetModuleFileNameA, its
// messages on whatever console or redirection it was given.
#include "platform/Program.h"

#include <windows.h>

#include <string>

namespace overseer::platform {

std::string executableDirectory() {
    // The ANSI name, as the pictures are opened with the C library's ANSI
    // fopen. A name that does not fit in the buffer is cut and reported as
    // filling it: grow until it fits.
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) {
            return {};
        }
        path.resize(path.size() * 2);
    }
    const size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) {
        return {};
    }
    return path.substr(0, separator);
}

namespace {

bool writeAll(HANDLE handle, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!::WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

void writeToUser(const std::string& text, bool error, const char* boxTitle) {
    // 1. A redirection, or the handles Wine gives a program started from a
    //    terminal.
    const HANDLE given = ::GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (given != nullptr && given != INVALID_HANDLE_VALUE && writeAll(given, text)) {
        return;
    }
    // 2. The console of the command prompt it was started from. The prompt does
    //    not wait for a graphical program, so the text may follow its next
    //    prompt line.
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console = ::CreateFileA(
            "CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        bool written = false;
        if (console != INVALID_HANDLE_VALUE) {
            written = writeAll(console, text);
            ::CloseHandle(console);
        }
        ::FreeConsole();
        if (written) {
            return;
        }
    }
    // 3. Started from a shortcut or the file manager: a box.
    ::MessageBoxA(nullptr, text.c_str(), boxTitle, MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace overseer::platform
