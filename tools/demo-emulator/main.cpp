// Steem.exe [--scenario NAME] [--speed STEPS] [--frame N] [MEMORY OPTIONS]
// Steem.exe RAM_FILE [MEMORY OPTIONS]: the demo emulator.
//
// Keeps an Atari RAM image in its memory the way an emulator does and runs
// until it is stopped (SIGTERM or SIGINT). Without arguments it plays the demo tour:
// a few seconds with no game, then the station, a walk through a base,
// outdoors, over and over. --scenario picks a still scene instead ("base",
// "outdoor", "station", "no-game", or "zeros": an Atari RAM of zeros);
// --speed sets the tour's pace in steps a second; --frame shows one step of
// the tour and stays on it (for pictures that come out the same). With a RAM image file
// (1,048,576 bytes, byte i = Atari address i) it serves that file as it is,
// and serves it anew whenever the file changes.
//
// The memory options choose whose memory it mimics: --layout NAME (classic, the
// classic layout and the default; windows-heap, wine, linux: later STEem
// builds; hatari; hatari-static: Hatari up to 2.3, the RAM in the program's
// own 16 MiB array, which never moves), --ram-size KIB (512, 1024, 2048, 4096; 1024 by default) and
// --move-every SECONDS (the block is freed and allocated anew elsewhere, as on
// a cold reset; on Linux SIGUSR1 moves it once; --leave-copy leaves the old
// block where it was, as it was, as an allocator keeps freed memory, and takes
// the new one above it); --frame-counter runs the operating system's frame
// counter (_frclock) at 50 Hz, as its vertical blank does (otherwise it stands
// at what the image holds). On Linux --no-dump makes the
// process non-dumpable (prctl PR_SET_DUMPABLE 0): then no process of the same
// user may read its memory, only one with CAP_SYS_PTRACE (root's, usually),
// as with an emulator another user runs. Whatever it serves, it puts
// the operating system's variables for its RAM size in when the image has
// none, as a booted Atari has them; only "zeros" stays all zeros (an Atari
// that never booted). A 1 MiB image
// fills the RAM's first MiB; a 512 KiB RAM holds the image's first half.
//
// Once the image is in place it prints one line,
//
//   ready pid=<id> region=0x<region> block=0x<block> layout=<name> ram=<KiB>
//
// so that whoever started it can wait for that instead of sleeping, and after
// every move of the block
//
//   moved region=0x<region> block=0x<block> [copy=0x<old block>]

#include <signal.h>
#include <unistd.h>
#ifdef __linux__
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scenario/DemoScenarios.h"
#include "scenario/DemoTour.h"
#include "tools/demo-emulator/EmulatedRam.h"
#include "tools/demo-emulator/Options.h"
#include "tools/demo-emulator/RamFile.h"
#include "tools/demo-layouts/AllocatorHeader.h"

namespace overseer {

namespace {

// How often the RAM image file is looked at for changes.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t moveRequested = 0;

void requestStop(int) { stopRequested = 1; }
#ifndef _WIN32
// Only Linux has a signal for it.
void requestMove(int) { moveRequested = 1; }
#endif

void onStopSignals() {
#ifdef _WIN32
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
#else
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // SIGUSR1: a cold reset now (the block moves once).
    action.sa_handler = requestMove;
    sigaction(SIGUSR1, &action, nullptr);
#endif
}

// The layouts, as the emulator families name them: "a|b|c".
std::string layoutNames() {
    std::string names;
    for (const MemoryShape& shape : memoryShapes()) {
        if (!names.empty()) names += '|';
        names += shape.name;
    }
    return names;
}

int usage() {
    std::fputs(
        "usage: Steem.exe [--scenario NAME] [--speed STEPS] [--frame N] [MEMORY]\n"
        "       Steem.exe RAM_FILE [MEMORY]\n"
        "Keeps an emulated Atari's RAM the way an emulator does, until stopped.\n"
        "Without RAM_FILE it plays the demo tour, or the still scene NAME:\n"
        "tour (the default), base, outdoor, station, no-game or zeros.\n"
        "--speed sets the tour's pace in steps a second (default 3);\n"
        "--frame shows the tour's step N and stays on it.\n"
        "RAM_FILE (1,048,576 bytes, byte i = Atari address i) is served as it\n"
        "is, and anew whenever it changes.\n",
        stderr);
    std::fprintf(stderr, "MEMORY: --layout %s (default %s),\n", layoutNames().c_str(), DemoOptions().layout.c_str());
    std::fputs(
        "--ram-size 512|1024|2048|4096 (KiB, default 1024), --move-every SECONDS\n"
        "(moves the RAM block to another address that often); --leave-copy\n"
        "leaves the old block behind as it was, below the new one;\n"
        "--frame-counter runs the operating system's frame counter (50 Hz).\n"
#ifdef __linux__
        "--no-dump makes the process non-dumpable: no other process of the same\n"
        "user may read its memory (one with CAP_SYS_PTRACE, such as root's, may).\n"
        "--map-library FILE maps FILE read-only, as a loader maps a library, so\n"
        "that the process lists a module of its name (an emulator core's).\n"
#endif
        ,
        stderr);
    return 2;
}

// Serves the image with the operating system's variables put in, as a booted
// Atari of this RAM size has them. The image's own buffer is wiped then: an
// image that carries the variables itself (a dump of a running Atari) would
// otherwise leave a second booted RAM lying in this process's heap, in the
// Atari's order, long after it was freed.
void serveBooted(EmulatedRam& ram, std::vector<std::uint8_t> image) {
    ram.serve(image);
    ram.boot();
    volatile std::uint8_t* bytes = image.data();
    for (std::size_t i = 0; i < image.size(); ++i) bytes[i] = 0;
}

#ifdef __linux__
// Maps the file's first page read-only for the rest of the process's life.
bool mapLibrary(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    void* mapped = fd < 0 ? MAP_FAILED : ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
    if (fd >= 0) ::close(fd);
    if (mapped == MAP_FAILED) {
        std::perror(("Steem.exe: " + path).c_str());
        return false;
    }
    return true;
}
#endif

void sayWhereItIs(const char* what, const EmulatedRam& ram) {
    std::printf("%s region=0x%llx block=0x%llx",
                what,
                static_cast<unsigned long long>(ram.regionAddress()),
                static_cast<unsigned long long>(ram.blockAddress()));
}

}  // namespace

}  // namespace overseer

