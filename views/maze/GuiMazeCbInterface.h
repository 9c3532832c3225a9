#pragma once

#include "views/maze/CtrlCbInterface.h"

namespace overseer {

class RouteFinder;
class Font;

// What the control panel and the monitor view may ask of the maze view.
class GuiMazeCbInterface : public CtrlCbInterface {
public:
    // The cell under the pointer; (-1, -1) until the pointer first enters the map.
    virtual void getCursorCell(int& x, int& y) = 0;
    // The control panel's strip of the main window.
    virtual void getPanelRect(int& x, int& y, int& width, int& height) = 0;
    // "Include clipboards": setting it rebuilds the map at once.
    virtual void setIncludeClipboards(bool include) = 0;
    virtual bool getIncludeClipboards() = 0;
    // "Full path": setting it rebuilds the map at once.
    virtual void setFullPath(bool full) = 0;
    virtual bool getFullPath() = 0;
    // The route finder holding the route found by the last rebuild.
    virtual RouteFinder* getRouteFinder() = 0;
    // Kind of place seen at the last tick while the game ran (0 station,
    // 1 outdoor, 2 indoor).
    virtual int getLocationKind() = 0;
    virtual Font* getPlainFont() = 0;
    // "Unveil all clipboards": stored only; the monitor view reads it.
    virtual void setUnveilAllClipboards(bool unveil) = 0;
    virtual bool getUnveilAllClipboards() = 0;
    // "Show full maze": the map changes at the next tick.
    virtual void setShowFullMaze(bool show) = 0;
    virtual bool getShowFullMaze() = 0;
};

}  // namespace overseer
