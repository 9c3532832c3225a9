// The state's account as JSON text: whatever text came from outside (the
// emulator's process name above all) is written as valid UTF-8, never thrown
// over. A throw there would leave the windows' loop and end the program.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "serve/StateAccount.h"

namespace overseer {
namespace {

struct NameCase {
    const char* what;
    std::string name;
    std::string written;  // as it reads back from the JSON text
};

TEST(StateAccountText, EveryProcessNameIsWrittenAsValidJson) {
    const NameCase cases[] = {
        {"plain ASCII", "Steem.exe", "Steem.exe"},
        {"valid UTF-8",
         "St\xC3\xA9"
         "em.exe",
         "St\xC3\xA9"
         "em.exe"},
        // Linux keeps 15 bytes of a name: here the cut falls after the first
        // byte of a two-byte character.
        {"cut inside a character",
         "hatari-\xC3\xA9\xC3\xA9\xC3\xA9\xC3",
         "hatari-\xC3\xA9\xC3\xA9\xC3\xA9\xEF\xBF\xBD"},
        {"cut inside a three-byte character", "emu\xE2\x82", "emu\xEF\xBF\xBD"},
        // Windows gives names in the ANSI code page: 0xE9 is an e acute there.
        {"ANSI e acute",
         "St\xE9"
         "em.exe",
         "St\xEF\xBF\xBD"
         "em.exe"},
        {"a lone continuation byte", "\x80Steem", "\xEF\xBF\xBDSteem"},
        {"control characters", std::string("a\x01\x1F\tb\n", 6), std::string("a\x01\x1F\tb\n", 6)},
        {"a NUL inside", std::string("St\0em", 5), std::string("St\0em", 5)},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::ordered_json account;
        account["gameRunning"] = true;
        account["emulator"] = {{"process", c.name}, {"pid", 42}};
        std::string text;
        ASSERT_NO_THROW(text = accountText(account));
        const nlohmann::json back = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(back.is_discarded()) << text;
        EXPECT_EQ(back["emulator"]["process"].get<std::string>(), c.written);
        EXPECT_EQ(back["emulator"]["pid"], 42);
        // Control characters are escaped: the text is one JSON line per value.
        for (char ch : text) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\n') << text;
    }
}

}  // namespace
}  // namespace overseer
