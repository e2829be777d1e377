// The OpenGL device's resources: buffers, textures and views; mapping, updating, copying,
// resolving and clearing them.
//
// Texture work binds on a scratch texture unit (kStageSlots), so the units the shaders sample
// keep what the draw path gave them; framebuffer work uses the read and scratch framebuffers and
// leaves the draw framebuffer to be re-bound at the next draw.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "runner/gal/gl/Gl_Device.h"
#include "runner/gal/gl/Gl_Queries.h"

namespace gal::gl {

namespace {

constexpr unsigned kScratchUnit = GL_TEXTURE0 + kStageSlots;

// Counts the levels down to 1x1 by halving the longer side. 640x480 runs 640, 320, 160, 80, 40,
// 20, 10, 5, 2, 1 and gives 10.
uint32_t FullChainLevels(uint32_t p_width, uint32_t p_height) {
  uint32_t levels = 1;
  for (uint32_t size = std::max(p_width, p_height); size > 1; size /= 2) ++levels;
  return levels;
}

// Turns GL's error state into a result and empties it. Running out of memory keeps its own code;
// other errors are reported as a bad argument.
Result GlErrorResult() {
  const GLenum error = TakeGlError();
  if (error == GL_NO_ERROR) return kOk;
  return error == GL_OUT_OF_MEMORY ? kOutOfMemory : kInvalidArg;
}

// The whole level when p_box is null, else p_box cut to the level.
Box ClipBox(const Box* p_box, uint32_t p_width, uint32_t p_height) {
  Box box{0, 0, 0, p_width, p_height, 1};
  if (p_box == nullptr) return box;
  // Left and top are cut first and then serve as the lower bound for right and bottom, so the box
  // never has a negative size. On a level 64 wide, 50..100 becomes 50..64, and 80..100 becomes the
  // empty 64..64.
  box.left = std::min(p_box->left, p_width);
  box.top = std::min(p_box->top, p_height);
  box.right = std::clamp(p_box->right, box.left, p_width);
  box.bottom = std::clamp(p_box->bottom, box.top, p_height);
  return box;
}

// Decides throughout this file whether a texture is attached, copied and viewed as depth and
// stencil or as colour.
bool IsDepthFormat(Format p_format) {
  return p_format == Format::R24G8Typeless || p_format == Format::D24UnormS8Uint ||
         p_format == Format::R24UnormX8Typeless;
}

// Sets both attachment points, with texture 0 on the one not used, because the framebuffer is
// shared and may still carry the other kind from its last use. BlitTexture uses it for the drawing
// side as well.
void AttachForReading(unsigned p_target_fbo, const GlTexture& p_texture, uint32_t p_level) {
  const bool depth = IsDepthFormat(p_texture.Desc().format);
  glFramebufferTexture2D(p_target_fbo, GL_COLOR_ATTACHMENT0, p_texture.Target(), depth ? 0 : p_texture.Name(),
                         static_cast<GLint>(p_level));
  glFramebufferTexture2D(p_target_fbo, GL_DEPTH_STENCIL_ATTACHMENT, p_texture.Target(),
                         depth ? p_texture.Name() : 0, static_cast<GLint>(p_level));
}

// How a level is allocated. Eight-bit RGBA levels are asked for unsized with a BGRA hint, so that
// a driver free to choose keeps them in BGRA order: Mesa's software rasteriser draws into, samples
// and copies BGRA texels on its fast paths (an empty frame costs about half). Texels read and
// written through GL are the same either way.
struct GlStorage {
  GLint internal_format;
  GLenum format;
};

GlStorage StorageOf(const GlFormat& p_format) {
  // This pair is used just for allocating the level with no data. Uploads and reads name the
  // format table's own format, and GL reorders the bytes between the two.
  if (p_format.internal_format == GL_RGBA8 && p_format.type == GL_UNSIGNED_BYTE) return {GL_RGBA, GL_BGRA};
  return {static_cast<GLint>(p_format.internal_format), p_format.format};
}

}  // namespace

// ---- Buffers ------------------------------------------------------------------------------

GlBuffer::~GlBuffer() {
  glDeleteBuffers(1, &m_name);
}

Made<Buffer> GlDevice::CreateBuffer(const BufferDesc& p_desc, const void* p_initial) {
  if (IsLost()) return {kDeviceRemoved, nullptr};
  const bool constant = (p_desc.bind_flags & kBindConstantBuffer) != 0;
  // Constant buffers must be a multiple of 16 bytes: 64 passes, 70 is refused. Staging is refused
  // for buffers altogether; only textures have a staging form here.
  if (p_desc.byte_width == 0 || p_desc.usage == Usage::Staging || (constant && p_desc.byte_width % 16 != 0)) {
    return {kInvalidArg, nullptr};
  }
  // A dynamic buffer is filled through Map, which writes, so one that the processor may not write
  // to is refused.
  if (p_desc.usage == Usage::Dynamic && (p_desc.cpu_access & kCpuAccessWrite) == 0)
    return {kInvalidArg, nullptr};
  GlName name = 0;
  glGenBuffers(1, &name);
  // The copy-write binding point is used for all buffer work here because draws don't read from
  // it; the vertex and index buffers bound for drawing stay as they are.
  glBindBuffer(GL_COPY_WRITE_BUFFER, name);
  // With a null p_initial GL allocates the storage and leaves its contents undefined.
  glBufferData(GL_COPY_WRITE_BUFFER, p_desc.byte_width, p_initial,
               p_desc.usage == Usage::Dynamic ? GL_STREAM_DRAW : GL_DYNAMIC_DRAW);
  const Result result = GlErrorResult();
  if (result.Failed()) {
    // No GlBuffer owns the name yet, so it has to be deleted by hand on this path.
    glDeleteBuffers(1, &name);
    return {result, nullptr};
  }
  return {kOk, std::make_unique<GlBuffer>(*this, p_desc, name)};
}

// ---- Textures -----------------------------------------------------------------------------

GlTexture::GlTexture(GlDevice& p_device, const Texture2DDesc& p_desc, GlName p_name, unsigned p_target)
    : GlChild(p_device), m_desc(p_desc), m_name(p_name), m_target(p_target) {
  // Only staging textures keep their texels in the program's own memory. The others live in GL
  // under m_name, and m_staging stays empty.
  if (!IsStaging()) return;
  m_staging.resize(m_desc.mip_levels);
  for (uint32_t level = 0; level < m_desc.mip_levels; ++level) {
    // Every level starts out zeroed and tightly packed; Map and the staging copies work out their
    // pitches with FormatRowPitch on the same basis.
    m_staging[level].assign(FormatLevelBytes(m_desc.format, LevelWidth(level), LevelHeight(level)), 0);
  }
}

GlTexture::~GlTexture() {
  // Staging textures are made with the name 0 and have nothing in GL to delete.
  if (m_name != 0) glDeleteTextures(1, &m_name);
}

uint32_t GlTexture::LevelWidth(uint32_t p_level) const {
  // Each level halves the size, rounded down and never below 1: a width of 5 gives 5, 2, 1, and
  // stays 1 while a greater height still goes on shrinking.
  return std::max(m_desc.width >> p_level, 1u);
}
uint32_t GlTexture::LevelHeight(uint32_t p_level) const {
  return std::max(m_desc.height >> p_level, 1u);
}

Made<Texture2D> GlDevice::CreateTexture2D(const Texture2DDesc& p_desc, const SubresourceData* p_initial) {
  if (IsLost()) return {kDeviceRemoved, nullptr};
  // Null means that the format has no counterpart in GL. MakeTexture and UploadLevel dereference
  // this lookup without a test, so they rely on this check.
  const GlFormat* format = GlFormatOf(p_desc.format);
  const uint32_t limit = static_cast<uint32_t>(std::min(m_caps.max_texture_size, 16384));
  if (format == nullptr || p_desc.width == 0 || p_desc.height == 0 || p_desc.width > limit ||
      p_desc.height > limit) {
    return {kInvalidArg, nullptr};
  }
  Texture2DDesc desc = p_desc;
  const uint32_t full_chain = FullChainLevels(desc.width, desc.height);
  // Zero asks for the full chain. The count is settled in a copy of the description, which the
  // texture keeps, so Desc() reports the real number and later level checks can trust it.
  desc.mip_levels = desc.mip_levels == 0 ? full_chain : desc.mip_levels;
  if (desc.mip_levels > full_chain || desc.sample_count == 0) return {kInvalidArg, nullptr};
  if (desc.sample_count > 1) {
    uint32_t levels = 0;
    const Result checked = CheckMultisampleQualityLevels(desc.format, desc.sample_count, &levels);
    // A multisample texture needs a sample count the device supports for its format, exactly one
    // level, and a usage other than staging.
    if (checked.Failed() || levels == 0 || desc.mip_levels != 1 || desc.usage == Usage::Staging) {
      return {kInvalidArg, nullptr};
    }
  }
  return MakeTexture(desc, p_initial);
}

// Expects a description already checked and with its level count filled in, as CreateTexture2D
// passes it. Staging textures return early, without any GL call.
Made<Texture2D> GlDevice::MakeTexture(const Texture2DDesc& p_desc, const SubresourceData* p_initial) {
  if (p_desc.usage == Usage::Staging) {
    auto texture = std::make_unique<GlTexture>(*this, p_desc, 0, GL_TEXTURE_2D);
    for (uint32_t level = 0; p_initial != nullptr && level < p_desc.mip_levels; ++level) {
      std::vector<uint8_t>& memory = texture->StagingLevel(level);
      const uint32_t pitch = FormatRowPitch(p_desc.format, texture->LevelWidth(level));
      // The number of rows comes from the level's size in bytes, not from its height. The lower
      // bound of 1 keeps a zero pitch from dividing by zero.
      const uint32_t rows = static_cast<uint32_t>(memory.size() / std::max(pitch, 1u));
      // Rows are copied one at a time since the caller's row_pitch may be wider than the tight
      // pitch of the staging memory.
      for (uint32_t row = 0; row < rows; ++row) {
        std::memcpy(memory.data() + row * pitch,
                    static_cast<const uint8_t*>(p_initial[level].data) + row * p_initial[level].row_pitch,
                    pitch);
      }
    }
    return {kOk, std::move(texture)};
  }
  const GlFormat& format = *GlFormatOf(p_desc.format);
  const bool multisampled = p_desc.sample_count > 1;
  const unsigned target = multisampled ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
  GlName name = 0;
  glGenTextures(1, &name);
  glActiveTexture(kScratchUnit);
  glBindTexture(target, name);
  // The object takes over the name before anything can fail, so an error return further down
  // deletes the GL texture along with it.
  auto texture = std::make_unique<GlTexture>(*this, p_desc, name, target);
  if (multisampled) {
    glTexImage2DMultisample(target, static_cast<GLsizei>(p_desc.sample_count), format.internal_format,
                            static_cast<GLsizei>(p_desc.width), static_cast<GLsizei>(p_desc.height), GL_TRUE);
  } else {
    // GL's default maximum level is 1000, and a texture whose chain stops short of the range is
    // incomplete and can't be sampled as intended. The range is therefore closed at the last level
    // that exists.
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(p_desc.mip_levels - 1));
    // Keeps the texture's record equal to what GL was just told; ApplyTextures compares against it
    // to decide whether to set the range again.
    texture->levels_max = p_desc.mip_levels - 1;
    for (uint32_t level = 0; level < p_desc.mip_levels; ++level) {
      const uint32_t width = texture->LevelWidth(level);
      const uint32_t height = texture->LevelHeight(level);
      // Compressed levels are allocated with real, zeroed blocks. For other formats the vector is
      // empty and unused.
      const std::vector<uint8_t> zeros(format.compressed ? FormatLevelBytes(p_desc.format, width, height)
                                                         : 0);
      if (format.compressed) {
        glCompressedTexImage2D(target, static_cast<GLint>(level), format.internal_format,
                               static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                               static_cast<GLsizei>(zeros.size()), zeros.data());
      } else {
        const GlStorage storage = StorageOf(format);
        // The null pointer allocates the level without filling it, so its texels are undefined
        // until an upload, a clear or a draw writes them.
        glTexImage2D(target, static_cast<GLint>(level), storage.internal_format, static_cast<GLsizei>(width),
                     static_cast<GLsizei>(height), 0, storage.format, format.type, nullptr);
      }
      // The initial data is optional per level: a null data pointer leaves that level as
      // allocated.
      if (p_initial != nullptr && p_initial[level].data != nullptr) {
        UploadLevel(*texture, level, Box{0, 0, 0, width, height, 1}, p_initial[level].data,
                    p_initial[level].row_pitch);
      }
    }
  }
  // One check after the loop covers the allocation and uploads of all levels.
  const Result result = GlErrorResult();
  if (result.Failed()) return {result, nullptr};
  return {kOk, std::move(texture)};
}

