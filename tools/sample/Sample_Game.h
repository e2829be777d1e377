#pragma once
// A small game data file for running the runner before the demo game exists, and for the tests
// that run the real executable: general settings (a 640 x 480 window, 60 frames per second, the
// room order {0}), default options, and one empty room.

#include <cstdint>

#include "tools/wad/Wad_Writer.h"

namespace sample {

struct SampleGameDesc {
  float game_speed = 60.0f;
  int32_t room_width = 640;
  int32_t room_height = 480;
};

// The finished file (its error set when it could not be laid out).
[[nodiscard]] wad::WadFile BuildSampleGame(const SampleGameDesc& p_desc = {});

}  // namespace sample
