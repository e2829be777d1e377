#pragma once
// Plain types of the graphics device layer: result codes, formats and the descriptions that
// device objects are made from. They follow the shapes of the Direct3D 11 calls the renderer
// makes, with the same numbering where a number is visible to the layer above (formats, blend
// factors, comparisons, stencil operations, topologies, result codes), so that the renderer's
// tables can pass values through unchanged.
//
// Coordinate conventions every backend keeps: texture and render-target row 0 is the top row;
// clip-space y = +1 is the top of the viewport; clip-space depth runs from 0 to 1; viewports and
// scissor rectangles are given from the top-left corner of the target.

#include <cstdint>

namespace gal {

// An HRESULT-like code: negative values are failures. It cannot be dropped silently.
struct [[nodiscard]] Result {
  int32_t code = 0;

  [[nodiscard]] constexpr bool Failed() const { return code < 0; }
  [[nodiscard]] constexpr bool Succeeded() const { return code >= 0; }
  friend constexpr bool operator==(Result, Result) = default;
};

inline constexpr Result kOk{0};
inline constexpr Result kFalse{1};
inline constexpr Result kStatusOccluded{0x087A0001};
inline constexpr Result kNotImplemented{static_cast<int32_t>(0x80004001)};
inline constexpr Result kFail{static_cast<int32_t>(0x80004005)};
inline constexpr Result kOutOfMemory{static_cast<int32_t>(0x8007000E)};
inline constexpr Result kInvalidArg{static_cast<int32_t>(0x80070057)};
inline constexpr Result kInvalidCall{static_cast<int32_t>(0x887A0001)};
inline constexpr Result kNotFound{static_cast<int32_t>(0x887A0002)};
inline constexpr Result kUnsupported{static_cast<int32_t>(0x887A0004)};
inline constexpr Result kDeviceRemoved{static_cast<int32_t>(0x887A0005)};
inline constexpr Result kDeviceHung{static_cast<int32_t>(0x887A0006)};
inline constexpr Result kDeviceReset{static_cast<int32_t>(0x887A0007)};
inline constexpr Result kNotCurrentlyAvailable{static_cast<int32_t>(0x887A0022)};

// Pixel and vertex-element formats, numbered as the platform numbers them.
enum class Format : uint32_t {
  Unknown = 0,
  R32G32B32A32Float = 2,
  R32G32B32Float = 6,
  R16G16B16A16Float = 10,
  R32G32Float = 16,
  R8G8B8A8Unorm = 28,
  R8G8B8A8Uint = 30,
  R32Float = 41,
  R24G8Typeless = 44,
  D24UnormS8Uint = 45,
  R24UnormX8Typeless = 46,
  R8G8Unorm = 49,
  R16Float = 54,
  R8Unorm = 61,
  BC1Unorm = 71,
  BC2Unorm = 74,
  BC3Unorm = 77,
  B8G8R8A8Unorm = 87,
  BC7Unorm = 98,
  B4G4R4A4Unorm = 115,
  // ASTC, low dynamic range, one 16-byte block of N x M texels.
  Astc4x4Unorm = 134,
  Astc5x4Unorm = 138,
  Astc5x5Unorm = 142,
  Astc6x5Unorm = 146,
  Astc6x6Unorm = 150,
  Astc8x5Unorm = 154,
  Astc8x6Unorm = 158,
  Astc8x8Unorm = 162,
  Astc10x5Unorm = 166,
  Astc10x6Unorm = 170,
  Astc10x8Unorm = 174,
  Astc10x10Unorm = 178,
  Astc12x10Unorm = 182,
  Astc12x12Unorm = 186,
};

// Bytes of one texel (or one vertex element) of a format; 0 for block-compressed and unknown.
[[nodiscard]] uint32_t FormatBytesPerPixel(Format p_format);
// Bytes of one block of a block-compressed format; 0 for the others.
[[nodiscard]] uint32_t FormatBlockBytes(Format p_format);
// Texels across and down one block of a block-compressed format (4 x 4 but for ASTC); 1 for the
// others.
[[nodiscard]] uint32_t FormatBlockWidth(Format p_format);
[[nodiscard]] uint32_t FormatBlockHeight(Format p_format);
// The ASTC format of p_width x p_height blocks; Unknown for a block size ASTC does not have.
[[nodiscard]] Format AstcFormatOfBlock(uint32_t p_width, uint32_t p_height);
// Bytes of one row of p_width texels (of blocks for compressed formats).
[[nodiscard]] uint32_t FormatRowPitch(Format p_format, uint32_t p_width);
// Bytes of a whole level of p_width x p_height texels.
[[nodiscard]] uint64_t FormatLevelBytes(Format p_format, uint32_t p_width, uint32_t p_height);
// Whether the two formats are the eight-bit colour orders RGBA and BGRA, one each: a copy
// between GPU textures of these reorders the channels texel by texel.
[[nodiscard]] bool FormatsSwapRedBlue(Format p_first, Format p_second);

enum class FeatureLevel : uint32_t {
  Level9_1 = 0x9100,
  Level9_2 = 0x9200,
  Level9_3 = 0x9300,
  Level10_0 = 0xA000,
  Level10_1 = 0xA100,
  Level11_0 = 0xB000,
  Level11_1 = 0xB100,
};

// What a device runs on; the layer above logs it once.
enum class DriverType : uint8_t {
  Hardware,  // a GPU driver
  Software,  // a software rasteriser (Mesa's llvmpipe, softpipe)
  Null,      // the headless backend: nothing is rasterised
};

enum class Usage : uint8_t { Default, Immutable, Dynamic, Staging };

// Bind flags and CPU access flags, combinable.
inline constexpr uint32_t kBindVertexBuffer = 0x1;
inline constexpr uint32_t kBindIndexBuffer = 0x2;  // 16-bit indices
inline constexpr uint32_t kBindConstantBuffer = 0x4;
inline constexpr uint32_t kBindShaderResource = 0x8;
inline constexpr uint32_t kBindRenderTarget = 0x20;
inline constexpr uint32_t kBindDepthStencil = 0x40;
inline constexpr uint32_t kCpuAccessWrite = 0x10000;
inline constexpr uint32_t kCpuAccessRead = 0x20000;

// Format support bits answered by `Device::CheckFormatSupport`.
inline constexpr uint32_t kSupportTexture2D = 0x20;
inline constexpr uint32_t kSupportShaderSample = 0x200;
inline constexpr uint32_t kSupportRenderTarget = 0x4000;
inline constexpr uint32_t kSupportBlendable = 0x8000;
inline constexpr uint32_t kSupportDepthStencil = 0x10000;

struct BufferDesc {
  uint32_t byte_width = 0;
  Usage usage = Usage::Default;
  uint32_t bind_flags = 0;
  uint32_t cpu_access = 0;
};

struct Texture2DDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mip_levels = 1;
  Format format = Format::Unknown;
  uint32_t sample_count = 1;
  uint32_t sample_quality = 0;
  Usage usage = Usage::Default;
  uint32_t bind_flags = 0;
  uint32_t cpu_access = 0;
};