void GlDevice::UploadLevel(const GlTexture& p_texture, uint32_t p_level, const Box& p_box, const void* p_data,
                           uint32_t p_row_pitch) {
  const GlFormat& format = *GlFormatOf(p_texture.Desc().format);
  const GLsizei width = static_cast<GLsizei>(p_box.right - p_box.left);
  const GLsizei height = static_cast<GLsizei>(p_box.bottom - p_box.top);
  // An empty box, as ClipBox gives for one lying outside the level, ends here before any GL state
  // is touched.
  if (width == 0 || height == 0) return;
  glActiveTexture(kScratchUnit);
  glBindTexture(p_texture.Target(), p_texture.Name());
  if (format.compressed) {
    const uint32_t down = FormatBlockHeight(p_texture.Desc().format);
    // Compressed data is counted in rows of blocks, rounded up: with blocks 4 high, a height of 6
    // gives (6 + 3) / 4 = 2.
    const uint32_t rows = (static_cast<uint32_t>(height) + down - 1) / down;
    glCompressedTexSubImage2D(p_texture.Target(), static_cast<GLint>(p_level), static_cast<GLint>(p_box.left),
                              static_cast<GLint>(p_box.top), width, height, format.internal_format,
                              static_cast<GLsizei>(rows * p_row_pitch), p_data);
    return;
  }
  const uint32_t bytes_per_pixel = FormatBytesPerPixel(p_texture.Desc().format);
  std::vector<uint32_t> converted;
  if (format.depth_stencil) {
    // GL wants its own texel order: convert a tight copy.
    converted.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (GLsizei row = 0; row < height; ++row) {
      std::memcpy(converted.data() + static_cast<size_t>(row) * static_cast<size_t>(width),
                  static_cast<const uint8_t*>(p_data) + static_cast<size_t>(row) * p_row_pitch,
                  static_cast<size_t>(width) * 4);
    }
    DepthStencilToGl(converted.data(), converted.size());
    // From here on the upload reads the converted copy, whose rows are packed tightly at 4 bytes a
    // texel. converted is declared outside this block so that it still exists at the
    // glTexSubImage2D call.
    p_data = converted.data();
    p_row_pitch = static_cast<uint32_t>(width) * 4;
  }
  // GL wants the row length in texels: a pitch of 256 bytes at 4 bytes a texel gives 64, even if
  // the box is only 50 wide, and the 14 left over in each row are skipped.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(p_row_pitch / bytes_per_pixel));
  glTexSubImage2D(p_texture.Target(), static_cast<GLint>(p_level), static_cast<GLint>(p_box.left),
                  static_cast<GLint>(p_box.top), width, height, format.format, format.type, p_data);
  // The row length is global GL state. Left set, it would skew the next upload that counts on
  // tightly packed rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// ---- Views --------------------------------------------------------------------------------

namespace {

// A view of p_texture as p_desc asks, or false when the texture cannot be seen that way.
bool DescribeView(GlTexture& p_texture, const ViewDesc* p_desc, GlViewInfo* out_info) {
  const Texture2DDesc& desc = p_texture.Desc();
  // Staging textures have no GL name, so no view of them can be bound.
  if (p_texture.IsStaging()) return false;
  // Without a description the view takes the texture's own format and all its levels.
  GlViewInfo info{&p_texture, p_texture.Name(), p_texture.Target(), desc.format, 0, desc.mip_levels};
  if (p_desc != nullptr) {
    const bool multisampled = p_desc->dimension == ViewDimension::Texture2DMultisample;
    // The view's dimension must agree with the texture being multisampled or not, and its first
    // level must exist. That check also keeps the subtraction below from wrapping.
    if (multisampled != (desc.sample_count > 1) || p_desc->most_detailed_mip >= desc.mip_levels) return false;
    info.format = p_desc->format == Format::Unknown ? desc.format : p_desc->format;
    info.base_level = p_desc->most_detailed_mip;
    // A request for more levels than remain is cut: with 5 levels in the texture, a view from
    // level 2 that asks for 10 gets 3.
    info.level_count = std::min(p_desc->mip_levels, desc.mip_levels - info.base_level);
  }
  // A depth texture can't be seen as colour or the other way round, since attaching, reading and
  // clearing all choose their path by this distinction.
  if (IsDepthFormat(info.format) != IsDepthFormat(desc.format)) return false;
  *out_info = info;
  return true;
}

}  // namespace

Made<ShaderResourceView> GlDevice::CreateShaderResourceView(Texture2D& p_texture, const ViewDesc* p_desc) {
  if (IsLost()) return {kDeviceRemoved, nullptr};
  GlViewInfo info;
  auto& texture = static_cast<GlTexture&>(p_texture);
  // The texture must have been created for this kind of use. The same two tests open the other
  // view functions, which add one on the format.
  if ((texture.Desc().bind_flags & kBindShaderResource) == 0 || !DescribeView(texture, p_desc, &info)) {
    return {kInvalidArg, nullptr};
  }
  return {kOk, std::make_unique<GlShaderResourceView>(*this, info)};
}

Made<RenderTargetView> GlDevice::CreateRenderTargetView(Texture2D& p_texture, const ViewDesc* p_desc) {
  if (IsLost()) return {kDeviceRemoved, nullptr};
  GlViewInfo info;
  auto& texture = static_cast<GlTexture&>(p_texture);
  // The format test comes last because DescribeView fills in info.format; a depth format can't be
  // a colour target.
  if ((texture.Desc().bind_flags & kBindRenderTarget) == 0 || !DescribeView(texture, p_desc, &info) ||
      IsDepthFormat(info.format)) {
    return {kInvalidArg, nullptr};
  }
  return {kOk, std::make_unique<GlRenderTargetView>(*this, info)};
}

Made<DepthStencilView> GlDevice::CreateDepthStencilView(Texture2D& p_texture, const ViewDesc* p_desc) {
  if (IsLost()) return {kDeviceRemoved, nullptr};
  GlViewInfo info;
  auto& texture = static_cast<GlTexture&>(p_texture);
  // The mirror of the render target case: the view's format has to be a depth format.
  if ((texture.Desc().bind_flags & kBindDepthStencil) == 0 || !DescribeView(texture, p_desc, &info) ||
      !IsDepthFormat(info.format)) {
    return {kInvalidArg, nullptr};
  }
  return {kOk, std::make_unique<GlDepthStencilView>(*this, info)};
}

// ---- Mapping, updating, copying -----------------------------------------------------------

Result GlDevice::Map(Resource& p_resource, uint32_t p_subresource, MapType p_type,
                     MappedSubresource* out_mapped) {
  *out_mapped = MappedSubresource{};
  if (IsLost()) return kDeviceRemoved;
  if (auto* buffer = dynamic_cast<GlBuffer*>(&p_resource)) {
    const bool discard = p_type == MapType::WriteDiscard;
    // Buffers can be mapped for writing only, by discard or by no-overwrite, and only when
    // dynamic; any other map type is refused.
    if (buffer->Desc().usage != Usage::Dynamic || (!discard && p_type != MapType::WriteNoOverwrite))
      return kInvalidArg;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->Name());
    // A discard orphans the storage: draws still in flight keep the old one, and the new one is
    // mapped without waiting for them. Without a discard the caller writes only where no draw
    // in flight reads, so neither map ever waits on the device.
    if (discard) glBufferData(GL_COPY_WRITE_BUFFER, buffer->Desc().byte_width, nullptr, GL_STREAM_DRAW);
    // Unsynchronized tells GL not to wait for draws that use the buffer. Invalidating is added for
    // a discard alone, because a no-overwrite map must keep the data that earlier draws still
    // read.
    const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                              (discard ? GL_MAP_INVALIDATE_BUFFER_BIT : GLbitfield{0});
    out_mapped->data = glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, buffer->Desc().byte_width, access);
    out_mapped->row_pitch = buffer->Desc().byte_width;
    // On failure data is null and the caller gets kFail, with no mapping to undo.
    return out_mapped->data != nullptr ? kOk : kFail;
  }
  auto& texture = static_cast<GlTexture&>(p_resource);
  // Textures not in staging can't be mapped; their texels are read by copying them into a staging
  // texture first.
  if (!texture.IsStaging() || p_subresource >= texture.Desc().mip_levels) return kInvalidArg;
  NoteMap(texture, p_type);
  // The caller gets the staging memory itself, not a copy, so what it writes is there at once and
  // Unmap has nothing to do for textures. The pointer is good for as long as the texture lives.
  out_mapped->data = texture.StagingLevel(p_subresource).data();
  out_mapped->row_pitch = FormatRowPitch(texture.Desc().format, texture.LevelWidth(p_subresource));
  out_mapped->depth_pitch = static_cast<uint32_t>(texture.StagingLevel(p_subresource).size());
  return kOk;
}

