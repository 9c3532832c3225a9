#pragma once

#include <string>

namespace overseer {

// The live view's one page: plain HTML, CSS and JavaScript with nothing
// fetched from elsewhere. At / it shows the main window and the monitor laid
// out for the screen with the page's own controls around them; at /map and
// /monitor one picture alone, filling the window, for a stream.
const std::string& livePage();
// The legend of the map's icons as PNG bytes (docs/legend.png, compiled in).
const std::string& legendPng();

}  // namespace overseer
