// The markers that explain the cell under the pointer: level numbers on a
// connector, red frames around linked cells, and the code of a code panel.
#include <algorithm>

#include "ui/WindowInterface.h"
#include "views/maze/GuiMaze.h"
#include "views/maze/MazeColours.h"

namespace overseer {

namespace {

constexpr int kPostItemKind = 100;
constexpr int kCodeBoxSize = 32;

}  // namespace

void GuiMaze::placeLevelLabels() {
    if (cursorX < 0 || cursorY < 0) return;
    game->measureConnector(connectorSpan, cursorX, cursorY);
    if (connectorSpan.count > 1) {
        // Only five pairs exist; a longer span (not made by the game's four
        // levels) numbers its first five.
        const int pairs = std::min(connectorSpan.count, kLevelLabelPairs);
        int px = connectorSpan.x;
        int py = connectorSpan.y;
        for (int i = 0; i < pairs; ++i) {
            for (TextLabel* label : {&levelLabels[i].halo, &levelLabels[i].digit})
                label->setPosition(kCellSize * px + (kCellSize - label->width()) / 2,
                                   kCellSize * py + (kCellSize - label->height()) / 2);
            if (i < connectorSpan.count - 1) game->stepUpLevel(px, py);
        }
    }
    // What changed on screen is asked for by presentChanges, which the caller
    // runs after all three markers.
}

void GuiMaze::placeHighlights() {
    highlights.clear();
    if (cursorX < 0 || cursorY < 0) return;
    const Colour red = rgba(255, 0, 0, 255);
    bool found = false;
    for (int i = 0; i < game->getPostCount(); ++i) {
        if (!game->isPostValid(i)) break;
        int x = -1;
        int y = -1;
        game->getPost(i, x, y);
        if (x != cursorX || y != cursorY) continue;
        int ix = -1;
        int iy = -1;
        game->findItem(ix, iy, kPostItemKind, i, false);
        if (ix >= 0) {
            highlights.add(kCellSize * ix, kCellSize * iy, kCellSize, kCellSize, red);
            highlights.add(kCellSize * x, kCellSize * y, kCellSize, kCellSize, red);
            found = true;
            break;
        }
    }
    if (!found) {
        const RouteTarget* match = nullptr;
        for (const RouteTarget& target : routeMap.targets()) {
            for (int k = 0; k < 4 && match == nullptr; ++k) {
                if (!target.hasPosition(k)) continue;
                int x = -1;
                int y = -1;
                target.getPosition(k, x, y);
                if (x == cursorX && y == cursorY) match = &target;
            }
            if (match != nullptr) break;
        }
        if (match == nullptr) return;
        for (int k = 0; k < 4; ++k) {
            if (!match->hasPosition(k)) continue;
            int x = -1;
            int y = -1;
            match->getPosition(k, x, y);
            highlights.add(kCellSize * x, kCellSize * y, kCellSize, kCellSize, red);
        }
    }
}

void GuiMaze::placeCodeBox() {
    codeBox.setValue(-1);
    for (int i = 0; i < game->getPanelCount(); ++i) {
        if (!game->isCodePanelValid(i)) break;
        int x = -1;
        int y = -1;
        game->getCodePanel(i, x, y);
        if (x != cursorX || y != cursorY) continue;
        const int code = game->getCodePanelCode(i);
        // The box ends at the cell's centre, above and to the left of it,
        // except in the first two columns (rows) where it starts there.
        const int left = x < 2 ? kCellSize * x + 8 : kCellSize * x - 24;
        const int top = y < 2 ? kCellSize * y + 8 : kCellSize * y - 24;
        codeBox.setRect(left, top, kCodeBoxSize, kCodeBoxSize);
        codeBox.setValue(code);
    }
}

}  // namespace overseer
