#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The few file operations a user's data file needs to survive a crash or a
// power cut: a write that reaches the disk, a rename that replaces, and a lock
// that two programs on the same file take in turn. Linux provides them in
// platform/linux, Windows in platform/win32. Each returns an empty string on
// success, else the system's reason in one short phrase.
namespace overseer::platform {

// Creates (or truncates) the file, writes the bytes and flushes them to the
// disk before it returns.
std::string writeFileToDisk(const std::filesystem::path& path, std::string_view bytes);

// Renames `from` to `to`, replacing `to` when it exists, in one step: a reader
// sees the old file or the new one, never neither. The folder's entry is then
// flushed where the system allows it.
std::string replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// An exclusive lock on a lock file, held while the object lives. The system
// releases it when the program ends in any way, so a crash leaves no stale
// lock behind (Linux: flock; Windows: LockFileEx).
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens (creating it when missing) and locks the file, waiting while
    // another program holds it; a holder keeps it only for one save.
    std::string acquire(const std::filesystem::path& path);
    void release();
    bool held() const { return handle_ != kNone; }

private:
    static constexpr long long kNone = -1;
    long long handle_ = kNone;
};

}  // namespace overseer::platform
