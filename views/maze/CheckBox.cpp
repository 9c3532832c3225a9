#include "views/maze/CheckBox.h"

#include <algorithm>

#include "views/maze/CtrlCbInterface.h"
#include "views/maze/MazeColours.h"

namespace overseer {

namespace {

// The frame colour moved by delta on red, green and blue, alpha kept.
Colour shade(Colour c, int delta) {
    auto move = [delta](uint8_t v) { return static_cast<uint8_t>(std::clamp(v + delta, 0, 255)); };
    return rgba(move(c.red), move(c.green), move(c.blue), c.alpha);
}

}  // namespace

CheckBox::CheckBox() {
    layout();
    background.setColour(rgba(255, 255, 255, 255));
}

void CheckBox::setOwner(int newIndex, CtrlCbInterface* newOwner) {
    index = newIndex;
    owner = newOwner;
}

void CheckBox::setPosition(int newX, int newY) {
    x = newX;
    y = newY;
    layout();
}

void CheckBox::setSize(int newSize) {
    size = newSize;
    layout();
}

void CheckBox::setFont(Font* font) {
    caption.setFont(font);
    layout();
}

void CheckBox::setText(const char* text) {
    caption.setText(text);
    layout();
}

void CheckBox::setColours(Colour inside, Colour frameColour, Colour tick, Colour captionColour) {
    background.setColour(inside);
    mark.setColour(tick);
    caption.setColour(captionColour);
    // Darker left and top edges, lighter right and bottom: the box looks sunken.
    Colour dark = shade(frameColour, -32);
    Colour light = shade(frameColour, 32);
    frame[0].setColour(dark);
    frame[1].setColour(dark);
    frame[2].setColour(light);
    frame[3].setColour(light);
}

void CheckBox::setChecked(bool checked) { ticked = checked; }

void CheckBox::layout() {
    const int s = size;
    background.setRect(x + 1, y + 1, s - 2, s - 2);
    frame[0].setVertical(x, y + 1, y + s - 2);
    frame[1].setHorizontal(x, y, x + s - 2);
    frame[2].setVertical(x + s - 1, y, y + s - 2);
    frame[3].setHorizontal(x, y + s - 1, x + s - 1);
    caption.setPosition(x + s + s / 4, y + s - caption.height());
    const int r = (s - 2) / 8 + 1;
    mark.setRect(x + r, y + r, s - 2 * r, s - 2 * r);
    hitWidth = s + s / 4 + caption.width();
}

void CheckBox::draw(DrawingContextInterface& context) {
    background.draw(context);
    for (AxisLine& line : frame) line.draw(context);
    if (ticked) mark.draw(context);
    caption.draw(context);
}

void CheckBox::mouseMove(int newX, int newY) {
    mouseX = newX;
    mouseY = newY;
}

void CheckBox::mouseButton(int buttons) {
    // Any event with a button still held counts as a press: a release of
    // one button while another is down toggles again.
    if (mouseX < x || mouseX >= x + hitWidth || mouseY < y || mouseY >= y + size || buttons == 0) return;
    ticked = !ticked;
    if (owner != nullptr) {
        owner->invalidate(x, y, hitWidth, size);
        owner->onCheckBoxToggled(index);
    }
}

}  // namespace overseer
