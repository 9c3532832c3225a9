/*
 * Lays out and runs the strip of labels and check boxes under the maze map, with the options
 * themselves kept by the owner. init takes the strip's rectangle and font from the owner and must
 * run before the strip is drawn or updated. Pointer events go to the boxes; a box that toggles
 * calls back here, and the new state is passed to the owner. The owner calls updateStatus to
 * refresh the texts, and repaint requests go back through it to the window.
 */
#include "views/maze/ControlPannel.h"

#include <cstdio>

#include "game/GameState.h"
#include "views/maze/GuiMazeCbInterface.h"
#include "views/maze/MazeColours.h"

namespace overseer {

namespace {

// The index in this table is the box's identity: kBoxOffsets, readOptions and onCheckBoxToggled
// must keep the same order.
constexpr const char* kCaptions[ControlPannel::kBoxCount] = {
    "Full path", "Include clipboards", "Unveil all clipboards", "Show full maze"};
// Every box tests each press itself, so a caption must end before the next offset or one press
// would toggle two boxes.
constexpr int kBoxOffsets[ControlPannel::kBoxCount] = {100, 200, 350, 500};
constexpr int kBoxSize = 12;
constexpr int kStatusOffset = 650;

}  // namespace

ControlPannel::ControlPannel(GuiMazeCbInterface* panelOwner) : owner(panelOwner) {
    for (int i = 0; i < kBoxCount; ++i) boxes[i].setOwner(i, this);
}

int ControlPannel::init(GameState* gameState) {
    game = gameState;
    owner->getPanelRect(x, y, width, height);
    Font* font = owner->getPlainFont();
    const Colour yellow = rgba(255, 255, 0, 255);

    background.setColour(rgba(128, 96, 64, 255));
    background.setRect(x, y, width, height);

    cursorLabel.setFont(font);
    cursorLabel.setColour(yellow);
    cursorLabel.setPosition(x + 4, y + 2);

    for (int i = 0; i < kBoxCount; ++i) {
        CheckBox& b = boxes[i];
        b.setSize(kBoxSize);
        b.setColours(rgba(0, 0, 0, 255), rgba(128, 96, 64, 255), rgba(192, 160, 128, 255), yellow);
        b.setFont(font);
        b.setPosition(x + kBoxOffsets[i], y + 2);
        b.setText(kCaptions[i]);
    }
    readOptions();

    statusLabel.setFont(font);
    statusLabel.setColour(yellow);
    statusLabel.setPosition(x + kStatusOffset, y + 2);
    return 0;
}

void ControlPannel::readOptions() {
    // setChecked neither notifies the owner nor asks for a repaint, so loading the options cannot
    // trigger their setters.
    boxes[0].setChecked(owner->getFullPath());
    boxes[1].setChecked(owner->getIncludeClipboards());
    boxes[2].setChecked(owner->getUnveilAllClipboards());
    boxes[3].setChecked(owner->getShowFullMaze());
}

void ControlPannel::updateStatus() {
    int cx = -1;
    int cy = -1;
    owner->getCursorCell(cx, cy);
    char text[96];
    if (cx < 0)
        std::snprintf(text, sizeof text, "-, -");
    else
        std::snprintf(text, sizeof text, "%d, %d", cx, cy);
    relabel(cursorLabel, text);
    if (game != nullptr) {
        std::snprintf(text,
                      sizeof text,
                      "Mission: %05ld   Planet: %02d   Score: %010lu",
                      static_cast<long>(game->getMission()) + 1,
                      game->getPlanet(),
                      static_cast<unsigned long>(game->getScore()));
        relabel(statusLabel, text);
    }
}

void ControlPannel::relabel(TextLabel& label, const char* text) {
    // Only a text that changed is repainted: the strip's height, from a pixel
    // left of the label to a pixel right of the longer of its two texts.
    if (label.text() == text) return;
    // Taken before setText, which replaces the width; a shorter new text would otherwise leave the
    // old one's tail on screen.
    const int before = label.width();
    label.setText(text);
    const int longer = before > label.width() ? before : label.width();
    // With the label at 4 and widths 20 then 30, this repaints 32 pixels from 3.
    owner->invalidate(label.x() - 1, y, longer + 2, height);
}

void ControlPannel::draw(DrawingContextInterface& context) {
    background.draw(context);
    cursorLabel.draw(context);
    for (CheckBox& b : boxes) b.draw(context);
    statusLabel.draw(context);
}

void ControlPannel::mouseMove(int px, int py) {
    for (CheckBox& b : boxes) b.mouseMove(px, py);
}

void ControlPannel::mouseButton(int buttons) {
    for (CheckBox& b : boxes) b.mouseButton(buttons);
}

void ControlPannel::onCheckBoxToggled(int index) {
    switch (index) {
        case 0:
            // The box has already flipped when it calls here, so isChecked gives the new state.
            owner->setFullPath(boxes[0].isChecked());
            break;
        case 1:
            owner->setIncludeClipboards(boxes[1].isChecked());
            break;
        case 2:
            owner->setUnveilAllClipboards(boxes[2].isChecked());
            break;
        case 3:
            owner->setShowFullMaze(boxes[3].isChecked());
            break;
        default:
            break;
    }
}

void ControlPannel::invalidate(int rx, int ry, int rwidth, int rheight) { owner->invalidate(rx, ry, rwidth, rheight); }

}  // namespace overseer
