#pragma once

#include <array>
#include <string>
#include <vector>

#include "draw/Font.h"
#include "draw/Image.h"
#include "draw/AxisLine.h"
#include "draw/FilledRect.h"
#include "draw/RectOutline.h"
#include "draw/Sprite.h"
#include "draw/TextLabel.h"
#include "game/GameState.h"
#include "route/RouteFinder.h"
#include "route/RouteMap.h"
#include "ui/DrawableInterface.h"
#include "ui/MouseInterface.h"
#include "ui/TimerInterface.h"
#include "views/maze/ControlPannel.h"
#include "views/maze/GuiMazeCbInterface.h"
#include "views/maze/HighlightSet.h"
#include "views/maze/MapDamage.h"
#include "views/maze/RouteMark.h"
#include "views/monitor/CodePatternBox.h"
#include "views/ViewGeometry.h"

namespace overseer {

class RefreshInterface;
class WindowInterface;

// The main window's content: the 64 x 32 map of the place the party is in,
// the route to the cell the user clicked, the markers explaining the cell
// under the pointer, and the control strip below the map.
class GuiMaze : public DrawableInterface, public MouseInterface, public TimerInterface, public GuiMazeCbInterface {
public:
    static constexpr int kMapColumns = view::kMapColumns;
    static constexpr int kMapRows = view::kMapRows;
    static constexpr int kCellSize = view::kCellSize;
    static constexpr int kMapWidth = view::kMapWidth;
    static constexpr int kMapHeight = view::kMapHeight;
    static constexpr int kPanelHeight = view::kPanelHeight;
    static constexpr int kIconCount = 53;
    static constexpr int kLevelLabelPairs = 5;

    // Loads "icons.png" and "font.png" from the given directory (by default
    // the working directory); throws std::runtime_error("Cannot load
    // pictures.") when either fails.
    explicit GuiMaze(const std::string& pictureDirectory = std::string());
    ~GuiMaze() override = default;
    GuiMaze(const GuiMaze&) = delete;
    GuiMaze& operator=(const GuiMaze&) = delete;

    int init(WindowInterface* mainWindow, GameState* game, RefreshInterface* app);
    void preferredSize(int& width, int& height) const;
    void rebuild();
    // Keeps the kind of place while the game runs (the second half of a tick,
    // after the refresh).
    void cacheLocationKind();

    // DrawableInterface
    void resize(int32_t width, int32_t height) override;
    void draw(DrawingContextInterface& context) override;
    // MouseInterface
    void mouseMove(int32_t x, int32_t y) override;
    void mouseButton(int32_t buttons) override;
    // TimerInterface
    void tick() override;

    // CtrlCbInterface
    void onCheckBoxToggled(int index) override;
    void invalidate(int x, int y, int width, int height) override;
    // GuiMazeCbInterface
    void getCursorCell(int& x, int& y) override;
    void getPanelRect(int& x, int& y, int& width, int& height) override;
    void setIncludeClipboards(bool include) override;
    bool getIncludeClipboards() override;
    void setFullPath(bool full) override;
    bool getFullPath() override;
    RouteFinder* getRouteFinder() override;
    int getLocationKind() override;
    Font* getPlainFont() override;
    void setUnveilAllClipboards(bool unveil) override;
    bool getUnveilAllClipboards() override;
    void setShowFullMaze(bool show) override;
    bool getShowFullMaze() override;

    // No cell under the pointer any more: the markers that explain one go
    // (for a pointer that was lent to another viewer and is given back).
    void forgetCursor();

    // Has the control panel show the current options (for a caller that set
    // them through the setters rather than the boxes, like the inspection tool).
    void showOptionsOnPanel() { controlPanel.readOptions(); }

