// The running program on Linux: its file through /proc/self/exe, its
// messages on the standard streams.
#include "platform/Program.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace overseer::platform {

std::string executableDirectory() {
    // The link names the file even when the program was started through a
    // symbolic link, and keeps naming its directory after the file was
    // replaced (" (deleted)" is then added to the file's name, not the path).
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<size_t>(length) < path.size()) {
            path.resize(static_cast<size_t>(length));
            break;
        }
        if (path.size() >= 65536) {
            return {};
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void writeToUser(const std::string& text, bool error, const char* /*boxTitle*/) {
    std::FILE* stream = error ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace overseer::platform
