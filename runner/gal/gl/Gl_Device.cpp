// The OpenGL device: life cycle, identity, the binding setters and the state objects.
#include "runner/gal/gl/Gl_Device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "runner/platform/Window_System.h"

namespace gal::gl {

namespace {

unsigned GlWrap(TextureAddress p_address) {
  switch (p_address) {
    case TextureAddress::Wrap:
      return GL_REPEAT;
    case TextureAddress::Mirror:
      return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp:
      return GL_CLAMP_TO_EDGE;
    case TextureAddress::Border:
      return GL_CLAMP_TO_BORDER;
    case TextureAddress::MirrorOnce:
      return GL_MIRRORED_REPEAT;
  }
  return GL_CLAMP_TO_EDGE;
}

// Bit 0x10 asks for linear minification and bit 0x1 for blending between mip levels: 0x14 gives
// GL_LINEAR_MIPMAP_NEAREST, 0x15 GL_LINEAR_MIPMAP_LINEAR. Bit 0x4, magnification, is read by
// CreateSamplerState.
unsigned GlMinFilter(uint32_t p_filter) {
  const bool min_linear = (p_filter & 0x10) != 0;
  const bool mip_linear = (p_filter & 0x1) != 0;
  if (min_linear) return mip_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
  return mip_linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
}

// Unchecked: the object must have been made by this backend. Null stays null, which is how a slot
// is emptied.
template <class Wanted, class Given>
Wanted* Downcast(Given* p_object) {
  return static_cast<Wanted*>(p_object);
}

// Records p_given in p_slots from p_first on (those past the last slot are ignored); true when a
// slot changed, so that setting the same bindings again costs no re-application.
template <class Wanted, class Given>
bool SetSlots(Wanted* (&p_slots)[kStageSlots], uint32_t p_first, std::span<Given* const> p_given) {
  bool changed = false;
  // Slots outside the given range keep their objects: three objects from slot 2 on touch slots 2,
  // 3 and 4 at most.
  for (size_t i = 0; i < p_given.size() && p_first + i < kStageSlots; ++i) {
    Wanted* object = Downcast<Wanted>(p_given[i]);
    // The comparison has to come before the store below, or no change would ever be seen.
    changed |= p_slots[p_first + i] != object;
    p_slots[p_first + i] = object;
  }
  return changed;
}

}  // namespace

// The context must already be current: ReadAdapterInfo in the initialiser list may query GL, and
// the body makes GL objects.
GlDevice::GlDevice(platform::PlatformWindow& p_window, void* p_context, const GlCapabilities& p_caps)
    : m_window(p_window),
      m_context(p_context),
      m_caps(p_caps),
      m_adapter(ReadAdapterInfo(p_caps, kDrmDevices)) {
  glGenVertexArrays(1, &m_vao);
  glBindVertexArray(m_vao);
  glGenFramebuffers(1, &m_draw_fbo);
  glGenFramebuffers(1, &m_read_fbo);
  glGenFramebuffers(1, &m_scratch_fbo);
  glGenSamplers(1, &m_default_sampler);
  // A new GL sampler repeats and picks the nearest texel when minifying, so the platform's default
  // of linear filtering and clamping is set explicitly.
  glSamplerParameteri(m_default_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glSamplerParameteri(m_default_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(m_default_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(m_default_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Gives GL the layer's conventions: row 0 at the top and clip depth from 0 to 1. SetWindowOrigin
  // changes the origin for drawing on the window.
  if (m_caps.clip_control) glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // GL starts with rows aligned to 4 bytes; a row of three R8 texels would then be taken as 4
  // bytes long instead of 3.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glEnable(GL_SCISSOR_TEST);  // the rasterizer state's switch is applied as a full-target rectangle
  // Done last, because from here on the window may call SurfaceGoing, which needs the members and
  // GL names above.
  m_window.SurfaceUser().Install(*this);
}

// The window lets go of the device first, so that it cannot call SurfaceGoing on one half torn
// down. Objects the device made must be gone by now, since GlChild's destructor calls Unbind on
// it.
GlDevice::~GlDevice() {
  // Another device made on the window since stays installed.
  if (&m_window.SurfaceUser().Get() == static_cast<platform::GlSurfaceUser*>(this))
    m_window.SurfaceUser().Remove();
  for (auto& [pair, program] : m_programs) glDeleteProgram(program);
  glDeleteSamplers(1, &m_default_sampler);
  glDeleteFramebuffers(1, &m_scratch_fbo);
  glDeleteFramebuffers(1, &m_read_fbo);
  glDeleteFramebuffers(1, &m_draw_fbo);
  glDeleteVertexArrays(1, &m_vao);
  // The context goes last: the deletions above need it.
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

bool GlDevice::HasFeature(Feature p_feature) const {
  switch (p_feature) {
    case Feature::ClipControl:
      return m_caps.clip_control;
    case Feature::MultisampleTargets:
      // A limit of 1 means single-sampled textures only.
      return m_caps.max_samples > 1;
    case Feature::TexelsOnDemand:
      return false;  // the driver samples a texture's texels in every draw
  }
  return false;
}

// A reason that is no failure, such as kOk or kFalse, becomes kDeviceRemoved; storing kOk would
// leave IsLost false.
void GlDevice::SimulateDeviceRemoved(Result p_reason) {
  m_removed_reason = p_reason.Failed() ? p_reason : kDeviceRemoved;
}

const GlFormat* GlDevice::GlFormatOf(gal::Format p_format) const {
  return FindGlFormat(p_format, m_caps.compression);
}

// Drops every recorded binding of a departing object. Only a hit costs a full re-application;
// the vertex-input cache is forgotten when it names the object, since a new object may reuse
// its address or its GL name.
void GlDevice::Unbind(const void* p_object) {
  GlBindings& b = m_bind;
  bool hit = false;
  // Compares addresses only and never looks into the object, whose derived part is already
  // destroyed when GlChild's destructor calls Unbind.
  auto drop = [p_object, &hit](auto*& p_slot) {
    if (static_cast<const void*>(p_slot) != p_object) return;
    p_slot = nullptr;
    hit = true;
  };
  drop(b.layout);
  drop(b.vertex_buffer);
  // Must precede the drop of index_buffer, which would clear the pointer compared here.
  if (static_cast<const void*>(b.index_buffer) == p_object) m_element_buffer = 0;  // its name may come back
  drop(b.index_buffer);
  drop(b.vertex_shader);
  drop(b.pixel_shader);
  for (uint32_t i = 0; i < kStageSlots; ++i) {
    drop(b.vertex_blocks[i]);
    drop(b.pixel_blocks[i]);
    drop(b.views[i]);
    drop(b.samplers[i]);
  }
  for (GlRenderTargetView*& target : b.targets) drop(target);
  drop(b.depth);
  drop(b.blend);
  drop(b.depth_stencil);
  drop(b.rasterizer);
  if (p_object == static_cast<const void*>(m_window_texture)) {
    LeaveWindowCopy();  // the window holds nothing for anyone from now on
    m_window_texture = nullptr;
    hit = true;
  }
  // No pixels are fetched back from the window, as the texture that would take them is going.
  if (p_object == static_cast<const void*>(m_window_copy)) {
    m_window_copy = nullptr;
    hit = true;
  }
  // Tested apart from the slots, because the cache describes an earlier draw and may name an
  // object that is no longer bound. Its entries describe one setup, so a match on one clears them
  // together.
  if (p_object == m_input_layout || p_object == m_input_shader || p_object == m_input_buffer_object) {
    m_input_layout = nullptr;
    m_input_shader = nullptr;
    m_input_buffer_object = nullptr;
    m_input_buffer = 0;
  }
  // A texture or sampler that goes frees its GL name for reuse: its units are given again.
  for (GlUnitBinding& unit : m_units) {
    if (unit.owner == p_object || unit.sampler == p_object) unit = GlUnitBinding{};
  }
  if (hit) MarkAllDirty();
}

// A shader has one program for each partner it was drawn with, so several may go. Left in the map,
// they would be found again by a new shader allocated at the same address.
void GlDevice::ForgetProgramsOf(const void* p_shader) {
  for (auto it = m_programs.begin(); it != m_programs.end();) {
    if (it->first.first != p_shader && it->first.second != p_shader) {
      ++it;
      continue;
    }
    // GL may give the deleted name to a later program, which must not be mistaken for the current
    // one.
    if (m_current_program == it->second) m_current_program = 0;
    glDeleteProgram(it->second);
    it = m_programs.erase(it);
  }
}

// ---- State objects ------------------------------------------------------------------------

Made<BlendState> GlDevice::CreateBlendState(const BlendDesc& p_desc) {
  // This and the next two creators make no GL call and check no values themselves; they hand the
  // description to the new object.
  if (IsLost()) return {kDeviceRemoved, nullptr};
  return {kOk, std::make_unique<GlBlendState>(*this, p_desc)};
}

Made<DepthStencilState> GlDevice::CreateDepthStencilState(const DepthStencilDesc& p_desc) {
  if (IsLost()) return {kDeviceRemoved, nullptr};
  return {kOk, std::make_unique<GlDepthStencilState>(*this, p_desc)};
}

Made<RasterizerState> GlDevice::CreateRasterizerState(const RasterizerDesc& p_desc) {
  if (IsLost()) return {kDeviceRemoved, nullptr};
  return {kOk, std::make_unique<GlRasterizerState>(*this, p_desc)};
}

Made<SamplerState> GlDevice::CreateSamplerState(const SamplerDesc& p_desc) {
  if (IsLost()) return {kDeviceRemoved, nullptr};
  // Rejected before a GL name exists, so there is nothing to release. An anisotropy of 0 passes
  // and is raised to 1 below.
  if (p_desc.max_anisotropy > 16 || p_desc.min_lod > p_desc.max_lod) return {kInvalidArg, nullptr};
  GlName name = 0;
  glGenSamplers(1, &name);
  // GL has no anisotropic filter value: anisotropy is a separate parameter on top of linear
  // filtering, so the filter bits are ignored in this case.
  const bool anisotropic = p_desc.filter == kFilterAnisotropic;
  glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER,
                      static_cast<GLint>(anisotropic ? GL_LINEAR_MIPMAP_LINEAR : GlMinFilter(p_desc.filter)));
  glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER,
                      (anisotropic || (p_desc.filter & 0x4) != 0) ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(name, GL_TEXTURE_WRAP_S, static_cast<GLint>(GlWrap(p_desc.address_u)));
  glSamplerParameteri(name, GL_TEXTURE_WRAP_T, static_cast<GLint>(GlWrap(p_desc.address_v)));
  glSamplerParameteri(name, GL_TEXTURE_WRAP_R, static_cast<GLint>(GlWrap(p_desc.address_w)));
  glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, p_desc.mip_lod_bias);
  glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, p_desc.min_lod);
  // Callers may pass FLT_MAX for no limit. 1000 is GL's own initial value and beyond any real mip
  // chain: a texture 16384 texels wide has 15 levels.
  glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, std::min(p_desc.max_lod, 1000.0f));
  glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, p_desc.border_colour);
  // Without the extension the sampler simply stays trilinear. GL refuses an anisotropy below 1,
  // hence the lower bound.
  if (anisotropic && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
    glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        static_cast<float>(std::max(p_desc.max_anisotropy, 1u)));
  }
  return {kOk, std::make_unique<GlSamplerState>(*this, name)};
}

