// Makes the seed corpora of the fuzz targets:
//   fuzz_seeds DIR
// writes DIR/tick/* and DIR/state/* (scenario-built game areas in the input
// layout of the tick and state fuzzers, the same for both) and
// DIR/pictures/* (small PNG files in every pixel layout the two loaders know,
// some of them as large as an icon sheet). The committed pictures are added
// beside them by scripts/fuzz.sh.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "draw/PngWriter.h"
#include "fuzz/Scenarios.h"
#include "fuzz/TickInput.h"

namespace {

using namespace overseer;
using namespace overseer::fuzz;

// A failed open puts the stream in its failed state and makes the write a no-op, so the single
// test at the end covers both steps. An empty vector still creates an empty file.
bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Pairs each scenario with each choice, one file per pair, and gives up at the first file that
// fails, leaving the earlier ones in place.
bool writeTickSeeds(const std::filesystem::path& dir) {
    struct Choice {
        // Each field fills one header byte. In the state fuzzer, place 0 ends the run before any
        // route is searched, 1 builds the outdoor map, and 2 and 3 the indoor one. A targetX of
        // 255 keeps the tick fuzzer from clicking a target.
        std::uint8_t place, targetX, targetY, options, cursorX, cursorY;
    };
    // Targets near the scenarios' parties, none, and off the grid.
    const Choice choices[] = {
        {2, 12, 1, kFullPath | kIncludeClipboards, 3, 1},
        {2, 7, 9, kShowFullMaze | kUnveilAllClipboards, 200, 1},
        {1, 20, 10, kFullPath, 10, 10},
        {0, 255, 255, 0, 0, 0},
        {3, 70, 40, 0xFF, 64, 32},
    };
    // Counts across both loops so that no scenario overwrites another's files: with five choices,
    // the second scenario starts at area-5.
    int n = 0;
    for (const ScenarioBuilder& scenario : scenarios()) {
        const std::vector<std::uint8_t> ram = scenario.build();
        for (const Choice& c : choices) {
            // The zero fill matters for header bytes not set below, such as kBand, which the state
            // fuzzer reads as the start of its band.
            std::vector<std::uint8_t> input(kHeaderSize, 0);
            input[kPlace] = c.place;
            input[kTargetX] = c.targetX;
            input[kTargetY] = c.targetY;
            input[kOptions] = c.options;
            input[kCursorX] = c.cursorX;
            input[kCursorY] = c.cursorY;
            // Only the variables follow the header, not the whole image; the image must reach at
            // least kVariablesEnd.
            input.insert(input.end(), ram.begin() + kVariablesBegin, ram.begin() + kVariablesEnd);
            if (!writeFile(dir / ("area-" + std::to_string(n++)), input)) return false;
        }
    }
    return true;
}

// One PNG file; pixels follow a simple pattern with a marker row of
// alternating runs at the bottom, so grey ones load as fonts.
struct PictureSeed {
    const char* name;
    int width;
    int height;
    PngColourType colourType;
    // Bits per sample, not per pixel: an RgbAlpha pixel at depth 8 takes four bytes.
    int bitDepth;
    // Stands for alpha values per entry in a palette picture and for a colour key in the others.
    bool transparency;
    bool interlaced;
};

bool writePicture(const std::filesystem::path& path, const PictureSeed& seed) {
    PngLayout layout;
    layout.width = seed.width;
    layout.height = seed.height;
    layout.colourType = seed.colourType;
    layout.bitDepth = seed.bitDepth;
    layout.interlaced = seed.interlaced;
    const bool palette = seed.colourType == PngColourType::Palette;
    if (palette) {
        // Sixteen entries suffice at depth 8 too, because the pattern below never uses an index
        // above 15.
        for (int i = 0; i < 16; ++i) {
            layout.palette.push_back(PngPaletteEntry{static_cast<std::uint8_t>(i * 16),
                                                     static_cast<std::uint8_t>(255 - i * 16),
                                                     static_cast<std::uint8_t>(i * 5)});
        }
    }
    if (seed.transparency) {
        if (palette) {
            // The alphas run evenly from 0 for entry 0 to 15 * 17 = 255 for entry 15, so fully
            // clear, partial and opaque entries all occur.
            for (int i = 0; i < 16; ++i) layout.paletteAlpha.push_back(static_cast<std::uint8_t>(i * 17));
        } else {
            layout.colourKey = PngColourKey{};
        }
    }

    const int channels = static_cast<int>(pngChannels(seed.colourType));
    const std::size_t rowBytes = pngRowBytes(layout);
    // Must start as zeros, since samples narrower than a byte are OR-ed into place.
    std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(seed.height), 0);
    // Palette indexes stop at the last entry whatever the depth, so a palette seed needs at least
    // 4 bits; fewer would let a value spill into its neighbours.
    const int maxValue = palette ? 15 : (1 << seed.bitDepth) - 1;
    for (int y = 0; y < seed.height; ++y) {
        std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < seed.width; ++x) {
            const bool marker = y == seed.height - 1;
            for (int c = 0; c < channels; ++c) {
                // In the marker row x = 0..2 gives 0, 3..5 gives maxValue, 6..8 gives 0 again.
                // Elsewhere x = 1, y = 2, c = 0 gives 33, which wraps to 1 at one bit.
                const int value = marker ? ((x / 3) % 2) * maxValue : ((x * 7 + y * 13 + c * 5) % (maxValue + 1));
                // Samples of fewer than eight bits are packed from the high bits.
                if (seed.bitDepth < 8) {
                    const int perByte = 8 / seed.bitDepth;
                    // At 4 bits, x = 2 gets shift 4 and x = 3 shift 0, both in byte 1. The channel
                    // plays no part here because only one-channel layouts have such depths.
                    const int shift = 8 - seed.bitDepth * (x % perByte + 1);
                    row[static_cast<std::size_t>(x / perByte)] |= static_cast<std::uint8_t>(value << shift);
                } else if (seed.bitDepth == 8) {
                    row[static_cast<std::size_t>(x * channels + c)] = static_cast<std::uint8_t>(value);
                } else {
                    const std::size_t at = static_cast<std::size_t>((x * channels + c) * 2);
                    // PNG stores 16-bit samples with the high byte first.
                    row[at] = static_cast<std::uint8_t>(value >> 8);
                    row[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
                }
            }
        }
    }
    return writePngFile(path.string(), layout, rows);
}

