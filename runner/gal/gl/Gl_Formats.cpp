// Platform formats in GL terms.
#include <epoxy/gl.h>

#include "runner/gal/gl/Gl_Internal.h"

namespace gal::gl {

namespace {

// Holds one constant table entry per platform format, giving the GL storage format, the transfer
// format and type, and flags for how the texels may be used. FindGlFormat maps a platform format
// to its entry and answers null when the driver lacks the compression family, so callers must test
// the result. The entries live for the whole program, so the pointers handed out are never freed.
// The two depth-stencil functions reorder texels in CPU memory around a transfer, since the table
// alone cannot express that difference.
constexpr GlFormat kRgba8{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true, false, false, false, true};
// An integer internal format needs an _INTEGER transfer format; GL rejects plain GL_RGBA with it.
constexpr GlFormat kRgba8Uint{GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 4, false, true, false, false,
                              true};
// Stored exactly like kRgba8; only the transfer order differs, so GL swaps red and blue as texels
// go in or out.
constexpr GlFormat kBgra8{GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, true, false, false, false, true};
constexpr GlFormat kRgba32f{GL_RGBA32F, GL_RGBA, GL_FLOAT, 4, false, false, false, false, true};
constexpr GlFormat kRgb32f{GL_RGB32F, GL_RGB, GL_FLOAT, 3, false, false, false, false, false};
constexpr GlFormat kRg32f{GL_RG32F, GL_RG, GL_FLOAT, 2, false, false, false, false, true};
constexpr GlFormat kR32f{GL_R32F, GL_RED, GL_FLOAT, 1, false, false, false, false, true};
constexpr GlFormat kRgba16f{GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 4, false, false, false, false, true};
constexpr GlFormat kR16f{GL_R16F, GL_RED, GL_HALF_FLOAT, 1, false, false, false, false, true};
constexpr GlFormat kRg8{GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, true, false, false, false, true};
constexpr GlFormat kR8{GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, true, false, false, false, true};
// Kept for sampling only: the platform does not promise it as a target.
constexpr GlFormat kBgra4{GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 4, true, false, false,
                          false,    false};
// One component, because depth and stencil travel together as a single 32-bit word.
constexpr GlFormat kDepth24Stencil8{
    GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 1, false, false, false, true, false};
// The RGBA variant keeps BC1's one-bit alpha; the RGB one would decode those texels as opaque.
// Transfer format and type are 0 in the compressed entries, as GL takes such data as whole blocks
// named by the internal format alone.
constexpr GlFormat kBc1{GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 4, false, false, true, false, false};
constexpr GlFormat kBc2{GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 4, false, false, true, false, false};
constexpr GlFormat kBc3{GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 4, false, false, true, false, false};
constexpr GlFormat kBc7{GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0, 4, false, false, true, false, false};

// The ASTC entries differ only in their internal format, which carries the block size.
constexpr GlFormat AstcGl(unsigned p_internal_format) {
  return {p_internal_format, 0, 0, 4, false, false, true, false, false};
}
struct AstcEntry {
  Format format;
  GlFormat gl;
};
constexpr AstcEntry kAstc[] = {
    {Format::Astc4x4Unorm, AstcGl(GL_COMPRESSED_RGBA_ASTC_4x4_KHR)},
    {Format::Astc5x4Unorm, AstcGl(GL_COMPRESSED_RGBA_ASTC_5x4_KHR)},
    {Format::Astc5x5Unorm, AstcGl(GL_COMPRESSED_RGBA_ASTC_5x5_KHR)},
    {Format::Astc6x5Unorm, AstcGl(GL_COMPRESSED_RGBA_ASTC_6x5_KHR)},
    {Format::Astc6x6Unorm, AstcGl(GL_COMPRESSED_RGBA_ASTC_6x6_KHR)},
    {Format::Astc8x5Unorm, AstcGl(GL_COMPRESSED_RGBA_ASTC_8x5_KHR)},
    {Format::Astc8x6Unorm, AstcGl(GL_COMPRESSED_RGBA_ASTC_8x6_KHR)},
    {Format::Astc8x8Unorm, AstcGl(GL_COMPRESSED_RGBA_ASTC_8x8_KHR)},
    {Format::Astc10x5Unorm, AstcGl(GL_COMPRESSED_RGBA_ASTC_10x5_KHR)},
    {Format::Astc10x6Unorm, AstcGl(GL_COMPRESSED_RGBA_ASTC_10x6_KHR)},
    {Format::Astc10x8Unorm, AstcGl(GL_COMPRESSED_RGBA_ASTC_10x8_KHR)},
    {Format::Astc10x10Unorm, AstcGl(GL_COMPRESSED_RGBA_ASTC_10x10_KHR)},
    {Format::Astc12x10Unorm, AstcGl(GL_COMPRESSED_RGBA_ASTC_12x10_KHR)},
    {Format::Astc12x12Unorm, AstcGl(GL_COMPRESSED_RGBA_ASTC_12x12_KHR)},
};

// Linear scan; null means only that the format is not ASTC, and says nothing of driver support.
const GlFormat* FindAstc(Format p_format) {
  for (const AstcEntry& entry : kAstc) {
    if (entry.format == p_format) return &entry.gl;
  }
  return nullptr;
}

}  // namespace

const GlFormat* FindGlFormat(Format p_format, const GlCompression& p_has) {
  // An ASTC format is settled here either way: without driver support it returns null and never
  // reaches the switch.
  if (const GlFormat* astc = FindAstc(p_format)) return p_has.astc ? astc : nullptr;
  switch (p_format) {
    case Format::R32G32B32A32Float:
      return &kRgba32f;
    case Format::R32G32B32Float:
      return &kRgb32f;
    case Format::R16G16B16A16Float:
      return &kRgba16f;
    case Format::R32G32Float:
      return &kRg32f;
    case Format::R8G8B8A8Unorm:
      return &kRgba8;
    case Format::R8G8B8A8Uint:
      return &kRgba8Uint;
    case Format::R32Float:
      return &kR32f;
    // Three names for the same 32-bit texel, so they share one entry.
    case Format::R24G8Typeless:
    case Format::D24UnormS8Uint:
    case Format::R24UnormX8Typeless:
      return &kDepth24Stencil8;
    case Format::R8G8Unorm:
      return &kRg8;
    case Format::R16Float:
      return &kR16f;
    case Format::R8Unorm:
      return &kR8;
    case Format::BC1Unorm:
      return p_has.s3tc ? &kBc1 : nullptr;
    case Format::BC2Unorm:
      return p_has.s3tc ? &kBc2 : nullptr;
    case Format::BC3Unorm:
      return p_has.s3tc ? &kBc3 : nullptr;
    case Format::BC7Unorm:
      return p_has.bptc ? &kBc7 : nullptr;
    case Format::B8G8R8A8Unorm:
      return &kBgra8;
    case Format::B4G4R4A4Unorm:
      return &kBgra4;
    default:  // Unknown, and ASTC (above)
      return nullptr;
  }
}

// The platform keeps depth in the low 24 bits and stencil in the top byte; GL's packed
// 24_8 transfer type has depth in the top 24 bits and stencil in the low byte.
void DepthStencilToGl(uint32_t* p_texels, size_t p_count) {
  // Rotates each word left by 8 bits: stencil 0x12 with depth 0xABCDEF goes from 0x12ABCDEF to
  // 0xABCDEF12. The count is in texels, not bytes. Run it once per transfer: a second pass would
  // give 0xCDEF12AB, not the original.
  for (size_t i = 0; i < p_count; ++i) p_texels[i] = (p_texels[i] << 8) | (p_texels[i] >> 24);
}

void DepthStencilFromGl(uint32_t* p_texels, size_t p_count) {
  // The inverse rotation, right by 8: 0xABCDEF12 becomes 0x12ABCDEF again, so a round trip loses
  // no bits.
  for (size_t i = 0; i < p_count; ++i) p_texels[i] = (p_texels[i] >> 8) | (p_texels[i] << 24);
}

}  // namespace gal::gl