// Initial contents of one mip level.
struct SubresourceData {
  const void* data = nullptr;
  uint32_t row_pitch = 0;
};

enum class MapType : uint8_t { Read = 1, Write = 2, ReadWrite = 3, WriteDiscard = 4, WriteNoOverwrite = 5 };

struct MappedSubresource {
  void* data = nullptr;
  uint32_t row_pitch = 0;
  uint32_t depth_pitch = 0;
};

// A region of a resource: [left, right) x [top, bottom); front and back are 0 and 1 for 2D.
struct Box {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t front = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
  uint32_t back = 1;
};

struct Viewport {
  float x = 0, y = 0, width = 0, height = 0;
  float min_depth = 0, max_depth = 1;
};

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

enum class ViewDimension : uint8_t { Texture2D, Texture2DMultisample };

// How a view sees its texture; a null description takes the texture's own format and levels.
struct ViewDesc {
  Format format = Format::Unknown;
  ViewDimension dimension = ViewDimension::Texture2D;
  uint32_t most_detailed_mip = 0;
  uint32_t mip_levels = 0xFFFFFFFF;  // all levels from the most detailed one
};

enum class Topology : uint8_t {
  Undefined = 0,
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5,
};

// One vertex element: which shader input it feeds, its format and its place in the vertex.
struct InputElementDesc {
  const char* semantic_name = nullptr;
  uint32_t semantic_index = 0;
  Format format = Format::Unknown;
  uint32_t input_slot = 0;
  uint32_t byte_offset = 0;
};

inline constexpr uint32_t kClearDepth = 0x1;
inline constexpr uint32_t kClearStencil = 0x2;

// The description of a swap chain: size, format and buffer count of its back buffers.
struct SwapChainDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  Format format = Format::B8G8R8A8Unorm;
  uint32_t buffer_count = 1;
  bool windowed = true;
};

}  // namespace gal