bool writePictureSeeds(const std::filesystem::path& dir) {
    // The 128 by 112 seeds have the size of an icon sheet; rgba8-small.png is one column narrower,
    // to reach the loaders with a near miss. Names must differ, or a later seed would overwrite an
    // earlier one.
    const PictureSeed seeds[] = {
        {"grey1.png", 17, 5, PngColourType::Grey, 1, false, false},
        {"grey8-font.png", 40, 9, PngColourType::Grey, 8, false, false},
        {"grey16.png", 9, 4, PngColourType::Grey, 16, false, true},
        {"grey8-trns.png", 128, 112, PngColourType::Grey, 8, true, false},
        {"grey-alpha.png", 12, 6, PngColourType::GreyAlpha, 8, false, false},
        {"rgb8.png", 10, 7, PngColourType::Rgb, 8, false, false},
        {"rgba8-sheet.png", 128, 112, PngColourType::RgbAlpha, 8, false, true},
        {"rgba8-small.png", 127, 112, PngColourType::RgbAlpha, 8, false, false},
        {"rgba16.png", 6, 6, PngColourType::RgbAlpha, 16, false, false},
        {"palette4-trns.png", 128, 112, PngColourType::Palette, 4, true, false},
        {"palette8.png", 16, 3, PngColourType::Palette, 8, false, false},
        {"one-pixel.png", 1, 1, PngColourType::Grey, 8, false, false},
    };
    for (const PictureSeed& seed : seeds)
        if (!writePicture(dir / seed.name, seed)) return false;
    return true;
}

}  // namespace

// Exits with 2 for a wrong argument count, 1 when a seed cannot be written and 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // This overload reports failure here instead of throwing, and a folder that already exists is
    // no error. The value is not examined: a folder that could not be made shows up when the first
    // file in it fails to open.
    std::error_code error;
    std::filesystem::create_directories(dir / "tick", error);
    std::filesystem::create_directories(dir / "state", error);
    std::filesystem::create_directories(dir / "pictures", error);
    if (!writeTickSeeds(dir / "tick") || !writeTickSeeds(dir / "state") || !writePictureSeeds(dir / "pictures")) {
        std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
