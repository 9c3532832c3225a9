#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace overseer {

// A RAM image file (exactly 1,048,576 bytes, byte i = Atari address i) that
// may change while the emulator runs. Whoever changes it should write a new
// file and rename it over the old one, so it is never seen half written.
class RamFile {
public:
    explicit RamFile(std::string path) : path_(std::move(path)) {}

    // The image, when the file changed since the last look (the first look
    // always counts as a change); nothing when it did not. Throws
    // std::runtime_error, saying why, when it changed into something that is not
    // a RAM image; the same file is not complained about twice.
    std::optional<std::vector<std::uint8_t>> poll();

    const std::string& path() const { return path_; }

private:
    // What tells one version of the file from the next without reading it.
    struct Version {
        std::uint64_t device, inode, size;
        std::int64_t modified, changed;  // nanoseconds
        bool operator==(const Version&) const = default;
    };
    std::optional<Version> version() const;

    std::string path_;
    std::optional<Version> seen_;
    bool missing_ = false;
};

}  // namespace overseer