void GlDevice::Unmap(Resource& p_resource, uint32_t p_subresource) {
  if (IsLost()) return;
  if (auto* buffer = dynamic_cast<GlBuffer*>(&p_resource)) {
    // The buffer is bound again because other buffer work may have used this binding point since
    // Map, and glUnmapBuffer acts on whatever is bound there.
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->Name());
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
  }
  (void)p_subresource;
}

void GlDevice::UpdateSubresource(Resource& p_resource, uint32_t p_subresource, const Box* p_box,
                                 const void* p_data, uint32_t p_row_pitch) {
  if (IsLost() || p_data == nullptr) return;
  if (auto* buffer = dynamic_cast<GlBuffer*>(&p_resource)) {
    // Dynamic buffers are written through Map instead; this path serves the default usage alone.
    if (buffer->Desc().usage != Usage::Default) return;
    // A buffer is treated as one row of bytes, so left and right are byte offsets: a box of 16..48
    // writes 32 bytes at 16. p_data points to the first byte of the box, not of the buffer, and a
    // null box means all of it.
    const Box box = ClipBox(p_box, buffer->Desc().byte_width, 1);
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->Name());
    glBufferSubData(GL_COPY_WRITE_BUFFER, box.left, box.right - box.left, p_data);
    return;
  }
  auto& texture = static_cast<GlTexture&>(p_resource);
  if (texture.IsStaging() || texture.Desc().sample_count > 1 || p_subresource >= texture.Desc().mip_levels)
    return;
  // If the window or the window copy currently stands in for this texture, that arrangement ends
  // first, since the upload goes to the texture object and not to the window.
  if (OnWindow(texture)) LeaveWindow();
  if (IsWindowCopy(texture)) LeaveWindowCopy();
  // A clear still held must reach GL before the new texels. Given later, at the texture's next
  // use, it would wipe them out.
  GiveHeldClear(texture);
  const Box box = ClipBox(p_box, texture.LevelWidth(p_subresource), texture.LevelHeight(p_subresource));
  // Whole means that nothing of the old contents survives, so a texture with further levels
  // doesn't count even when the box covers one of them.
  const bool whole = box.left == 0 && box.top == 0 && box.right == texture.LevelWidth(p_subresource) &&
                     box.bottom == texture.LevelHeight(p_subresource) && texture.Desc().mip_levels == 1;
  NoteUpload(texture, whole);
  UploadLevel(texture, p_subresource, box, p_data, p_row_pitch);
}

