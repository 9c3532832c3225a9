/*
 * Splits a time point into a calendar date and a time of day, both in UTC, and prints them through
 * the caller's format.
 */
#include "atlas/UtcText.h"

#include <cstdio>

namespace overseer {

std::string utcText(std::chrono::system_clock::time_point when, const char* format) {
    using namespace std::chrono;
    // floor rounds towards the past, so the time of day stays non-negative even before 1970.
    const auto day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss time{floor<seconds>(when - day)};
    char text[64];
    std::snprintf(text,
                  sizeof text,
                  format,
                  static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

}  // namespace overseer