// GL may reuse the deleted name, which is why Unbind also clears the unit records that name this
// sampler.
GlSamplerState::~GlSamplerState() {
  glDeleteSamplers(1, &m_name);
}

// An unknown or compressed format is no error here: the answer is kOk with 0 levels.
Result GlDevice::CheckMultisampleQualityLevels(gal::Format p_format, uint32_t p_samples,
                                               uint32_t* out_levels) {
  *out_levels = 0;
  if (IsLost()) return kDeviceRemoved;
  const GlFormat* format = GlFormatOf(p_format);
  if (format == nullptr || format->compressed) return kOk;
  const int limit = format->depth_stencil ? m_caps.max_depth_samples : m_caps.max_samples;
  // A power of two shares no bit with the number below it: 4 & 3 is 0, but 6 & 5 is 4. With a
  // limit of 8, counts 1, 2, 4 and 8 get one quality level, 6 and 16 none.
  const bool power_of_two = p_samples != 0 && (p_samples & (p_samples - 1)) == 0;
  if (p_samples == 1 || (power_of_two && static_cast<int>(p_samples) <= limit)) *out_levels = 1;
  return kOk;
}

Result GlDevice::CheckFormatSupport(gal::Format p_format, uint32_t* out_support) {
  *out_support = 0;
  if (IsLost()) return kDeviceRemoved;
  const GlFormat* format = GlFormatOf(p_format);
  // Unlike the multisample check, an unknown format is an error here.
  if (format == nullptr) return kInvalidArg;
  uint32_t support = kSupportTexture2D;
  // Depth formats split the roles: one is for the depth target, another for sampling its depth.
  // Any other format marked depth_stencil gets kSupportTexture2D alone.
  if (format->depth_stencil) {
    support |= p_format == gal::Format::D24UnormS8Uint ? kSupportDepthStencil : 0;
    support |= p_format == gal::Format::R24UnormX8Typeless ? kSupportShaderSample : 0;
  } else {
    // Integer texels can be neither filtered nor blended. A renderable integer format answers
    // 0x4020, a renderable one of another kind 0xC220.
    support |= format->integer ? 0 : kSupportShaderSample;
    support |= format->renderable ? kSupportRenderTarget : 0;
    support |= (format->renderable && !format->integer) ? kSupportBlendable : 0;
  }
  *out_support = support;
  return kOk;
}