void GlDevice::BindReadTexture(const GlTexture& p_texture, uint32_t p_level) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_read_fbo);
  AttachForReading(GL_READ_FRAMEBUFFER, p_texture, p_level);
  // A depth texture leaves the colour attachment empty, and a read buffer naming an empty
  // attachment can make the framebuffer incomplete, hence GL_NONE.
  glReadBuffer(IsDepthFormat(p_texture.Desc().format) ? GL_NONE : GL_COLOR_ATTACHMENT0);
}

void GlDevice::ReadTexels(const GlTexture& p_texture, uint32_t p_level, const Box& p_box, uint8_t* p_out,
                          uint32_t p_row_pitch) {
  const GlFormat& format = *GlFormatOf(p_texture.Desc().format);
  const GLsizei width = static_cast<GLsizei>(p_box.right - p_box.left);
  const GLsizei height = static_cast<GLsizei>(p_box.bottom - p_box.top);
  // glReadPixels can't return compressed blocks, so p_out is left untouched for those formats.
  if (width == 0 || height == 0 || format.compressed) return;
  BindReadTexture(p_texture, p_level);
  const uint32_t bytes_per_pixel = FormatBytesPerPixel(p_texture.Desc().format);
  // Makes GL place its rows p_row_pitch apart, so that a narrow box lands correctly inside a wider
  // staging level. The value is in texels and is put back to 0 after the read.
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(p_row_pitch / bytes_per_pixel));
  glReadPixels(static_cast<GLint>(p_box.left), static_cast<GLint>(p_box.top), width, height, format.format,
               format.type, p_out);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  if (!format.depth_stencil) return;
  // GL delivered depth and stencil in its own packing, so the texels are converted in place. Going
  // row by row confines this to the box and leaves the rest of each destination row alone.
  for (GLsizei row = 0; row < height; ++row) {
    auto* texels = reinterpret_cast<uint32_t*>(p_out + static_cast<size_t>(row) * p_row_pitch);
    DepthStencilFromGl(texels, static_cast<size_t>(width));
  }
}

