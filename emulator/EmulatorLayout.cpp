/*
 * Compares names byte by byte after toupper; the prefix test cuts the name to the prefix's length
 * and reuses the whole-name test.
 */
#include "emulator/EmulatorLayout.h"

#include <cctype>

namespace overseer {

namespace {

bool sameLetter(char a, char b) {
    // toupper is undefined for negative values, which a plain char can hold.
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

}  // namespace

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameLetter);
}

bool startsWithIgnoringCase(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && equalIgnoringCase(name.substr(0, prefix.size()), prefix);
}

}  // namespace overseer
