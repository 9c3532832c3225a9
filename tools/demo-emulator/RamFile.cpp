/*
 * Notices changes to a RAM image file by comparing its size and times (and on POSIX its device and
 * inode) with those of the version last handled, and reads the contents only when they differ.
 * Both forms of version() leave the cause of a failure in errno for poll() to report. poll() takes
 * the version before and after reading and keeps the image only if the two agree.
 */
#include "tools/demo-emulator/RamFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "emulator/RamSnapshot.h"

namespace overseer {

#ifdef _WIN32
std::optional<RamFile::Version> RamFile::version() const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = ::GetLastError();
        errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
        return std::nullopt;
    }
    // Widened to 64 bits before the shift, since shifting a 32-bit DWORD by 32 is undefined.
    const auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    // File times count 100 ns steps.
    const auto nanoseconds = [&](const FILETIME& t) {
        return static_cast<std::int64_t>(join(t.dwHighDateTime, t.dwLowDateTime)) * 100;
    };
    return Version{0,
                   0,
                   join(data.nFileSizeHigh, data.nFileSizeLow),
                   nanoseconds(data.ftLastWriteTime),
                   nanoseconds(data.ftCreationTime)};
}
#else
std::optional<RamFile::Version> RamFile::version() const {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return std::nullopt;
    const auto nanoseconds = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    return Version{static_cast<std::uint64_t>(st.st_dev),
                   static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size),
                   nanoseconds(st.st_mtim),
                   nanoseconds(st.st_ctim)};
}
#endif

std::optional<std::vector<std::uint8_t>> RamFile::poll() {
    const auto before = version();
    if (!before) {
        // Saved at once, since later calls may overwrite errno.
        const int error = errno;
        if (missing_) return std::nullopt;  // said so already
        missing_ = true;
        seen_.reset();  // whatever comes back is new
        throw std::runtime_error(path_ + ": " + std::strerror(error));
    }
    missing_ = false;
    if (seen_ == before) return std::nullopt;

    std::vector<std::uint8_t> image(kSnapshotSize);
    std::ifstream in(path_, std::ios::binary);
    in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Reading kSnapshotSize bytes isn't enough: the peek catches a file that is longer.
    const bool whole =
        in.gcount() == static_cast<std::streamsize>(image.size()) && in.peek() == std::ifstream::traits_type::eof();
    // A file that changed while it was read is read again at the next look.
    if (version() != before) return std::nullopt;
    // Recorded before the size check throws, so a wrong file is reported once and then passed over
    // until it changes.
    seen_ = before;
    if (!whole) {
        throw std::runtime_error(path_ + ": not a RAM image (it must be exactly " + std::to_string(kSnapshotSize) +
                                 " bytes)");
    }
    return image;
}

}  // namespace overseer
