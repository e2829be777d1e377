#pragma once
// The descriptions of the device's pipeline state objects: blending, depth and stencil,
// rasterizing and sampling, numbered as the platform numbers them so that the renderer's state
// values pass through unchanged.

#include <cstdint>

namespace gal {

enum class Blend : uint8_t {
  Zero = 1,
  One = 2,
  SrcColor = 3,
  InvSrcColor = 4,
  SrcAlpha = 5,
  InvSrcAlpha = 6,
  DestAlpha = 7,
  InvDestAlpha = 8,
  DestColor = 9,
  InvDestColor = 10,
  SrcAlphaSat = 11,
  BlendFactor = 14,
  InvBlendFactor = 15,
};

enum class BlendOp : uint8_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };

inline constexpr uint8_t kColourWriteAll = 0xF;

// One render target's blending; the renderer draws into several targets with the same blending.
struct BlendDesc {
  bool blend_enable = false;
  Blend src = Blend::One;
  Blend dest = Blend::Zero;
  BlendOp op = BlendOp::Add;
  Blend src_alpha = Blend::One;
  Blend dest_alpha = Blend::Zero;
  BlendOp op_alpha = BlendOp::Add;
  uint8_t write_mask = kColourWriteAll;
};

enum class Comparison : uint8_t {
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8,
};

enum class StencilOp : uint8_t {
  Keep = 1,
  Zero = 2,
  Replace = 3,
  IncrSat = 4,
  DecrSat = 5,
  Invert = 6,
  Incr = 7,
  Decr = 8,
};

struct StencilFaceDesc {
  StencilOp fail = StencilOp::Keep;
  StencilOp depth_fail = StencilOp::Keep;
  StencilOp pass = StencilOp::Keep;
  Comparison func = Comparison::Always;
};

struct DepthStencilDesc {
  bool depth_enable = true;
  bool depth_write = true;
  Comparison depth_func = Comparison::Less;
  bool stencil_enable = false;
  uint8_t stencil_read_mask = 0xFF;
  uint8_t stencil_write_mask = 0xFF;
  StencilFaceDesc front;
  StencilFaceDesc back;
};

enum class FillMode : uint8_t { Wireframe = 2, Solid = 3 };
enum class CullMode : uint8_t { None = 1, Front = 2, Back = 3 };

struct RasterizerDesc {
  FillMode fill = FillMode::Solid;
  CullMode cull = CullMode::Back;
  bool front_counter_clockwise = false;  // false: triangles clockwise on screen face the viewer
  int32_t depth_bias = 0;
  bool depth_clip = true;
  bool scissor_enable = false;
  bool multisample = false;
  bool antialiased_lines = false;
};

// Filter codes as the platform builds them: bit 0x1 linear mip, 0x4 linear magnification,
// 0x10 linear minification; 0x55 anisotropic.
[[nodiscard]] constexpr uint32_t MakeFilter(bool p_min_linear, bool p_mag_linear, bool p_mip_linear) {
  return (p_min_linear ? 0x10u : 0u) | (p_mag_linear ? 0x4u : 0u) | (p_mip_linear ? 0x1u : 0u);
}
inline constexpr uint32_t kFilterAnisotropic = 0x55;

enum class TextureAddress : uint8_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5 };

struct SamplerDesc {
  uint32_t filter = MakeFilter(true, true, true);
  TextureAddress address_u = TextureAddress::Clamp;
  TextureAddress address_v = TextureAddress::Clamp;
  TextureAddress address_w = TextureAddress::Clamp;
  float mip_lod_bias = 0;
  uint32_t max_anisotropy = 1;
  Comparison comparison = Comparison::Never;
  float border_colour[4] = {0, 0, 0, 0};
  float min_lod = 0;
  float max_lod = 3.402823466e38f;
};

}  // namespace gal
