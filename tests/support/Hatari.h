#pragma once

// A real Hatari for the tests: started headless with the boot ROM that
// tools/hatari makes (no operating system ROM exists here), its own empty
// configuration and a command FIFO in a private directory; RAM put in and
// taken out through that FIFO, Hatari's own savebin being a reader of the RAM
// independent of the program's link. Always stopped with SIGTERM when the
// object goes, also when a test fails; and by the kernel when the test
// program itself dies first.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/DemoEmulator.h"
#include "tools/hatari/HatariFeed.h"
#include "tools/hatari/HatariRom.h"

namespace overseer::testing {

inline constexpr std::uint32_t kOneMiB = 0x100000;

class Hatari {
public:
    // Starts Hatari with that much RAM and waits (up to 20 s) until its ROM
    // has written the system variables; throws std::runtime_error with what
    // Hatari said when it does not get there.
    explicit Hatari(std::uint32_t ramSize = kOneMiB) : ramSize_(ramSize), fifo_(dir_.path() / "command.fifo") {
        // Hatari may end between our opening its FIFO and writing to it.
        ::signal(SIGPIPE, SIG_IGN);
        const auto rom = hatari::bootRom(ramSize);
        const auto romPath = dir_.path() / "boot.rom";
        std::ofstream(romPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        // Hatari 2.4.1 runs what its FIFO says from the moment it has made
        // it, before it has set up the Atari's memory, and a savebin then
        // crashes it. Commands wait a while after the FIFO appears; and a
        // Hatari that died while booting is started once more.
        std::string said;
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::filesystem::remove(fifo_.path());
            start({"hatari",
                   "-c",
                   "/dev/null",
                   "--tos",
                   romPath.string(),
                   "--patch-tos",
                   "off",
                   "--sound",
                   "off",
                   "--memsize",
                   hatari::memsizeArgument(ramSize),
                   "--confirm-quit",
                   "no",
                   "--cmd-fifo",
                   fifo_.path().string()});
            if (waitBooted(std::chrono::seconds(20))) return;
            said += output();
            const bool died = !running();
            stop();
            if (!died) break;
        }
        throw std::runtime_error("Hatari did not boot its ROM; it said: " + said);
    }
    ~Hatari() { stop(); }
    Hatari(const Hatari&) = delete;
    Hatari& operator=(const Hatari&) = delete;

    pid_t pid() const { return pid_; }
    std::uint32_t ramSize() const { return ramSize_; }
    // Whether it still runs; one that has ended is reaped (and never signalled
    // again: its process id may be reused).
    bool running() {
        if (pid_ <= 0) return false;
        if (::waitpid(pid_, &status_, WNOHANG) == 0) return true;
        pid_ = -1;
        return false;
    }

    // Writes lines into the command FIFO; false when Hatari does not read it.
    bool send(const std::string& lines) const { return fifo_.send(lines); }

    // Atari memory as Hatari itself reads it (its debugger's savebin); empty
    // when it does not come within 5 s.
    std::vector<std::uint8_t> save(std::uint32_t start = 0, std::uint32_t length = kOneMiB) {
        const auto file = dir_.path() / ("saved-" + std::to_string(++serial_) + ".bin");
        if (!send(hatari::saveCommand(file, start, length))) return {};
        auto bytes = hatari::waitForFile(file, length, 5000);
        std::filesystem::remove(file);
        return bytes;
    }

    // Puts the game's ranges of a RAM image into the machine and returns as
    // soon as they have been sent (Hatari runs them within a frame or so).
    void put(const std::vector<std::uint8_t>& image) {
        if (!send(hatari::writeLoadCommands(image, dir_.path(), "load-" + std::to_string(++serial_))))
            throw std::runtime_error("Hatari does not read its command FIFO");
    }
    // The same, then waits until Hatari's own reading shows them in place.
    void load(const std::vector<std::uint8_t>& image) {
        put(image);
        const bool loaded = demo::waitFor([&] { return holdsGame(image); }, std::chrono::seconds(10));
        if (!loaded) throw std::runtime_error("Hatari did not take the RAM image");
    }
    // Whether the machine's RAM holds the game ranges of the image.
    bool holdsGame(const std::vector<std::uint8_t>& image) {
        const std::uint32_t end = hatari::gameRanges().back().end;
        const auto ram = save(0, end);
        if (ram.size() != end || image.size() < end) return false;
        for (const hatari::AtariRange& r : hatari::gameRanges())
            if (!std::equal(image.begin() + r.start, image.begin() + r.end, ram.begin() + r.start)) return false;
        return true;
    }

    // A cold reset, as the player's menu does it: Hatari frees the RAM and
    // allocates it anew, cleared; the ROM then writes the system variables
    // again. Waits until it has happened and the machine has booted again.
    void coldReset() {
        // A mark in the RAM that the reset clears.
        if (!send("hatari-debug memwrite $3FFF0 $C0 $1D\n") ||
            !demo::waitFor(
                [&] {
                    return save(0x3FFF0, 2) == std::vector<std::uint8_t>{0xC0, 0x1D};
                },
                std::chrono::seconds(5)))
            throw std::runtime_error("Hatari did not take the mark before the reset");
        send("hatari-shortcut coldreset\n");
        if (!demo::waitFor(
                [&] {
                    return save(0x3FFF0, 2) == std::vector<std::uint8_t>{0, 0};
                },
                std::chrono::seconds(10)) ||
            !waitBooted(std::chrono::seconds(10)))
            throw std::runtime_error("Hatari did not come back from the cold reset");
    }

    // Stops Hatari (SIGTERM, or another signal), kills it when it has not
    // ended within 5 s, reaps it; its wait status, -1 when it was not running.
    int stop(int signal = SIGTERM) { return stopChild(pid_, signal, status_); }

    // What Hatari wrote on its standard output and error.
    std::string output() const {
        std::ifstream in(dir_.path() / "hatari.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    void start(const std::vector<std::string>& argv) {
        const std::string log = (dir_.path() / "hatari.log").string();
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        status_ = -1;
        // No window and no sound device: the tests run anywhere. Ended with
        // the test program, however that ends.
        ChildSetup setup;
        setup.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
        setup.out = setup.err = out;
        setup.endWithUs = true;
        try {
            pid_ = startChild(argv, setup);
        } catch (...) {
            ::close(out);
            throw;
        }
        ::close(out);
    }

    bool waitBooted(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        if (!demo::waitFor([&] { return fifo_.exists() || !running(); }, timeout) || !running()) return false;
        std::this_thread::sleep_for(kSettle);
        const hatari::AtariRange probe = hatari::probeRange();
        return demo::waitFor(
                   [&] { return !running() || hatari::bootedRamSize(save(probe.start, probe.size())) == ramSize_; },
                   std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                         std::chrono::steady_clock::now())) &&
               running();
    }

    // How long after its FIFO appears Hatari is left alone.
    static constexpr auto kSettle = std::chrono::milliseconds(250);
    std::uint32_t ramSize_;
    demo::TempDir dir_;
    hatari::CommandFifo fifo_;
    pid_t pid_ = -1;
    int status_ = -1;  // the wait status of one that ended by itself
    int serial_ = 0;
};

}  // namespace overseer::testing
