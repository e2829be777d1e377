#pragma once
// Builders of script shaders for game data files: the stage blobs (reflection tables and GLSL
// 330 code, the layout the runner's device shaders read) and the "SHDR" chunk.
//
// A stage's uniforms go into one std140 uniform block at register 0 ("VertexUniforms" or
// "PixelUniforms", matrices row-major), laid out here so that the block declaration written
// into the code and the uniform table always agree; its textures are sampler2D uniforms at
// registers 0, 1, ... in order. The code is "#version 330 core", the block, the samplers, then
// the stage's body.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/wad/Wad_Writer.h"

namespace wad {

enum class UniformType : uint8_t { Float, Int, Matrix };

struct ShaderUniformSpec {
  std::string name;
  UniformType type = UniformType::Float;
  uint32_t columns = 1;   // 1 to 4 (a matrix is columns x columns)
  uint32_t elements = 0;  // 0: not an array
};

struct ShaderInputSpec {
  std::string semantic;  // "POSITION", "COLOR", "TEXCOORD", ...
  uint32_t index = 0;
  std::string attribute;  // the `in` variable the body declares
};

struct ShaderStageSpec {
  std::vector<ShaderUniformSpec> uniforms;
  std::vector<std::string> textures;
  std::vector<ShaderInputSpec> inputs;  // vertex stage only
  std::string body;
};

struct ShaderSpec {
  std::string name;
  int32_t type = 2;
  // A stage given as text only (no blob) is stored as that text: the runner reads it as the
  // reason the shader cannot be used.
  std::optional<ShaderStageSpec> vertex;
  std::optional<ShaderStageSpec> pixel;
  std::optional<std::string> vertex_text;
  std::optional<std::string> pixel_text;
};

// The stage blob of a spec; p_vertex picks the block name.
[[nodiscard]] std::vector<uint8_t> BuildShaderStageBlob(const ShaderStageSpec& p_spec, bool p_vertex);
// The GLSL code the blob carries.
[[nodiscard]] std::string ShaderStageCode(const ShaderStageSpec& p_spec, bool p_vertex);

// The "SHDR" chunk; an absent entry is an empty slot.
[[nodiscard]] Blob BuildShaderChunk(WadWriter& p_writer,
                                    std::span<const std::optional<ShaderSpec>> p_shaders);

}  // namespace wad
