#pragma once

#include "emulator/EmulatorFamilies.h"

namespace overseer {

// RetroArch running the hatariB core (hatarib_libretro.so, .dll or .dylib):
// Hatari inside RetroArch, the RAM in the Atari's byte order at the start of
// a 16 MiB static array of the core's data, never moved by a cold reset. The
// core's library claims the process, whatever RetroArch's own name; the RAM
// is Hatari's, so the link reports it as Hatari's layout. RetroArch's own
// network commands are not used: they need the player to open an
// unauthenticated port.
const EmulatorFamily& retroArchFamily();

}  // namespace overseer
