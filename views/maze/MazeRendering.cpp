// The map passes: which icons each rebuild puts on which cell, in order.
#include "views/maze/GuiMaze.h"

#include "game/CellCodes.h"
#include "views/maze/MazeIcons.h"

namespace overseer {

using namespace maze_icons;

namespace {

// Guards the cellSprites index: only a cell inside the grid has a list of its own.
bool onMap(int x, int y) { return x >= 0 && x < GuiMaze::kMapColumns && y >= 0 && y < GuiMaze::kMapRows; }

}  // namespace

void GuiMaze::addSprite(int x, int y, int icon, int turns) {
    // The game's tables may hold any byte as a coordinate; a cell off the
    // 64 x 32 grid has no sprite list and is skipped.
    if (!onMap(x, y) || icon < 0 || icon >= kIconCount) return;
    Sprite sprite;
    sprite.setImage(&icons[icon]);
    sprite.setPosition(kCellSize * x, kCellSize * y);
    // Turns may be negative: the callers here pass -3 to 2.
    sprite.setQuarterTurns(turns);
    // The lists lie row by row, so cell (3, 2) is list 2 * 64 + 3 = 131. Sprites stay in the order
    // the passes add them.
    cellSprites[y * kMapColumns + x].push_back(sprite);
}

// One sprite per marked face (bits 0..3 of the cell: north, east, south,
// west), turned to face that way.
void GuiMaze::addFaceSprites(int x, int y, int icon) {
    // Checked here as well as in addSprite, because the cell is read before addSprite gets to see
    // the coordinates.
    if (!onMap(x, y)) return;
    const int cell = game->getCell(x, y);
    // The icon unturned faces north, and each step of k is one quarter turn further: a cell with
    // bits 0 and 2 set gets two sprites, at 0 and -2.
    for (int k = 0; k < 4; ++k)
        if (cell & (1 << k)) addSprite(x, y, icon, -k);
}

// Turned to the opening side held in the cell's low two bits (0 south,
// 1 east, 2 north, 3 west).
void GuiMaze::addFacingSprite(int x, int y, int icon) {
    if (!onMap(x, y)) return;
    // North (2) gives 0 turns and south (0) gives -2. West (3) gives 1, the same position as the
    // -3 of addFaceSprites.
    addSprite(x, y, icon, (game->getCell(x, y) & 3) - 2);
}

// Invalid entries are skipped, not taken as the end of the table, so a valid post behind a gap is
// still found.
bool GuiMaze::isPostAt(int x, int y) {
    for (int i = 0; i < game->getPostCount(); ++i) {
        if (!game->isPostValid(i)) continue;
        int px = -1;
        int py = -1;
        game->getPost(i, px, py);
        if (px == x && py == y) return true;
    }
    return false;
}

void GuiMaze::indoorCellPass() {
    for (int y = 0; y < kMapRows; ++y) {
        for (int x = 0; x < kMapColumns; ++x) {
            const int code = game->getCell(x, y) & cells::kCodeMask;
            // Code 75 has its base and its overlay turned alike; 91 lies outside the overlay
            // range, so only its base is turned.
            addSprite(x, y, indoorBase(code), (code == 75 || code == 91) ? 1 : 0);
            const int over = overlay(code);
            if (over >= 0) addSprite(x, y, over, code == 75 ? 1 : 0);
            // The map says post, but no valid entry of the post table lies on this cell.
            if (code == cells::kPost && !isPostAt(x, y)) addSprite(x, y, kLoosePost, 0);
            // Bit 2 picks the icon and the low two bits the side: code 22 has bit 2 set and side
            // 2, so it gets kFixtureOpenAlt facing north.
            if (code >= cells::kFirstWallFixture && code <= cells::kLastWallFixture)
                addFacingSprite(x, y, (code & 4) == 0 ? kFixtureOpen : kFixtureOpenAlt);
        }
    }
}

void GuiMaze::outdoorCellPass() {
    for (int y = 0; y < kMapRows; ++y) {
        for (int x = 0; x < kMapColumns; ++x) {
            const int code = game->getCell(x, y) & cells::kCodeMask;
            addSprite(x, y, outdoorBase(code), 0);
            const int over = overlay(code);
            if (over >= 0) addSprite(x, y, over, code == 75 ? 1 : 0);
        }
    }
}

// The table gives only the cell and the kind; the faces come from the cell's own bits. A mark of
// neither kind adds nothing.
void GuiMaze::wallMarkPass() {
    for (int i = 0; i < game->getWallMarkCount(); ++i) {
        if (!game->isWallMarkValid(i)) continue;
        int x = -1;
        int y = -1;
        game->getWallMark(i, x, y);
        if (game->isWallMarkKind0(i))
            addFaceSprites(x, y, kWallMark0);
        else if (game->isWallMarkKind1(i))
            addFaceSprites(x, y, kWallMark1);
    }
}

// The lowest stop of a shaft shows "up", the highest "down", every stop
// between both.
void GuiMaze::liftShaftPass() {
    std::vector<LevelSpan> shafts;
    game->collectLiftShafts(shafts);
    for (const LevelSpan& shaft : shafts) {
        int x = shaft.x;
        int y = shaft.y;
        // With three stops, the first gets up, the second down and up, the third down. A shaft of
        // one stop gets no icon.
        for (int j = 0; j < shaft.count; ++j) {
            if (j > 0) addSprite(x, y, kLiftDown, 0);
            if (j < shaft.count - 1) {
                addSprite(x, y, kLiftUp, 0);
                // Moves x and y on to the next stop, so it must follow both icons of this one, and
                // it runs only while a stop remains above.
                game->stepUpLevel(x, y);
            }
        }
    }
}

void GuiMaze::terminalPass() {
    for (int i = 0; i < game->getPanelCount(); ++i) {
        if (!game->isTerminalValid(i)) continue;
        int gx = -1;
        int gy = -1;
        int x = -1;
        int y = -1;
        game->getTerminal(i, gx, gy, x, y);
        // The mask ignores bits 3 and 7, so codes 0x53 and 0x5B both pass. The cell tested is (gx,
        // gy), while the icon goes on the faces of (x, y).
        if ((game->getCell(gx, gy) & 0x77) == 0x53) addFaceSprites(x, y, kTerminalFace);
    }
}

void GuiMaze::doorPass() {
    for (int i = 0; i < game->getDoorCount(); ++i) {
        if (!game->isDoorValid(i)) continue;
        int lx = -1;
        int ly = -1;
        int dx = -1;
        int dy = -1;
        game->getDoor(i, lx, ly, dx, dy);
        // The lock cell gets an icon either way; the door cell gets one only while the door is
        // closed.
        int lockIcon = kLockOpen;
        if (!game->isDoorOpen(i)) {
            // Codes 64 to 95 get no barrier under the closed door: 75 is 0x4B, and 0x4B & 0x60 is
            // 0x40.
            if ((game->getCell(dx, dy) & 0x60) != 0x40) addSprite(dx, dy, kBarrier, 0);
            addSprite(dx, dy, kClosedDoor, 0);
            lockIcon = kLockClosed;
        }
        addFacingSprite(lx, ly, lockIcon);
    }
}

void GuiMaze::barrierPass() {
    // Barriers are looked up by the same index range as doors, but have their own validity test.
    for (int i = 0; i < game->getDoorCount(); ++i) {
        if (!game->isBarrierValid(i)) continue;
        int px = -1;
        int py = -1;
        int bx = -1;
        int by = -1;
        game->getBarrier(i, px, py, bx, by);
        addSprite(bx, by, kBarrier, 0);
        addSprite(px, py, kPlate, 0);
    }
}

void GuiMaze::switchDoorPass() {
    for (int i = 0; i < game->getSwitchDoorCount(); ++i) {
        if (!game->isSwitchDoorValid(i)) continue;
        int x = -1;
        int y = -1;
        // Without a trap, the barrier and its switch are shown; with one, only the trap's plate.
        // Both getters fill the same x and y, so the barrier must be added before the switch is
        // fetched.
        if (game->hasNoTrap(i)) {
            game->getSwitchDoorCell(i, x, y);
            addSprite(x, y, kBarrier, 0);
            game->getSwitchDoorSwitch(i, x, y);
            addFacingSprite(x, y, kLockClosed);
        } else {
            game->getSwitchDoorTrap(i, x, y);
            addSprite(x, y, kPlate, 0);
        }
    }
}

void GuiMaze::pilePass() {
    // Records are walked by position, not by index: the first invalid one ends the walk.
    int pos = game->firstRecord();
    while (game->isPileValid(pos)) {
        int x = -1;
        int y = -1;
        game->getPilePosition(pos, x, y);
        if (game->isPileInFixture(pos))
            addFacingSprite(x, y, kPileInFixture);
        else
            addSprite(x, y, kPileOnFloor, 0);
        const int previous = pos;
        game->nextPile(pos);
        // A record of length zero or less would never let the walk end.
        if (pos <= previous) break;
    }
}

void GuiMaze::partyPass() {
    int x = -1;
    int y = -1;
    game->getPartyPosition(x, y);
    // Facing counts 0 east, 1 north, 2 west, 3 south, so taking off 1 leaves north unturned and
    // gives east -1, as in addFaceSprites.
    addSprite(x, y, kParty, game->getPartyFacing() - 1);
}

void GuiMaze::carrierPass() {
    // Starts at the same record as pilePass, but steps with its own validity test and successor.
    int pos = game->firstRecord();
    while (game->isCarrierValid(pos)) {
        int x = -1;
        int y = -1;
        game->getCarrierPosition(pos, x, y);
        addSprite(x, y, kCarrier, 0);
        const int previous = pos;
        game->nextCarrier(pos);
        // As in pilePass, a position that does not grow ends the walk, which could otherwise loop
        // forever.
        if (pos <= previous) break;
    }
}

// Unexplored cells hide whatever lies in them.
void GuiMaze::fogPass() {
    if (showFullMaze) return;
    for (int y = 0; y < kMapRows; ++y) {
        for (int x = 0; x < kMapColumns; ++x) {
            if (game->isUnexplored(x, y)) {
                // Drops what earlier passes put here, so this must run after them: a sprite added
                // later would show on the fogged cell. Route lines are kept elsewhere and are not
                // hidden.
                cellSprites[y * kMapColumns + x].clear();
                addSprite(x, y, kFog, 0);
            }
        }
    }
}

void GuiMaze::routePass() {
    // A negative coordinate means that no target is set.
    if (targetX < 0 || targetY < 0) return;
    int x = -1;
    int y = -1;
    game->getPartyPosition(x, y);
    // Searches afresh from where the party stands now; showRoute itself turns away positions off
    // the grid or blocked.
    showRoute(x, y, targetX, targetY);
}

}  // namespace overseer
