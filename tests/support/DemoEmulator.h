#pragma once

// Test helpers for running the demo emulator (the build's Steem.exe) as a real
// second process, on Linux and on Windows: start it, wait for its ready line,
// stop it; RAM image files that can be changed under a running emulator; and
// a private temporary directory.
//
// Other tests, and other people, may run their own Steem.exe on the same
// machine at the same time: compare against pid() where it matters.

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "emulator/AtariSystemVariables.h"
#include "support/WaitFor.h"
#ifndef _WIN32
#include "support/ChildProcess.h"
#endif

namespace overseer::demo {

#ifdef _WIN32
// The folder the test program lies in, which holds the build's programs.
inline std::filesystem::path programFolder() {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}
inline std::string emulatorPath() { return (programFolder() / "Steem.exe").string(); }
#else
inline std::string emulatorPath() { return std::string(OVERSEER_BIN_DIR) + "/Steem.exe"; }

using overseer::testing::stopChild;
#endif

// A private temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir() {
        const auto base = std::filesystem::temp_directory_path();
        std::random_device seed;
        std::mt19937 random(seed());
        for (int tries = 0;; ++tries) {
            path_ = base / ("overseer-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) break;
            if (tries == 100) throw std::runtime_error("cannot make a temporary directory in " + base.string());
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

// Replaces the file whole: a new file renamed over the old one, so that a
// running emulator never sees it half written.
inline void replaceFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path next = path.string() + ".next";
    {
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + next.string());
    }
    std::filesystem::rename(next, path);
}

// A RAM image file in a temporary directory; write() replaces it whole.
class RamImageFile {
public:
    RamImageFile(const TempDir& dir, const std::vector<std::uint8_t>& image, std::string name = "ram.bin")
        : path_(dir.path() / name) {
        write(image);
    }
    void write(const std::vector<std::uint8_t>& image) { replaceFile(path_, image); }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// An Atari RAM image of zeros (1,048,576 bytes, byte i at address i) with
// text put where a test wants it.
struct RamImage {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(1048576, 0);
    void put(std::uint32_t address, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) bytes[address + i] = static_cast<std::uint8_t>(text[i]);
    }
    void writeTo(const std::string& path) const { replaceFile(path, bytes); }
};

// A big-endian long word of a RAM image.
inline std::uint32_t bigEndianAt(const std::vector<std::uint8_t>& ram, std::uint32_t address) {
    return std::uint32_t{ram[address]} << 24 | std::uint32_t{ram[address + 1]} << 16 |
           std::uint32_t{ram[address + 2]} << 8 | ram[address + 3];
}

// What the demo emulator serves for an image: the image with the variables a
// booted Atari of ramSize bytes has (memvalid, phystop, memval2, memval3) put
// in, unless memvalid already stands in it.
inline std::vector<std::uint8_t> servedImage(std::vector<std::uint8_t> image, std::uint32_t ramSize = 0x100000) {
    const std::span<std::uint8_t, kSystemVariables.length()> variables(image.data() + kSystemVariables.start,
                                                                       kSystemVariables.length());
    if (SystemVariables::decode(variables).memvalid != kMemvalid) SystemVariables::booted(ramSize).encode(variables);
    return image;
}

// A running demo emulator (or a copy of it under another name), stopped and
// waited for on destruction.
class Emulator {
public:
    // Starts program with the arguments and waits for its ready line; throws
    // std::runtime_error when it does not come.
    explicit Emulator(std::vector<std::string> args = {}, std::string program = emulatorPath()) {
        start(args, program);
        const std::string line = readLine(kReadyTimeout);
        unsigned long long region = 0;
        int reported = 0;
        if (std::sscanf(line.c_str(), "ready pid=%d region=0x%llx", &reported, &region) != 2 || reported != pid_) {
            stop();
            throw std::runtime_error(program + " did not get ready: \"" + line + "\"");
        }
        region_ = region;
        readyLine_ = line;
    }
    ~Emulator() { stop(); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    int pid() const { return pid_; }
    // Where its RAM region starts, as it said in its ready line.
    std::uint64_t region() const { return region_; }
    const std::string& readyLine() const { return readyLine_; }
    bool running() const { return pid_ > 0; }

#ifdef _WIN32
    // Ends it and waits until it is gone; its exit code, or -1 when it was not
    // running. (Windows has no signals to ask with.)
    int stop(int = SIGTERM) {
        DWORD code = static_cast<DWORD>(-1);
        if (process_ != nullptr) {
            ::TerminateProcess(process_, 0);
            ::WaitForSingleObject(process_, 10000);
            ::GetExitCodeProcess(process_, &code);
            ::CloseHandle(process_);
            process_ = nullptr;
            pid_ = -1;
        }
        if (output_ != nullptr) {
            ::CloseHandle(output_);
            output_ = nullptr;
        }
        return static_cast<int>(code);
    }
#else
    // Asks it to stop (SIGTERM, or another signal), kills it when it does not
    // within 5 s, reaps it and returns its wait status (-1 when it was not
    // running).
    int stop(int signal = SIGTERM) {
        const int status = stopChild(pid_, signal);
        if (output_ >= 0) {
            ::close(output_);
            output_ = -1;
        }
        return status;
    }
#endif

    // The next line it prints (without the line end), or what came of it
    // within the timeout.
    std::string readLine(std::chrono::milliseconds timeout) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return line;
            char c = 0;
            if (!readByte(c, left)) continue;
            if (c == '\n') return line;
            if (c != '\r') line += c;
        }
    }

private:
#ifdef _WIN32
    // Under Wine a process takes a while to start.
    static constexpr std::chrono::seconds kReadyTimeout{20};

    void start(const std::vector<std::string>& args, const std::string& program) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE write = nullptr;
        if (!::CreatePipe(&output_, &write, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
        ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        std::string commandLine = "\"" + program + "\"";
        for (const std::string& a : args) commandLine += " \"" + a + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write;
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION info{};
        const BOOL started = ::CreateProcessA(
            program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
        ::CloseHandle(write);
        if (!started) {
            stop();
            throw std::runtime_error("cannot start " + program);
        }
        ::CloseHandle(info.hThread);
        process_ = info.hProcess;
        pid_ = static_cast<int>(info.dwProcessId);
    }

    // False when nothing came (yet); a closed pipe reads as a line end.
    bool readByte(char& c, std::chrono::milliseconds) {
        DWORD available = 0;
        if (!::PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr)) {
            c = '\n';
            return true;
        }
        if (available == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return false;
        }
        DWORD n = 0;
        if (!::ReadFile(output_, &c, 1, &n, nullptr) || n == 0) c = '\n';
        return true;
    }

    HANDLE process_ = nullptr;
    HANDLE output_ = nullptr;
#else
    static constexpr std::chrono::seconds kReadyTimeout{10};

    void start(std::vector<std::string> args, std::string program) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        args.insert(args.begin(), program);
        output_ = fds[0];
        try {
            overseer::testing::ChildSetup setup;
            setup.out = fds[1];
            pid_ = overseer::testing::startChild(args, setup);
        } catch (...) {
            ::close(fds[1]);
            stop();
            throw;
        }
        ::close(fds[1]);
    }

    // False when nothing came (yet); a closed pipe reads as a line end.
    bool readByte(char& c, std::chrono::milliseconds left) {
        pollfd p{output_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        if (::read(output_, &c, 1) <= 0) c = '\n';
        return true;
    }

    int output_ = -1;
#endif

    int pid_ = -1;
    std::uint64_t region_ = 0;
    std::string readyLine_;
};

}  // namespace overseer::demo
