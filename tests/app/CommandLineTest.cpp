// The command line read into the program's options, and what it answers
// without starting: help, version, and one line for each kind of mistake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace overseer {
namespace {

using Action = CommandLine::Action;

// Each row is parsed from scratch and both options are checked every time, so a value that lands
// in the wrong field fails as well. A zoom of 0 means none was given: it lies outside the 1 to 4
// that the option accepts, so it cannot be mistaken for a user's choice.
TEST(CommandLine, OptionsAreReadInEitherFormAndTheLastOneCounts) {
    struct Case {
        std::vector<std::string> arguments;
        int zoom;
        std::string processName;
    };
    // Repeats are settled for each option by itself: in the row with two zooms, 2 is replaced by 3
    // while "hatari", given between them, stays. A leading zero is allowed, so "02" reads as 2.
    // "1234.exe" begins with digits but is still a name.
    const Case cases[] = {
        {{}, 0, ""},
        {{"--zoom", "1"}, 1, ""},
        {{"--zoom=4"}, 4, ""},
        {{"--zoom", "02"}, 2, ""},
        {{"--process", "hatari"}, 0, "hatari"},
        {{"--process=Steem SSE.exe"}, 0, "Steem SSE.exe"},
        // A value that looks like an option is still the value.
        {{"--process", "--zoom"}, 0, "--zoom"},
        {{"--zoom", "2", "--process", "hatari", "--zoom=3"}, 3, "hatari"},
        // A process id, kept as written; the link reads it as one.
        {{"--process", "4242"}, 0, "4242"},
        {{"--process=999999999"}, 0, "999999999"},
        {{"--process", "1234.exe"}, 0, "1234.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, Action::Run);
        EXPECT_EQ(line.exitCode(), 0);
        // A command line that lets the program run leaves nothing to print.
        EXPECT_EQ(line.text, "");
        EXPECT_EQ(line.options.zoom, c.zoom);
        EXPECT_EQ(line.options.processName, c.processName);
    }
}

// The switch and the file name are separate fields. An empty name with the switch on means that
// the user named no file.
TEST(CommandLine, TheAtlasIsKeptUnlessToldNotToAndWhereToldTo) {
    struct Case {
        std::vector<std::string> arguments;
        bool atlas;
        std::string file;
    };
    // The last row shows that --no-atlas turns the switch off but leaves "x.json" in place, so
    // code that uses the name has to look at the switch first. A space in a path is kept, since
    // each argument arrives whole.
    const Case cases[] = {
        {{}, true, ""},
        {{"--atlas", "mine.json"}, true, "mine.json"},
        {{"--atlas=/tmp/a b.json"}, true, "/tmp/a b.json"},
        {{"--no-atlas"}, false, ""},
        {{"--atlas", "x.json", "--no-atlas"}, false, "x.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, Action::Run);
        EXPECT_EQ(line.options.atlas, c.atlas);
        EXPECT_EQ(line.options.atlasFile, c.file);
    }
    // A program built without a command line (a test's) keeps none.
    EXPECT_FALSE(Options{}.atlas);
}

TEST(CommandLine, HelpAndVersionAnswerAtOnce) {
    // The first list spells out its type because the loop deduces the element type from it; the
    // bare braces after it are then converted. In the last row the reading stops at --help, so the
    // unknown option behind it is not reported and the exit code stays 0.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"--zoom", "2", "--help"}, {"--help", "--bogus"}}) {
        const CommandLine line = parseCommandLine(arguments);
        EXPECT_EQ(line.action, Action::Help);
        EXPECT_EQ(line.exitCode(), 0);
        // Only the presence of each option is checked, which leaves the rest of the help text free
        // to change.
        for (const char* option : {"--zoom N", "--process NAME", "--atlas FILE", "--no-atlas", "--help", "--version"}) {
            EXPECT_NE(line.text.find(option), std::string::npos) << option;
        }
    }
    const CommandLine version = parseCommandLine({"--version"});
    EXPECT_EQ(version.action, Action::Version);
    EXPECT_EQ(version.exitCode(), 0);
    // The version is joined to the text at compile time, so the macro has to be a string literal.
    EXPECT_EQ(version.text, "Overseer " OVERSEER_VERSION "\n");
}

// The whole text is compared, including its closing newline, so a second message or a changed word
// fails the row.
TEST(CommandLine, EachMistakeIsOneLineAndExitCodeTwo) {
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    // An unknown option is named without its value, so "--bogus=1" is reported as '--bogus'. The
    // number 4294967298 is 2^32 + 2: cut to 32 bits it would become 2 and pass as a zoom, so the
    // range has to be checked before any narrowing. A process value made only of digits is held to
    // the id range, and the ten digits of 1234567890 are refused instead of being taken as a name.
    const Case cases[] = {
        {{"--bogus"}, "overseer: unknown option '--bogus' (see --help)\n"},
        {{"--bogus=1"}, "overseer: unknown option '--bogus' (see --help)\n"},
        {{"-z", "2"}, "overseer: unknown option '-z' (see --help)\n"},
        {{"dump.bin"}, "overseer: unexpected argument 'dump.bin' (see --help)\n"},
        {{"--zoom"}, "overseer: --zoom needs a value (see --help)\n"},
        {{"--process"}, "overseer: --process needs a value (see --help)\n"},
        {{"--atlas"}, "overseer: --atlas needs a value (see --help)\n"},
        {{"--atlas="}, "overseer: --atlas takes a file name (see --help)\n"},
        {{"--no-atlas=yes"}, "overseer: --no-atlas takes no value (see --help)\n"},
        {{"--process="}, "overseer: --process takes a process name (see --help)\n"},
        {{"--process", "0"},
         "overseer: --process takes a process name or a process id from 1 to 999999999, not '0' (see --help)\n"},
        {{"--process=1234567890"},
         "overseer: --process takes a process name or a process id from 1 to 999999999, not '1234567890' (see "
         "--help)\n"},
        {{"--help=yes"}, "overseer: --help takes no value (see --help)\n"},
        {{"--zoom", "0"}, "overseer: --zoom takes a whole number from 1 to 4, not '0' (see --help)\n"},
        {{"--zoom", "5"}, "overseer: --zoom takes a whole number from 1 to 4, not '5' (see --help)\n"},
        {{"--zoom=-1"}, "overseer: --zoom takes a whole number from 1 to 4, not '-1' (see --help)\n"},
        {{"--zoom", "2.0"}, "overseer: --zoom takes a whole number from 1 to 4, not '2.0' (see --help)\n"},
        {{"--zoom", "+2"}, "overseer: --zoom takes a whole number from 1 to 4, not '+2' (see --help)\n"},
        {{"--zoom="}, "overseer: --zoom takes a whole number from 1 to 4, not '' (see --help)\n"},
        {{"--zoom", "4294967298"},
         "overseer: --zoom takes a whole number from 1 to 4, not '4294967298' (see --help)\n"},
        // The mistake stays on one line whatever the argument holds.
        {{"--zoom", "2\nx"}, "overseer: --zoom takes a whole number from 1 to 4, not '2?x' (see --help)\n"},
        // The first mistake ends the reading, even before --help.
        {{"--zoom", "9", "--help"}, "overseer: --zoom takes a whole number from 1 to 4, not '9' (see --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, Action::Error);
        // Code 2 sets a mistake in the arguments apart from the 0 that running, help and version
        // give.
        EXPECT_EQ(line.exitCode(), 2);
        EXPECT_EQ(line.text, c.line);
    }
}

}  // namespace
}  // namespace overseer
