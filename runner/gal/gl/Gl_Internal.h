#pragma once
// The OpenGL backend's classes. GL and SDL headers stay in the .cpp files: GL names are kept as
// `unsigned int` here (the type GL's names have), SDL's window as a forward-declared pointer.
//
// How the platform's conventions are kept:
// - Rows: with glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE), clip-space y = +1 lands on GL
//   window row 0, which is memory row 0 of the render-target texture, so textures and targets
//   hold their top row first, as the layer above expects; viewports and scissor rectangles pass
//   through unchanged. Without clip control, the vertex stage flips y and maps depth from 0..1
//   to -1..1 itself (a wrapper around the shader's main), with the same result.
// - The swap chain's back buffer is a texture, for which the window's framebuffer stands in
//   while their sizes agree: draws into it go to the window with the lower-left origin (GL
//   shows row 0 at the bottom), and anything that needs the texture brings the window's pixels
//   into it first. Otherwise `Present` copies the texture to the window upside down and swaps.
//   Where the platform keeps the window's pixels, the window also holds the texture last copied
//   whole onto the back buffer, and takes its draws (Gl_Window.cpp). `Present` lets one frame
//   be in flight: after its swap it waits for the frame before to be drawn.
// - Binding is recorded by the setters and applied to GL at the next draw; programs are linked
//   per (vertex shader, pixel shader) pair on first draw; constant buffer registers become
//   uniform-block binding points (vertex registers 0..7, pixel registers 8..15), texture and
//   sampler registers become texture units. A texture unit is given only what changed on it
//   since it was last given (`GlUnitBinding`); a texture's level range is a parameter of the GL
//   object, kept on it (`GlTexture::levels`) and set again whenever a view binds other levels.
// - Depth-stencil texels are kept in the platform's order (depth in the low 24 bits, stencil in
//   the top byte) wherever the CPU sees them; GL's order is converted on the way in and out.
// - Staging textures live in CPU memory; copies into them read back through a framebuffer.
// - Clears are held back on their texture (`GlPendingClear`) and given to GL when the texture is
//   next drawn into, sampled, read, copied from or partly written; a copy over the whole level
//   drops them. A depth-stencil view is attached only to draws whose state tests depth or
//   stencil, so that the rasteriser neither clears nor touches it for the others.
// - Watched frames (Gal.h): each texture keeps whether its texels are stale and the
//   frames it was renewed in (`GlTextureWatch`, kept by Gl_Watch.cpp); a texture is renewed in a
//   frame when it is cleared or copied into whole before anything in that frame reads it.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runner/gal/Gal.h"
#include "runner/gal/Gal_Layout.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"

struct SDL_Window;

namespace gal::gl {

using GlName = unsigned int;

// How one platform format is stored and moved in GL.
struct GlFormat {
  unsigned internal_format;
  unsigned format;  // pixel transfer format
  unsigned type;    // pixel transfer type
  uint8_t components;
  bool normalized;  // as a vertex attribute
  bool integer;     // integer attribute / texture
  bool compressed;
  bool depth_stencil;
  bool renderable;
};
// The compressed texture families the driver takes.
struct GlCompression {
  bool s3tc = false;
  bool bptc = false;
  bool astc = false;  // ASTC's low dynamic range profile
};
// Null for a format GL cannot hold here (compressed formats whose extension is missing).
[[nodiscard]] const GlFormat* FindGlFormat(Format p_format, const GlCompression& p_has);
// Depth-stencil texels between the platform's order and GL's, in place.
void DepthStencilToGl(uint32_t* p_texels, size_t p_count);
void DepthStencilFromGl(uint32_t* p_texels, size_t p_count);

class GlDevice;

// Every object the device makes is unbound from the device as it goes, so that the recorded
// bindings never name a released object.
template <class Base>
class GlChild : public Base {
 public:
  explicit GlChild(GlDevice& p_device) : m_device(p_device) {}
  ~GlChild() override;  // Gl_Device.h

 protected:
  GlDevice& m_device;
};

class GlBuffer final : public GlChild<Buffer> {
 public:
  GlBuffer(GlDevice& p_device, const BufferDesc& p_desc, GlName p_name)
      : GlChild(p_device), m_desc(p_desc), m_name(p_name) {}
  ~GlBuffer() override;
  const BufferDesc& Desc() const override { return m_desc; }
  [[nodiscard]] GlName Name() const { return m_name; }

