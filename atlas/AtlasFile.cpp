/*
 * Moves the atlas between memory and its JSON file, using a lock file, a merge and a rename.
 * Loading and saving both go through readLocked, and its result decides what follows: a save goes
 * on after a missing, merged or put-aside file, but stops after a failed read so that the file on
 * disk stays as it was. After a write the file's size and time are remembered, and a later read
 * skips a file that still matches them. The file's path is worked out separately, from environment
 * values.
 */
#include "atlas/AtlasFile.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "atlas/AtlasFormat.h"
#include "atlas/UtcText.h"
#include "platform/FileStore.h"

namespace overseer {

namespace fs = std::filesystem;

namespace {

// YYYYMMDD-HHMMSS, UTC.
std::string stamp(std::chrono::system_clock::time_point now) { return utcText(now, "%04d%02u%02u-%02d%02d%02d"); }

// Appends to the last name without a separator, which /= would add: "atlas.json" with ".lock"
// gives "atlas.json.lock" in the same folder.
fs::path withSuffix(const fs::path& path, const std::string& suffix) {
    fs::path p = path;
    p += suffix;
    return p;
}

}  // namespace

AtlasFile::AtlasFile(fs::path path) : path_(std::move(path)) {}

// Sorts the file into one of four cases and fills `message` for the two that the user must hear
// about. Failed means the file is still in place and must not be replaced; Unreadable means it has
// been moved away and the path is free.
AtlasFile::Read AtlasFile::readLocked(Atlas& atlas, std::chrono::system_clock::time_point now, std::string& message) {
    std::error_code error;
    const auto status = fs::status(path_, error);
    if (status.type() == fs::file_type::not_found) return Read::Missing;
    if (status.type() == fs::file_type::none) {
        // Not told whether it is there (a disk, the network, the folder's
        // rights): it may be, so it is not saved over.
        message = "overseer: cannot read the atlas " + path_.string() + " (" + error.message() +
                  "); it is left as it is and not saved over.";
        return Read::Failed;
    }
    const std::uintmax_t size = fs::file_size(path_, error);
    const auto time = fs::last_write_time(path_, error);
    // A file with the size and time of our last write holds only what this atlas already has, so
    // parsing and merging it again would change nothing.
    if (!error && written_ && size == writtenSize_ && time == writtenTime_) return Read::Read;  // our own

    std::string reason;
    std::string bytes;
    // The first two reasons need no reading: such a file goes straight to being put aside.
    if (!fs::is_regular_file(status)) {
        reason = "not a file";
    } else if (!error && size > kMaxAtlasFileSize) {
        reason = "larger than 64 MiB";
    } else {
        std::ifstream in(path_, std::ios::binary);
        if (!in) {
            message = "overseer: cannot read the atlas " + path_.string() + "; it is left as it is and not saved over.";
            return Read::Failed;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A read error halfway leaves a short text that would look like a damaged atlas. Failing
        // here keeps a good file from being put aside because of a bad disk.
        if (in.bad()) {
            message = "overseer: cannot read the atlas " + path_.string() + "; it is left as it is and not saved over.";
            return Read::Failed;
        }
        AtlasParse parsed = atlasFromJson(bytes);
        if (parsed.ok()) {
            // Merged only once the whole text has parsed, so a damaged file adds nothing to the
            // atlas.
            atlas.merge(parsed.areas);
            return Read::Read;
        }
        reason = parsed.error;
    }

    // Unreadable: kept aside under a name of its own, never overwritten.
    fs::path aside = withSuffix(path_, ".unreadable-" + stamp(now));
    // The name is exact to the second, so a second file put aside within it gets "-2" at the end,
    // the next "-3".
    for (int n = 2; fs::exists(aside, error) && n < 1000; ++n)
        aside = withSuffix(path_, ".unreadable-" + stamp(now) + "-" + std::to_string(n));
    fs::rename(path_, aside, error);
    if (error) {
        message = "overseer: the atlas " + path_.string() + " cannot be read (" + reason + ") nor put aside (" +
                  error.message() + "); it is left as it is and not saved over.";
        return Read::Failed;
    }
    message = "overseer: the atlas " + path_.string() + " cannot be read (" + reason + "); kept it as " +
              aside.filename().string() + " and started a new atlas.";
    // The remembered size and time belonged to a file that is no longer at this path.
    written_ = false;
    return Read::Unreadable;
}

AtlasFile::Outcome AtlasFile::load(Atlas& atlas, std::chrono::system_clock::time_point now) {
    Outcome outcome;
    try {
        // Under the lock when the folder allows one (another program may be
        // putting the file aside); a folder that does not exist yet has no
        // file to read either.
        platform::FileLock lock;
        std::error_code error;
        // A bare file name has an empty parent path, which stands for the current folder. The
        // result of acquire is not checked: loading goes on without the lock, where save gives up.
        if (fs::is_directory(path_.parent_path().empty() ? fs::path(".") : path_.parent_path(), error))
            lock.acquire(withSuffix(path_, ".lock"));
        const Read read = readLocked(atlas, now, outcome.message);
        // A file put aside makes the load not ok, yet a later save can still write a new atlas.
        outcome.ok = read == Read::Missing || read == Read::Read;
    } catch (const std::exception& e) {
        outcome.message = std::string("overseer: cannot read the atlas: ") + e.what();
    }
    return outcome;
}

AtlasFile::Outcome AtlasFile::save(Atlas& atlas, std::chrono::system_clock::time_point now) {
    Outcome outcome;
    const std::string cannot = "overseer: cannot save the atlas to " + path_.string() + ": ";
    try {
        std::error_code error;
        const fs::path folder = path_.parent_path();
        // An existing folder is no error here, and for a bare file name `error` simply stays
        // clear.
        if (!folder.empty()) fs::create_directories(folder, error);
        if (error) {
            outcome.message = cannot + error.message() + "; going on without saving.";
            return outcome;
        }
        platform::FileLock lock;
        if (std::string why = lock.acquire(withSuffix(path_, ".lock")); !why.empty()) {
            outcome.message = cannot + why + "; going on without saving.";
            return outcome;
        }
        std::string readMessage;
        // Must come before the text is made: the merge brings in areas that other programs saved
        // since our last read, and replacing the file without them would lose them.
        const Read read = readLocked(atlas, now, readMessage);
        if (read == Read::Failed) {
            outcome.message = readMessage;
            return outcome;
        }

        const std::string text = atlasToJson(atlas.areas());
        // The temporary file is this writer's own, in the same folder, so the
        // rename never crosses file systems.
        const fs::path temporary = withSuffix(path_, ".tmp-" + atlas.writerId());
        std::string why = platform::writeFileToDisk(temporary, text);
        if (why.empty()) why = platform::replaceFile(temporary, path_);
        if (!why.empty()) {
            // The old file is still in place or was put aside; only the temporary one is removed.
            // The atlas is not marked saved, and a message about a file put aside is kept in front
            // of the new one.
            fs::remove(temporary, error);
            outcome.message = cannot + why + "; going on without saving.";
            if (!readMessage.empty()) outcome.message = readMessage + " " + outcome.message;
            return outcome;
        }
        // Taken while the lock is still held, so that they describe this write and not another
        // program's. If either cannot be read, `written_` ends up false whenever the last call
        // failed, and the next save reads the file back.
        writtenSize_ = fs::file_size(path_, error);
        writtenTime_ = fs::last_write_time(path_, error);
        written_ = !error;
        atlas.markSaved();
        outcome.ok = true;
        outcome.message = readMessage;
    } catch (const std::exception& e) {
        outcome.message = cannot + e.what() + "; going on without saving.";
    }
    return outcome;
}

// Works on the values it is given and not on the running platform, so both layouts can be computed
// anywhere. A home of "/home/u" gives "/home/u/.local/share/overseer/atlas.json".
std::string atlasFilePath(const AtlasEnvironment& environment) {
    if (environment.windows) {
        if (environment.appData.empty()) return {};
        std::string path = environment.appData;
        // A separator is added only when missing, so a folder given with or without one leads to
        // the same path.
        if (path.back() != '\\' && path.back() != '/') path += '\\';
        return path + "Overseer\\atlas.json";
    }
    // XDG: a relative XDG_DATA_HOME is invalid and ignored.
    if (!environment.xdgDataHome.empty() && environment.xdgDataHome.front() == '/') {
        std::string path = environment.xdgDataHome;
        if (path.back() != '/') path += '/';
        return path + "overseer/atlas.json";
    }
    if (environment.home.empty()) return {};
    std::string path = environment.home;
    if (path.back() != '/') path += '/';
    return path + ".local/share/overseer/atlas.json";
}

AtlasEnvironment currentAtlasEnvironment() {
    const auto value = [](const char* name) {
        // getenv returns null for an unset variable, and a std::string must not be built from
        // null; unset and empty therefore look the same to atlasFilePath.
        const char* v = std::getenv(name);
        return v != nullptr ? std::string(v) : std::string();
    };
    AtlasEnvironment environment;
#ifdef _WIN32
    environment.windows = true;
    environment.appData = value("APPDATA");
#else
    environment.xdgDataHome = value("XDG_DATA_HOME");
    environment.home = value("HOME");
#endif
    return environment;
}

}  // namespace overseer
