#pragma once
// The three distance-field shaders the runner draws SDF text with, as shader specs for the
// "SHDR" chunk: "__vv_sdf_shader" (plain), "__vv_sdf_effect_shader" (core, outline and glow by
// distance thresholds) and "__vv_sdf_blur_shader" (the soft drop shadow). Distances are the
// glyph texels' alpha: 0.5 on the outline of the ink, higher inside.

#include <vector>

#include "tools/wad/Wad_Shaders.h"

namespace wad {

[[nodiscard]] std::vector<ShaderSpec> SdfShaderSpecs();
// The vertex stage of textured quads these shaders share: position, colour and texture
// coordinates in, placed by the world-view-projection matrix of "ts_Matrices".
[[nodiscard]] ShaderStageSpec TexturedVertexStage();

}  // namespace wad
