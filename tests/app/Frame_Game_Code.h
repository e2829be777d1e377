#pragma once
// The code table of the frame test game (tests/app/frame/Frame_Game_Main.cpp) for the data files of
// the tests that run it: the compiled events' names in the order of their code indices.

#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

#include "tools/wad/Wad_Header.h"

namespace testing_support {

// The first p_count entries of the frame test game's code table.
inline std::vector<wad::CodeDesc> FrameGameCode(size_t p_count) {
  static constexpr const char* kNames[] = {
      "tsl_Object_o_left_Collision_1", "tsl_Object_o_right_Collision_0", "tsl_Object_o_sound_Create_0",
      "tsl_Object_o_sound_Step_0",     "tsl_Object_o_voice_Create_0",    "tsl_Object_o_voice_Step_0",
      "tsl_Object_o_keeper_Create_0",  "tsl_Object_o_overlay_Draw_75",   "tsl_Object_o_disposer_Step_0",
      "tsl_Object_o_disposer_Other_3", "tsl_Object_o_failer_Step_0"};
  std::vector<wad::CodeDesc> code;
  for (size_t index = 0; index < p_count && index < std::size(kNames); ++index)
    code.push_back({kNames[index], {}, std::nullopt});
  return code;
}

}  // namespace testing_support
