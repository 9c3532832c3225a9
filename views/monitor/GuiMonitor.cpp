#include "views/monitor/GuiMonitor.h"

#include <cstring>

#include "game/CellCodes.h"
#include "game/GameState.h"
#include "route/RouteFinder.h"
#include "ui/WindowInterface.h"
#include "views/maze/GuiMazeCbInterface.h"

#include <string>

namespace overseer {

namespace {

// Unit step of each direction, in the order of the party's facing:
// east, north, west, south.
struct DirectionStep {
    int dx;
    int dy;
};
constexpr DirectionStep directionSteps[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};

// The arrow in its own coordinates, +Y being the way it points: tip, the two
// barbs, then the shaft. Closed: the last corner joins the first.
struct ArrowCorner {
    float x;
    float y;
};
constexpr int kArrowCorners = 7;
constexpr ArrowCorner arrowOutline[kArrowCorners] = {
    {0.0f, 1.0f},
    {0.75f, 0.0f},
    {0.25f, 0.0f},
    {0.25f, -1.0f},
    {-0.25f, -1.0f},
    {-0.25f, 0.0f},
    {-0.75f, 0.0f},
};

// What a route action asks of the player, by its kind.
const char* actionName(int kind) {
    switch (kind) {
        case RouteAction::kUseControl:
            return "Open door";
        case RouteAction::kGetItem:
            return "Get clipboard";
        default:
            return "";
    }
}

// Clipboard kinds: door keys (mode 2 and 3) and terminal passes.
constexpr int kKeySquaresClipboard = 92;
constexpr int kKeyLinesClipboard = 93;
constexpr int kTerminalClipboard = 101;

// The planet label shows at most this many characters.
constexpr std::size_t kPlanetNameMax = 15;

// The direction index of the step (dx, dy), or -1 when it is no
// four-neighbour step.
int directionOf(int dx, int dy) {
    for (int f = 0; f < 4; ++f) {
        if (directionSteps[f].dx == dx && directionSteps[f].dy == dy) {
            return f;
        }
    }
    return -1;
}

// An item that findItem places nowhere in the area.
bool liesNowhere(GameState& game, int kind, int id) {
    int x = -1;
    int y = -1;
    game.findItem(x, y, kind, id, false);
    return x < 0 || y < 0;
}

}  // namespace

int GuiMonitor::init(WindowInterface* window_, GameState* game_, GuiMazeCbInterface* maze_) {
    window = window_;
    game = game_;
    maze = maze_;
    background.setRect(0, 0, kWidth, kHeight);
    background.setColour(Colour(0, 0, 0, 255));

    Font* font = maze ? maze->getPlainFont() : nullptr;

    stepArrow.setColour(Colour(255, 255, 0, 255));
    stepArrow.setWidth(2.0f);
    actionArrow.setColour(Colour(0, 255, 255, 255));
    actionArrow.setWidth(1.0f);

    for (int i = 0; i < kActionLabelCount; ++i) {
        actionLabels[i].setFont(font);
        actionLabels[i].setColour(i == 0 ? Colour(0, 255, 255, 255) : Colour(255, 255, 0, 255));
        actionLabels[i].setPosition(10, 2 + 12 * i);
    }
    planetLabel.setFont(font);
    planetLabel.setColour(Colour(255, 0, 0, 255));
    planetLabel.setPosition(10, 20);

    codeBox.setColours(Colour(0, 0, 0, 0), Colour(255, 0, 0, 255));
    codeBox.setRect(20, 5, 80, 80);
    keyLines.setColours(Colour(128, 0, 0, 255), Colour(255, 0, 0, 255));
    keyLines.setRect(20, 5, 80, 80);
    keySquares.setColours(Colour(128, 0, 0, 255), Colour(255, 0, 0, 255));
    keySquares.setRect(20, 25, 80);
    codeBox.setValue(-1);
    keyLines.setValue(-1);
    keySquares.setValue(-1);

    showRoute = false;
    showActionArrow = false;

    if (window) {
        window->startTimer(kTickPeriodMs);
    }
    return 0;
}

void GuiMonitor::resize(int32_t, int32_t) {}

void GuiMonitor::tick() {
    // 1. Hide everything; what is still true is shown again below.
    showRoute = false;
    showActionArrow = false;
    codeBox.setValue(-1);
    keyLines.setValue(-1);
    keySquares.setValue(-1);
    planetLabel.setText("");

    // 2. Only while the game runs, outside the station.
    if (game && game->isGameRunning() && maze && maze->getLocationKind() != 0) {
        RouteFinder* route = maze->getRouteFinder();
        if (route && route->hasSteps()) {
            if (route->stepCount() >= 2) {
                updateStepArrow();
            } else {
                // The party stands on the goal: nowhere left to go.
                stepArrow.setPoints(0, nullptr);
            }
            updateActions();
            showRoute = true;
        }
        updateCodePanel();
        updateDoorKey();
        updatePlanetName();
    }

    // 3. Repaint the whole window, unless it would show exactly what it
    //    shows now.
    const std::uint64_t print = pictureFingerprint();
    if (shownKnown && print == shownPrint) {
        return;
    }
    shownPrint = print;
    shownKnown = true;
    if (window) {
        window->invalidate(0, 0, kWidth, kHeight);
    }
}

std::uint64_t GuiMonitor::pictureFingerprint() const {
    // Everything draw depends on that a tick can change; the colours, fonts
    // and places are fixed by init.
    std::uint64_t h = 0x6D6F6E69746F72ull;
    auto add = [&h](std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h ^= h >> 30;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 27;
    };
    auto addPolygon = [&add](const SmoothPolygon& polygon) {
        add(polygon.points().size());
        for (const PointF& p : polygon.points()) {
            std::uint32_t x = 0;
            std::uint32_t y = 0;
            std::memcpy(&x, &p.x, sizeof x);
            std::memcpy(&y, &p.y, sizeof y);
            add(static_cast<std::uint64_t>(x) << 32 | y);
        }
    };
    auto addText = [&add](const std::string& text) {
        add(text.size());
        for (char c : text) add(static_cast<std::uint8_t>(c));
    };
    add(showRoute ? 1 : 0);
    add(showActionArrow ? 1 : 0);
    if (showActionArrow) addPolygon(actionArrow);
    if (showRoute) {
        addPolygon(stepArrow);
        for (const TextLabel& label : actionLabels) addText(label.text());
    }
    add(static_cast<std::uint32_t>(codeBox.value()));
    add(static_cast<std::uint32_t>(keyLines.value()));
    add(static_cast<std::uint32_t>(keySquares.value()));
    addText(planetLabel.text());
    return h;
}

void GuiMonitor::updateStepArrow() {
    const RouteFinder& route = *maze->getRouteFinder();
    const RouteStep& from = route.step(0);
    const RouteStep& to = route.step(1);
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;

    int index;
    if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) > 1) {
        // Not a neighbour: the step jumps to another level.
        index = game->getLevel(to.x, to.y) < game->getLevel(from.x, from.y) ? kArrowDown : kArrowUp;
    } else {
        // Relative to the way the party faces: 0 ahead, 1 left, 2 behind,
        // 3 right.
        index = (directionOf(dx, dy) - game->getPartyFacing()) & 3;
    }
    buildArrow(stepArrow, index);
}

