#pragma once
// Filter and effect definitions for the "FEDS" chunk, and the placeholder filters the demo game
// and the tests use: "filter_tint" (the colour times "g_TintColour") and "filter_blur" (a 3 x 3
// box of taps "g_BlurRadius" texels apart), each with its "<name>_shader" for the "SHDR" chunk.

#include <string>
#include <vector>

#include "tools/wad/Wad_Shaders.h"
#include "tools/wad/Wad_Writer.h"

namespace wad {

struct EffectDesc {
  std::string name;
  std::string info;  // the definition as a JSON object
};

// The chunk: a reserved word, the count, an offset per entry; each entry the offsets of its
// name and of its info text.
[[nodiscard]] Blob BuildEffectChunk(WadWriter& p_writer, const std::vector<EffectDesc>& p_effects);
void AddEffects(WadWriter& p_writer, const std::vector<EffectDesc>& p_effects);

[[nodiscard]] std::vector<EffectDesc> PlaceholderEffects();
[[nodiscard]] std::vector<ShaderSpec> PlaceholderEffectShaders();

}  // namespace wad
