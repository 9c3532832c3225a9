// Steem.exe [RAM_FILE]: the demo emulator.
//
// Keeps an Atari RAM image in its memory the way STEem does and runs until it
// is stopped (SIGTERM or SIGINT). With a RAM image file (1,048,576 bytes, byte
// i = Atari address i) it serves that file, and serves it anew whenever the
// file changes; without one it serves a RAM of zeros: an Atari with no game
// running. Once the image is in place it prints one line,
//
//   ready pid=<process id> region=0x<region address>
//
// so that whoever started it can wait for that instead of sleeping.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "tools/demo-emulator/MirroredRam.h"
#include "tools/demo-emulator/RamFile.h"

namespace {

// How often the RAM image file is looked at for changes.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

volatile sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

void onStopSignals() {
  struct sigaction action {};
  action.sa_handler = requestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

int usage() {
  std::fputs("usage: Steem.exe [RAM_FILE]\n"
             "Serves RAM_FILE (1,048,576 bytes, byte i = Atari address i) as the\n"
             "emulated Atari's RAM, the way STEem keeps it, until stopped; serves it\n"
             "anew whenever it changes. Without RAM_FILE the RAM is all zeros.\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::string(argv[1]).starts_with("-") || argv[1][0] == '\0'))) {
    return usage();
  }
  onStopSignals();
  try {
    MirroredRam ram;
    std::optional<RamFile> file;
    if (argc == 2) {
      file.emplace(argv[1]);
      if (const auto image = file->poll()) ram.serve(*image);
    }
    std::printf("ready pid=%d region=0x%llx\n", static_cast<int>(::getpid()),
                static_cast<unsigned long long>(ram.regionAddress()));
    std::fflush(stdout);

    while (!stopRequested) {
      std::this_thread::sleep_for(kPollInterval);
      if (!file) continue;
      try {
        if (const auto image = file->poll()) ram.serve(*image);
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