// ---- Binding ------------------------------------------------------------------------------

void GlDevice::IASetInputLayout(InputLayout* p_layout) {
  // Like the other setters, this only records the binding and marks what changed; GL hears of it
  // at the next draw, through PrepareDraw.
  m_bind.layout = Downcast<GlInputLayout>(p_layout);
  m_dirty.vertex_input = true;
}

void GlDevice::IASetVertexBuffer(Buffer* p_buffer, uint32_t p_stride, uint32_t p_offset) {
  m_bind.vertex_buffer = Downcast<GlBuffer>(p_buffer);
  m_bind.stride = p_stride;
  m_bind.offset = p_offset;
  m_dirty.vertex_input = true;
}

// Marks nothing dirty: m_element_buffer tracks the index buffer that the vertex array holds.
void GlDevice::IASetIndexBuffer(Buffer* p_buffer, uint32_t p_offset) {
  m_bind.index_buffer = Downcast<GlBuffer>(p_buffer);
  m_bind.index_offset = p_offset;
}

// No dirty mark for shaders either: the program depends on the pair, which is complete only at the
// draw, and m_current_program tells which one GL has.
void GlDevice::VSSetShader(VertexShader* p_shader) {
  m_bind.vertex_shader = Downcast<GlVertexShader>(p_shader);
}
void GlDevice::PSSetShader(PixelShader* p_shader) {
  m_bind.pixel_shader = Downcast<GlPixelShader>(p_shader);
}