using namespace overseer;

int main(int argc, char** argv) {
    const auto options = parseDemoOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        return usage();
    }
    onStopSignals();
#ifdef __linux__
    if (options->noDump && ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        std::perror("Steem.exe: prctl(PR_SET_DUMPABLE)");
        return 1;
    }
    if (!options->mappedLibrary.empty() && !mapLibrary(options->mappedLibrary)) return 1;
#endif
    try {
        EmulatedRam ram(*findMemoryShape(options->layout), options->ramSizeKiB * 1024u);
        std::optional<RamFile> file;
        std::optional<overseer::DemoTour> tour;
        if (!options->ramFile.empty()) {
            file.emplace(options->ramFile);
            if (auto image = file->poll()) serveBooted(ram, std::move(*image));
        } else if (options->scenario == "tour") {
            tour.emplace();
            if (options->frame >= tour->frameCount()) {
                std::fprintf(stderr, "Steem.exe: the tour has %d steps\n", tour->frameCount());
                return 2;
            }
            serveBooted(ram, tour->ram(std::max(options->frame, 0)));
        } else if (const auto scene = overseer::demoScenario(options->scenario)) {
            serveBooted(ram, scene->build());
        }
        // ("zeros" leaves the RAM as allocated.)
        std::printf("ready pid=%d", static_cast<int>(::getpid()));
        sayWhereItIs("", ram);
        std::printf(" layout=%s ram=%u\n", options->layout.c_str(), options->ramSizeKiB);
        std::fflush(stdout);

        const auto start = std::chrono::steady_clock::now();
        auto lastMove = start;
        const auto moveEvery = std::chrono::duration<double>(options->moveEvery);
        int shown = 0;
        while (!stopRequested) {
            std::this_thread::sleep_for(kPollInterval);
            const auto now = std::chrono::steady_clock::now();
            if (moveRequested || (options->moveEvery > 0 && now - lastMove >= moveEvery)) {
                moveRequested = 0;
                ram.move(options->leaveCopy);
                lastMove = now;
                sayWhereItIs("moved", ram);
                if (options->leaveCopy) std::printf(" copy=0x%llx", static_cast<unsigned long long>(ram.copyAddress()));
                std::printf("\n");
                std::fflush(stdout);
            }
            if (options->frameCounter) {
                // The vertical blank of a 50 Hz Atari since the start.
                const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
                ram.setFrameCounter(static_cast<std::uint32_t>(millis / 20));
            }
            if (tour && options->frame < 0) {
                const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
                const int frame = tour->frameAt(millis, options->speed);
                if (frame != shown) {
                    serveBooted(ram, tour->ram(frame));
                    shown = frame;
                }
            }
            if (!file) continue;
            try {
                if (auto image = file->poll()) serveBooted(ram, std::move(*image));
            } catch (const std::exception& e) {
                // Keep serving what was served before.
                std::fprintf(stderr, "Steem.exe: %s; still serving the previous image\n", e.what());
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Steem.exe: %s\n", e.what());
        return 1;
    }
    return 0;
}
