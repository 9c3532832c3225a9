#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Putting a game's RAM into a running Hatari, and taking the RAM out again,
// through the command FIFO that Hatari reads while it emulates
// (hatari --cmd-fifo PATH). Hatari runs the debugger's commands from it:
// "hatari-debug loadbin FILE $ADDR" puts a file's bytes at an Atari address,
// "hatari-debug savebin FILE $ADDR $LENGTH" writes Atari memory to a file.
// Never "hatari-stop": it pauses the emulation and the FIFO is not read again.
namespace overseer::hatari {

// Atari addresses start up to end - 1.
struct AtariRange {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t size() const { return end - start; }
};

// Where a game's RAM image goes into the machine. The game keeps everything
// below 0x40000; the first eight bytes (the ROM's copy), the system variables
// and the boot ROM's counter stay as the machine has them, so that the RAM
// can still be recognised and the counter still shows the emulation running.
std::vector<AtariRange> gameRanges();

// Writes the game ranges of a RAM image (byte i = Atari address i, at least
// 0x40000 bytes) to files in dir whose names start with stem, and returns the
// FIFO lines that load them. The files must stay until Hatari has read them.
std::string writeLoadCommands(const std::vector<std::uint8_t>& image, const std::filesystem::path& dir,
                              const std::string& stem);
// The FIFO line that writes Atari memory to a file.
std::string saveCommand(const std::filesystem::path& file, std::uint32_t start, std::uint32_t length);

// The bytes that a probe of the system variables saves, and whether they hold
// the variables of a booted machine of some RAM size (its phystop; 0 when not).
AtariRange probeRange();
std::uint32_t bootedRamSize(const std::vector<std::uint8_t>& probe);

// Writes whole lines into Hatari's command FIFO. The FIFO is opened for each
// message and closed again, without waiting: a message to a FIFO that no
// Hatari reads fails at once instead of blocking.
class CommandFifo {
public:
    explicit CommandFifo(std::filesystem::path path) : path_(std::move(path)) {}
    // True when the FIFO exists (Hatari makes it when it starts).
    bool exists() const;
    // Writes the text (whole lines, each ending in a newline); false when no
    // Hatari reads the FIFO or the text could not be written whole.
    bool send(const std::string& text) const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Reads a file that Hatari writes on its own time: waits up to timeoutMs for
// it to reach size bytes, then returns its bytes (empty on timeout).
std::vector<std::uint8_t> waitForFile(const std::filesystem::path& file, std::size_t size, int timeoutMs);

}  // namespace overseer::hatari
