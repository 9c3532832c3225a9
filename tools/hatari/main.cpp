// overseer-hatari: what it takes to show Overseer a real Hatari without the
// game or an operating system ROM.
//
//   overseer-hatari rom FILE [--ram-size KIB]
//     writes the boot ROM for that RAM size (512, 1024, 2048 or 4096; default
//     1024) to FILE, for hatari --tos FILE --memsize ...
//   overseer-hatari play FIFO [--speed STEPS] [--scenario NAME]
//     waits until the Hatari reading that command FIFO has booted, prints
//     "ready", then plays the demo tour into it (or the still scene NAME:
//     base, outdoor, station, no-game), one step at a time, each step's RAM
//     put in through the FIFO. Runs until it is stopped (SIGTERM, SIGINT) or
//     Hatari goes away.
#include <CLI/CLI.hpp>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "scenario/DemoScenarios.h"
#include "scenario/DemoTour.h"
#include "tools/hatari/HatariFeed.h"
#include "tools/hatari/HatariRom.h"

namespace {

using namespace overseer;
namespace fs = std::filesystem;

volatile sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

void onSignals() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Hatari may end between opening its FIFO and writing to it.
    signal(SIGPIPE, SIG_IGN);
}

// A private directory for the RAM files Hatari loads, removed at the end.
class WorkDir {
public:
    WorkDir() {
        std::string pattern = (fs::temp_directory_path() / "overseer-hatari-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
        path_ = pattern;
    }
    ~WorkDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

int writeRom(const std::string& file, unsigned ramKib) {
    const auto rom = hatari::bootRom(ramKib * 1024u);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "overseer-hatari: cannot write %s\n", file.c_str());
        return 1;
    }
    return 0;
}

// Waits for the FIFO, then asks Hatari for its system variables until they
// stand: the ROM has run and the RAM can be found. False when the time is up,
// Hatari went away or a stop was asked for. Hatari 2.4.1 runs what its FIFO
// says from the moment it has made it, before it has set up the Atari's
// memory, and a savebin then crashes it: the first question waits a while.
bool waitForBoot(const hatari::CommandFifo& fifo, const fs::path& dir, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!fifo.exists()) {
        if (stopRequested || std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const hatari::AtariRange probe = hatari::probeRange();
    for (int attempt = 0; !stopRequested && std::chrono::steady_clock::now() < deadline; ++attempt) {
        const fs::path file = dir / ("probe-" + std::to_string(attempt) + ".bin");
        const bool booted = fifo.send(hatari::saveCommand(file, probe.start, probe.size())) &&
                            hatari::bootedRamSize(hatari::waitForFile(file, probe.size(), 1000)) != 0;
        std::error_code ignored;
        fs::remove(file, ignored);
        if (booted) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int play(const std::string& fifoPath, double speed, const std::string& scenario) {
    onSignals();
    const hatari::CommandFifo fifo(fifoPath);
    const WorkDir dir;
    std::optional<DemoTour> tour;
    std::optional<ScenarioBuilder> still;
    if (scenario == "tour") {
        tour.emplace();
    } else {
        still = demoScenario(scenario);
        if (!still) {
            std::fprintf(stderr, "overseer-hatari: no scene named %s\n", scenario.c_str());
            return 2;
        }
    }
    if (!waitForBoot(fifo, dir.path(), std::chrono::seconds(30))) {
        if (stopRequested) return 0;
        std::fprintf(stderr, "overseer-hatari: no booted Hatari reads %s\n", fifoPath.c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    // Each step's files get a name of their own, in a ring long enough that
    // Hatari has read a file long before it is written again. A still scene
    // is put in again every second: a cold reset clears the RAM.
    constexpr int kRing = 8;
    const auto start = std::chrono::steady_clock::now();
    int shown = -1;
    std::int64_t shownAt = 0;
    int sent = 0;
    while (!stopRequested) {
        const auto millis =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        const int frame = tour ? tour->frameAt(millis, speed) : 0;
        if (frame != shown || (!tour && millis - shownAt >= 1000)) {
            const auto image = tour ? tour->ram(frame) : still->build();
            const std::string stem = "step-" + std::to_string(sent++ % kRing);
            if (!fifo.send(hatari::writeLoadCommands(image, dir.path(), stem))) {
                std::fprintf(stderr, "overseer-hatari: Hatari has gone away\n");
                return 0;
            }
            shown = frame;
            shownAt = millis;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Shows Overseer a real Hatari: its boot ROM, and the demo tour played into it."};
    cli.require_subcommand(1);

    auto* rom = cli.add_subcommand("rom", "write the boot ROM for a RAM size");
    std::string romFile;
    unsigned ramKib = 1024;
    rom->add_option("FILE", romFile, "where to write the 256 KiB ROM")->required();
    rom->add_option("--ram-size", ramKib, "RAM size in KiB (512, 1024, 2048, 4096)")
        ->check(CLI::IsMember({512u, 1024u, 2048u, 4096u}));

    auto* playCommand = cli.add_subcommand("play", "play the demo tour into a running Hatari");
    std::string fifo;
    double speed = DemoTour::kCellsPerSecond;
    std::string scenario = "tour";
    playCommand->add_option("FIFO", fifo, "Hatari's command FIFO (hatari --cmd-fifo FIFO)")->required();
    playCommand->add_option("--speed", speed, "steps of the tour a second (default 3)");
    playCommand->add_option("--scenario", scenario, "tour (default), base, outdoor, station or no-game");

    CLI11_PARSE(cli, argc, argv);
    try {
        if (rom->parsed()) return writeRom(romFile, ramKib);
        return play(fifo, speed, scenario);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "overseer-hatari: %s\n", e.what());
        return 1;
    }
}
