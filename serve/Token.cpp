/*
 * Makes a random token as hex text, and compares a given token with an expected one by gathering
 * all differences before it answers. Neither function keeps state between calls.
 */
#include "serve/Token.h"

#include <cstdint>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace overseer {

std::string randomToken() {
    uint8_t bytes[16] = {};
#ifdef _WIN32
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        throw std::runtime_error("Cannot read the system's random source.");
    }
#else
    // One call may deliver fewer bytes than asked for, so the loop continues behind those already
    // received until all 16 are filled.
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) {
            throw std::runtime_error("Cannot read the system's random source.");
        }
        got += static_cast<std::size_t>(n);
    }
#endif
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (uint8_t b : bytes) {
        // The high half goes first, so byte 0x3a becomes "3a" and 0x05 keeps its leading zero.
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

bool sameToken(std::string_view given, std::string_view expected) {
    // Every byte of the expected token is looked at, whatever the given one.
    unsigned difference = given.size() == expected.size() ? 0u : 1u;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Past the end of a shorter given token a zero stands in, which avoids reading outside it;
        // the unequal lengths have already set the difference to 1.
        const char g = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned>(static_cast<unsigned char>(g) ^ static_cast<unsigned char>(expected[i]));
    }
    return difference == 0;
}

}  // namespace overseer
