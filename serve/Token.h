#pragma once

#include <string>
#include <string_view>

namespace overseer {

// 128 bits from the system's random source, as 32 lowercase hex digits.
// Throws std::runtime_error when the source cannot be read.
std::string randomToken();

// Whether the two are equal, in a time that depends on their lengths only,
// never on where they first differ.
bool sameToken(std::string_view given, std::string_view expected);

}  // namespace overseer