void GlDevice::VSSetConstantBuffers(uint32_t p_first_slot, std::span<Buffer* const> p_buffers) {
  if (SetSlots(m_bind.vertex_blocks, p_first_slot, p_buffers)) m_dirty.blocks = true;
}

void GlDevice::PSSetConstantBuffers(uint32_t p_first_slot, std::span<Buffer* const> p_buffers) {
  if (SetSlots(m_bind.pixel_blocks, p_first_slot, p_buffers)) m_dirty.blocks = true;
}

// Views and samplers share one flag, since a texture unit's record holds both.
void GlDevice::PSSetShaderResources(uint32_t p_first_slot, std::span<ShaderResourceView* const> p_views) {
  if (SetSlots(m_bind.views, p_first_slot, p_views)) m_dirty.textures = true;
}

void GlDevice::PSSetSamplers(uint32_t p_first_slot, std::span<SamplerState* const> p_samplers) {
  if (SetSlots(m_bind.samplers, p_first_slot, p_samplers)) m_dirty.textures = true;
}

void GlDevice::OMSetRenderTargets(std::span<RenderTargetView* const> p_targets, DepthStencilView* p_depth) {
  // Unlike SetSlots, this covers every slot: targets not given are unbound, and an empty span
  // leaves at most the depth view.
  for (uint32_t i = 0; i < kMaxColourTargets; ++i) {
    m_bind.targets[i] = i < p_targets.size() ? Downcast<GlRenderTargetView>(p_targets[i]) : nullptr;
  }
  m_bind.depth = Downcast<GlDepthStencilView>(p_depth);
  m_dirty.framebuffer = true;
}

void GlDevice::OMSetBlendState(BlendState* p_state) {
  GlBlendState* blend = Downcast<GlBlendState>(p_state);
  if (blend == m_bind.blend) return;
  m_bind.blend = blend;
  m_dirty.states = true;
}

void GlDevice::OMSetDepthStencilState(DepthStencilState* p_state, uint32_t p_stencil_ref) {
  // DepthStateUsed reads the bound state, so it is asked before and after the assignment. Going
  // from a state that tests depth to one that tests nothing detaches the depth view, which changes
  // the framebuffer.
  const bool depth_used = DepthStateUsed();
  m_bind.depth_stencil = Downcast<GlDepthStencilState>(p_state);
  if (DepthStateUsed() != depth_used) m_dirty.framebuffer = true;  // the depth view comes or goes
  m_bind.stencil_ref = p_stencil_ref;
  // Marked even for the same state object, as the stencil reference may differ.
  m_dirty.states = true;
}

void GlDevice::RSSetState(RasterizerState* p_state) {
  m_bind.rasterizer = Downcast<GlRasterizerState>(p_state);
  m_dirty.states = true;
  m_dirty.viewport = true;  // the scissor switch lives in the rasterizer state
}

void GlDevice::RSSetViewport(const Viewport& p_viewport) {
  // Kept as given, from the top-left corner: whether the draw goes to the window, with its rows
  // turned over, is not settled until then.
  m_bind.viewport = p_viewport;
  m_dirty.viewport = true;
}

void GlDevice::RSSetScissorRect(const Rect& p_rect) {
  m_bind.scissor = p_rect;
  m_dirty.viewport = true;
}

void GlDevice::Flush() {
  // A lost device sends nothing more to GL here.
  if (!IsLost()) glFlush();
}

}  // namespace gal::gl
