// Arbitrary bytes as "icons.png" and "font.png": each input is written to a
// file and loaded with both loaders, the way the maze view loads its pictures;
// whatever loads is then cut into icons and fonts as at start-up and drawn.
// Neither the loaders nor the cutting may read or write outside a picture,
// whatever its size or pixel layout.

#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "draw/Colour.h"
#include "draw/DrawingContextClipper.h"
#include "draw/Font.h"
#include "draw/GreyImage.h"
#include "draw/IconSheet.h"
#include "draw/Image.h"
#include "draw/PngLoader.h"
#include "draw/TextLabel.h"

namespace {

using namespace overseer;

std::string picturePath;

void removePicture() {
    if (!picturePath.empty()) unlink(picturePath.c_str());
}

bool writePicture(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(picturePath.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = size == 0 || std::fwrite(data, size, 1, file) == 1;
    return std::fclose(file) == 0 && written;
}

// A small frame buffer with a clip rectangle that cuts through the drawings.
struct Canvas {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(64 * 48, 0);
    DrawingContextClipper context{64, 48, pixels.data()};
    Canvas() { context.setViewport(-8, -8, -4, -4, 60, 40); }
};

void useIcons(Image& sheet) {
    sheet.removeMatte(Colour(255, 255, 255, 255));
    IconSet icons;
    if (cutIconSheet(sheet, icons) != 0) return;
    Canvas canvas;
    for (std::int32_t k = 0; k < kIconCount; ++k) {
        const Image& icon = icons[static_cast<std::size_t>(k)];
        icon.blit(canvas.context, (k % 8) * 8 - 12, (k / 8) * 8 - 12);
        icon.blitRotated(canvas.context, (k % 8) * 8 - 4, (k / 8) * 8 - 4, k);
    }
}

// The maze view's three fonts, then every code drawn in each.
void useFont(const GreyImage& sheet) {
    static constexpr std::array<std::int32_t, 9> kRing = {255, 255, 255, 255, 0, 255, 255, 255, 255};
    Font plain;
    plain.assign(sheet);
    Font twice;
    twice.assign(sheet);
    twice.scale(2, 2);
    Font halo;
    halo.assign(twice.sheet());
    halo.convolve(3, 3, kRing);

    std::string text(256, '\0');
    for (std::size_t c = 0; c < text.size(); ++c) text[c] = static_cast<char>(c == 0 ? 1 : c);
    Canvas canvas;
    for (const Font* font : {&plain, &twice, &halo}) {
        for (std::int32_t c = 0; c < 256; ++c)
            font->drawGlyph(
                canvas.context, static_cast<std::uint8_t>(c), c % 64 - 10, c / 8 - 6, Colour(255, 255, 0, 255));
        TextLabel label;
        label.setFont(font);
        label.setPosition(-3, 2);
        label.setText(text.c_str());
        label.draw(canvas.context);
    }
}

// Puts right the checksum of every whole chunk after the signature, so that a
// mutation gets past libpng's chunk check to the code behind it.
void fixChunkChecksums(std::uint8_t* data, std::size_t size) {
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
               (std::uint32_t{data[at + 2]} << 8) | std::uint32_t{data[at + 3]};
    };
    std::size_t at = 8;
    while (at + 12 <= size) {
        const std::uint32_t length = be32(at);
        if (length > size - at - 12) break;
        const uLong crc = crc32(0L, data + at + 4, static_cast<uInt>(length + 4));
        std::uint8_t* out = data + at + 8 + length;
        for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// libFuzzer's own mutation, then (mostly) the chunk checksums mended.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 8 != 0) fixChunkChecksums(data, size);
    return size;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/fuzz-picture-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        std::perror("fuzz_pictures: cannot make a temporary file");
        std::exit(1);
    }
    close(fd);
    picturePath = pattern;
    std::atexit(removePicture);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!writePicture(data, size)) std::abort();

    Image colour;
    if (loadPngImage(colour, picturePath.c_str()) == 0) useIcons(colour);

    GreyImage grey;
    if (loadPngGrey(grey, picturePath.c_str()) == 0) useFont(grey);
    return 0;
}