 private:
  BufferDesc m_desc;
  GlName m_name;
};

// A whole-level clear of one texture not yet given to GL: colour for a colour texture, depth and
// stencil (kClearDepth, kClearStencil) for a depth one.
struct GlPendingClear {
  bool colour = false;
  float rgba[4] = {};
  uint32_t depth_flags = 0;
  float depth = 1.0f;
  uint8_t stencil = 0;
  uint32_t level = 0;
  [[nodiscard]] bool Any() const { return colour || depth_flags != 0; }
};

// A texture's part in frame skipping. Frames are counted from 1 by the device's BeginFrame; 0
// is no frame. Stale: a skipped draw, or a draw from stale texels, wrote it since it was last
// written whole from fresh texels. Needed: a draw or copy that is never left out read it (or
// wrote it beside a target that must be right).
struct GlTextureWatch {
  bool stale = false;
  uint64_t read = 0;            // the last frame its texels were read: sampled, copied, mapped, depth-tested
  uint64_t renewed = 0;         // the last frame it was renewed in
  uint64_t renewed_before = 0;  // the frame it was renewed in before that
  uint64_t needed_to = 0;       // the last frame its texels must be right in for a sink (0: none)
};

class GlTexture final : public GlChild<Texture2D> {
 public:
  GlTexture(GlDevice& p_device, const Texture2DDesc& p_desc, GlName p_name, unsigned p_target);
  ~GlTexture() override;
  const Texture2DDesc& Desc() const override { return m_desc; }
  [[nodiscard]] GlName Name() const { return m_name; }
  [[nodiscard]] unsigned Target() const { return m_target; }
  [[nodiscard]] bool IsStaging() const { return m_desc.usage == Usage::Staging; }
  [[nodiscard]] uint32_t LevelWidth(uint32_t p_level) const;
  [[nodiscard]] uint32_t LevelHeight(uint32_t p_level) const;
  // CPU memory of a staging texture's level; empty for other textures.
  std::vector<uint8_t>& StagingLevel(uint32_t p_level) { return m_staging[p_level]; }
  GlPendingClear pending;  // Gl_Resources.cpp
  GlTextureWatch watch;    // Gl_Watch.cpp
  // The base and most detailed levels GL holds as the object's level range.
  uint32_t levels_base = 0;
  uint32_t levels_max = 0;

 private:
  Texture2DDesc m_desc;
  GlName m_name;
  unsigned m_target;
  std::vector<std::vector<uint8_t>> m_staging;
};

// A view names its texture's GL object; it does not own it (views go before their texture).
struct GlViewInfo {
  GlTexture* owner = nullptr;
  GlName texture = 0;
  unsigned target = 0;
  Format format = Format::Unknown;
  uint32_t base_level = 0;
  uint32_t level_count = 1;
};

template <class Base>
class GlView final : public GlChild<Base> {
 public:
  GlView(GlDevice& p_device, const GlViewInfo& p_info) : GlChild<Base>(p_device), info(p_info) {}
  GlViewInfo info;
};
using GlShaderResourceView = GlView<ShaderResourceView>;
using GlRenderTargetView = GlView<RenderTargetView>;
using GlDepthStencilView = GlView<DepthStencilView>;

// A state object keeps its description; GL state is set from it at draw time.
template <class Base, class Desc>
class GlStateObject final : public GlChild<Base> {
 public:
  GlStateObject(GlDevice& p_device, const Desc& p_desc) : GlChild<Base>(p_device), desc(p_desc) {}
  Desc desc;
};
using GlBlendState = GlStateObject<BlendState, BlendDesc>;
using GlDepthStencilState = GlStateObject<DepthStencilState, DepthStencilDesc>;
using GlRasterizerState = GlStateObject<RasterizerState, RasterizerDesc>;

class GlSamplerState final : public GlChild<SamplerState> {
 public:
  GlSamplerState(GlDevice& p_device, GlName p_name) : GlChild(p_device), m_name(p_name) {}
  ~GlSamplerState() override;
  [[nodiscard]] GlName Name() const { return m_name; }

 private:
  GlName m_name;
};

// What a compiled stage declares, kept beside its GL shader object for linking.
struct GlStageInfo {
  std::vector<std::string> attributes;                      // vertex inputs in location order
  std::vector<std::pair<std::string, uint32_t>> semantics;  // the semantic of each input
  std::vector<std::pair<std::string, uint32_t>> blocks;
  std::vector<std::pair<std::string, uint32_t>> samplers;
};

template <class Base>
class GlStage final : public GlChild<Base> {
 public:
  GlStage(GlDevice& p_device, GlName p_name, GlStageInfo p_info)
      : GlChild<Base>(p_device), info(std::move(p_info)), m_name(p_name) {}
  ~GlStage() override;  // Gl_Pipeline.cpp
  [[nodiscard]] GlName Name() const { return m_name; }
  GlStageInfo info;

