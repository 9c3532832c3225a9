// Picture headers that claim more than the file holds. A hundred bytes that
// announce a million columns must not make the program take (and clear)
// gigabytes before libpng finds the pixels missing.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "draw/GreyImage.h"
#include "draw/Image.h"
#include "draw/PngLoader.h"

#ifdef __linux__
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace overseer {
namespace {

namespace fs = std::filesystem;

void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    put32(out,
          static_cast<std::uint32_t>(
              crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A well-formed PNG file whose header gives the size and colour type, with
// dataBytes of zero rows (filter byte included) as its pixel data.
std::string claimedSize(std::uint32_t width, std::uint32_t height, int colourType, std::size_t dataBytes = 200) {
    std::string header;
    put32(header, width);
    put32(header, height);
    header += {8, static_cast<char>(colourType), 0, 0, 0};
    const std::string zeros(dataBytes, '\0');
    uLongf packedSize = compressBound(zeros.size());
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()),
             &packedSize,
             reinterpret_cast<const Bytef*>(zeros.data()),
             zeros.size());
    packed.resize(packedSize);

    std::string file = "\x89PNG\r\n\x1a\n";
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", packed);
    putChunk(file, "IEND", "");
    return file;
}

class PictureSizeLimitTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("overseer-png-limit-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& bytes) {
        const fs::path path = dir_ / "picture.png";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path.string();
    }

    fs::path dir_;
};

TEST_F(PictureSizeLimitTest, HugeClaimsAreRefusedBeforeAnyMemoryIsTaken) {
    struct Case {
        std::uint32_t width, height;
        int colourType;
    } cases[] = {
        {1000000, 1000, 6},     // 4 GB of colour pixels
        {1000000, 1000000, 0},  // a million a side: libpng's own limit
        {4097, 4096, 6},        // just over the limit
        {200000, 2000, 0},      // a very long glyph strip
    };
    for (const Case& c : cases) {
        const std::string file = write(claimedSize(c.width, c.height, c.colourType));
        Image image;
        image.resize(2, 1);
        GreyImage grey;
        grey.resize(1, 2);
        EXPECT_EQ(loadPngImage(image, file.c_str()), -1) << c.width << " x " << c.height;
        EXPECT_EQ(loadPngGrey(grey, file.c_str()), -1) << c.width << " x " << c.height;
        // Refused before the pixels: both pictures are as they were.
        EXPECT_EQ(image.width(), 2);
        EXPECT_EQ(image.height(), 1);
        EXPECT_EQ(grey.width(), 1);
        EXPECT_EQ(grey.height(), 2);
    }
}

#ifdef __linux__
// A line of /proc/self/status in KiB (VmSize: the address space now; VmPeak:
// the most it has been).
long statusKiB(const std::string& field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long value = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::string(line).rfind(field + ":", 0) == 0) value = std::atol(line + field.size() + 1);
    }
    std::fclose(status);
    return value;
}
#endif

// Fifty bytes found by the fuzzer: a zTXt chunk whose length says two
// gigabytes, in a file that ends a few bytes later. libpng took the two
// gigabytes before finding the file short.
TEST_F(PictureSizeLimitTest, AChunkOfTextIsPassedOverWithoutTakingTheMemoryItClaims) {
    static const unsigned char kFound[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49,
                                           0x48, 0x44, 0x52, 0x00, 0x08, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x03, 0x08, 0x02,
                                           0x00, 0x00, 0x00, 0x23, 0x53, 0x7f, 0xdc, 0x7f, 0xdc, 0x00, 0xf6, 0x7a, 0x54,
                                           0x58, 0x74, 0xff, 0x23, 0x49, 0x44, 0x41, 0x54, 0x42, 0x6a, 0x82};
    const std::string file = write(std::string(reinterpret_cast<const char*>(kFound), sizeof kFound));
#ifndef __linux__
    Image image;
    EXPECT_EQ(loadPngImage(image, file.c_str()), -1);
    GTEST_SKIP() << "the address space is measured through /proc";
#else
    // In a child, whose peak starts at its size when forked.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const long before = statusKiB("VmSize");
        Image image;
        GreyImage grey;
        const bool refused = loadPngImage(image, file.c_str()) == -1 && loadPngGrey(grey, file.c_str()) == -1;
        const long grown = statusKiB("VmPeak") - before;
        std::fprintf(stderr, "address space grown by %ld KiB\n", grown);
        _exit(refused && before > 0 && grown < 64 * 1024 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
}

// Pictures that carry text chunks still load.
TEST_F(PictureSizeLimitTest, PicturesWithTextStillLoad) {
    const std::string plain = claimedSize(3, 2, 0, 8);
    std::string withText = plain.substr(0, 33);  // signature and IHDR
    putChunk(withText, "tEXt", std::string("Title\0Font", 10));
    putChunk(withText, "zTXt", std::string("Comment\0\0\x78\x9c\x03\x00\x00\x00\x00\x01", 16));
    putChunk(withText, "iTXt", std::string("Author\0\0\0\0\0Me", 13));
    withText += plain.substr(33);
    for (const std::string& bytes : {plain, withText}) {
        GreyImage grey;
        ASSERT_EQ(loadPngGrey(grey, write(bytes).c_str()), 0);
        EXPECT_EQ(grey.width(), 3);
        EXPECT_EQ(grey.height(), 2);
    }
}

// Long, thin glyph strips and sheets within the limit still load.
TEST_F(PictureSizeLimitTest, PicturesWithinTheLimitLoad) {
    const std::uint32_t sizes[][2] = {{20000, 1}, {1, 40}, {64, 3}};
    for (const auto& size : sizes) {
        const std::string file = write(claimedSize(size[0], size[1], 0, (size[0] + 1) * size[1]));
        GreyImage grey;
        EXPECT_EQ(loadPngGrey(grey, file.c_str()), 0) << size[0] << " x " << size[1];
        EXPECT_EQ(grey.width(), static_cast<std::int32_t>(size[0]));
        EXPECT_EQ(grey.height(), static_cast<std::int32_t>(size[1]));
    }
}

}  // namespace
}  // namespace overseer
