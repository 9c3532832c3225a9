// overseer-inspect --atlas FILE --export DIR: the pictures, the atlas and a
// page to print, with every text of the atlas escaped.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AtlasTestSupport.h"
#include "atlas/AtlasExport.h"
#include "atlas/AtlasFormat.h"
#include "support/Pictures.h"

namespace overseer::testing {
namespace {

// Runs the real overseer-inspect on an atlas file and checks what it leaves on disk. The tests
// write an atlas as JSON and call run, which returns the exit code and fills errors with the
// program's stderr. The success test reads the exported pictures, atlas and page back; the refusal
// test checks that the input is unchanged and no output folder appears.
class AtlasExportTest : public AtlasFolderTest {
protected:
    // The arguments go into a shell command as they are, so callers put their paths in single
    // quotes. A status that is not a normal exit becomes -1, so it cannot pass for an expected
    // code.
    int run(const std::string& arguments) {
        const std::string command = "cd '" + std::string(OVERSEER_BIN_DIR) + "' && ./overseer-inspect " + arguments +
                                    " 2> '" + (dir / "stderr.txt").string() + "'";
        const int status = std::system(command.c_str());
        errors = readAll(dir / "stderr.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string errors;
};

TEST_F(AtlasExportTest, WritesEachAreaTheAtlasAndAPageThatEscapesTheNotes) {
    Atlas atlas("a");
    observe(atlas, smallBase().party(2, 2, Facing::East).explored(2, 2).build(), 1);
    observe(atlas, ScenarioBuilder().outdoor().mission(0).planet(-2).fill(40).party(3, 3, Facing::East).build(), 2);
    atlas.areas().at({2, 7, Indoor}).markers = {
        {1, 2, 2, MarkerKind::Danger, "<img src=x onerror=alert(1)>"},
        {2, 3, 3, MarkerKind::Note, "Tom & Jerry's \"room\""},
    };
    const fs::path file = dir / "atlas.json";
    writeAll(file, atlasToJson(atlas.areas()));
    const std::string before = readAll(file);

    ASSERT_EQ(run("--atlas '" + file.string() + "' --export '" + (dir / "out").string() + "'"), 0) << errors;
    // File names count missions from one: mission 2 in the key gives 00003, and mission 0 gives
    // 00001 below. A negative planet keeps its sign, hence the double hyphen there.
    const Picture base = readPng((dir / "out" / "mission-00003-planet-7-indoor.png").string());
    EXPECT_EQ(base.width, 1024);
    EXPECT_EQ(base.height, 512);
    EXPECT_EQ(readPng((dir / "out" / "mission-00001-planet--2-outdoor.png").string()).height, 512);
    EXPECT_EQ(atlasFromJson(readAll(dir / "out" / "atlas.json")).areas, atlas.areas());
    EXPECT_EQ(readAll(file), before) << "the atlas file is only read";

    const std::string html = readAll(dir / "out" / "index.html");
    EXPECT_EQ(html.find("<img src=x"), std::string::npos);
    // Needed beside the check for the raw tag: a page that dropped the note altogether would pass
    // that one.
    EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_NE(html.find("Tom &amp; Jerry&#39;s &quot;room&quot;"), std::string::npos);
    EXPECT_NE(html.find("src=\"mission-00003-planet-7-indoor.png\""), std::string::npos);
    EXPECT_NE(html.find("page-break-after: always"), std::string::npos);
    EXPECT_EQ(html.find("://"), std::string::npos) << "nothing from outside";
}

TEST_F(AtlasExportTest, AnUnreadableAtlasIsRefusedAndLeftAlone) {
    const fs::path file = dir / "atlas.json";
    writeAll(file, "{\"format\": \"overseer-atlas\"");
    EXPECT_EQ(run("--atlas '" + file.string() + "' --export '" + (dir / "out").string() + "'"), 2);
    EXPECT_NE(errors.find("is not a readable atlas"), std::string::npos) << errors;
    EXPECT_EQ(readAll(file), "{\"format\": \"overseer-atlas\"");
    // A refused atlas must not leave even an empty output folder behind.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
}  // namespace overseer::testing