// The box must already be cut to both levels, as CopySubresourceRegion does; nothing is checked
// here. Both textures share one format, so one texel size serves source and destination.
void GlDevice::CopyIntoStaging(GlTexture& p_dst, uint32_t p_dst_level, uint32_t p_x, uint32_t p_y,
                               Resource& p_src, uint32_t p_src_level, const Box& p_box) {
  auto& source = static_cast<GlTexture&>(p_src);
  const uint32_t pitch = FormatRowPitch(p_dst.Desc().format, p_dst.LevelWidth(p_dst_level));
  const uint32_t bytes_per_pixel = FormatBytesPerPixel(p_dst.Desc().format);
  uint8_t* out =
      p_dst.StagingLevel(p_dst_level).data() + static_cast<size_t>(p_y) * pitch + p_x * bytes_per_pixel;
  // Between two staging textures this is a plain memory copy without GL. The pitches may differ
  // because the levels may have different widths, so each side steps by its own.
  if (source.IsStaging()) {
    const uint32_t source_pitch = FormatRowPitch(source.Desc().format, source.LevelWidth(p_src_level));
    const uint8_t* in = source.StagingLevel(p_src_level).data() +
                        static_cast<size_t>(p_box.top) * source_pitch + p_box.left * bytes_per_pixel;
    for (uint32_t row = 0; row < p_box.bottom - p_box.top; ++row) {
      std::memcpy(out + row * pitch, in + row * source_pitch, (p_box.right - p_box.left) * bytes_per_pixel);
    }
    return;
  }
  ReadTexels(source, p_src_level, p_box, out, pitch);
}

