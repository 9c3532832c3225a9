#pragma once

#include <chrono>
#include <string>

namespace overseer {

// A moment in UTC written with a printf format that takes, in this order, the
// year, month, day, hours, minutes and seconds (%d %u %u %d %d %d), for the
// atlas's file names and its printed page.
std::string utcText(std::chrono::system_clock::time_point when, const char* format);

}  // namespace overseer
