// Steem.exe [--scenario NAME] [--speed STEPS] [--frame N] | Steem.exe RAM_FILE:
// the demo emulator.
//
// Keeps an Atari RAM image in its memory the way STEem does and runs until it
// is stopped (SIGTERM or SIGINT). Without arguments it plays the demo tour:
// a few seconds with no game, then the station, a walk through a base,
// outdoors, over and over. --scenario picks a still scene instead ("base",
// "outdoor", "station", "no-game", or "zeros": an Atari RAM of zeros);
// --speed sets the tour's pace in steps a second; --frame shows one step of
// the tour and stays on it (for pictures that come out the same). With a RAM image file
// (1,048,576 bytes, byte i = Atari address i) it serves that file as it is,
// and serves it anew whenever the file changes. Once the image is in place it
// prints one line,
//
//   ready pid=<process id> region=0x<region address>
//
// so that whoever started it can wait for that instead of sleeping.

#include <signal.h>
#include <unistd.h>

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
#include "tools/demo-emulator/MirroredRam.h"
#include "tools/demo-emulator/Options.h"
#include "tools/demo-emulator/RamFile.h"

namespace {

// How often the RAM image file is looked at for changes.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

volatile sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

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
#endif
}

int usage() {
  std::fputs("usage: Steem.exe [--scenario NAME] [--speed STEPS] [--frame N]\n"
             "       Steem.exe RAM_FILE\n"
             "Keeps an emulated Atari's RAM the way STEem does, until stopped.\n"
             "Without RAM_FILE it plays the demo tour, or the still scene NAME:\n"
             "tour (the default), base, outdoor, station, no-game or zeros.\n"
             "--speed sets the tour's pace in steps a second (default 3);\n"
             "--frame shows the tour's step N and stays on it.\n"
             "RAM_FILE (1,048,576 bytes, byte i = Atari address i) is served as it\n"
             "is, and anew whenever it changes.\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parseDemoOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    return usage();
  }
  onStopSignals();
  try {
    MirroredRam ram;
    std::optional<RamFile> file;
    std::optional<overseer::DemoTour> tour;
    if (!options->ramFile.empty()) {
      file.emplace(options->ramFile);
      if (const auto image = file->poll()) ram.serve(*image);
    } else if (options->scenario == "tour") {
      tour.emplace();
      if (options->frame >= tour->frameCount()) {
        std::fprintf(stderr, "Steem.exe: the tour has %d steps\n", tour->frameCount());
        return 2;
      }
      ram.serve(tour->ram(std::max(options->frame, 0)));
    } else if (const auto scene = overseer::demoScenario(options->scenario)) {
      ram.serve(scene->build());
    }
    std::printf("ready pid=%d region=0x%llx\n", static_cast<int>(::getpid()),
                static_cast<unsigned long long>(ram.regionAddress()));
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    int shown = 0;
    while (!stopRequested) {
      std::this_thread::sleep_for(kPollInterval);
      if (tour && options->frame < 0) {
        const auto millis =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        const int frame = tour->frameAt(millis, options->speed);
        if (frame != shown) {
          ram.serve(tour->ram(frame));
          shown = frame;
        }
      }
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