void GlDevice::CopyFromStaging(GlTexture& p_dst, uint32_t p_dst_level, uint32_t p_x, uint32_t p_y,
                               GlTexture& p_src, uint32_t p_src_level, const Box& p_box) {
  const uint32_t pitch = FormatRowPitch(p_src.Desc().format, p_src.LevelWidth(p_src_level));
  const uint32_t bytes_per_pixel = FormatBytesPerPixel(p_src.Desc().format);
  const uint8_t* in = p_src.StagingLevel(p_src_level).data() + static_cast<size_t>(p_box.top) * pitch +
                      p_box.left * bytes_per_pixel;
  // The box keeps its size and moves to the destination corner: a source box 10..30 by 0..8 placed
  // at 100, 50 becomes 100..120 by 50..58.
  const Box target{p_x, p_y, 0, p_x + (p_box.right - p_box.left), p_y + (p_box.bottom - p_box.top), 1};
  // The source pitch goes along, so UploadLevel can step over the texels of each row that lie
  // outside the box.
  UploadLevel(p_dst, p_dst_level, target, in, pitch);
}

void GlDevice::BlitTexture(GlTexture& p_dst, uint32_t p_dst_level, uint32_t p_x, uint32_t p_y,
                           GlTexture& p_src, uint32_t p_src_level, const Box& p_box) {
  BindReadTexture(p_src, p_src_level);
  // The scratch framebuffer keeps the attachments of m_draw_fbo intact, but it does displace the
  // drawing binding, which is why the framebuffer is marked dirty at the end.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratch_fbo);
  AttachForReading(GL_DRAW_FRAMEBUFFER, p_dst, p_dst_level);
  glDrawBuffer(IsDepthFormat(p_dst.Desc().format) ? GL_NONE : GL_COLOR_ATTACHMENT0);
  // Depth and stencil always travel together, in keeping with the combined attachment that
  // AttachForReading sets.
  const GLbitfield mask = IsDepthFormat(p_dst.Desc().format) ? (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)
                                                             : GL_COLOR_BUFFER_BIT;
  const GLint width = static_cast<GLint>(p_box.right - p_box.left);
  const GLint height = static_cast<GLint>(p_box.bottom - p_box.top);
  // Blits are cut to the scissor rectangle in GL, so the one left over from the last draw would
  // clip the copy. The test is enabled again afterwards because the draw path expects it on.
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(static_cast<GLint>(p_box.left), static_cast<GLint>(p_box.top),
                    static_cast<GLint>(p_box.right), static_cast<GLint>(p_box.bottom),
                    static_cast<GLint>(p_x), static_cast<GLint>(p_y), static_cast<GLint>(p_x) + width,
                    static_cast<GLint>(p_y) + height, mask, GL_NEAREST);
  glEnable(GL_SCISSOR_TEST);
  m_dirty.framebuffer = true;
}

