#include "process/linux/LinuxProcessAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <string_view>

#include "process/linux/ProcMaps.h"

namespace overseer {

namespace {

// /proc/PID/mem takes the address as a signed 64-bit file offset, so nothing
// above this can be read through it; every user-space address of a 64-bit
// process lies below it.
constexpr std::uint64_t kHighestAddress = std::numeric_limits<std::int64_t>::max();

// The whole of a /proc file, read until its end (the kernel reports no size).
std::optional<std::string> readProcFile(int directory, const char* name) {
    const int fd = ::openat(directory, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

std::optional<int> parseProcessId(std::string_view name) {
    int value = 0;
    const char* last = name.data() + name.size();
    const auto [ptr, ec] = std::from_chars(name.data(), last, value);
    if (ec != std::errc() || ptr != last || value <= 0) return std::nullopt;
    return value;
}

}  // namespace

ProcessAccess& systemProcessAccess() {
    static LinuxProcessAccess access;
    return access;
}

LinuxProcessAccess::~LinuxProcessAccess() {
    while (!open_.empty()) close(open_.begin()->first);
    if (loadavg_ >= 0) ::close(loadavg_);
}

namespace {

// The last process id the system gave out, from the last field of
// /proc/loadavg ("0.10 0.20 0.30 1/123 4567"). The file stays open: the
// kernel writes it anew at every read from its start, and opening it costs
// more than the read (this is the one thing a tick does while no emulator
// runs).
std::optional<int> lastGivenOut(int& fd) {
    char text[128];
    ssize_t n = -1;
    for (int attempt = 0; attempt < 2 && n <= 0; ++attempt) {
        if (fd < 0) fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        n = ::pread(fd, text, sizeof text - 1, 0);
        if (n <= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (n <= 0) return std::nullopt;
    std::string_view line(text, static_cast<std::size_t>(n));
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    const std::size_t space = line.rfind(' ');
    if (space == std::string_view::npos) return std::nullopt;
    return parseProcessId(line.substr(space + 1));
}

// Name and start time from /proc/PID/stat: "PID (NAME) S PPID ..." with the
// start time the 22nd field; the name may hold spaces and parentheses.
std::optional<std::pair<std::string, std::uint64_t>> readStat(int processId) {
    const std::string path = "/proc/" + std::to_string(processId) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char text[1024];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    const std::string_view stat(text, static_cast<std::size_t>(n));
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    std::string name(stat.substr(open + 1, close - open - 1));
    // Fields 3 onwards follow the name; the start time is the 20th of them.
    std::string_view rest = stat.substr(close + 1);
    std::uint64_t startTime = 0;
    for (int field = 3; field <= 22; ++field) {
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (field == 22) {
            std::from_chars(rest.data(), rest.data() + end, startTime);
        }
        rest.remove_prefix(end);
    }
    return std::make_pair(std::move(name), startTime);
}

// Whether the id may have been given out between the two last ids (the
// system gives ids out upwards and wraps round).
bool givenOutBetween(int id, int since, int last) {
    return since <= last ? id > since && id <= last : id > since || id <= last;
}

// Whether /proc/ID is a process of its own rather than a thread of another:
// a thread's id is given out from the same counter and its /proc entry can be
// opened by number, but its "Tgid:" line names its process.
bool isProcess(int id) {
    const std::string path = "/proc/" + std::to_string(id) + "/status";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    if (n <= 0) return false;
    const std::string_view status(text, static_cast<std::size_t>(n));
    const std::size_t at = status.find("\nTgid:");
    if (at == std::string_view::npos) return false;
    std::string_view rest = status.substr(at + 6);
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    int tgid = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), tgid);
    return tgid == id;
}

// Whether /proc shows the processes of this program's own process-id
// namespace, the one whose last id /proc/loadavg gives: only then can the ids
// given out since a call be looked up one by one.
bool procIsOwnNamespace() {
    char link[32];
    const ssize_t n = ::readlink("/proc/self", link, sizeof link - 1);
    if (n <= 0) return false;
    const auto id = parseProcessId(std::string_view(link, static_cast<std::size_t>(n)));
    return id && *id == static_cast<int>(::getpid());
}

}  // namespace

std::optional<std::uint64_t> LinuxProcessAccess::creationMark() {
    const auto last = lastGivenOut(loadavg_);
    if (!last) return std::nullopt;
    return static_cast<std::uint64_t>(*last);
}

std::optional<std::string> LinuxProcessAccess::readName(int processId) {
    const std::string path = "/proc/" + std::to_string(processId) + "/comm";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n < 0) return std::nullopt;
    std::string name(buffer, static_cast<std::size_t>(n));
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

bool LinuxProcessAccess::lookUpNew(int since, int last) {
    for (int id = since + 1; id <= last; ++id) {
        const auto stat = readStat(id);
        if (!stat || !isProcess(id)) {
            listed_.erase(id);  // gone, never listed, or a thread
            continue;
        }
        const auto kept = listed_.find(id);
        Listed entry{stat->first, stat->second, kYoungCalls};
        if (kept != listed_.end() && kept->second.startTime == entry.startTime)
            entry.youngCalls = kept->second.youngCalls;
        listed_[id] = std::move(entry);
    }
    return true;
}

bool LinuxProcessAccess::rescan(std::optional<int> since, std::optional<int> last) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return false;
    ++listings_;
    std::vector<int> ids;
    while (const dirent* entry = ::readdir(proc)) {
        if (const auto id = parseProcessId(entry->d_name)) ids.push_back(*id);
    }
    ::closedir(proc);
    std::sort(ids.begin(), ids.end());

    std::map<int, Listed> listed;
    for (const int id : ids) {
        const auto kept = listed_.find(id);
        const bool maybeNew = !since || !last || givenOutBetween(id, *since, *last);
        if (kept != listed_.end() && !maybeNew) {
            // A young process may have been listed between its fork and its exec:
            // its name is read again here too, not only on calls with nothing new,
            // which a busy system may never have.
            Listed entry = kept->second;
            if (entry.youngCalls > 0) {
                --entry.youngCalls;
                const auto name = readName(id);
                if (!name) continue;  // gone
                entry.name = *name;
            }
            listed.emplace_hint(listed.end(), id, std::move(entry));
            continue;
        }
        const auto stat = readStat(id);
        if (!stat) continue;  // gone since the directory was listed
        Listed entry{stat->first, stat->second, kYoungCalls};
        if (kept != listed_.end() && kept->second.startTime == entry.startTime)
            entry.youngCalls = kept->second.youngCalls;
        listed.emplace_hint(listed.end(), id, std::move(entry));
    }
    listed_ = std::move(listed);
    return true;
}

void LinuxProcessAccess::youngNamesAndSomeInTurn() {
    // The young ones' names, and a few of the others' in turn, are read
    // again; a process found gone leaves.
    const int turn = std::max<int>(1, static_cast<int>(listed_.size()) / kRescanEvery + 1);
    int checked = 0;
    auto next = listed_.lower_bound(nextRenameCheck_);
    for (auto it = listed_.begin(); it != listed_.end();) {
        const bool inTurn = it == next && checked < turn;
        if (it->second.youngCalls == 0 && !inTurn) {
            ++it;
            continue;
        }
        if (inTurn) ++checked;
        if (it == next) ++next;
        if (it->second.youngCalls > 0) --it->second.youngCalls;
        if (auto name = readName(it->first)) {
            it->second.name = std::move(*name);
            ++it;
        } else {
            it = listed_.erase(it);
        }
    }
    nextRenameCheck_ = next == listed_.end() ? 0 : next->first;
}

std::optional<std::vector<ProcessEntry>> LinuxProcessAccess::processes() {
    const std::optional<int> last = lastGivenOut(loadavg_);
    if (!ownNamespace_) ownNamespace_ = procIsOwnNamespace();
    const bool fewNew = !listed_.empty() && last && lastGivenOut_ && *ownNamespace_ && *lastGivenOut_ < *last &&
                        *last - *lastGivenOut_ <= kLookUpAtMost && callsSinceRescan_ + 1 < kRescanEvery;
    if (fewNew) {
        // A few ids given out since the last call: those are looked up one by
        // one, which costs far less than listing every process again. Those
        // that ended meanwhile leave at their next name check or rescan.
        lookUpNew(*lastGivenOut_, *last);
        lastGivenOut_ = last;
        ++callsSinceRescan_;
        youngNamesAndSomeInTurn();
    } else if (listed_.empty() || !last || last != lastGivenOut_ || ++callsSinceRescan_ >= kRescanEvery) {
        if (!rescan(listed_.empty() ? std::nullopt : lastGivenOut_, last)) return std::nullopt;
        lastGivenOut_ = last;
        callsSinceRescan_ = 0;
    } else {
        youngNamesAndSomeInTurn();
    }
    std::vector<ProcessEntry> list;
    list.reserve(listed_.size());
    for (const auto& [id, entry] : listed_) list.push_back({id, entry.name, entry.startTime});
    return list;
}

ProcessHandle LinuxProcessAccess::open(int processId) {
    const std::string path = "/proc/" + std::to_string(processId);
    const int directory = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return kNoProcess;
    // Read access only: never ask for more than reading needs.
    const int mem = ::openat(directory, "mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0) {
        ::close(directory);
        return kNoProcess;
    }
    OpenProcess opened;
    opened.processId = processId;
    opened.directory = directory;
    open_[mem] = std::move(opened);
    return mem;
}

LinuxProcessAccess::OpenProcess* LinuxProcessAccess::find(ProcessHandle process) {
    const auto it = open_.find(process);
    return it == open_.end() ? nullptr : &it->second;
}

int LinuxProcessAccess::processId(ProcessHandle process) {
    const OpenProcess* opened = find(process);
    return opened != nullptr ? opened->processId : 0;
}

bool LinuxProcessAccess::readMaps(OpenProcess& opened) {
    if (look_ != 0 && opened.parsedInLook == look_) return true;
    const auto text = readProcFile(opened.directory, "maps");
    if (!text) return false;
    ++mapsReads_;
    auto lines = parseMaps(*text);
    opened.modules = moduleNames(lines);
    opened.mappings.clear();
    for (MapsLine& line : lines) {
        MemoryRegion region;
        region.base = line.start;
        region.size = line.end - line.start;
        region.readable = line.perms[0] == 'r';
        // 'p' is a private mapping; a file's image is not the process's own
        // memory, the kernel's named areas ("[heap]", "[stack]") and anonymous
        // memory are.
        region.privateMemory = line.perms[3] == 'p' && (line.path.empty() || line.path.front() != '/');
        region.path = std::move(line.path);
        opened.mappings.push_back(std::move(region));
    }
    opened.parsedInLook = look_;
    return true;
}

std::optional<std::vector<std::string>> LinuxProcessAccess::modules(ProcessHandle process) {
    OpenProcess* opened = find(process);
    if (opened == nullptr) return std::nullopt;
    if (!readMaps(*opened)) return std::nullopt;
    return opened->modules;
}

std::uint64_t LinuxProcessAccess::highestAddress() { return kHighestAddress; }

std::optional<MemoryRegion> LinuxProcessAccess::region(ProcessHandle process, std::uint64_t address) {
    OpenProcess* opened = find(process);
    if (opened == nullptr) return std::nullopt;
    // A walk asks for ever higher addresses. Reading maps once per walk, not
    // once per question, keeps a walk over thousands of lines linear: the lines
    // are read again whenever a question does not go past the previous one
    // (within a look, only the first time).
    if (!opened->lastQuery || address <= *opened->lastQuery) {
        opened->lastQuery.reset();
        if (!readMaps(*opened)) return std::nullopt;
    }
    opened->lastQuery = address;

    // maps lists its lines in ascending address order; find the first line that
    // ends past the address.
    const auto& mappings = opened->mappings;
    const auto next =
        std::upper_bound(mappings.begin(), mappings.end(), address, [](std::uint64_t a, const MemoryRegion& m) {
            return a < m.base + m.size;
        });
    if (next != mappings.end() && next->base <= address) return *next;
    // Free space: nothing to read there.
    // A free region: from the end of the line before to the start of the next
    // line (or to the top of the address space).
    const std::uint64_t gapStart = next == mappings.begin() ? 0 : std::prev(next)->base + std::prev(next)->size;
    const std::uint64_t gapEnd = next != mappings.end() ? next->base : kHighestAddress + 1;
    if (address >= gapEnd) return std::nullopt;
    MemoryRegion gap;
    gap.base = gapStart;
    gap.size = gapEnd - gapStart;
    return gap;
}

std::size_t LinuxProcessAccess::read(ProcessHandle process, std::uint64_t address, void* buffer, std::size_t length) {
    if (find(process) == nullptr || address > kHighestAddress) return 0;
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, kHighestAddress - address + 1));
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t copied = 0;
    while (copied < length) {
        const ssize_t n =
            ::pread(static_cast<int>(process), bytes + copied, length - copied, static_cast<off_t>(address + copied));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // ran into memory that cannot be read, or the process is gone
        copied += static_cast<std::size_t>(n);
    }
    return copied;
}

void LinuxProcessAccess::close(ProcessHandle process) {
    const auto it = open_.find(process);
    if (it == open_.end()) return;
    ::close(it->second.directory);
    ::close(static_cast<int>(process));
    open_.erase(it);
}

}  // namespace overseer
