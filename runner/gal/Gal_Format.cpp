// Sizes of the formats the device layer knows.
#include "runner/gal/Gal_Types.h"

namespace gal {

// Counts only formats stored texel by texel. Unknown and the block-compressed formats give 0, as a
// block has no whole size per texel; FormatRowPitch therefore asks for the block size first.
uint32_t FormatBytesPerPixel(Format p_format) {
  switch (p_format) {
    case Format::R32G32B32A32Float:
      return 16;
    case Format::R32G32B32Float:
      return 12;
    case Format::R16G16B16A16Float:
    case Format::R32G32Float:
      return 8;
    case Format::R8G8B8A8Unorm:
    case Format::R8G8B8A8Uint:
    case Format::R32Float:
    case Format::R24G8Typeless:
    case Format::D24UnormS8Uint:
    case Format::R24UnormX8Typeless:
    case Format::B8G8R8A8Unorm:
      return 4;
    case Format::R8G8Unorm:
    case Format::R16Float:
    case Format::B4G4R4A4Unorm:
      return 2;
    case Format::R8Unorm:
      return 1;
    case Format::Unknown:
    case Format::BC1Unorm:
    case Format::BC2Unorm:
    case Format::BC3Unorm:
    case Format::BC7Unorm:
    case Format::Astc4x4Unorm:
    case Format::Astc5x4Unorm:
    case Format::Astc5x5Unorm:
    case Format::Astc6x5Unorm:
    case Format::Astc6x6Unorm:
    case Format::Astc8x5Unorm:
    case Format::Astc8x6Unorm:
    case Format::Astc8x8Unorm:
    case Format::Astc10x5Unorm:
    case Format::Astc10x6Unorm:
    case Format::Astc10x8Unorm:
    case Format::Astc10x10Unorm:
    case Format::Astc12x10Unorm:
    case Format::Astc12x12Unorm:
      return 0;
  }
  // Reached only by a value that none of the cases names.
  return 0;
}

namespace {

// Every ASTC block size with its format; a block is always 16 bytes.
struct AstcBlock {
  Format format;
  uint8_t width;
  uint8_t height;
};
// A new ASTC format needs a row here: without one FormatBlockBytes gives 0 and its pitch comes out
// as 0.
constexpr AstcBlock kAstcBlocks[] = {
    {Format::Astc4x4Unorm, 4, 4},     {Format::Astc5x4Unorm, 5, 4},     {Format::Astc5x5Unorm, 5, 5},
    {Format::Astc6x5Unorm, 6, 5},     {Format::Astc6x6Unorm, 6, 6},     {Format::Astc8x5Unorm, 8, 5},
    {Format::Astc8x6Unorm, 8, 6},     {Format::Astc8x8Unorm, 8, 8},     {Format::Astc10x5Unorm, 10, 5},
    {Format::Astc10x6Unorm, 10, 6},   {Format::Astc10x8Unorm, 10, 8},   {Format::Astc10x10Unorm, 10, 10},
    {Format::Astc12x10Unorm, 12, 10}, {Format::Astc12x12Unorm, 12, 12},
};
constexpr uint32_t kAstcBlockBytes = 16;

const AstcBlock* FindAstcBlock(Format p_format) {
  for (const AstcBlock& block : kAstcBlocks) {
    if (block.format == p_format) return &block;
  }
  return nullptr;
}

}  // namespace

// Width and height are not interchangeable: 5 by 4 finds Astc5x4Unorm, while 4 by 5 is not in the
// table and gives Unknown.
Format AstcFormatOfBlock(uint32_t p_width, uint32_t p_height) {
  for (const AstcBlock& block : kAstcBlocks) {
    if (block.width == p_width && block.height == p_height) return block.format;
  }
  return Format::Unknown;
}

// ASTC sizes come from the table, the BC formats are 4 wide, and the rest count as blocks of 1, so
// dividing by the result is valid for every format.
uint32_t FormatBlockWidth(Format p_format) {
  if (const AstcBlock* astc = FindAstcBlock(p_format)) return astc->width;
  return FormatBlockBytes(p_format) != 0 ? 4 : 1;
}

uint32_t FormatBlockHeight(Format p_format) {
  if (const AstcBlock* astc = FindAstcBlock(p_format)) return astc->height;
  return FormatBlockBytes(p_format) != 0 ? 4 : 1;
}

// Zero marks a format without blocks, Unknown included; the width, height and pitch functions
// branch on it.
uint32_t FormatBlockBytes(Format p_format) {
  switch (p_format) {
    case Format::BC1Unorm:
      return 8;
    case Format::BC2Unorm:
    case Format::BC3Unorm:
    case Format::BC7Unorm:
      return 16;
    default:
      return FindAstcBlock(p_format) != nullptr ? kAstcBlockBytes : 0;
  }
}

// True in either order, but false for two equal formats, which need no reordering.
bool FormatsSwapRedBlue(Format p_first, Format p_second) {
  return (p_first == Format::R8G8B8A8Unorm && p_second == Format::B8G8R8A8Unorm) ||
         (p_first == Format::B8G8R8A8Unorm && p_second == Format::R8G8B8A8Unorm);
}

// A partly covered block still takes its full bytes, so the count across rounds up. BC1 at width
// 10 has (10 + 3) / 4 = 3 blocks, 24 bytes; Astc8x5Unorm at width 20 has (20 + 7) / 8 = 3 blocks,
// 48 bytes.
uint32_t FormatRowPitch(Format p_format, uint32_t p_width) {
  const uint32_t block = FormatBlockBytes(p_format);
  if (block != 0) {
    const uint32_t across = FormatBlockWidth(p_format);
    return block * ((p_width + across - 1) / across);
  }
  return FormatBytesPerPixel(p_format) * p_width;
}

// Rows here are rows of blocks, rounded up likewise: BC1 at 10 by 10 is 3 rows of 24 bytes, 72 in
// all, and at 1 by 1 still 8.
uint64_t FormatLevelBytes(Format p_format, uint32_t p_width, uint32_t p_height) {
  const uint32_t down = FormatBlockHeight(p_format);
  // Widened before the addition, so neither the rounding nor the product below wraps at 32 bits.
  const uint64_t rows = (uint64_t{p_height} + down - 1) / down;
  return rows * FormatRowPitch(p_format, p_width);
}

}  // namespace gal
