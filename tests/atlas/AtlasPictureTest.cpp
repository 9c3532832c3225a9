// An area's picture is the main window's map of the same cells: compared with
// what overseer-inspect draws for the RAM image the atlas recorded.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AtlasTestSupport.h"
#include "atlas/AreaPicture.h"
#include "scenario/DemoScenarios.h"
#include "support/Pictures.h"

namespace overseer::testing {
namespace {

class AtlasPictureTest : public AtlasFolderTest {
protected:
    // overseer-inspect's main window for a RAM image, its map part (the top
    // 512 rows), as 0xRRGGBB.
    Picture inspectMap(const std::vector<std::uint8_t>& ram, const char* extra = "") {
        const fs::path ramFile = dir / "ram.bin";
        writeAll(ramFile, std::string(ram.begin(), ram.end()));
        const fs::path png = dir / "main.png";
        const std::string command = "cd '" + std::string(OVERSEER_BIN_DIR) + "' && ./overseer-inspect '" +
                                    ramFile.string() + "' --main '" + png.string() + "' " + extra;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        Picture main = readPng(png.string());
        EXPECT_EQ(main.height, 528);
        main.height = AreaPainter::kHeight;
        main.pixels.resize(static_cast<std::size_t>(main.width) * main.height);
        return main;
    }

    static Picture asPicture(const std::vector<std::uint32_t>& pixels) {
        Picture p{AreaPainter::kWidth, AreaPainter::kHeight, {}};
        for (std::uint32_t v : pixels) p.pixels.push_back(v & 0xFFFFFF);
        return p;
    }

    void expectSame(const Picture& atlas, const Picture& window, const char* name) {
        if (atlas == window) return;
        writePng((dir.parent_path() / (std::string(name) + "-atlas.png")).string(), atlas);
        writePng((dir.parent_path() / (std::string(name) + "-window.png")).string(), window);
        ADD_FAILURE() << name << ": the pictures differ (written to " << dir.parent_path() << ")";
    }
};

// The demo base, half explored, the party on level 3 with a route nowhere:
// recorded, then drawn from the record alone.
TEST_F(AtlasPictureTest, AnAreasPictureIsTheMainWindowsMap) {
    ScenarioBuilder base = demoBase();
    base.exploreAll(false);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) base.explored(x, y);
    const auto ram = base.build();
    Atlas atlas("a");
    observe(atlas, ram, 1);
    ASSERT_EQ(atlas.areas().size(), 1u);
    AreaPainter painter(OVERSEER_BIN_DIR);
    const AreaRecord& record = atlas.areas().begin()->second;
    expectSame(asPicture(painter.draw(record)), inspectMap(ram), "base");
    expectSame(asPicture(painter.draw(record, {.fullMaze = true})), inspectMap(ram, "--full-maze on"), "base-full");

    ScenarioBuilder outdoor = demoOutdoor();
    const auto outside = outdoor.build();
    observe(atlas, outside, 2);
    const AreaRecord& land = atlas.areas().at({kDemoMission, kDemoPlanet, Outdoor});
    expectSame(asPicture(painter.draw(land)), inspectMap(outside), "outdoor");
}

// Coming back with the game's explored map empty: the picture shows the
// cells of every visit, as the window showed them on the first.
TEST_F(AtlasPictureTest, ThePictureShowsTheCellsExploredOnEveryVisit) {
    ScenarioBuilder first = demoBase();
    first.exploreAll(false);
    for (int x = 0; x < 20; ++x) first.explored(x, 3);
    ScenarioBuilder later = demoBase();
    later.exploreAll(false);
    for (int x = 0; x < 20; ++x) later.explored(x, 5);
    ScenarioBuilder both = demoBase();
    both.exploreAll(false);
    for (int x = 0; x < 20; ++x) both.explored(x, 3).explored(x, 5);

    Atlas atlas("a");
    observe(atlas, first.build(), 1);
    observe(atlas, ScenarioBuilder().station().build(), 2);
    observe(atlas, later.build(), 3);
    AreaPainter painter(OVERSEER_BIN_DIR);
    expectSame(asPicture(painter.draw(atlas.areas().begin()->second)), inspectMap(both.build()), "union");
}

}  // namespace
}  // namespace overseer::testing
