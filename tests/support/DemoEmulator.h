#pragma once

// Test helpers for running the demo emulator (build/<preset>/bin/Steem.exe)
// as a real second process: start it, wait for its ready line, stop it; and
// RAM image files that can be changed under a running emulator.
//
// Other tests, and other people, may run their own Steem.exe on the same
// machine at the same time: compare against pid() where it matters.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace demo {

inline std::string emulatorPath() { return std::string(OVERSEER_BIN_DIR) + "/Steem.exe"; }

// A private temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "overseer-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A RAM image file. write() replaces it whole (a new file renamed over the
// old one), so a running emulator never sees it half written.
class RamImageFile {
 public:
  RamImageFile(const TempDir& dir, const std::vector<std::uint8_t>& image, std::string name = "ram.bin")
      : path_(dir.path() / name) {
    write(image);
  }
  void write(const std::vector<std::uint8_t>& image) {
    const std::filesystem::path next = path_.string() + ".next";
    {
      std::ofstream out(next, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
      if (!out) throw std::runtime_error("cannot write " + next.string());
    }
    std::filesystem::rename(next, path_);
  }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A running demo emulator (or a copy of it under another name), stopped and
// reaped on destruction.
class Emulator {
 public:
  // Starts program with the arguments and waits (up to 10 s) for its ready
  // line; throws std::runtime_error when it does not come.
  explicit Emulator(std::vector<std::string> args = {}, std::string program = emulatorPath()) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv{program.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int error = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    output_ = fds[0];
    if (error != 0) {
      pid_ = -1;
      stop();
      throw std::runtime_error("cannot start " + program);
    }
    const std::string line = readLine(std::chrono::seconds(10));
    unsigned long long region = 0;
    int reported = 0;
    if (std::sscanf(line.c_str(), "ready pid=%d region=0x%llx", &reported, &region) != 2 ||
        reported != pid_) {
      stop();
      throw std::runtime_error(program + " did not get ready: \"" + line + "\"");
    }
    region_ = region;
  }
  ~Emulator() { stop(); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  pid_t pid() const { return pid_; }
  std::uint64_t region() const { return region_; }
  bool running() const { return pid_ > 0; }

  // Asks it to stop (SIGTERM, or another signal), kills it when it does not
  // within 5 s, reaps it and returns its wait status (-1 when it was not
  // running).
  int stop(int signal = SIGTERM) {
    int status = -1;
    if (pid_ > 0) {
      ::kill(pid_, signal);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      pid_ = -1;
    }
    if (output_ >= 0) {
      ::close(output_);
      output_ = -1;
    }
    return status;
  }

 private:
  std::string readLine(std::chrono::milliseconds timeout) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return line;
      pollfd p{output_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char c;
      const ssize_t n = ::read(output_, &c, 1);
      if (n <= 0 || c == '\n') return line;
      line += c;
    }
  }

  pid_t pid_ = -1;
  int output_ = -1;
  std::uint64_t region_ = 0;
};

// Waits up to the timeout for the condition; true when it came true.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace demo
