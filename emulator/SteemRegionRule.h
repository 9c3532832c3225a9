#pragma once

#include <optional>
#include <string_view>

#include "emulator/RamBlock.h"
#include "process/ProcessAccess.h"

// The classic STEem rule, tried before anything else: the process has a
// module named "Steem.exe" (the whole name, in any mix of case), and the RAM
// lies in a region of exactly kSteemRegionSize bytes that starts with
// kSteemRegionMarker, back to front kSteemRamOffset bytes into it (see
// SteemLayout.h).
bool isSteemModule(std::string_view name);

// Walks the process's memory from the lowest address up for the first such
// region; nothing when there is none.
std::optional<RamBlock> findSteemRegion(ProcessAccess& access, ProcessHandle process);
