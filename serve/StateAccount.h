#pragma once

#include <nlohmann/json.hpp>

#include "game/GameState.h"
#include "views/maze/GuiMaze.h"
#include "views/monitor/GuiMonitor.h"

namespace overseer {

// The JSON account of what the views show: the game's state as read, the
// route map and route, each cell's icons, the marks, the labels and the
// monitor's shapes. overseer-inspect writes it for a dump; the live view
// serves it as /state.json for the running program. (The maze view is not
// const: some of its getters are not.)
nlohmann::ordered_json stateAccount(const GameState& game, GuiMaze& maze, const GuiMonitor& monitor);

// The account as JSON text, indented by `indent` spaces a level. Every text in
// it came from outside (the emulator's process name, which Linux cuts to 15
// bytes wherever that falls and Windows gives in the ANSI code page; the
// game's labels): a byte that is not part of valid UTF-8 is written as U+FFFD,
// never thrown over.
std::string accountText(const nlohmann::ordered_json& account, int indent = 1);

}  // namespace overseer