 private:
  GlName m_name;
};
using GlVertexShader = GlStage<VertexShader>;
using GlPixelShader = GlStage<PixelShader>;

// The elements as given: they are matched to the inputs of whichever vertex shader is bound at
// draw time, by semantic, as the platform matches them.
struct GlElement {
  std::string semantic;
  uint32_t semantic_index = 0;
  Format format = Format::Unknown;
  uint32_t offset = 0;
};

class GlInputLayout final : public GlChild<InputLayout> {
 public:
  GlInputLayout(GlDevice& p_device, std::vector<GlElement> p_elements)
      : GlChild(p_device), elements(std::move(p_elements)) {}
  std::vector<GlElement> elements;
};

class GlSwapChain final : public GlChild<SwapChain> {
 public:
  GlSwapChain(GlDevice& p_device, platform::PlatformWindow& p_window,
              std::unique_ptr<GlTexture> p_back_buffer)
      : GlChild(p_device), m_window(p_window), m_back_buffer(std::move(p_back_buffer)) {}
  ~GlSwapChain() override;
  Texture2D* GetBuffer() override { return m_back_buffer.get(); }
  Result ResizeBuffers(uint32_t p_width, uint32_t p_height) override;
  Result Present(uint32_t p_sync_interval) override;
  Result SetFullscreenState(bool p_fullscreen) override;
  // Lets the window stand in for the back buffer when their sizes agree, and not otherwise.
  void FollowWindow();

 private:
  // The window's native handle, where the frames go; read each time, as a resize can make the
  // window again.
  [[nodiscard]] SDL_Window* Handle() const { return static_cast<SDL_Window*>(m_window.NativeHandle()); }
  void WaitForFrameBefore();

  static constexpr uint64_t kFrameWaitNanoseconds = 1'000'000'000;

  platform::PlatformWindow& m_window;
  std::unique_ptr<GlTexture> m_back_buffer;
  int m_swap_interval = -1;
  void* m_frame_drawn = nullptr;  // the fence (a GLsync) after the last frame presented
};

inline constexpr uint32_t kMaxColourTargets = 4;
inline constexpr uint32_t kStageSlots = 8;      // texture, sampler and constant registers
inline constexpr uint32_t kPixelBlockBase = 8;  // pixel constant registers start here
inline constexpr uint32_t kMaxAttributes = 16;

// What a texture unit was last given: its texture (with the owner whose going makes the name
// free for reuse) and its sampler. `known` false: nothing is assumed, all is given again.
struct GlUnitBinding {
  bool known = false;
  const GlTexture* owner = nullptr;
  GlName texture = 0;
  unsigned target = 0;
  const void* sampler = nullptr;
  GlName sampler_name = 0;
};

// What the setters recorded; applied to GL at the next draw.
struct GlBindings {
  GlInputLayout* layout = nullptr;
  GlBuffer* vertex_buffer = nullptr;
  uint32_t stride = 0;
  uint32_t offset = 0;
  GlBuffer* index_buffer = nullptr;
  uint32_t index_offset = 0;
  Topology topology = Topology::Undefined;
  GlVertexShader* vertex_shader = nullptr;
  GlPixelShader* pixel_shader = nullptr;
  GlBuffer* vertex_blocks[kStageSlots] = {};
  GlBuffer* pixel_blocks[kStageSlots] = {};
  GlShaderResourceView* views[kStageSlots] = {};
  GlSamplerState* samplers[kStageSlots] = {};
  GlRenderTargetView* targets[kMaxColourTargets] = {};
  GlDepthStencilView* depth = nullptr;
  GlBlendState* blend = nullptr;
  GlDepthStencilState* depth_stencil = nullptr;
  uint32_t stencil_ref = 0;
  GlRasterizerState* rasterizer = nullptr;
  Viewport viewport;
  Rect scissor;
};

// Which parts of the bindings GL does not have yet.
struct GlDirty {
  bool framebuffer = true;
  bool viewport = true;
  bool states = true;
  bool textures = true;
  bool blocks = true;
  bool vertex_input = true;
};

}  // namespace gal::gl
