#include "views/maze/GuiMaze.h"

#include <algorithm>
#include <stdexcept>

#include "draw/DrawingContextInterface.h"
#include "draw/IconSheet.h"
#include "draw/PngLoader.h"
#include "route/RouteMapBuilder.h"
#include "ui/WindowInterface.h"
#include "views/maze/MazeColours.h"
#include "views/maze/RefreshInterface.h"

namespace overseer {

namespace {

// A ring with an empty centre: every inked pixel of the double font spreads
// into its eight neighbours, which outlines the glyph.
constexpr int32_t kHaloWeights[9] = {255, 255, 255, 255, 0, 255, 255, 255, 255};

}  // namespace

GuiMaze::GuiMaze(const std::string& pictureDirectory) : cellSprites(kMapColumns * kMapRows), controlPanel(this) {
    if (loadPictures(pictureDirectory) != 0) throw std::runtime_error("Cannot load pictures.");
}

int GuiMaze::loadPictures(const std::string& directory) {
    // The plain names open them from the working directory.
    const std::string folder = directory.empty() ? std::string() : directory + "/";
    Image sheet;
    if (loadPngImage(sheet, (folder + "icons.png").c_str()) != 0) return -1;
    // The sheet keeps its colours blended over white; a sheet too small to
    // hold all 53 icons counts as a failed load.
    sheet.removeMatte(rgba(255, 255, 255, 255));
    if (cutIconSheet(sheet, icons) != 0) return -1;

    GreyImage glyphs;
    if (loadPngGrey(glyphs, (folder + "font.png").c_str()) != 0) return -1;
    // A strip needs its marker row.
    if (glyphs.width() < 1 || glyphs.height() < 1) return -1;
    plainFont.assign(glyphs);
    doubleFont.assign(glyphs);
    doubleFont.scale(2, 2);
    haloFont.assign(doubleFont.sheet());
    haloFont.convolve(3, 3, kHaloWeights);
    return 0;
}

int GuiMaze::init(WindowInterface* window, GameState* gameState, RefreshInterface* application) {
    for (int i = 0; i < kLevelLabelPairs; ++i) {
        const char digit[2] = {static_cast<char>('1' + i), '\0'};
        levelLabels[i].halo.setFont(&haloFont);
        levelLabels[i].halo.setColour(rgba(0, 0, 0, 255));
        levelLabels[i].halo.setText(digit);
        levelLabels[i].digit.setFont(&doubleFont);
        levelLabels[i].digit.setColour(rgba(255, 255, 0, 255));
        levelLabels[i].digit.setText(digit);
    }
    connectorSpan = LevelSpan{0, 0, 1};
    codeBox.setColours(rgba(0, 0, 0, 192), rgba(255, 255, 0, 255));
    app = application;
    game = gameState;
    mainWindow = window;
    if (mainWindow != nullptr) mainWindow->startTimer(view::kMazeTickPeriodMs);
    background.setColour(rgba(0, 0, 0, 255));
    background.setRect(0, 0, kMapWidth, kMapHeight);
    return controlPanel.init(game);
}

void GuiMaze::preferredSize(int& width, int& height) const {
    width = kMapWidth;
    height = kMapHeight + kPanelHeight;
}

void GuiMaze::resize(int32_t, int32_t) {}

void GuiMaze::tick() {
    if (app != nullptr && game != nullptr) {
        app->refresh();
        cacheLocationKind();
        // The map is a function of the snapshot, the options and the target:
        // when none of them changed since the last rebuild, a rebuild would
        // give the same lists and the same picture. The cursor markers
        // already followed the pointer when it moved.
        if (!app->snapshotChanged() && !rebuildPending) return;
    }
    rebuild();
}

void GuiMaze::cacheLocationKind() {
    // While the game is not detected the last kind seen stays.
    if (game != nullptr && game->isGameRunning()) locationKind = game->getLocationKind();
}

void GuiMaze::rebuild() {
    rebuildPending = false;
    mapShown = false;
    for (std::vector<Sprite>& list : cellSprites) list.clear();
    routeFinder.clear();

    if (game != nullptr && game->isGameRunning()) {
        if (locationKind == Indoor) {
            mapShown = true;
            RouteMapBuilder builder;
            builder.setGameState(game);
            builder.buildIndoor(routeMap, includeClipboards, includeClipboards);
            indoorCellPass();
            wallMarkPass();
            liftShaftPass();
            if (game->getBaseMode() < 2) {
                terminalPass();
                doorPass();
                barrierPass();
                switchDoorPass();
            }
            pilePass();
            partyPass();
            carrierPass();
            fogPass();
            routePass();
            placeTargetMarker();
            placeLevelLabels();
            placeHighlights();
            placeCodeBox();
        } else if (locationKind == Outdoor) {
            mapShown = true;
            RouteMapBuilder builder;
            builder.setGameState(game);
            builder.buildOutdoor(routeMap);
            outdoorCellPass();
            partyPass();
            carrierPass();
            fogPass();
            routePass();
            placeTargetMarker();
            placeCodeBox();
        }
        controlPanel.updateStatus();
    }
    // Only the cells whose picture changed are repainted.
    printSprites();
    presentChanges();
}

void GuiMaze::mouseMove(int32_t x, int32_t y) {
    mouseX = x;
    mouseY = y;
    if (game == nullptr || !game->isGameRunning()) return;
    const int cx = x / kCellSize;
    const int cy = y / kCellSize;
    if (x >= 0 && y >= 0 && cx < kMapColumns && cy < kMapRows) {
        if (cx == cursorX && cy == cursorY) return;
        cursorX = cx;
        cursorY = cy;
        controlPanel.updateStatus();
        placeLevelLabels();
        placeHighlights();
        placeCodeBox();
        presentChanges();
    } else {
        controlPanel.mouseMove(x, y);
    }
}

void GuiMaze::forgetCursor() {
    if (cursorX < 0 && cursorY < 0) return;
    cursorX = -1;
    cursorY = -1;
    connectorSpan = LevelSpan{0, 0, 1};
    highlights.clear();
    codeBox.setValue(-1);
    controlPanel.updateStatus();
    presentChanges();
}

void GuiMaze::mouseButton(int32_t buttons) {
    if (game == nullptr || !game->isGameRunning()) return;
    const int cx = mouseX / kCellSize;
    const int cy = mouseY / kCellSize;
    if (mouseX >= 0 && mouseY >= 0 && cx < kMapColumns && cy < kMapRows) {
        // Any press or release over the map picks the target; the route
        // follows at the next rebuild.
        if (cx != targetX || cy != targetY) {
            rebuildPending = true;
            // The first target shows its frame at once (where the frame was
            // last placed, if anywhere): the window must hear of it.
            const bool first = targetX < 0;
            targetX = cx;
            targetY = cy;
            if (first) presentChanges();
        }
    } else {
        controlPanel.mouseButton(buttons);
    }
}

void GuiMaze::draw(DrawingContextInterface& context) {
    clearClip(context);
    if (!mapShown) {
        background.draw(context);
        controlPanel.draw(context);
        return;
    }
    // Only the cells that the repainted rectangle touches: a cell's sprites
    // lie on the cell.
    const int c0 = std::clamp(context.clipLeft() / kCellSize, 0, kMapColumns);
    const int c1 = std::clamp((context.clipRight() + kCellSize - 1) / kCellSize, 0, kMapColumns);
    const int r0 = std::clamp(context.clipTop() / kCellSize, 0, kMapRows);
    const int r1 = std::clamp((context.clipBottom() + kCellSize - 1) / kCellSize, 0, kMapRows);
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            for (Sprite& sprite : cellSprites[static_cast<std::size_t>(r * kMapColumns + c)]) sprite.draw(context);
    for (AxisLine& line : routeLines) line.draw(context);
    for (FilledRect& dot : routeDots) dot.draw(context);
    if (connectorSpan.count >= 2) {
        const int pairs = connectorSpan.count < kLevelLabelPairs ? connectorSpan.count : kLevelLabelPairs;
        for (int i = 0; i < pairs; ++i) {
            levelLabels[i].halo.draw(context);
            levelLabels[i].digit.draw(context);
        }
    }
    highlights.draw(context);
    codeBox.draw(context);
    if (targetX >= 0) targetMarker.draw(context);
    controlPanel.draw(context);
}

void GuiMaze::onCheckBoxToggled(int) {}

void GuiMaze::invalidate(int x, int y, int width, int height) {
    if (mainWindow != nullptr) mainWindow->invalidate(x, y, width, height);
}

void GuiMaze::getCursorCell(int& x, int& y) {
    x = cursorX;
    y = cursorY;
}

void GuiMaze::getPanelRect(int& x, int& y, int& width, int& height) {
    x = 0;
    y = kMapHeight;
    width = kMapWidth;
    height = kPanelHeight;
}

void GuiMaze::setIncludeClipboards(bool include) {
    includeClipboards = include;
    rebuild();
}

bool GuiMaze::getIncludeClipboards() { return includeClipboards; }

void GuiMaze::setFullPath(bool full) {
    fullPath = full;
    rebuild();
}

bool GuiMaze::getFullPath() { return fullPath; }

RouteFinder* GuiMaze::getRouteFinder() { return &routeFinder; }

int GuiMaze::getLocationKind() { return locationKind; }

Font* GuiMaze::getPlainFont() { return &plainFont; }

void GuiMaze::setUnveilAllClipboards(bool unveil) {
    unveilAllClipboards = unveil;
    controlPanel.updateStatus();
}

bool GuiMaze::getUnveilAllClipboards() { return unveilAllClipboards; }

void GuiMaze::setShowFullMaze(bool show) {
    // The map follows at the next tick.
    if (show != showFullMaze) rebuildPending = true;
    showFullMaze = show;
    controlPanel.updateStatus();
}

bool GuiMaze::getShowFullMaze() { return showFullMaze; }

int GuiMaze::iconIndex(const Sprite& sprite) const {
    for (int k = 0; k < kIconCount; ++k)
        if (sprite.image() == &icons[k]) return k;
    return -1;
}

bool GuiMaze::getTargetMarkerRect(int& x, int& y, int& width, int& height) const {
    if (targetX < 0) return false;
    x = kCellSize * targetX - 1;
    y = kCellSize * targetY - 1;
    width = kCellSize + 1;
    height = kCellSize + 1;
    return true;
}

}  // namespace overseer
