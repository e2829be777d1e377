// Sizes of the formats the device layer knows.
#include "runner/gal/Gal_Types.h"

namespace gal {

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
      return 0;
  }
  return 0;
}

uint32_t FormatBlockBytes(Format p_format) {
  switch (p_format) {
    case Format::BC1Unorm:
      return 8;
    case Format::BC2Unorm:
    case Format::BC3Unorm:
    case Format::BC7Unorm:
      return 16;
    default:
      return 0;
  }
}

uint32_t FormatRowPitch(Format p_format, uint32_t p_width) {
  const uint32_t block = FormatBlockBytes(p_format);
  if (block != 0) return block * ((p_width + 3) / 4);
  return FormatBytesPerPixel(p_format) * p_width;
}

uint64_t FormatLevelBytes(Format p_format, uint32_t p_width, uint32_t p_height) {
  const uint64_t rows = FormatBlockBytes(p_format) != 0 ? (p_height + 3) / 4 : p_height;
  return rows * FormatRowPitch(p_format, p_width);
}

}  // namespace gal
