#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace overseer {

// Where the live view listens: an IPv4 address (dotted decimal, or
// "localhost" for 127.0.0.1) and a port. 0 as the port takes any free one
// (for tests); the address printed at start names the one taken.
struct ServeAddress {
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    // Whether only this machine can reach it (127.0.0.0/8): then no token is
    // asked for, and the Host header must name the loopback address.
    bool loopback() const;
};

// Reads "[ADDRESS:]PORT" (8470, 127.0.0.1:8470, 0.0.0.0:8470,
// localhost:8470); nullopt when it is not one.
std::optional<ServeAddress> parseServeAddress(const std::string& text);

}  // namespace overseer
