// Reading and writing texture rectangles and depth buffers, copying a texture region by drawing
// it, the copy that stands in for a plain full-target quad, the textured quad, and the
// surface-format question.
//
// Rectangles are clipped to the texture by one rule: a rectangle that starts left of or above
// the texture keeps its own coordinate frame (the texels outside stay 0 in a read). Sizes above
// the largest texture side are refused, so no size product can overflow.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/graphics/Device_State.h"
#include "runner/graphics/Graphics_Host.h"

namespace graphics {

namespace {

constexpr int32_t kLargestSide = 16384;

// The part of a requested rectangle that lies inside the texture, in the texture's coordinates. A
// width or height of zero or less means that nothing is left.
struct Clipped {
  int32_t x = 0;  // first texel inside the texture
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  [[nodiscard]] bool Empty() const { return width <= 0 || height <= 0; }
};

// On a texture 8 wide, x = -3 with width 10 gives x 0 and width 7, and x = 5 with width 10 gives
// width 3. At x = 20 the width comes out as -12, which Empty() reports. The callers have checked
// that the sizes are positive, so adding a negative corner to them cannot overflow.
Clipped ClipRect(int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height, int32_t p_texture_width,
                 int32_t p_texture_height) {
  Clipped clipped{std::max(p_x, 0), std::max(p_y, 0), 0, 0};
  const int32_t width = p_x < 0 ? p_width + p_x : p_width;
  const int32_t height = p_y < 0 ? p_height + p_y : p_height;
  // The sums in 64 bits: a corner far out (up to the top of the integer range) clips to nothing.
  clipped.width = int64_t{width} + clipped.x <= p_texture_width ? width : p_texture_width - clipped.x;
  clipped.height = int64_t{height} + clipped.y <= p_texture_height ? height : p_texture_height - clipped.y;
  return clipped;
}

bool SizeAccepted(int32_t p_width, int32_t p_height) {
  return p_width > 0 && p_height > 0 && p_width <= kLargestSide && p_height <= kLargestSide;
}

}  // namespace

std::vector<uint8_t> Graphics::ReadTextureRect(GPUTexture* p_texture, int32_t p_x, int32_t p_y,
                                               int32_t p_width, int32_t p_height) {
  std::vector<uint8_t> buffer;
  if (p_texture == nullptr) return buffer;
  // A negative width counts as 0 here, as the cast to size_t would turn it into a huge pitch.
  // ReadRows then refuses the size itself. The rows of the result are packed with no padding.
  const size_t row_bytes =
      static_cast<size_t>(std::max(p_width, 0)) * SurfaceFormatBytesPerPixel(p_texture->format);
  if (!ReadRows(p_texture, p_x, p_y, p_width, p_height, &buffer, nullptr, row_bytes)) buffer.clear();
  return buffer;
}

// Texels outside the texture are not written, so those places in the caller's memory keep what
// they held. The memory must reach over all p_height rows at the given pitch.
bool Graphics::ReadTextureRectInto(GPUTexture* p_texture, int32_t p_x, int32_t p_y, int32_t p_width,
                                   int32_t p_height, uint8_t* r_pixels, size_t p_row_pitch) {
  return r_pixels != nullptr &&
         ReadRows(p_texture, p_x, p_y, p_width, p_height, nullptr, r_pixels, p_row_pitch);
}

// The rows go into r_pixels, or into r_owned made zeroed once the texels are mapped (so that a
// rectangle wholly outside the texture allocates nothing).
bool Graphics::ReadRows(GPUTexture* p_texture, int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height,
                        std::vector<uint8_t>* r_owned, uint8_t* r_pixels, size_t p_row_pitch) {
  if (p_texture == nullptr || !m_device || !SizeAccepted(p_width, p_height)) return false;
  // Quads still waiting in the batch may draw into this texture, so they have to reach the device
  // before the copy is taken.
  FlushBatch();
  const Clipped clipped = ClipRect(p_x, p_y, p_width, p_height, p_texture->width, p_texture->height);
  if (clipped.Empty()) return false;
  textures.EnsureDeviceTexture(p_texture, true, -1);
  if (!p_texture->device || !p_texture->device->texture) return false;
  gal::Texture2D& source = *p_texture->device->texture;
  // The staging texture has the size asked for, not the clipped size, so repeated reads of one
  // size can share it even when the clipping differs.
  const gal::Texture2DDesc desc{.width = static_cast<uint32_t>(p_width),
                                .height = static_cast<uint32_t>(p_height),
                                .format = source.Desc().format,
                                .usage = gal::Usage::Staging,
                                .cpu_access = gal::kCpuAccessRead};
  gal::Texture2D* staging = ReadStaging(desc);
  if (staging == nullptr) return false;
  // Right, bottom and back are exclusive, so a depth of one slice is 0 to 1. The clipped part
  // lands at the staging texture's top left corner, wherever it lay in the source.
  const gal::Box box{static_cast<uint32_t>(clipped.x),
                     static_cast<uint32_t>(clipped.y),
                     0,
                     static_cast<uint32_t>(clipped.x + clipped.width),
                     static_cast<uint32_t>(clipped.y + clipped.height),
                     1};
  m_device->CopySubresourceRegion(*staging, 0, 0, 0, source, 0, &box);
  gal::MappedSubresource mapped;
  const gal::Result map_result = m_device->Map(*staging, 0, gal::MapType::Read, &mapped);
  CheckResult(map_result, "GR_D3D_Context->Map", __FILE__, __LINE__);
  // Nothing has been written to the caller's memory or to the owned buffer at this point, so a
  // failed map leaves both as they were.
  if (map_result.Failed()) return false;
  if (r_owned != nullptr) {
    r_owned->assign(p_row_pitch * static_cast<size_t>(p_height), 0);
    r_pixels = r_owned->data();
  }
  const size_t bytes_per_texel = SurfaceFormatBytesPerPixel(p_texture->format);
  // The clipped part is shifted back to its place in the requested rectangle: with x = -3 and 4
  // bytes a texel, each row begins 12 bytes in. Negating the corner cannot overflow, because a
  // corner further out than the accepted size was already clipped to nothing.
  const size_t skip_x = static_cast<size_t>(std::max(-p_x, 0));
  const size_t skip_y = static_cast<size_t>(std::max(-p_y, 0));
  // Row by row, since the mapped row pitch may be larger than the texels need and differ from the
  // pitch of the destination.
  for (size_t row = 0; row < static_cast<size_t>(clipped.height); ++row)
    std::memcpy(r_pixels + (row + skip_y) * p_row_pitch + skip_x * bytes_per_texel,
                static_cast<const uint8_t*>(mapped.data) + row * mapped.row_pitch,
                static_cast<size_t>(clipped.width) * bytes_per_texel);
  // The staging texture may be kept for the next read, and the device cannot copy into it while it
  // is mapped.
  m_device->Unmap(*staging, 0);
  return true;
}

// Only the rectangle copied in is read out of it, so bytes a read before left elsewhere in a
// kept texture are never seen.
gal::Texture2D* Graphics::ReadStaging(const gal::Texture2DDesc& p_desc) {
  // One staging texture is kept and reused while width, height and format match. Usage and CPU
  // access are not compared, so a caller must ask for the same ones each time.
  if (m_read_staging) {
    const gal::Texture2DDesc& kept = m_read_staging->Desc();
    if (kept.width == p_desc.width && kept.height == p_desc.height && kept.format == p_desc.format)
      return m_read_staging.get();
    // The old texture is let go before the new one is made, so the two do not take memory
    // together.
    m_read_staging.reset();
  }
  gal::Made<gal::Texture2D> made = m_device->CreateTexture2D(p_desc, nullptr);
  CheckResult(made.result, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
  // When creation fails this holds null, which ReadRows takes as a failed read; the next call
  // tries again.
  m_read_staging = std::move(made.object);
  return m_read_staging.get();
}

// The result is empty when there is no window target or the read fails. The format is stored
// before the read, so it may be set even when no pixels come back, but it is left alone when there
// is no target.
std::vector<uint8_t> Graphics::GrabScreenRect(int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height,
                                              uint32_t* out_format) {
  // Flushed here as well as in ReadRows, so that the queued quads are drawn before `stand_in` is
  // told of the read.
  FlushBatch();
  GPUTexture* frame = textures.WindowTarget();
  if (frame == nullptr) return {};
  surfaces.stand_in.BeforeScreenRead();
  if (out_format != nullptr) *out_format = frame->format;
  return ReadTextureRect(frame, p_x, p_y, p_width, p_height);
}

// The source pixels are packed rows of p_width texels in the texture's own format, covering the
// whole requested rectangle even where it hangs over the texture's edge.
void Graphics::WriteTextureRect(const void* p_pixels, GPUTexture* p_texture, int32_t p_x, int32_t p_y,
                                int32_t p_width, int32_t p_height) {
  if (p_pixels == nullptr || p_texture == nullptr || !m_device || !SizeAccepted(p_width, p_height)) return;
  FlushBatch();
  const Clipped clipped = ClipRect(p_x, p_y, p_width, p_height, p_texture->width, p_texture->height);
  if (clipped.Empty()) return;
  textures.EnsureDeviceTexture(p_texture, true, -1);
  if (!p_texture->device || !p_texture->device->texture) return;
  // Called once nothing can refuse the write any more, and before the texels change.
  surfaces.stand_in.BeforeWrite(p_texture, false);
  gal::Texture2D& texture = *p_texture->device->texture;
  const uint32_t bytes_per_texel = SurfaceFormatBytesPerPixel(p_texture->format);
  // A rectangle wholly inside the texture goes up in one call, with the full source row as its
  // pitch.
  if (p_x >= 0 && p_y >= 0 && clipped.width == p_width && clipped.height == p_height) {
    const gal::Box box{static_cast<uint32_t>(p_x),
                       static_cast<uint32_t>(p_y),
                       0,
                       static_cast<uint32_t>(p_x + p_width),
                       static_cast<uint32_t>(p_y + p_height),
                       1};
    m_device->UpdateSubresource(texture, 0, &box, p_pixels, static_cast<uint32_t>(p_width) * bytes_per_texel);
    return;
  }
  const size_t skip_x = static_cast<size_t>(std::max(-p_x, 0));
  const size_t skip_y = static_cast<size_t>(std::max(-p_y, 0));
  // A clipped rectangle goes up one row at a time, each with a box one texel high.
  for (int32_t row = clipped.y; row < clipped.y + clipped.height; ++row) {
    const gal::Box box{static_cast<uint32_t>(clipped.x),
                       static_cast<uint32_t>(row),
                       0,
                       static_cast<uint32_t>(clipped.x + clipped.width),
                       static_cast<uint32_t>(row + 1),
                       1};
    // Index of the row's first visible texel in the source. For a 4 by 4 rectangle at (-1, -2) the
    // skips are 1 and 2, so the first row starts at 1 + 2 * 4 = 9 and the next at 13.
    const size_t texel = skip_x + skip_y * static_cast<size_t>(p_width) +
                         static_cast<size_t>(row - clipped.y) * static_cast<size_t>(p_width);
    m_device->UpdateSubresource(texture, 0, &box,
                                static_cast<const uint8_t*>(p_pixels) + texel * bytes_per_texel,
                                static_cast<uint32_t>(clipped.width) * bytes_per_texel);
  }
}

// Gives one float a texel, row after row from the top, for the whole texture. The result is empty
// for a null or multisampled texture and whenever the device refuses a step.
std::vector<float> Graphics::ReadDepthAsFloats(GPUTexture* p_texture) {
  if (p_texture == nullptr || p_texture->sample_count > 1 || !m_device) return {};
  FlushBatch();
  textures.EnsureDeviceTexture(p_texture, true, -1);
  if (!p_texture->device || !p_texture->device->texture) return {};
  gal::Texture2D& depth = *p_texture->device->texture;
  // CopyResource needs equal sizes and formats of one family, so the size comes from the device
  // texture and the format is the typeless form of 24-bit depth with 8-bit stencil.
  const gal::Texture2DDesc desc{.width = depth.Desc().width,
                                .height = depth.Desc().height,
                                .format = gal::Format::R24G8Typeless,
                                .usage = gal::Usage::Staging,
                                .cpu_access = gal::kCpuAccessRead};
  gal::Made<gal::Texture2D> staging = m_device->CreateTexture2D(desc, nullptr);
  CheckResult(staging.result, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
  if (!staging.object) return {};
  m_device->CopyResource(*staging.object, depth);
  gal::MappedSubresource mapped;
  const gal::Result map_result = m_device->Map(*staging.object, 0, gal::MapType::Read, &mapped);
  CheckResult(map_result, "GR_D3D_Context->Map", __FILE__, __LINE__);
  if (map_result.Failed()) return {};
  std::vector<float> depths(static_cast<size_t>(desc.width) * desc.height);
  for (uint32_t row = 0; row < desc.height; ++row) {
    const auto* texels = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(mapped.data) +
                                                           static_cast<size_t>(row) * mapped.row_pitch);
    for (uint32_t column = 0; column < desc.width; ++column) {
      // The low 24 bits hold the depth and the top 8 the stencil, which is masked off. Dividing by
      // the largest 24-bit value makes 0xFFFFFF exactly 1.0 and 0 exactly 0.0.
      depths[static_cast<size_t>(row) * desc.width + column] =
          static_cast<float>((texels[column] & 0xFFFFFF) / 16777215.0);
    }
  }
  m_device->Unmap(*staging.object, 0);
  return depths;
}

// p_depths must hold width times height floats of the device texture, row after row; the count is
// not checked here.
bool Graphics::WriteDepthFromFloats(const float* p_depths, GPUTexture* p_texture) {
  // A depth texture can be the destination of a copy from feature level 10.1 on, so lower levels
  // are refused before any work is done.
  if (p_depths == nullptr || p_texture == nullptr || !m_device || p_texture->sample_count > 1 ||
      m_device->GetFeatureLevel() < gal::FeatureLevel::Level10_1) {
    return false;
  }
  FlushBatch();
  textures.EnsureDeviceTexture(p_texture, true, -1);
  if (!p_texture->device || !p_texture->device->texture) return false;
  surfaces.stand_in.BeforeWrite(p_texture, true);
  gal::Texture2D& depth = *p_texture->device->texture;
  const gal::Texture2DDesc desc{.width = depth.Desc().width,
                                .height = depth.Desc().height,
                                .format = gal::Format::R24G8Typeless,
                                .usage = gal::Usage::Staging,
                                .cpu_access = gal::kCpuAccessRead | gal::kCpuAccessWrite};
  gal::Made<gal::Texture2D> staging = m_device->CreateTexture2D(desc, nullptr);
  CheckResult(staging.result, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
  if (!staging.object) return false;
  gal::MappedSubresource mapped;
  const gal::Result map_result = m_device->Map(*staging.object, 0, gal::MapType::ReadWrite, &mapped);
  CheckResult(map_result, "GR_D3D_Context->Map", __FILE__, __LINE__);
  if (map_result.Failed()) return false;
  for (uint32_t row = 0; row < desc.height; ++row) {
    auto* texels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(mapped.data) +
                                               static_cast<size_t>(row) * mapped.row_pitch);
    for (uint32_t column = 0; column < desc.width; ++column) {
      // Clamped before the conversion, because casting a negative or too large value to an
      // unsigned integer is undefined.
      const float value = std::clamp(p_depths[static_cast<size_t>(row) * desc.width + column], 0.0f, 1.0f);
      // The fraction is cut off, not rounded: 0.5 gives 8388607.5 and is stored as 8388607, so a
      // value read back can be slightly smaller than the one written.
      const auto depth_bits = static_cast<uint32_t>(value * 16777215.0);
      texels[column] = (texels[column] & 0xFF000000u) | (depth_bits & 0xFFFFFFu);
    }
  }
  // Unmapped before the copy, as the device does not copy from a mapped resource.
  m_device->Unmap(*staging.object, 0);
  m_device->CopyResource(depth, *staging.object);
  return true;
}

// Positions and sizes are in texels and the copy is one to one, since the same width and height
// serve both sides. The destination supplies the size of the view here. As the copy is a drawn
// quad, the current device states apply to it.
void Graphics::CopyTextureRegion(GPUTexture* p_destination, float p_x, float p_y, GPUTexture* p_source,
                                 float p_source_x, float p_source_y, float p_width, float p_height) {
  if (p_destination == nullptr || p_source == nullptr || p_source->width <= 0 || p_source->height <= 0)
    return;
  // Quads queued so far belong to the old view and must be drawn before it changes.
  FlushBatch();
  // A copy, not a reference, so that the matrices are still there to restore after the view has
  // been replaced.
  const MatrixTable saved = targets.Matrices();
  SetViewRectangle(0, 0, static_cast<float>(p_destination->width), static_cast<float>(p_destination->height),
                   0);
  // Four x, y pairs in the order top-left, top-right, bottom-right, bottom-left, as
  // AddTexturedQuad takes them.
  const float corners[8] = {p_x, p_y, p_x + p_width, p_y, p_x + p_width, p_y + p_height, p_x, p_y + p_height};
  const float source_width = static_cast<float>(p_source->width);
  const float source_height = static_cast<float>(p_source->height);
  const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  // Texel positions become fractions of the source's size: from x = 64 with width 32 in a source
  // 256 wide, u runs from 0.25 to 0.375.
  AddTexturedQuad(p_source, corners, p_source_x / source_width, p_source_y / source_height,
                  (p_source_x + p_width) / source_width, (p_source_y + p_height) / source_height, white);
  // The quad has to be drawn while the temporary view is in force. If the matrices were restored
  // first, it would land in the wrong place.
  FlushBatch();
  targets.SetViewProjection(&saved.matrix[kMatrixWorld], &saved.matrix[kMatrixView],
                            &saved.matrix[kMatrixProjection]);
  ApplyViewport(viewport_record.x, viewport_record.y, viewport_record.width, viewport_record.height);
}

namespace {

// Clip-space error allowed at the corners: far below a pixel's share of any target's side.
constexpr float kCornerTolerance = 1e-5f;
constexpr uint32_t kAllChannels = 15;
constexpr uint32_t kPointFill = 1;
constexpr uint32_t kWireFill = 2;

bool Near(float p_value, float p_wanted) {
  return std::fabs(p_value - p_wanted) <= kCornerTolerance;
}

// Whether the device states would let a plain textured quad write its texels unchanged.
bool StatesLeaveTexelsAlone(const DeviceStateShadow& p_shadow) {
  const uint32_t* render = p_shadow.render;
  // Any of these could change, discard or hide texels, so each must be off. Culling is among them
  // because it could drop the whole quad by its winding.
  constexpr int kOff[] = {kRsBlendEnable, kRsAlphaTest,     kRsFogEnable, kRsLighting,
                          kRsDepthTest,   kRsStencilEnable, kRsCullMode};
  for (const int state : kOff) {
    if (render[state] != 0) return false;
  }
  const uint32_t fill = render[kRsFillMode];
  // All four colour channels must be written, and bits above them are ignored. Point and wire fill
  // would leave most of the quad's area empty.
  return (render[kRsColourWrite] & kAllChannels) == kAllChannels && fill != kPointFill && fill != kWireFill;
}

// Whether the blend gives an opaque source's colour and alpha unchanged: off, or source times
// one (or its alpha) added to the destination times zero (or one less the source's alpha).
bool BlendKeepsOpaqueSource(const uint32_t* p_render) {
  if (p_render[kRsBlendEnable] == 0) return true;
  const auto keeps = [](gal::Blend p_src, gal::Blend p_dest, gal::BlendOp p_op) {
    // With a source alpha of 1, SrcAlpha equals One and InvSrcAlpha equals Zero, so usual alpha
    // blending gives source * 1 + destination * 0. This holds for opaque sources alone.
    return (p_src == gal::Blend::One || p_src == gal::Blend::SrcAlpha) &&
           (p_dest == gal::Blend::Zero || p_dest == gal::Blend::InvSrcAlpha) && p_op == gal::BlendOp::Add;
  };
  // Colour and alpha have separate factors and operations, and both sets must pass.
  return keeps(MapBlend(p_render[kRsSrcBlend]), MapBlend(p_render[kRsDestBlend]),
               MapBlendOp(p_render[kRsBlendOp])) &&
         keeps(MapBlendAlpha(p_render[kRsSrcBlendAlpha]), MapBlendAlpha(p_render[kRsDestBlendAlpha]),
               MapBlendOp(p_render[kRsBlendOpAlpha]));
}

}  // namespace

// Tells whether the states let an opaque quad act as a clear of the area it covers. The quad's own
// position is not looked at; TransformCoversViewport answers that part.
bool Graphics::OpaqueQuadIsClear() const {
  // A custom shader, applied or still pending, could output something other than the plain colour.
  if (!m_device || shaders.Pending() != nullptr || shaders.Applied() != nullptr) return false;
  const uint32_t* render = states.Shadow().render;
  constexpr int kOff[] = {kRsAlphaTest, kRsLighting, kRsDepthTest, kRsStencilEnable};
  for (const int state : kOff) {
    if (render[state] != 0) return false;
  }
  const uint32_t fill = render[kRsFillMode];
  if ((render[kRsColourWrite] & kAllChannels) != kAllChannels || fill == kPointFill || fill == kWireFill)
    return false;
  const ViewportRecord& viewport = viewport_record;
  const ViewportRecord& scissor = scissor_record;
  // The scissor must contain the whole viewport, or part of the quad would be cut away. It may be
  // larger.
  const bool scissor_covers = scissor.x <= viewport.x && scissor.y <= viewport.y &&
                              scissor.x + scissor.width >= viewport.x + viewport.width &&
                              scissor.y + scissor.height >= viewport.y + viewport.height;
  return scissor_covers && BlendKeepsOpaqueSource(render);
}

// Finds the device texture that a plain full-target quad would fill, or gives null when a copy
// could differ from the drawn result. It changes no state, but needs the source's device texture
// to exist already.
gal::Texture2D* Graphics::InPlaceDestination(const GPUTexture& p_source) {
  if (!m_device || shaders.AppliedNative() != nullptr) return nullptr;
  if (!StatesLeaveTexelsAlone(states.Shadow())) return nullptr;
  const TargetEntry& level = targets.Top();
  // With further colour targets bound, a quad could write to them too, which a single copy would
  // not do.
  if (level.colour[1] != nullptr || level.colour[2] != nullptr || level.colour[3] != nullptr) return nullptr;
  gal::Texture2D* destination = nullptr;
  // The first colour target wins. The swap chain's buffer is taken when neither colour nor depth
  // is bound, so a target with depth alone gives null.
  if (GPUTexture* colour = level.colour[0]; colour != nullptr) {
    if (!colour->device || (colour->device->flags & kDevMultisampled) != 0) return nullptr;
    destination = colour->device->texture.get();
  } else if (level.depth == nullptr && display.SwapChain() != nullptr) {
    destination = display.SwapChain()->GetBuffer();
  }
  const GPUTextureDevice* source = p_source.device.get();
  if (destination == nullptr || source == nullptr || !source->texture ||
      (source->flags & kDevMultisampled) != 0)
    return nullptr;
  const gal::Texture2DDesc& from = source->texture->Desc();
  const gal::Texture2DDesc& to = destination->Desc();
  const bool formats_copy = from.format == to.format || gal::FormatsSwapRedBlue(from.format, to.format);
  // The copy moves one subresource without scaling, so both sides must have the same size and the
  // source a single mip level.
  if (!formats_copy || from.mip_levels != 1 || from.width != to.width || from.height != to.height)
    return nullptr;
  const auto width = static_cast<int32_t>(to.width);
  const auto height = static_cast<int32_t>(to.height);
  const ViewportRecord& viewport = viewport_record;
  const ViewportRecord& scissor = scissor_record;
  // The viewport must match the target exactly, since another one would move or scale the quad.
  // The scissor below may reach past the target, as long as it cuts nothing off.
  if (viewport.x != 0 || viewport.y != 0 || viewport.width != width || viewport.height != height)
    return nullptr;
  if (scissor.x > 0 || scissor.y > 0 || scissor.x + scissor.width < width ||
      scissor.y + scissor.height < height)
    return nullptr;
  return destination;
}

// Neither corners nor colours are seen here: the caller must know that the quad is white and puts
// the whole source over the whole target. On false no copy was made and the quad still has to be
// drawn, though the batch may already be flushed.
bool Graphics::CopyInPlaceOfQuad(GPUTexture& p_source) {
  if (!m_device || shaders.AppliedNative() != nullptr) return false;
  // Earlier quads must land before the copy, or they would be drawn over it later.
  FlushBatch();
  // InPlaceDestination tests this again; testing here first spares preparing the source texture
  // when the states already rule the copy out.
  if (!StatesLeaveTexelsAlone(states.Shadow())) return false;
  // Must come before InPlaceDestination, which gives null for a source without a device texture.
  textures.EnsureDeviceTexture(&p_source, false, -1);
  gal::Texture2D* destination = InPlaceDestination(p_source);
  if (destination == nullptr) return false;
  // The colour entry is null when the destination is the swap chain's buffer.
  surfaces.stand_in.BeforeWrite(targets.Top().colour[0], true);
  m_device->CopySubresourceRegion(*destination, 0, 0, 0, *p_source.device->texture, 0, nullptr);
  return true;
}

// Tells whether the rectangle from (0, 0) to the given size fills the viewport exactly under the
// current transform and draw depth.
bool Graphics::TransformCoversViewport(float p_width, float p_height) const {
  const Matrix44& transform = targets.GetMatrix(kMatrixWorldViewProjection);
  const std::array<float, 16>& m = transform.m;
  // Affine (w stays 1) and unrotated.
  if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1 || m[1] != 0 || m[4] != 0) return false;
  const float top_left[4] = {0, 0, m_draw_depth, 1};
  const float bottom_right[4] = {p_width, p_height, m_draw_depth, 1};
  float first[4];
  float last[4];
  TransformRow(transform, top_left, first);
  TransformRow(transform, bottom_right, last);
  // Clip space runs from -1 to 1 with y upwards, so the top left corner must land at (-1, 1) and
  // the bottom right at (1, -1). For a width of 640, a scale of 2/640 and an offset of -1 take 0
  // to -1 and 640 to 1. A depth outside 0 to 1 would be clipped away.
  return Near(first[0], -1) && Near(first[1], 1) && Near(last[0], 1) && Near(last[1], -1) && first[2] >= 0 &&
         first[2] <= 1;
}

// The quad is queued, not drawn, so it uses whatever view and states are in force when the batch
// is flushed. Corners and colours go round from the top-left to the bottom-left.
bool Graphics::AddTexturedQuad(GPUTexture* p_texture, const float p_corners[8], float p_u0, float p_v0,
                               float p_u1, float p_v1, const uint32_t p_colours[4]) {
  const bool white =
      std::all_of(p_colours, p_colours + 4, [](uint32_t p_colour) { return p_colour == kOpaqueWhiteVertex; });
  const float z = m_draw_depth;
  // Judged with the matrix of this moment, and passed to the batch as a hint. The vertices are
  // filled in either way.
  const bool unseen = QuadBeyondClipVolume(targets.GetMatrix(kMatrixWorldViewProjection), p_corners, z);
  // Reserves room for one quad, whose four vertices must all be written below.
  auto* vertices = static_cast<Vertex24*>(batch.AllocQuads(p_texture, sizeof(Vertex24), 1, white, unseen));
  vertices[0] = {p_u0, p_v0, p_colours[0], p_corners[0], p_corners[1], z};
  vertices[1] = {p_u1, p_v0, p_colours[1], p_corners[2], p_corners[3], z};
  vertices[2] = {p_u1, p_v1, p_colours[2], p_corners[4], p_corners[5], z};
  vertices[3] = {p_u0, p_v1, p_colours[3], p_corners[6], p_corners[7], z};
  return true;
}

bool Graphics::IsSurfaceFormatSupported(uint32_t p_format) {
  // With no device to ask, a fixed set of format numbers is the answer.
  if (!m_device)
    return p_format == 6 || p_format == 9 || p_format == 10 || (p_format >= 12 && p_format <= 15);
  // A surface is drawn into, blended on and sampled as a 2D texture, so a format must offer all
  // four abilities together. A failed query counts as unsupported.
  constexpr uint32_t kNeeded =
      gal::kSupportTexture2D | gal::kSupportShaderSample | gal::kSupportRenderTarget | gal::kSupportBlendable;
  uint32_t support = 0;
  const gal::Result result = m_device->CheckFormatSupport(TextureFormatToDevice(p_format), &support);
  return result.Succeeded() && (support & kNeeded) == kNeeded;
}

bool Graphics::ReadPixel(int32_t p_x, int32_t p_y, uint32_t* out_value) {
  *out_value = 0;
  uint32_t format = 0;
  const std::vector<uint8_t> pixel = GrabScreenRect(p_x, p_y, 1, 1, &format);
  // An empty result, as for a point outside the screen, fails here, and so does a format with
  // fewer than 4 bytes a pixel. The output then stays 0.
  if (pixel.size() < 4) return false;
  // The first 4 bytes are taken as they lie in memory, so the channel order is that of the window
  // target's format.
  std::memcpy(out_value, pixel.data(), 4);
  return true;
}

}  // namespace graphics
