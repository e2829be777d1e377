#pragma once
// The demo game's particle systems: one asset a particle system of the manifest, its emitters
// designed here by its role (a ring, a burst of bubbles, a trail, hit sparks, the first room's
// rising bubbles; a small burst for a placeholder), written as the "PSEM" and "PSYS" chunks.

#include "tools/wad/Wad_Writer.h"

namespace demo {

// The room width the first room's bubbles spread over.
inline constexpr int32_t kBubbleSpread = 640;

void AddParticleSystems(wad::WadWriter& p_writer);

}  // namespace demo
