/*
 * Turns the program's arguments into one result: options to run with, or a finished text that
 * replaces the run. A single pass goes left to right, splits each argument into a name and a
 * value, and checks the value before storing it. Help, version and the first mistake return at
 * once with a fresh result, so options read earlier are dropped and later arguments are not looked
 * at. Nothing is printed here and no state outlives the call.
 */
#include "app/CommandLine.h"

#include <optional>

namespace overseer {

namespace {

// The help text and the --zoom mistake spell this limit out as 4, so a new limit has to be changed
// there too.
constexpr int kMaxZoom = 4;

const char kHelp[] =
    "Usage: overseer [OPTION]...\n"
    "Live map and route guide for Captive played in an Atari ST emulator\n"
    "(STEem or Hatari).\n"
    "Start the emulator with the game, then this program.\n"
    "\n"
    "Options:\n"
    "  --zoom N        scale both windows by N (1 to 4)\n"
    "  --process NAME  read only the emulator process NAME: a process (or one\n"
    "                  of its modules) of that name, in any mix of case, or\n"
    "                  the process of that id when NAME is all digits; no\n"
    "                  other emulator is ever read, also after a restart\n"
    "  --serve [ADDRESS:]PORT\n"
    "                  show both windows live to web browsers at\n"
    "                  http://ADDRESS:PORT/ (ADDRESS 127.0.0.1 unless given;\n"
    "                  any other address asks for the token printed at start;\n"
    "                  port 0 takes a free one, printed at start)\n"
    "  --atlas FILE    keep the atlas of the areas seen in FILE instead of\n"
    "                  the user's data folder (Linux: $XDG_DATA_HOME/overseer\n"
    "                  or ~/.local/share/overseer; Windows: %APPDATA%\\Overseer)\n"
    "  --no-atlas      keep no atlas\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n";

// The options stay at their defaults here; the exit code follows from the action alone.
CommandLine answer(CommandLine::Action action, std::string text) {
    CommandLine line;
    line.action = action;
    line.text = std::move(text);
    return line;
}

// The mistake on one line: control characters from the command line (a
// newline in a quoted argument) are shown as '?'.
CommandLine mistake(std::string what) {
    for (char& c : what) {
        // Without the cast, a signed char would make bytes from 0x80 up negative, and the letters
        // of a UTF-8 name would turn into '?'.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return answer(CommandLine::Action::Error, "overseer: " + what + " (see --help)\n");
}

// A whole number from 1 to kMaxZoom written in decimal digits only.
std::optional<int> zoomFactor(const std::string& text) {
    // Two digits at most keep the sum below from overflowing. "04" passes as 4, while "12" adds up
    // to 12 and fails the range check.
    if (text.empty() || text.size() > 2) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxZoom) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    // Options leaves the atlas off by default; a real command line turns it on before --no-atlas
    // is looked for.
    line.options.atlas = true;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help") {
            return answer(CommandLine::Action::Help, kHelp);
        }
        if (argument == "--version") {
            return answer(CommandLine::Action::Version, "Overseer " OVERSEER_VERSION "\n");
        }
        // The option's name and its value, given after "=" or as the next
        // argument.
        const size_t equals = argument.find('=');
        // Without "=" the position is npos and the name is the whole argument. "--atlas=a=b"
        // splits at the first "=" into "--atlas" and "a=b".
        const std::string name = argument.substr(0, equals);
        // The bare --help and --version have returned above, so here they carry a "=".
        if (name == "--help" || name == "--version" || name == "--no-atlas") {
            if (argument == "--no-atlas") {
                line.options.atlas = false;
                continue;
            }
            return mistake(name + " takes no value");
        }
        if (name != "--zoom" && name != "--process" && name != "--serve" && name != "--atlas") {
            if (argument.starts_with("-")) {
                return mistake("unknown option '" + name + "'");
            }
            return mistake("unexpected argument '" + argument + "'");
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like: "--atlas --help" names a file
            // "--help". Moving i on keeps it from being read again as an option.
            value = arguments[++i];
        } else {
            return mistake(name + " needs a value");
        }
        if (name == "--zoom") {
            const std::optional<int> zoom = zoomFactor(value);
            if (!zoom) {
                return mistake("--zoom takes a whole number from 1 to 4, not '" + value + "'");
            }
            line.options.zoom = *zoom;
        } else if (name == "--serve") {
            const std::optional<ServeAddress> address = parseServeAddress(value);
            if (!address) {
                return mistake("--serve takes [ADDRESS:]PORT (an IPv4 address, a port 0 to 65535), not '" + value +
                               "'");
            }
            line.options.serve = *address;
        } else if (name == "--atlas") {
            if (value.empty()) {
                return mistake("--atlas takes a file name");
            }
            // Sets the name only, so --no-atlas holds whether it comes before or after.
            line.options.atlasFile = value;
        } else {
            if (value.empty()) {
                return mistake("--process takes a process name");
            }
            // Digits alone are a process id: one the system can give out.
            if (value.find_first_not_of("0123456789") == std::string::npos &&
                (value.size() > 9 || std::stol(value) == 0)) {
                return mistake("--process takes a process name or a process id from 1 to 999999999, not '" + value +
                               "'");
            }
            line.options.processName = value;
        }
    }
    // The action is still Run and the text empty; an option given twice keeps its last value.
    return line;
}

}  // namespace overseer
