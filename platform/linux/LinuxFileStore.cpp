/*
 * Turns POSIX descriptor calls into durable writes, atomic replacement and an exclusive lock,
 * reporting failures through errno's text. writeFileToDisk flushes the contents and replaceFile
 * the folder entry, so a new version survives a power cut only when written first and renamed
 * second. Neither takes the lock itself.
 */
#include "platform/FileStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace overseer::platform {

namespace {

std::string reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::string writeFileToDisk(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return reason("cannot create");
    std::string error;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = reason("cannot write");
            break;
        }
        // A write may be partial: if 4096 of 10000 bytes went out, the next pass sends the
        // remaining 5904.
        done += static_cast<std::size_t>(n);
    }
    if (error.empty() && ::fsync(fd) != 0) error = reason("cannot flush to disk");
    if (::close(fd) != 0 && error.empty()) error = reason("cannot close");
    return error;
}

std::string replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return reason("cannot rename");
    // The rename itself lives in the folder: flush it too, so that after a
    // power cut the folder names the new file.
    std::filesystem::path folder = to.parent_path();
    // A bare file name such as "data.txt" has an empty parent, which open would reject.
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return {};
}

FileLock::~FileLock() { release(); }

std::string FileLock::acquire(const std::filesystem::path& path) {
    // flock belongs to the open description, so a second descriptor would wait forever on a lock
    // this object still held.
    release();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return reason("cannot open the lock file");
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        // The text is built before close, which may overwrite errno.
        std::string error = reason("cannot lock");
        ::close(fd);
        return error;
    }
    handle_ = fd;
    return {};
}

void FileLock::release() {
    if (handle_ == kNone) return;
    ::close(static_cast<int>(handle_));  // closing the descriptor drops the lock
    handle_ = kNone;
}

}  // namespace overseer::platform
