/*
 * Reads the listening address from text and tells whether it is a loopback one, both through one
 * strict digits-only number reader, so signs, spaces and host names other than localhost are
 * refused.
 */
#include "serve/ServeAddress.h"

namespace overseer {

namespace {

// A decimal number of at most `digits` digits, nothing else.
std::optional<unsigned> decimal(const std::string& text, std::size_t digits) {
    // The length cap also rules out overflow: five digits reach at most 99999.
    if (text.empty() || text.size() > digits) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// Four decimal numbers 0 to 255 joined by dots.
bool dottedQuad(const std::string& text) {
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        // The fourth number runs to the end of the text, so in 1.2.3.4.5 it is "4.5", which
        // decimal refuses.
        const std::size_t dot = part < 3 ? text.find('.', at) : text.size();
        if (dot == std::string::npos) {
            return false;
        }
        const std::optional<unsigned> v = decimal(text.substr(at, dot - at), 3);
        if (!v || *v > 255) {
            return false;
        }
        at = dot + 1;
    }
    return true;
}

}  // namespace

bool ServeAddress::loopback() const {
    // 127.0.0.0/8: a whole address whose first number is 127, not any text
    // that holds "127.".
    const std::size_t dot = host.find('.');
    // An empty optional compares unequal to 127.
    return dottedQuad(host) && dot != std::string::npos && decimal(host.substr(0, dot), 3) == 127u;
}

std::optional<ServeAddress> parseServeAddress(const std::string& text) {
    ServeAddress address;
    const std::size_t colon = text.rfind(':');
    const std::string portText = colon == std::string::npos ? text : text.substr(colon + 1);
    const std::optional<unsigned> port = decimal(portText, 5);
    if (!port || *port > 65535) {
        return std::nullopt;
    }
    address.port = static_cast<uint16_t>(*port);
    if (colon != std::string::npos) {
        const std::string host = text.substr(0, colon);
        if (host == "localhost") {
            address.host = "127.0.0.1";
        } else if (dottedQuad(host)) {
            address.host = host;
        } else {
            return std::nullopt;
        }
    }
    return address;
}

}  // namespace overseer
