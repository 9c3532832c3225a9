#pragma once

// Test helpers for the Windows build: running the Windows demo emulator
// (Steem.exe, built beside the test program) as a real second process, and
// temporary files. Under Wine the processes share the test's Wine server, so
// Toolhelp lists them.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace win32test {

// The folder the test program lies in, which holds the build's programs.
inline std::filesystem::path programFolder() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

inline std::filesystem::path emulatorPath() { return programFolder() / "Steem.exe"; }

// A private temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    const auto base = std::filesystem::temp_directory_path();
    for (unsigned n = ::GetCurrentProcessId() * 1000;; ++n) {
      path_ = base / ("overseer-test-" + std::to_string(n));
      if (std::filesystem::create_directory(path_)) break;
    }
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

// Replaces the file whole: a new file renamed over the old one.
inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path next = path.string() + ".next";
  {
    std::ofstream out(next, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + next.string());
  }
  std::filesystem::rename(next, path);
}

// A running demo emulator (or a copy of it under another name), started with
// the arguments; ended and waited for on destruction.
class Emulator {
 public:
  explicit Emulator(std::vector<std::string> args = {},
                    const std::filesystem::path& program = emulatorPath()) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE write = nullptr;
    if (!::CreatePipe(&output_, &write, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
    ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    std::string commandLine = "\"" + program.string() + "\"";
    for (const std::string& a : args) commandLine += " \"" + a + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    const BOOL started = ::CreateProcessA(program.string().c_str(), commandLine.data(), nullptr, nullptr,
                                          TRUE, 0, nullptr, nullptr, &startup, &info);
    ::CloseHandle(write);
    if (!started) {
      stop();
      throw std::runtime_error("cannot start " + program.string());
    }
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
    pid_ = static_cast<int>(info.dwProcessId);
    const std::string line = readLine(std::chrono::seconds(20));
    unsigned long long region = 0;
    int reported = 0;
    if (std::sscanf(line.c_str(), "ready pid=%d region=0x%llx", &reported, &region) != 2 || reported != pid_) {
      stop();
      throw std::runtime_error(program.string() + " did not get ready: \"" + line + "\"");
    }
    region_ = region;
  }
  ~Emulator() { stop(); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  int pid() const { return pid_; }
  std::uint64_t region() const { return region_; }

  // Ends it and waits until it is gone.
  void stop() {
    if (process_ != nullptr) {
      ::TerminateProcess(process_, 0);
      ::WaitForSingleObject(process_, 10000);
      ::CloseHandle(process_);
      process_ = nullptr;
    }
    if (output_ != nullptr) {
      ::CloseHandle(output_);
      output_ = nullptr;
    }
  }

 private:
  std::string readLine(std::chrono::milliseconds timeout) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      DWORD available = 0;
      if (!::PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr)) return line;
      if (available == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      char c = 0;
      DWORD n = 0;
      if (!::ReadFile(output_, &c, 1, &n, nullptr) || n == 0 || c == '\n') return line;
      if (c != '\r') line += c;
    }
    return line;
  }

  HANDLE process_ = nullptr;
  HANDLE output_ = nullptr;
  int pid_ = 0;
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

}  // namespace win32test
