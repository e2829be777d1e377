#pragma once
// The demo game's script shaders: the "SHDR" chunk's specs, one slot a shader of the asset
// manifest in index order, then the placeholder filters' shaders. The post-processing shader the
// controller draws every frame through is real GLSL (chromatic aberration, saturation and the
// light surface's darkening); the slots of shaders the demo does not draw with yet are empty.

#include <optional>
#include <vector>

#include "tools/wad/Wad_Shaders.h"

namespace demo {

[[nodiscard]] std::vector<std::optional<wad::ShaderSpec>> DemoShaderSpecs();

}  // namespace demo