// The window's rows run bottom-up: the rectangle lands turned over, the picture upright.
void GlDevice::BlitToWindow(uint32_t p_x, uint32_t p_y, GlTexture& p_src, uint32_t p_src_level,
                            const Box& p_box) {
  BindReadTexture(p_src, p_src_level);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  const GLint width = static_cast<GLint>(p_box.right - p_box.left);
  const GLint height = static_cast<GLint>(p_box.bottom - p_box.top);
  // WindowRow gives the lowest window row of the rectangle, counted GL's way from the bottom.
  const GLint bottom = WindowRow(static_cast<int32_t>(p_y), height);
  glDisable(GL_SCISSOR_TEST);
  // The two destination rows are passed in reverse, bottom + height first, which makes GL mirror
  // the blit: the first source row lands at the top of the rectangle.
  glBlitFramebuffer(static_cast<GLint>(p_box.left), static_cast<GLint>(p_box.top),
                    static_cast<GLint>(p_box.right), static_cast<GLint>(p_box.bottom),
                    static_cast<GLint>(p_x), bottom + height, static_cast<GLint>(p_x) + width, bottom,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glEnable(GL_SCISSOR_TEST);
  m_dirty.framebuffer = true;
}

void GlDevice::CopySubresourceRegion(Resource& p_dst, uint32_t p_dst_sub, uint32_t p_x, uint32_t p_y,
                                     Resource& p_src, uint32_t p_src_sub, const Box* p_box) {
  if (IsLost()) return;
  auto* destination = dynamic_cast<GlTexture*>(&p_dst);
  auto* source = dynamic_cast<GlTexture*>(&p_src);
  // Only copies between textures are carried out; if either side is a buffer, nothing happens.
  if (destination == nullptr || source == nullptr) return;
  const Format format = source->Desc().format;
  // Formats that differ just in the order of red and blue may be copied between two GL textures,
  // because a blit transfers channels by meaning and reorders the bytes. The staging paths move
  // raw bytes, so they need equal formats.
  const bool reordered = FormatsSwapRedBlue(destination->Desc().format, format) &&
                         !destination->IsStaging() && !source->IsStaging();
  if (destination->Desc().format != format && !reordered) return;
  if (p_dst_sub >= destination->Desc().mip_levels || p_src_sub >= source->Desc().mip_levels) return;
  // Compressed texels can be uploaded from staging but neither blitted nor read back here, so
  // staging to texture is the one direction let through.
  if (FormatBlockBytes(format) != 0 && (destination->IsStaging() || !source->IsStaging())) return;
  Box box = ClipBox(p_box, source->LevelWidth(p_src_sub), source->LevelHeight(p_src_sub));
  const uint32_t dst_width = destination->LevelWidth(p_dst_sub);
  const uint32_t dst_height = destination->LevelHeight(p_dst_sub);
  // Turns away a corner outside the destination, which also keeps the unsigned subtractions below
  // from wrapping.
  if (p_x >= dst_width || p_y >= dst_height) return;
  // Cuts the box so that it fits from p_x to the edge: a 64-wide box placed at 40 in a level 100
  // wide keeps 60 columns. Texels are never scaled, so the box shrinks on the source side.
  box.right = std::min(box.right, box.left + (dst_width - p_x));
  box.bottom = std::min(box.bottom, box.top + (dst_height - p_y));
  const bool whole =
      p_x == 0 && p_y == 0 && box.right - box.left == dst_width && box.bottom - box.top == dst_height;
  // NoteCopy is told whether the copy replaces the entire destination, and a true result means
  // that there is nothing left to do here.
  if (NoteCopy(*destination, *source, whole && destination->Desc().mip_levels == 1)) return;
  // Into the window straight from a texture; anything else needs the back buffer's own texture.
  const bool to_window = OnWindow(*destination) && !source->IsStaging() && !IsDepthFormat(format);
  // The window copy is one level of the window's size: a whole copy of it onto the window is all of it.
  if (to_window && whole && IsWindowCopy(*source)) {
    GiveHeldClear(*source);  // on the window, which holds the rest already
    // The copy covers this level completely, so a clear still held for it has no visible effect
    // and can be forgotten.
    DropHeldClear(*destination, p_dst_sub);
    return;
  }
  // A copy over the whole of the texture the window holds needs none of the window's pixels.
  if (IsWindowCopy(*destination) && source != destination && whole) m_copy_lags = false;
  // Runs after m_copy_lags was settled above, so that a copy about to be overwritten entirely
  // isn't marked as lagging when the window copy is left.
  if (IsWindowCopy(*source) || IsWindowCopy(*destination) || OnWindow(*destination)) LeaveWindowCopy();
  // Reading from the window's texture, or writing to it in a way the window blit can't do, needs
  // the texels in the texture itself.
  if (OnWindow(*source) || (OnWindow(*destination) && !to_window)) LeaveWindow();
  // The source must show its cleared contents before it is read.
  GiveHeldClear(*source);
  // A clear of a level that is about to be covered completely is dropped instead of carried out.
  // For a partial copy, or a clear of another level, it has to be given first, since part of its
  // result remains visible.
  if (whole && destination->pending.level == p_dst_sub) {
    DropHeldClear(*destination, p_dst_sub);
  } else {
    GiveHeldClear(*destination);
  }
  if (destination->IsStaging()) {
    CopyIntoStaging(*destination, p_dst_sub, p_x, p_y, *source, p_src_sub, box);
  } else if (source->IsStaging()) {
    CopyFromStaging(*destination, p_dst_sub, p_x, p_y, *source, p_src_sub, box);
  } else if (to_window && OnWindow(*destination)) {
    BlitToWindow(p_x, p_y, *source, p_src_sub, box);
    // After a whole copy the window and the source show the same picture, so the source can be
    // treated as the window copy from here on.
    if (whole) EnterWindowCopy(*source);
  } else {
    BlitTexture(*destination, p_dst_sub, p_x, p_y, *source, p_src_sub, box);
  }
}

void GlDevice::CopyResource(Resource& p_dst, Resource& p_src) {
  auto* destination = dynamic_cast<GlTexture*>(&p_dst);
  auto* source = dynamic_cast<GlTexture*>(&p_src);
  if (destination == nullptr || source == nullptr) return;
  // Textures with different level counts are copied as far as both have levels. Each level goes
  // through CopySubresourceRegion with a null box, so its format checks and clipping apply.
  const uint32_t levels = std::min(destination->Desc().mip_levels, source->Desc().mip_levels);
  for (uint32_t level = 0; level < levels; ++level)
    CopySubresourceRegion(p_dst, level, 0, 0, p_src, level, nullptr);
}

void GlDevice::ResolveSubresource(Texture2D& p_dst, Texture2D& p_src) {
  if (IsLost()) return;
  auto& destination = static_cast<GlTexture&>(p_dst);
  auto& source = static_cast<GlTexture&>(p_src);
  // The false says that the resolve doesn't count as replacing the whole destination, whatever the
  // sizes are.
  if (destination.IsStaging() || source.IsStaging() || NoteCopy(destination, source, false)) return;
  if (OnWindow(destination) || OnWindow(source)) LeaveWindow();
  if (IsWindowCopy(destination) || IsWindowCopy(source)) LeaveWindowCopy();
  // Both clears are given outright, the destination's too, because the box may cover only part of
  // it.
  GiveHeldClear(source);
  GiveHeldClear(destination);
  const Box box{0,
                0,
                0,
                std::min(destination.Desc().width, source.Desc().width),
                std::min(destination.Desc().height, source.Desc().height),
                1};
  // The averaging of samples is done by the blit itself: GL resolves when the source framebuffer
  // is multisampled and the destination isn't.
  BlitTexture(destination, 0, 0, 0, source, 0, box);
}

// ---- Clearing -----------------------------------------------------------------------------

// A clear is held on its texture and given to GL at the texture's next use (see Gl_Internal.h);
// a later clear of the same level replaces the colour, and the depth or stencil it clears.
void GlDevice::ClearRenderTargetView(RenderTargetView& p_view, const float p_rgba[4]) {
  if (IsLost()) return;
  const GlViewInfo& view = static_cast<GlRenderTargetView&>(p_view).info;
  GlPendingClear& pending = view.owner->pending;
  // A texture holds one clear for one level. If another level's clear is waiting, it is carried
  // out now so that the new one doesn't overwrite it.
  if (pending.Any() && pending.level != view.base_level) GiveHeldClear(*view.owner);
  NoteClear(*view.owner, view.owner->Desc().mip_levels == 1);
  // Only the colour part is touched here, and the level is written last, after the old one has
  // been compared above.
  pending.colour = true;
  std::copy_n(p_rgba, 4, pending.rgba);
  pending.level = view.base_level;
}

void GlDevice::ClearDepthStencilView(DepthStencilView& p_view, uint32_t p_flags, float p_depth,
                                     uint8_t p_stencil) {
  // Unknown flag bits are removed, so a call that asks for neither depth nor stencil returns
  // without disturbing a held clear.
  p_flags &= kClearDepth | kClearStencil;
  if (IsLost() || p_flags == 0) return;
  const GlViewInfo& view = static_cast<GlDepthStencilView&>(p_view).info;
  GlPendingClear& pending = view.owner->pending;
  if (pending.Any() && pending.level != view.base_level) GiveHeldClear(*view.owner);
  // The clear counts as replacing the whole texture only if it takes both depth and stencil and
  // there is a single level; clearing depth alone leaves the old stencil behind.
  NoteClear(*view.owner, view.owner->Desc().mip_levels == 1 && p_flags == (kClearDepth | kClearStencil));
  // Flags add up: a depth clear to 1 followed by a stencil clear to 0 ends as one clear of both,
  // with each value kept from its own call.
  pending.depth_flags |= p_flags;
  if ((p_flags & kClearDepth) != 0) pending.depth = p_depth;
  if ((p_flags & kClearStencil) != 0) pending.stencil = p_stencil;
  pending.level = view.base_level;
}

void GlDevice::GiveHeldClear(GlTexture& p_texture) {
  if (!p_texture.pending.Any()) return;
  const GlPendingClear pending = p_texture.pending;
  // The held clear is copied and reset before it is carried out, so that anything reached from the
  // calls below which asks for this texture's clear again finds none.
  p_texture.pending = GlPendingClear{};
  if (pending.colour) ClearColourNow(p_texture, pending.level, pending.rgba);
  if (pending.depth_flags != 0) ClearDepthNow(p_texture, pending);
}

// Forgets a clear without carrying it out. Callers must be about to overwrite all of the level, or
// the old contents would show; a clear held for another level stays.
void GlDevice::DropHeldClear(GlTexture& p_texture, uint32_t p_level) {
  if (p_texture.pending.level == p_level) p_texture.pending = GlPendingClear{};
}

void GlDevice::ClearColourNow(const GlTexture& p_texture, uint32_t p_level, const float p_rgba[4]) {
  // A clear of the window's own texture goes to the window, so another texture can't go on being
  // represented by those pixels.
  if (OnWindow(p_texture)) LeaveWindowCopy();
  // The clear of a window copy reaches just the window, and the flag records that the texture
  // itself now lags behind. It stays set if it was already.
  m_copy_lags = m_copy_lags || IsWindowCopy(p_texture);
  const bool on_window = OnWindow(p_texture) || IsWindowCopy(p_texture);
  if (on_window) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  } else {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratch_fbo);
    // The scratch framebuffer may still carry depth from a blit or a depth clear. Left attached, a
    // texture of a different kind, such as a multisampled one, could make it incomplete.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, p_texture.Target(), p_texture.Name(),
                           static_cast<GLint>(p_level));
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
  }
  // GL applies both the scissor rectangle and the colour mask to clears, so each is opened here to
  // reach every pixel and channel.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (on_window) {
    // Mesa's software rasteriser leaves the window of an offscreen surface as it was on
    // glClearBufferfv; the classic clear reaches it.
    glClearColor(p_rgba[0], p_rgba[1], p_rgba[2], p_rgba[3]);
    glClear(GL_COLOR_BUFFER_BIT);
  } else {
    glClearBufferfv(GL_COLOR, 0, p_rgba);
  }
  glEnable(GL_SCISSOR_TEST);
  // The binding, and the colour mask set above, no longer match what the draw path last applied,
  // so the next draw sets both again.
  m_dirty.framebuffer = true;
  m_dirty.states = true;
}

