// "icons.png" and "font.png" are files a user can replace or damage. Whatever
// is wrong with either, the program says "Cannot load pictures." and ends
// with code 0: the real program, started in a folder holding the bad file
// beside a good one, with a demo emulator to attach to. The program is a lone
// copy, so that no other directory offers it pictures.
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "draw/GreyImage.h"
#include "draw/Image.h"
#include "draw/PngLoader.h"
#include "draw/PngWriter.h"
#include "support/DemoEmulator.h"
#include "support/Overseer.h"
#include "support/ProgramCopy.h"

namespace overseer {
namespace {

namespace fs = std::filesystem;
using testing::kNoDisplay;
using testing::Outcome;
using testing::runOverseer;

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture of the given layout, all of it one sample (palette index 5 of 16
// entries; no transparency).
std::string picture(int width, int height, int colourType, int bitDepth) {
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = static_cast<PngColourType>(colourType);
    layout.bitDepth = bitDepth;
    if (colourType == PNG_COLOR_TYPE_PALETTE) layout.palette.assign(16, PngPaletteEntry{10, 20, 30});
    const std::vector<std::uint8_t> rows(pngRowBytes(layout) * static_cast<std::size_t>(height),
                                         bitDepth == 8 ? 0x05 : 0x55);
    return encodePng(layout, rows);
}

struct BadPicture {
    const char* what;
    const char* name;     // the file that is bad; the other one is good
    std::string bytes;    // its content
    bool present = true;  // false: the file is missing
    // A sound picture that the named loader takes: refused only for what the
    // program needs of it.
    enum { No, AsGrey, AsColour } sound = No;
};

// True when the bytes load as a picture with the given loader.
template <typename Picture>
bool loads(const std::string& bytes, std::int32_t (*loader)(Picture&, const char*)) {
    const fs::path path = fs::temp_directory_path() / ("overseer-sound-picture-" + std::to_string(getpid()));
    std::ofstream(path, std::ios::binary) << bytes;
    Picture picture;
    const bool loaded = loader(picture, path.c_str()) == 0;
    fs::remove(path);
    return loaded;
}

TEST(BadPictures, EachIsReportedAndTheProgramEndsWithCodeZero) {
    const std::string goodIcons = fileBytes(fs::path(OVERSEER_BIN_DIR) / "icons.png");
    const std::string goodFont = fileBytes(fs::path(OVERSEER_BIN_DIR) / "font.png");
    ASSERT_GT(goodIcons.size(), 100u);
    ASSERT_GT(goodFont.size(), 100u);

    const BadPicture cases[] = {
        {"icons missing", "icons.png", "", false},
        {"font missing", "font.png", "", false},
        {"icons empty", "icons.png", ""},
        {"font empty", "font.png", ""},
        {"icons truncated", "icons.png", goodIcons.substr(0, goodIcons.size() / 2)},
        {"font truncated", "font.png", goodFont.substr(0, goodFont.size() / 2)},
        {"icons only a signature", "icons.png", goodIcons.substr(0, 8)},
        {"icons not a PNG", "icons.png", "GIF89a: not a picture this program reads"},
        {"font not a PNG", "font.png", "P5\n546 13\n255\n"},
        // A palette without transparency has no alpha to give the icons.
        {"icons in a palette layout",
         "icons.png",
         picture(128, 112, PNG_COLOR_TYPE_PALETTE, 8),
         true,
         BadPicture::AsGrey},
        // A 4-bit palette has no grey values to give the glyphs.
        {"font in a 4-bit palette layout", "font.png", picture(546, 13, PNG_COLOR_TYPE_PALETTE, 4)},
        {"icons a column too narrow",
         "icons.png",
         picture(127, 112, PNG_COLOR_TYPE_RGB_ALPHA, 8),
         true,
         BadPicture::AsColour},
        {"icons a row too short",
         "icons.png",
         picture(128, 111, PNG_COLOR_TYPE_RGB_ALPHA, 8),
         true,
         BadPicture::AsColour},
        {"icons one pixel", "icons.png", picture(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8), true, BadPicture::AsColour},
    };

    for (const BadPicture& c : cases) {
        if (c.sound == BadPicture::AsGrey) {
            EXPECT_TRUE(loads<GreyImage>(c.bytes, loadPngGrey)) << c.what;
        } else if (c.sound == BadPicture::AsColour) {
            EXPECT_TRUE(loads<Image>(c.bytes, loadPngImage)) << c.what;
        }
    }

    const std::string ram = "/tmp/overseer-bad-pictures-" + std::to_string(getpid()) + ".ram";
    demo::RamImage().writeTo(ram);
    const demo::Emulator emulator({ram});
    const fs::path programRoot =
        fs::temp_directory_path() / ("overseer-bad-pictures-program-" + std::to_string(getpid()));
    const std::string program = testing::copyProgramAlone(programRoot);

    for (const BadPicture& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = fs::temp_directory_path() / ("overseer-bad-pictures-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "icons.png", std::ios::binary) << goodIcons;
        std::ofstream(dir / "font.png", std::ios::binary) << goodFont;
        fs::remove(dir / c.name);
        if (c.present) std::ofstream(dir / c.name, std::ios::binary) << c.bytes;

        const Outcome o = runOverseer({.dir = dir.string(), .program = program});
        EXPECT_EQ(o.exitCode, 0);
        // libpng's own handlers may have said what they found before it.
        EXPECT_TRUE(o.err.ends_with("\nError: Cannot load pictures.\n") || o.err == "Error: Cannot load pictures.\n")
            << o.err;
        fs::remove_all(dir);
    }
    fs::remove_all(programRoot);
    std::remove(ram.c_str());
}

}  // namespace
}  // namespace overseer
