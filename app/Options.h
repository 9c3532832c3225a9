#pragma once

#include <optional>
#include <string>

#include "serve/ServeAddress.h"

namespace overseer {

// What the player may choose on the command line. Without options every
// field keeps its default: the windows at the platform's scale, the first
// emulator found, no live view and no atlas.
struct Options {
    // Whole-number scale of both windows (1 to 4); 0 when not given, so the
    // platform's default applies.
    int zoom = 0;
    // The emulator's process the player pins (--process): a process name, or
    // a process id in decimal digits; the link attaches to nothing else.
    // Empty when none.
    std::string processName;
    // Where the live view for browsers listens; none: nothing listens.
    std::optional<ServeAddress> serve;
    // Whether the atlas of the areas seen is kept (--no-atlas: not), and in
    // which file (--atlas FILE; empty: the one in the user's data folder).
    // Off unless the command line asks, so that a program built by a test
    // keeps nothing.
    bool atlas = false;
    std::string atlasFile;
};

}  // namespace overseer
