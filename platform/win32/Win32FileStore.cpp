/*
 * Writes bytes to a file and flushes them, renames one file over another, and holds an exclusive
 * lock on a lock file. These calls return an empty string on success and otherwise a message with
 * the Windows error number. A lock lasts from a successful acquire until release, the next acquire
 * or destruction.
 */
#include "platform/FileStore.h"

#include <windows.h>

#include <algorithm>

namespace overseer::platform {

namespace {

// Must run right after the failed call, before another call such as CloseHandle can change the
// last error.
std::string reason(const char* what) { return std::string(what) + " (error " + std::to_string(GetLastError()) + ")"; }

}  // namespace

std::string writeFileToDisk(const std::filesystem::path& path, std::string_view bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return reason("cannot create");
    std::string error;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit count, so large data goes in 16 MiB pieces: 40 MiB is written
        // as 16, 16 and 8.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            error = reason("cannot write");
            break;
        }
        done += written;
    }
    if (error.empty() && !FlushFileBuffers(file)) error = reason("cannot flush to disk");
    CloseHandle(file);
    return error;
}

std::string replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Replaces an existing file in one step; write-through returns only once
    // the move is on the disk.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return reason("cannot rename");
    return {};
}

FileLock::~FileLock() { release(); }

std::string FileLock::acquire(const std::filesystem::path& path) {
    // A lock already held is given up first, even if the new one then fails.
    release();
    HANDLE file = CreateFileW(path.c_str(),
                              GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr,
                              OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return reason("cannot open the lock file");
    OVERLAPPED whole{};
    // Waits while another handle holds the lock. Locking one byte is enough, and works on an empty
    // file too.
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) {
        std::string error = reason("cannot lock");
        CloseHandle(file);
        return error;
    }
    handle_ = reinterpret_cast<long long>(file);
    return {};
}

void FileLock::release() {
    if (handle_ == kNone) return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));  // closing the handle drops the lock
    handle_ = kNone;
}

}  // namespace overseer::platform
