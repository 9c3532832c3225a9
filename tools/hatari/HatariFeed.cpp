/*
 * Builds the debugger command lines that move RAM in and out of a running Hatari, sends them
 * through its FIFO and reads back the files it writes. The bytes themselves travel in files, while
 * the FIFO carries only the commands naming them. To probe the machine, the range from
 * probeRange() goes through saveCommand() and send(), waitForFile() collects the bytes, and
 * bootedRamSize() judges them.
 */
#include "tools/hatari/HatariFeed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "tools/hatari/HatariRom.h"

namespace overseer::hatari {

namespace {

// Everything the game uses lies below this address.
constexpr std::uint32_t kGameEnd = 0x40000;
// Addresses 0..7 mirror the ROM's first bytes.
constexpr std::uint32_t kRomCopyEnd = 8;

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "$%X", v);
    return text;
}

// The Atari stores the high byte first: 00 10 00 00 reads as 0x100000, 1 MiB.
std::uint32_t big32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

}  // namespace

// Three half-open ranges with gaps between them, so loading them leaves the system variables and
// the counter alone.
std::vector<AtariRange> gameRanges() {
    return {{kRomCopyEnd, kMemvalidAddress},
            {kSystemVariables.end, kCounterAddress},
            {kCounterAddress + kCounterSize, kGameEnd}};
}

std::string writeLoadCommands(const std::vector<std::uint8_t>& image, const std::filesystem::path& dir,
                              const std::string& stem) {
    // The last range ends at 0x40000, so a shorter image would be read past its end.
    if (image.size() < kGameEnd) throw std::invalid_argument("a RAM image holds at least the game's 256 KiB");
    std::string commands;
    int part = 0;
    for (const AtariRange& r : gameRanges()) {
        const std::filesystem::path file = dir / (stem + "-" + std::to_string(part++) + ".bin");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data() + r.start), static_cast<std::streamsize>(r.size()));
        // Closed before the check, so that a failure while flushing the last bytes is noticed too.
        out.close();
        if (!out) throw std::runtime_error("cannot write " + file.string());
        commands += "hatari-debug loadbin " + file.string() + " " + hex(r.start) + "\n";
    }
    return commands;
}

std::string saveCommand(const std::filesystem::path& file, std::uint32_t start, std::uint32_t length) {
    return "hatari-debug savebin " + file.string() + " " + hex(start) + " " + hex(length) + "\n";
}

AtariRange probeRange() { return {kMemvalidAddress, kSystemVariables.end}; }

std::uint32_t bootedRamSize(const std::vector<std::uint8_t>& probe) {
    const AtariRange r = probeRange();
    // An empty probe, as waitForFile() returns on timeout, ends here; at() relies on the full
    // size.
    if (probe.size() != r.size()) return 0;
    const auto at = [&](std::uint32_t address) { return big32(probe, address - r.start); };
    if (at(kMemvalidAddress) != kMemvalid || at(kMemval2Address) != kMemval2 || at(kMemval3Address) != kMemval3)
        return 0;
    return at(kPhystopAddress);
}

bool CommandFifo::exists() const {
    struct stat s {};
    return ::stat(path_.c_str(), &s) == 0 && S_ISFIFO(s.st_mode);
}

bool CommandFifo::send(const std::string& text) const {
    // Without a reader the open fails (ENXIO) instead of waiting for one.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t done = 0;
    // One deadline for the whole message, looked at only while the pipe is full.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN && std::chrono::steady_clock::now() < deadline) {
            // Hatari reads the FIFO between frames: wait for room.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (!(n < 0 && errno == EINTR)) {
            // Reached on other errors or when time runs out; an interrupted write is tried again.
            // Part of the text may already be in the FIFO when the result is false.
            break;
        }
    }
    ::close(fd);
    return done == text.size();
}

std::vector<std::uint8_t> waitForFile(const std::filesystem::path& file, std::size_t size, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::error_code error;
        // The size must match exactly: a longer file runs into the timeout, and one already there
        // at that size is returned at once.
        if (std::filesystem::file_size(file, error) == size && !error) {
            std::ifstream in(file, std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.size() == size) return bytes;
        }
        // Tested after the look, so even a timeout of 0 reads a finished file.
        if (std::chrono::steady_clock::now() > deadline) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace overseer::hatari
