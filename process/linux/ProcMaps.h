#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace overseer {

// The lines of /proc/PID/maps: "start-end perms offset dev inode path". The
// path may contain spaces (it is everything after the inode field), may end in
// " (deleted)", or may be missing (anonymous memory); offsets and inodes need
// 64 bits. A process under a Windows compatibility layer has thousands of
// lines, so the text is parsed line by line in one pass.
struct MapsLine {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string perms;  // "rw-p", "---p", ...
    std::uint64_t offset = 0;
    std::uint64_t inode = 0;
    std::string path;
};

// The well-formed lines of a maps text, in its order; malformed lines are left
// out.
std::vector<MapsLine> parseMaps(std::string_view text);

// The distinct file names (without directory and without the " (deleted)"
// mark) of the file-backed lines, in order of first appearance: the modules of
// the process.
std::vector<std::string> moduleNames(const std::vector<MapsLine>& lines);

}  // namespace overseer