void GuiMonitor::updateActions() {
    showActionArrow = false;
    const RouteStep& here = maze->getRouteFinder()->step(0);
    const auto& actions = here.actions;
    const int count = static_cast<int>(actions.size());

    for (int i = 0; i < kActionLabelCount; ++i) {
        actionLabels[i].setText(i < count ? actionName(actions[i].kind) : "");
    }

    // Only the first action gets an arrow, and only when its thing stands
    // beside the party rather than under it.
    if (count > 0 && (actions[0].x != here.x || actions[0].y != here.y)) {
        const int f = directionOf(actions[0].x - here.x, actions[0].y - here.y);
        buildArrow(actionArrow, (f - game->getPartyFacing()) & 3);
        showActionArrow = true;
    }
}

void GuiMonitor::updateCodePanel() {
    int fx = 0;
    int fy = 0;
    game->getCellInFront(fx, fy);
    if (!isInMaze(fx, fy)) {
        return;
    }
    // The game fills the table from the start: the first empty entry ends it.
    const int count = game->getPanelCount();
    for (int i = 0; i < count; ++i) {
        if (!game->isCodePanelValid(i)) {
            return;
        }
        int x = 0;
        int y = 0;
        game->getCodePanel(i, x, y);
        if (x == fx && y == fy) {
            codeBox.setValue(game->getCodePanelCode(i));
            return;
        }
    }
}

