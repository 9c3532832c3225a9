#pragma once

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <string>

#include "atlas/Atlas.h"

namespace overseer {

// The atlas file: where the atlas lives between sessions, shared safely by
// every Overseer the user runs.
//
// Every save takes the lock file beside it (FILE.lock; flock on Linux,
// LockFileEx on Windows, released by the system if the program dies), reads
// the file as it is now, folds it into the atlas in memory (so two programs
// never lose each other's areas), writes the whole to a temporary file in the
// same folder, flushes it to the disk and renames it over the old file; then
// releases the lock. A file that cannot be read (damaged, cut short, written
// by a newer version) is never overwritten: it is renamed aside to
// FILE.unreadable-YYYYMMDD-HHMMSS (UTC) first.
//
// Nothing here throws; each outcome comes back with one line for the user
// (empty when there is nothing to say).
class AtlasFile {
public:
    explicit AtlasFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    // Reads the file into the atlas (merged with what it holds). A missing
    // file is a new atlas, silently; an unreadable one is put aside.
    struct Outcome {
        bool ok = false;
        std::string message;  // one line, or empty
    };
    Outcome load(Atlas& atlas, std::chrono::system_clock::time_point now);

    // Merges with the file as it is now and writes the result (see above).
    // `now` names a file put aside.
    Outcome save(Atlas& atlas, std::chrono::system_clock::time_point now);

private:
    enum class Read { Missing, Read, Unreadable, Failed };
    Read readLocked(Atlas& atlas, std::chrono::system_clock::time_point now, std::string& message);

    std::filesystem::path path_;
    // The file as this program last wrote it: a save that finds it so skips
    // reading it back.
    std::filesystem::file_time_type writtenTime_{};
    std::uintmax_t writtenSize_ = 0;
    bool written_ = false;
};

// Where the atlas file lives, from the environment's values (empty when
// unset): $XDG_DATA_HOME/overseer/atlas.json, else
// $HOME/.local/share/overseer/atlas.json on Linux; %APPDATA%\Overseer\atlas.json
// on Windows. Relative XDG_DATA_HOME values are ignored, as the XDG rules
// say. Empty when nothing tells.
struct AtlasEnvironment {
    std::string xdgDataHome;
    std::string home;
    std::string appData;
    bool windows = false;
};
std::string atlasFilePath(const AtlasEnvironment& environment);
// The values of this process's environment, for the platform it runs on.
AtlasEnvironment currentAtlasEnvironment();

}  // namespace overseer
