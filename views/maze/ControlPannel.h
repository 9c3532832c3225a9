#pragma once

#include <array>

#include "draw/AxisLine.h"
#include "draw/FilledRect.h"
#include "draw/RectOutline.h"
#include "draw/TextLabel.h"
#include "views/maze/CheckBox.h"
#include "views/maze/CtrlCbInterface.h"

namespace overseer {

class DrawingContextInterface;
class GameState;
class GuiMazeCbInterface;

// The 16-pixel strip under the map: the cursor cell, the four option boxes
// and the mission, planet and score. It reaches the maze view only through
// GuiMazeCbInterface.
class ControlPannel : public CtrlCbInterface {
public:
    static constexpr int kBoxCount = 4;

    explicit ControlPannel(GuiMazeCbInterface* owner);

    int init(GameState* game);
    // Sets the boxes to the owner's options (init does it once; the panel
    // never re-reads them by itself).
    void readOptions();
    // Rewrites the cursor and status texts and asks for a repaint of the parts
    // of the strip whose text changed.
    void updateStatus();
    void draw(DrawingContextInterface& context);
    void mouseMove(int x, int y);
    void mouseButton(int buttons);

    void onCheckBoxToggled(int index) override;
    void invalidate(int x, int y, int width, int height) override;

    // Read access for tests and the inspection tool.
    const CheckBox& box(int i) const { return boxes[i]; }
    const TextLabel& getCursorLabel() const { return cursorLabel; }
    const TextLabel& getStatusLabel() const { return statusLabel; }

private:
    // Sets a label's text and asks for a repaint of what it covered and covers.
    void relabel(TextLabel& label, const char* text);

    GuiMazeCbInterface* owner;
    GameState* game = nullptr;
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    FilledRect background;
    TextLabel cursorLabel;
    std::array<CheckBox, kBoxCount> boxes;
    TextLabel statusLabel;
};

}  // namespace overseer
