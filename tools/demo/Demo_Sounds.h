#pragma once
// The demo game's sounds: a synthesised placeholder for every sound the asset manifest names,
// made to sound like what it stands for (footsteps and landings are soft thuds, the transitions
// whooshes, the menus clicks, the title music a looping tune; every other effect the voice of its
// family, Demo_Voices.h). Each lies in the audio group the manifest gives it: group 0's data in the game data
// file, every other group's in its audio group file (`audiogroup<N>.dat` beside the data file). The music
// (group 2) is Ogg Vorbis, played as compressed sounds decoded while they play; the rest WAV.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/wad/Wad_Writer.h"

namespace demo {

// An audio group file to write beside the data file.
struct AudioGroupFile {
  int32_t group = 0;
  std::string name;  // "audiogroup<N>.dat"
  std::vector<uint8_t> bytes;
};

// Adds the "SOND", "AGRP" and "AUDO" chunks and gives the audio group files; false, with
// *out_error set, when a sound cannot be encoded.
[[nodiscard]] bool AddDemoSounds(wad::WadWriter& p_writer, std::vector<AudioGroupFile>* out_groups,
                                 std::string* out_error);

}  // namespace demo
