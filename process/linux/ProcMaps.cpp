/*
 * Turns the text of a maps file into records, then into a list of module names. parseMaps cuts the
 * text into lines and parseLine takes each apart from the front with takeField, so the fields must
 * be taken in the order the kernel writes them. moduleNames works on the finished records alone.
 * Nothing is kept between calls, and the records own copies of their strings, so the text may go
 * once parseMaps returns.
 */
#include "process/linux/ProcMaps.h"

#include <algorithm>
#include <charconv>

namespace overseer {

namespace {

// Takes the characters up to the next space (or the end) off the front of
// text, and the spaces after them.
std::string_view takeField(std::string_view& text) {
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(end);
    // With no space left find_first_not_of gives npos; the clamp then empties text instead of
    // cutting past its end.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    return field;
}

bool parseNumber(std::string_view field, int base, std::uint64_t& value) {
    if (field.empty()) return false;
    const char* last = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), last, value, base);
    // The whole field must be digits of the base: "1f" passes in base 16, "1g" stops early and
    // fails, as does a value over 64 bits.
    return ec == std::errc() && ptr == last;
}

// On false, out may be partly filled, so the caller must drop it.
bool parseLine(std::string_view line, MapsLine& out) {
    const std::string_view range = takeField(line);
    const std::size_t dash = range.find('-');
    if (dash == std::string_view::npos) return false;
    if (!parseNumber(range.substr(0, dash), 16, out.start)) return false;
    if (!parseNumber(range.substr(dash + 1), 16, out.end)) return false;
    if (out.end <= out.start) return false;
    const std::string_view perms = takeField(line);
    if (perms.size() != 4) return false;
    out.perms.assign(perms);
    if (!parseNumber(takeField(line), 16, out.offset)) return false;
    const std::string_view device = takeField(line);
    if (device.find(':') == std::string_view::npos) return false;
    if (!parseNumber(takeField(line), 10, out.inode)) return false;
    out.path.assign(line);  // the rest, spaces and all
    return true;
}

constexpr std::string_view kDeletedMark = " (deleted)";

}  // namespace

std::vector<MapsLine> parseMaps(std::string_view text) {
    std::vector<MapsLine> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        MapsLine line;
        if (parseLine(text.substr(0, end), line)) lines.push_back(std::move(line));
        // Skips the newline too; a last line without one has end == size, hence the clamp.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

std::vector<std::string> moduleNames(const std::vector<MapsLine>& lines) {
    std::vector<std::string> names;
    for (const MapsLine& line : lines) {
        // File-backed mappings carry an absolute path; anonymous memory has none
        // and the kernel's own areas are named in brackets ("[heap]").
        std::string_view path = line.path;
        if (path.empty() || path.front() != '/') continue;
        if (path.ends_with(kDeletedMark)) path.remove_suffix(kDeletedMark.size());
        // "/usr/lib/libc.so.6" gives "libc.so.6"; the leading slash checked above means rfind
        // finds one.
        const std::string_view name = path.substr(path.rfind('/') + 1);
        if (name.empty()) continue;
        // Compared without directory, so "/a/x.so" and "/b/x.so" count once.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    }
    return names;
}

}  // namespace overseer