void GuiMonitor::updateDoorKey() {
    int fx = 0;
    int fy = 0;
    game->getCellInFront(fx, fy);
    if (!isInMaze(fx, fy)) {
        return;
    }
    const int code = game->getCell(fx, fy) & cells::kCodeMask;
    if (code < cells::kFirstWallFixture || code > cells::kLastWallFixture) {
        return;
    }
    // A lock is used only from the side it opens to: it must face the party.
    int px = 0;
    int py = 0;
    game->getPartyPosition(px, py);
    int sx = fx;
    int sy = fy;
    game->stepFacing(sx, sy);
    if (sx != px || sy != py) {
        return;
    }

    const int count = game->getDoorCount();
    for (int i = 0; i < count; ++i) {
        if (!game->isDoorValid(i)) {
            continue;
        }
        int lx = 0;
        int ly = 0;
        int dx = 0;
        int dy = 0;
        game->getDoor(i, lx, ly, dx, dy);
        if (lx != fx || ly != fy) {
            continue;
        }
        // The key pattern is given away only when asked to, or once its
        // clipboard is gone from the area (the player has read it).
        const int mode = game->getDoorKeyMode(i);
        const int id = game->getDoorKeyId(i);
        const bool unveil = maze->getUnveilAllClipboards();
        if (mode == 2) {
            if (unveil || liesNowhere(*game, kKeySquaresClipboard, id)) {
                keySquares.setValue(id);
            }
        } else if (mode == 3) {
            if (unveil || liesNowhere(*game, kKeyLinesClipboard, id)) {
                keyLines.setValue(id);
            }
        }
        return;
    }
}

void GuiMonitor::updatePlanetName() {
    int px = 0;
    int py = 0;
    game->getPartyPosition(px, py);
    const DirectionStep& ahead = directionSteps[game->getPartyFacing() & 3];
    const int fx = px + ahead.dx;
    const int fy = py + ahead.dy;

    const int count = game->getPanelCount();
    for (int i = 0; i < count; ++i) {
        if (!game->isTerminalValid(i)) {
            continue;
        }
        int gx = 0;
        int gy = 0;
        int tx = 0;
        int ty = 0;
        game->getTerminal(i, gx, gy, tx, ty);
        if (tx != fx || ty != fy) {
            continue;
        }
        if (maze->getUnveilAllClipboards() || liesNowhere(*game, kTerminalClipboard, i)) {
            std::string name;
            game->getPlanetName(name, i);
            if (name.size() > kPlanetNameMax) {
                name.resize(kPlanetNameMax);
            }
            planetLabel.setText(name.c_str());
            return;
        }
    }
}

void GuiMonitor::buildArrow(SmoothPolygon& polygon, int index) {
    PointF points[kArrowCorners];
    for (int i = 0; i < kArrowCorners; ++i) {
        const float x = arrowOutline[i].x;
        const float y = arrowOutline[i].y;
        // Turn the outline: a quarter turn to the left for each step of 0 to
        // 3; 5 stands it on its head.
        float tx = x;
        float ty = y;
        switch (index) {
            case 1:
                tx = -y;
                ty = x;
                break;
            case 2:
                tx = -x;
                ty = -y;
                break;
            case 3:
                tx = y;
                ty = -x;
                break;
            case 5:
                tx = x;
                ty = -y;
                break;
            default:
                break;
        }

        // Single precision, one rounding per operation: a vertex moved by a
        // rounding step moves the brush's stamps and changes pixels.
        if (index == kArrowUp || index == kArrowDown) {
            // Standing upright in the middle of the window.
            const float sx = 25.0f * tx;
            const float sy = 25.0f * ty;
            points[i].x = 60.0f + sx;
            points[i].y = 50.0f - sy;
        } else {
            // Lying on the floor ahead of the party, seen in perspective:
            // the farther a corner, the nearer the horizon and the middle.
            const float depth = ty + 5.0f;
            const float h = 4.0f / depth;
            const float spread = h * tx;
            const float across = 1.0f + spread;
            const float rise = 120.0f * h;
            points[i].x = 60.0f * across;
            points[i].y = rise - 40.0f;
        }
    }
    polygon.setPoints(kArrowCorners, points);
}

void GuiMonitor::draw(DrawingContextInterface& context) {
    background.draw(context);
    if (showActionArrow) {
        actionArrow.draw(context);
    }
    if (showRoute) {
        stepArrow.draw(context);
    }
    // Each box draws nothing while its value hides it.
    codeBox.draw(context);
    keyLines.draw(context);
    keySquares.draw(context);
    if (showRoute) {
        for (TextLabel& label : actionLabels) {
            label.draw(context);
        }
    }
    planetLabel.draw(context);
}

}  // namespace overseer
