#pragma once
// The four built-in shader pairs that draw whenever no script shader is set. Their constant
// buffers have the renderer's layouts, as uniform blocks:
//   vertex register 0: matrices, 192 bytes (world, world x view, world x view x projection);
//   vertex register 1: vertex material, 16 bytes (lighting on, fog on, fog start, 1 / range);
//   vertex register 2: lights, 528 bytes (ambient, 8 directional and 8 point entries of 32);
//   pixel register 0: pixel material, 32 bytes (fog on, fog colour, alpha test on, reference).
// Textured pixel shaders sample register 0.
//
// Threads: the sources are built once, on first use; read from the main thread only.

#include <cstdint>

#include "runner/gal/Gal.h"

namespace graphics {

enum class BuiltinPair : uint8_t {
  A = 0,  // position, normal, colour, texture coordinates; lighting off
  B = 1,  // the same with lighting
  C = 2,  // position and colour, untextured
  D = 3,  // position, colour and texture coordinates
};
inline constexpr int kBuiltinPairCount = 4;

[[nodiscard]] const gal::ShaderCode& BuiltinVertexCode(BuiltinPair p_pair);
[[nodiscard]] const gal::ShaderCode& BuiltinPixelCode(BuiltinPair p_pair);
// The pair's pixel shader without fog and alpha test (it reads no pixel material): the same
// pixels as BuiltinPixelCode while both are off.
[[nodiscard]] const gal::ShaderCode& BuiltinPlainPixelCode(BuiltinPair p_pair);
// Pair D's plain pixel shader for vertices that are all opaque white: the texel alone, the same
// pixels as BuiltinPlainPixelCode(D) draws for them.
[[nodiscard]] const gal::ShaderCode& BuiltinTexelPixelCode();

}  // namespace graphics
