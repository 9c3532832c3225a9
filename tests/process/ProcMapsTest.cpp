/*
 * Feeds hand-written text in the format of /proc/PID/maps to parseMaps and checks the lines it
 * returns, then passes such lines on to moduleNames. No running process is involved, so the
 * results do not depend on the system the tests run on. The cases cover the fields of a single
 * line, lines that must be dropped, a long text, and the reduction of many lines to a short list
 * of file names.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "process/linux/ProcMaps.h"

namespace overseer {

namespace {

// One line each: every field, paths with spaces and the deleted mark,
// 64-bit numbers and long device numbers, a last line without a line break.
TEST(ProcMaps, EachLineGivesEveryField) {
    struct Case {
        const char* line;
        std::uint64_t start, end;
        const char* perms;
        std::uint64_t offset, inode;
        const char* path;
    };
    // The [vsyscall] row goes to the limits: its addresses have the top bit set and its inode is
    // 18446744073709551615, the largest 64-bit value, so a signed or narrower conversion would
    // fail. It is also the row without a line break. The last row ends in a space after the inode,
    // which must give an empty path.
    const Case cases[] = {
        {"55d0c8a4b000-55d0c8a4d000 r--p 00000000 fd:01 1234                       /usr/bin/cat\n",
         0x55d0c8a4b000u,
         0x55d0c8a4d000u,
         "r--p",
         0,
         1234,
         "/usr/bin/cat"},
        {"7f0000000000-7f0000001000 r-xp 00001000 103:02 42 /home/me/my games/Steem.exe\n",
         0x7f0000000000u,
         0x7f0000001000u,
         "r-xp",
         0x1000,
         42,
         "/home/me/my games/Steem.exe"},
        {"7f0000001000-7f0000002000 r--p 00002000 103:02 43 /tmp/a b (deleted)\n",
         0x7f0000001000u,
         0x7f0000002000u,
         "r--p",
         0x2000,
         43,
         "/tmp/a b (deleted)"},
        {"ffffffffff600000-ffffffffff601000 --xp 123456789abcdef0 1234:56789 18446744073709551615 [vsyscall]",
         0xffffffffff600000u,
         0xffffffffff601000u,
         "--xp",
         0x123456789abcdef0u,
         18446744073709551615u,
         "[vsyscall]"},
        {"7f0000000000-7f0000101000 rw-p 00000000 00:00 0 \n", 0x7f0000000000u, 0x7f0000101000u, "rw-p", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto lines = parseMaps(c.line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].start, c.start);
        EXPECT_EQ(lines[0].end, c.end);
        EXPECT_EQ(lines[0].perms, c.perms);
        EXPECT_EQ(lines[0].offset, c.offset);
        EXPECT_EQ(lines[0].inode, c.inode);
        EXPECT_EQ(lines[0].path, c.path);
    }
}

// Five lines go in and two come out: the empty one, the garbage and the one with its end below its
// start are dropped without stopping the parser, so the good line after them is still found.
TEST(ProcMaps, AnonymousLinesHaveNoPathAndBadLinesAreLeftOut) {
    const auto lines = parseMaps(
        "7f0000000000-7f0000101000 rw-p 00000000 00:00 0 \n"
        "\n"
        "garbage\n"
        "7f0000200000-7f0000100000 rw-p 00000000 00:00 0\n"  // ends before it starts
        "7f0000300000-7f0000301000 rw-p 00000000 00:00 0\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].path, "");
    EXPECT_EQ(lines[0].end - lines[0].start, 0x101000u);
    EXPECT_EQ(lines[1].start, 0x7f0000300000u);
}

TEST(ProcMaps, ParsesThousandsOfLines) {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        char line[128];
        // Each range is 0x1000 long and starts 0x2000 after the one before: 10000-11000, then
        // 12000-13000. No two touch or overlap, so each line must give an entry of its own.
        std::snprintf(line,
                      sizeof line,
                      "%llx-%llx rw-p 00000000 00:00 0\n",
                      0x10000ull + 0x2000ull * i,
                      0x11000ull + 0x2000ull * i);
        text += line;
    }
    EXPECT_EQ(parseMaps(text).size(), 20000u);
}

TEST(ProcMaps, ModulesAreTheDistinctFileNamesInOrderOfFirstAppearance) {
    const auto lines = parseMaps(
        "00400000-00401000 r--p 00000000 08:01 10 /opt/wine/bin/wine64-preloader\n"
        "00401000-00402000 rw-p 00000000 00:00 0 \n"
        "00500000-00501000 r--p 00000000 08:01 11 /home/me/my games/Steem.exe\n"
        "00501000-00502000 r-xp 00001000 08:01 11 /home/me/my games/Steem.exe\n"
        "00600000-00601000 rw-p 00000000 00:00 0 [heap]\n"
        "00700000-00701000 r--p 00000000 08:01 12 /usr/lib/libc.so.6\n"
        "00800000-00801000 r--p 00000000 08:01 13 /old/Tool.exe (deleted)\n"
        "00900000-00901000 r--p 00000000 08:01 14 /other/dir/Steem.exe\n"
        "00a00000-00a01000 r--p 00000000 00:00 0 [anon:something]\n");
    // Nine lines leave four names. Steem.exe appears once although three lines in two directories
    // carry it, because only the part after the last slash counts. Tool.exe loses its deleted
    // mark, while the unnamed line and the bracketed [heap] and [anon:something] give no module.
    EXPECT_EQ(moduleNames(lines), (std::vector<std::string>{"wine64-preloader", "Steem.exe", "libc.so.6", "Tool.exe"}));
}

}  // namespace

}  // namespace overseer
