#pragma once

#include <string>

namespace overseer {

// The live view's one page: plain HTML, CSS and JavaScript with nothing
// fetched from elsewhere. At / it shows the main window and the monitor
// scaled to the browser's width, at /monitor the monitor alone at its size.
const std::string& livePage();
// The legend of the map's icons as PNG bytes (docs/legend.png, compiled in).
const std::string& legendPng();

}  // namespace overseer
