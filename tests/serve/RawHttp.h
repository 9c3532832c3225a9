#pragma once

// Plain sockets to the live view on 127.0.0.1: a request sent byte for byte
// as written (however malformed), the answer read until the server closes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

namespace overseer::testing {

// A connected socket, or -1.
inline int connectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads what comes until the server closes, `limit` bytes came or the time
// is up.
inline std::string readAnswer(int fd, std::chrono::milliseconds timeout, std::size_t limit = 1 << 20) {
    std::string answer;
    const auto end = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    while (answer.size() < limit) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer;
}

inline void sendAll(int fd, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
    }
}

// The whole exchange: the answer as it came.
inline std::string roundTrip(uint16_t port, const std::string& request,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const int fd = connectTo(port);
    if (fd < 0) return {};
    sendAll(fd, request);
    std::string answer = readAnswer(fd, timeout);
    ::close(fd);
    return answer;
}

// The status code of an answer ("HTTP/1.1 404 Not Found" -> 404); 0 when none.
inline int statusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
    return std::atoi(answer.substr(9, 3).c_str());
}

// The body of an answer (after the blank line); chunked bodies are left as
// they came.
inline std::string bodyOf(const std::string& answer) {
    const std::size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

// Sends `head`, then `filler` over and over until `total` bytes of it went or
// the server stops taking them, reading what comes all the while (an answer
// sent early is not lost to the reset that closing on unread bytes brings);
// then reads until the server closes or the time is up.
inline std::string sendWhileReading(uint16_t port, const std::string& head, const std::string& filler,
                                    std::size_t total, std::chrono::milliseconds timeout) {
    const int fd = connectTo(port);
    if (fd < 0) return {};
    std::string answer;
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::size_t headSent = 0;
    std::size_t sent = 0;
    bool sending = true;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
            if (n > 0) answer.append(buffer, static_cast<std::size_t>(n));
        }
        if (sending && (p.revents & POLLOUT)) {
            ssize_t n = 0;
            if (headSent < head.size()) {
                n = ::send(fd, head.data() + headSent, head.size() - headSent, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) headSent += static_cast<std::size_t>(n);
            } else {
                const std::size_t at = sent % filler.size();
                const std::size_t piece = std::min(filler.size() - at, total - sent);
                n = ::send(fd, filler.data() + at, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) sent += static_cast<std::size_t>(n);
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) sending = false;
            if (headSent == head.size() && sent >= total) sending = false;
        }
    }
    ::close(fd);
    return answer;
}

// A GET as a browser on this machine sends it.
inline std::string get(uint16_t port, const std::string& target, const std::string& extra = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extra +
           "Connection: close\r\n\r\n";
}

}  // namespace overseer::testing
