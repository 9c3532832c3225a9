#pragma once

#include <array>

#include "draw/Colour.h"
#include "draw/AxisLine.h"
#include "draw/FilledRect.h"
#include "draw/RectOutline.h"
#include "draw/TextLabel.h"

namespace overseer {

class CtrlCbInterface;
class DrawingContextInterface;
class Font;

// A square check box with a caption to its right, drawn sunken into the
// panel. A press over the box or its caption toggles it and tells the owner.
class CheckBox {
public:
    CheckBox();

    void setOwner(int index, CtrlCbInterface* owner);
    void setPosition(int x, int y);
    void setSize(int size);
    void setFont(Font* font);
    void setText(const char* text);
    void setColours(Colour inside, Colour frame, Colour tick, Colour caption);
    void setChecked(bool checked);
    bool isChecked() const { return ticked; }

    void draw(DrawingContextInterface& context);
    void mouseMove(int x, int y);
    void mouseButton(int buttons);

    // Read access for tests and the inspection tool.
    int getX() const { return x; }
    int getY() const { return y; }
    int getSize() const { return size; }
    int getHitWidth() const { return hitWidth; }
    const TextLabel& getCaption() const { return caption; }

private:
    void layout();

    int index = -1;
    CtrlCbInterface* owner = nullptr;
    int x = 0;
    int y = 0;
    int size = 10;
    FilledRect background;
    std::array<AxisLine, 4> frame;  // left, top, right, bottom
    FilledRect mark;
    TextLabel caption;
    bool ticked = false;
    int hitWidth = 0;
    int mouseX = 0;
    int mouseY = 0;
};

}  // namespace overseer
