#pragma once
// The demo game's sounds: a synthesised sound for every sound the asset manifest lists, each a
// short mono WAV image embedded in the data file (group 0), in the manifest's slots.

#include "tools/wad/Wad_Writer.h"

namespace demo {

// Adds the "SOND", "AGRP" and "AUDO" chunks.
void AddDemoSounds(wad::WadWriter& p_writer);

}  // namespace demo