void GlDevice::ClearDepthNow(const GlTexture& p_texture, const GlPendingClear& p_clear) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratch_fbo);
  // Takes off the colour texture left by a blit or colour clear, so that only the depth texture
  // decides whether the framebuffer is complete.
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, p_texture.Target(),
                         p_texture.Name(), static_cast<GLint>(p_clear.level));
  glDrawBuffer(GL_NONE);
  glDisable(GL_SCISSOR_TEST);
  // Clears obey the depth and stencil write masks, so both are opened; the states are marked dirty
  // below to have the draw's own masks put back.
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  const GLint stencil = p_clear.stencil;
  const bool depth = (p_clear.depth_flags & kClearDepth) != 0;
  const bool stencil_too = (p_clear.depth_flags & kClearStencil) != 0;
  // The combined call clears both parts at once. The other two leave the part not asked for as it
  // was, which a depth-only or stencil-only clear promises.
  if (depth && stencil_too) {
    glClearBufferfi(GL_DEPTH_STENCIL, 0, p_clear.depth, stencil);
  } else if (depth) {
    glClearBufferfv(GL_DEPTH, 0, &p_clear.depth);
  } else {
    glClearBufferiv(GL_STENCIL, 0, &stencil);
  }
  glEnable(GL_SCISSOR_TEST);
  m_dirty.framebuffer = true;
  m_dirty.states = true;
}

}  // namespace gal::gl