    // Read access to what the view retains, for tests and the inspection tool.
    bool isMapShown() const { return mapShown; }
    const std::vector<Sprite>& cellList(int x, int y) const { return cellSprites[y * kMapColumns + x]; }
    // Icon number of a sprite of this view, -1 for a foreign picture.
    int iconIndex(const Sprite& sprite) const;
    const std::vector<AxisLine>& getRouteLines() const { return routeLines; }
    const std::vector<FilledRect>& getRouteDots() const { return routeDots; }
    const RouteMap& getRouteMap() const { return routeMap; }
    const LevelSpan& getConnectorSpan() const { return connectorSpan; }
    const HighlightSet& getHighlights() const { return highlights; }
    const CodePatternBox& getCodeBox() const { return codeBox; }
    const ControlPannel& getControlPanel() const { return controlPanel; }
    const TextLabel& levelLabel(int pair, bool halo) const {
        return halo ? levelLabels[pair].halo : levelLabels[pair].digit;
    }
    void getTargetCell(int& x, int& y) const {
        x = targetX;
        y = targetY;
    }
    // The target frame's rectangle; false while no target was chosen.
    bool getTargetMarkerRect(int& x, int& y, int& width, int& height) const;

private:
    struct LevelLabelPair {
        TextLabel halo;
        TextLabel digit;
    };

    int loadPictures(const std::string& directory);

    // Map passes.
    void addSprite(int x, int y, int icon, int turns);
    void addFaceSprites(int x, int y, int icon);
    void addFacingSprite(int x, int y, int icon);
    void indoorCellPass();
    void outdoorCellPass();
    void wallMarkPass();
    void liftShaftPass();
    void terminalPass();
    void doorPass();
    void barrierPass();
    void switchDoorPass();
    void pilePass();
    void partyPass();
    void carrierPass();
    void fogPass();
    void routePass();
    bool isPostAt(int x, int y);

    // Route display.
    void showRoute(int fromX, int fromY, int toX, int toY);
    int buildRouteMarks(std::vector<RouteMark>& marks);
    void addRouteLines(const std::vector<RouteMark>& marks, int n);
    void addRouteDots(const std::vector<RouteMark>& marks);
    void placeTargetMarker();

    // Repaints: fingerprints of what each cell shows, and the requests for
    // the cells whose fingerprint changed (MazeDamage.cpp).
    void printSprites();
    void presentChanges();
    static void clearClip(DrawingContextInterface& context);

    // Cursor markers.
    void placeLevelLabels();
    void placeHighlights();
    void placeCodeBox();

    GameState* game = nullptr;
    RouteMap routeMap;
    RouteFinder routeFinder;
    int locationKind = 0;
    RefreshInterface* app = nullptr;
    WindowInterface* mainWindow = nullptr;
    std::array<Image, kIconCount> icons;
    Font plainFont;
    Font doubleFont;
    Font haloFont;
    std::vector<std::vector<Sprite>> cellSprites;
    std::vector<AxisLine> routeLines;
    std::vector<FilledRect> routeDots;
    RectOutline targetMarker;
    HighlightSet highlights;
    CodePatternBox codeBox;
    std::array<LevelLabelPair, kLevelLabelPairs> levelLabels;
    LevelSpan connectorSpan{0, 0, 1};
    ControlPannel controlPanel;
    FilledRect background;
    bool mapShown = false;
    int mouseX = -1;
    int mouseY = -1;
    int cursorX = -1;
    int cursorY = -1;
    int targetX = -1;
    int targetY = -1;
    bool includeClipboards = true;
    bool fullPath = true;
    bool unveilAllClipboards = false;
    bool showFullMaze = false;
    // A click or an option asked for a rebuild that the next tick must run
    // even when the snapshot brought nothing new.
    bool rebuildPending = true;
    // Fingerprints of the cells' sprite lists (set by rebuild), of the whole
    // picture of each cell, and of what the window was last asked to show.
    MapDamage::Prints spritePrints{};
    MapDamage::Prints framePrints{};
    MapDamage damage;
};

}  // namespace overseer
