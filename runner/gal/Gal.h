#pragma once
// The graphics device layer's interface: one device shaped after the Direct3D 11 device and its
// immediate context, as the renderer uses them, and the table of backends it is made from. A
// device makes buffers, 2D textures, views, state objects, shaders and input layouts; it binds
// them, maps, updates, copies and resolves resources, clears and draws, and makes the swap chain
// of the platform window it was made for (Window_System.h). Its plain types, result codes and
// state descriptions come with it (Gal_Types.h, Gal_States.h).
//
// Everything else under runner/gal/ is the layer's own: the input-layout matching the backends
// share (Gal_Layout.h) and the backends themselves, OpenGL 3.3 core (gl/) and the headless one
// (null/), reached only through the table below.
//
// Objects made by a device are owned by the caller and must be released before the device; views
// must be released before their texture. A bound object must stay alive while it is bound (the
// renderer unbinds before it releases).
//
// Watched frames: a run that keeps only some frames (a test's screenshots) tells the device at
// the start of each frame whether anyone will see it (`BeginFrame`). In the others a backend may
// skip draws and copies into targets renewed every frame (cleared whole, before anything reads them, in
// this frame and the previous one); it marks what that left wrong as stale, carries the mark through
// draws, copies and updates, and counts each read-back of stale texels, so a run can tell
// whether what it read is what a run drawing everything would have read. A device never told
// of a frame skips nothing.
//
// Device loss: once a device is lost (`SimulateDeviceRemoved`, the test hook, or a real loss a
// backend detects), every creation and every `Present` fails with `kDeviceRemoved`, other calls
// do nothing, and `GetDeviceRemovedReason` gives the reason. The only way back is a new device.
//
// Invariants: device calls return result codes, never throw; the layer above turns codes into
// reports in one place. No header here includes a platform or GL header.
//
// Threads: a device and its objects belong to the thread that made the device (the main thread).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "runner/gal/Gal_States.h"
#include "runner/gal/Gal_Types.h"

namespace platform {
class PlatformWindow;
}

namespace gal {

// Shader code as the device takes it: GLSL 330 source, and what the compiled form of the
// platform would declare: the vertex inputs by semantic, and the registers of the constant
// buffers (uniform blocks) and samplers. The vertex and pixel stages have separate registers.
struct ShaderInput {
  const char* semantic = nullptr;  // "POSITION", "COLOR", "NORMAL", "TEXCOORD", ...
  uint32_t semantic_index = 0;
  const char* attribute = nullptr;  // the `in` variable of the vertex stage
};
struct ShaderBinding {
  const char* name = nullptr;  // uniform block or sampler uniform name
  uint32_t slot = 0;           // register of its stage
};
struct ShaderCode {
  std::string_view glsl;
  std::span<const ShaderInput> inputs;  // vertex stage only
  std::span<const ShaderBinding> constant_buffers;
  std::span<const ShaderBinding> samplers;
};

// Base of every device object.
class DeviceChild {
 public:
  DeviceChild() = default;
  virtual ~DeviceChild() = default;
  DeviceChild(const DeviceChild&) = delete;
  DeviceChild& operator=(const DeviceChild&) = delete;
};

class Resource : public DeviceChild {};

class Buffer : public Resource {
 public:
  [[nodiscard]] virtual const BufferDesc& Desc() const = 0;
};

class Texture2D : public Resource {
 public:
  [[nodiscard]] virtual const Texture2DDesc& Desc() const = 0;
};

class ShaderResourceView : public DeviceChild {};
class RenderTargetView : public DeviceChild {};
class DepthStencilView : public DeviceChild {};
class BlendState : public DeviceChild {};
class DepthStencilState : public DeviceChild {};
class RasterizerState : public DeviceChild {};
class SamplerState : public DeviceChild {};
class VertexShader : public DeviceChild {};
class PixelShader : public DeviceChild {};
class InputLayout : public DeviceChild {};

// The swap chain of a window: its back buffer and presenting. The back buffer is a texture of
// the chain's format that can be a render target; `Present` shows it in the window.
// After a texture is copied whole onto the back buffer, a device may hold the two as one (the GL
// device, where the window keeps its pixels): later writes into that texture show in the back
// buffer too, so the back buffer's texels as the copy left them are not kept. Read, sample or
// present the back buffer, or draw over part of it, only after a whole copy or clear of it that
// follows the texture's last write (the runner copies its frame onto it whole before each present).
class SwapChain : public DeviceChild {
 public:
  // The back buffer, owned by the chain; valid until the next `ResizeBuffers`.
  [[nodiscard]] virtual Texture2D* GetBuffer() = 0;
  [[nodiscard]] virtual Result ResizeBuffers(uint32_t p_width, uint32_t p_height) = 0;
  // p_sync_interval 0 presents at once, 1 waits for the vertical blank.
  [[nodiscard]] virtual Result Present(uint32_t p_sync_interval) = 0;
  [[nodiscard]] virtual Result SetFullscreenState(bool p_fullscreen) = 0;
  // Waits for the next vertical blank of the output showing the window. Backends that cannot
  // answer kUnsupported.
  [[nodiscard]] virtual Result WaitForVerticalBlank() { return kUnsupported; }
};

// A made object, or the code that says why there is none.
template <class T>
struct [[nodiscard]] Made {
  Result result = kFail;
  std::unique_ptr<T> object;
};

// What the graphics adapter says of itself; 0 (or empty) where the driver does not say, as a
// software renderer says nothing of PCI ids or video memory.
struct AdapterInfo {
  std::string description;
  uint32_t vendor_id = 0;
  uint32_t device_id = 0;
  uint32_t subsystem_id = 0;
  uint32_t revision = 0;
  uint64_t dedicated_video_memory = 0;  // bytes
  uint64_t dedicated_system_memory = 0;
  uint64_t shared_system_memory = 0;
};

// What `BeginFrame`'s skipping did so far.
struct FrameSkipCounts {
  uint64_t draws_skipped = 0;
  uint64_t copies_skipped = 0;    // copies and resolves between GPU textures
  uint64_t stale_read_backs = 0;  // maps for reading of texels a skipped draw or copy left wrong
};

// Optional abilities, asked through `Device::HasFeature`.
enum class Feature : uint8_t {
  ClipControl,         // the backend keeps the platform's clip conventions natively
  MultisampleTargets,  // render targets with more than one sample
  TexelsOnDemand,      // texels are touched only by reads, copies and writes: draws sample none
};

// Hands a texture's levels (one entry a level, as CreateTexture2D takes them) to p_take, or does
// not call it when it cannot make them (the texture's texels stay zero).
using TexelTaker = std::function<void(const SubresourceData* p_levels)>;
using TexelSource = std::function<void(const TexelTaker& p_take)>;

class Device {
 public:
  virtual ~Device() = default;

  // ---- Identity -------------------------------------------------------------------------
  [[nodiscard]] virtual FeatureLevel GetFeatureLevel() const = 0;
  [[nodiscard]] virtual DriverType GetDriverType() const = 0;
  // The renderer's name as the driver reports it, for the log.
  [[nodiscard]] virtual const char* Description() const = 0;
  [[nodiscard]] virtual bool HasFeature(Feature p_feature) const = 0;
  [[nodiscard]] virtual AdapterInfo GetAdapterInfo() const = 0;
  // kOk while the device works; the reason of the loss after it.
  [[nodiscard]] virtual Result GetDeviceRemovedReason() const = 0;
  // Test hook: the device behaves as lost from now on, with p_reason as its removal reason.
  virtual void SimulateDeviceRemoved(Result p_reason) = 0;

  // ---- Creation -------------------------------------------------------------------------
  // p_initial: contents of the whole buffer, or null.
  virtual Made<Buffer> CreateBuffer(const BufferDesc& p_desc, const void* p_initial) = 0;
  // p_initial: one entry per mip level, or null. Staging textures live in CPU memory.
  virtual Made<Texture2D> CreateTexture2D(const Texture2DDesc& p_desc, const SubresourceData* p_initial) = 0;
  // A texture whose levels p_source makes. A backend with Feature::TexelsOnDemand may call it
  // only when the texels are first read, copied or written (never, when nothing does); what is
  // read back is the same. Others make it at once, as CreateTexture2D with what p_source gives.
  virtual Made<Texture2D> CreateTexture2DOnDemand(const Texture2DDesc& p_desc, const TexelSource& p_source) {
    Made<Texture2D> made;
    bool taken = false;
    p_source([&](const SubresourceData* p_levels) {
      made = CreateTexture2D(p_desc, p_levels);
      taken = true;
    });
    return taken ? std::move(made) : CreateTexture2D(p_desc, nullptr);
  }
  virtual Made<ShaderResourceView> CreateShaderResourceView(Texture2D& p_texture, const ViewDesc* p_desc) = 0;
  virtual Made<RenderTargetView> CreateRenderTargetView(Texture2D& p_texture, const ViewDesc* p_desc) = 0;
  virtual Made<DepthStencilView> CreateDepthStencilView(Texture2D& p_texture, const ViewDesc* p_desc) = 0;
  // Refused with kInvalidArg when the vertex shader has an input that no element feeds.
  virtual Made<InputLayout> CreateInputLayout(std::span<const InputElementDesc> p_elements,
                                              const ShaderCode& p_vertex_code) = 0;
  virtual Made<VertexShader> CreateVertexShader(const ShaderCode& p_code) = 0;
  virtual Made<PixelShader> CreatePixelShader(const ShaderCode& p_code) = 0;
  virtual Made<BlendState> CreateBlendState(const BlendDesc& p_desc) = 0;
  virtual Made<DepthStencilState> CreateDepthStencilState(const DepthStencilDesc& p_desc) = 0;
  virtual Made<RasterizerState> CreateRasterizerState(const RasterizerDesc& p_desc) = 0;
  virtual Made<SamplerState> CreateSamplerState(const SamplerDesc& p_desc) = 0;
  virtual Made<SwapChain> CreateSwapChain(const SwapChainDesc& p_desc,
                                          platform::PlatformWindow& p_window) = 0;
  // Quality levels for a sample count (0 when the count is not supported).
  [[nodiscard]] virtual Result CheckMultisampleQualityLevels(Format p_format, uint32_t p_samples,
                                                             uint32_t* out_levels) = 0;
  // The kSupport* bits of a format.
  [[nodiscard]] virtual Result CheckFormatSupport(Format p_format, uint32_t* out_support) = 0;

  // ---- Binding (null unbinds) -----------------------------------------------------------
  virtual void IASetInputLayout(InputLayout* p_layout) = 0;
  virtual void IASetVertexBuffer(Buffer* p_buffer, uint32_t p_stride, uint32_t p_offset) = 0;
  virtual void IASetPrimitiveTopology(Topology p_topology) = 0;
  // A buffer of 16-bit indices for DrawIndexed, read from p_offset bytes on.
  virtual void IASetIndexBuffer(Buffer* p_buffer, uint32_t p_offset) = 0;
  virtual void VSSetShader(VertexShader* p_shader) = 0;
  virtual void PSSetShader(PixelShader* p_shader) = 0;
  virtual void VSSetConstantBuffers(uint32_t p_first_slot, std::span<Buffer* const> p_buffers) = 0;
  virtual void PSSetConstantBuffers(uint32_t p_first_slot, std::span<Buffer* const> p_buffers) = 0;
  virtual void PSSetShaderResources(uint32_t p_first_slot, std::span<ShaderResourceView* const> p_views) = 0;
  virtual void PSSetSamplers(uint32_t p_first_slot, std::span<SamplerState* const> p_samplers) = 0;
  // Up to 4 colour targets.
  virtual void OMSetRenderTargets(std::span<RenderTargetView* const> p_targets,
                                  DepthStencilView* p_depth) = 0;
  virtual void OMSetBlendState(BlendState* p_state) = 0;
  virtual void OMSetDepthStencilState(DepthStencilState* p_state, uint32_t p_stencil_ref) = 0;
  virtual void RSSetState(RasterizerState* p_state) = 0;
  virtual void RSSetViewport(const Viewport& p_viewport) = 0;
  virtual void RSSetScissorRect(const Rect& p_rect) = 0;

  // ---- Resource access ------------------------------------------------------------------
  // Buffers: dynamic ones take WriteDiscard and WriteNoOverwrite. Textures: staging ones only.
  [[nodiscard]] virtual Result Map(Resource& p_resource, uint32_t p_subresource, MapType p_type,
                                   MappedSubresource* out_mapped) = 0;
  virtual void Unmap(Resource& p_resource, uint32_t p_subresource) = 0;
  // p_box null: the whole subresource. Default-usage resources only.
  virtual void UpdateSubresource(Resource& p_resource, uint32_t p_subresource, const Box* p_box,
                                 const void* p_data, uint32_t p_row_pitch) = 0;
  // Copies p_box of level p_src_sub of the source to (p_x, p_y) of level p_dst_sub. Both have
  // one format, or else are GPU textures of the two eight-bit colour orders (RGBA into BGRA or
  // back), whose channels the copy reorders (FormatsSwapRedBlue): the texels a same-size
  // textured quad without blending would write. Other pairs copy nothing.
  virtual void CopySubresourceRegion(Resource& p_dst, uint32_t p_dst_sub, uint32_t p_x, uint32_t p_y,
                                     Resource& p_src, uint32_t p_src_sub, const Box* p_box) = 0;
  virtual void CopyResource(Resource& p_dst, Resource& p_src) = 0;
  // Resolves a multisampled texture into a single-sampled one of the same size.
  virtual void ResolveSubresource(Texture2D& p_dst, Texture2D& p_src) = 0;

  // ---- Drawing --------------------------------------------------------------------------
  // Clears ignore viewport, scissor and write masks, as on the platform. A backend may hold a
  // clear back until the target is next drawn into, sampled, read or copied, and drop it when a
  // copy covers the whole level first; what is read back is the same.
  virtual void ClearRenderTargetView(RenderTargetView& p_view, const float p_rgba[4]) = 0;
  virtual void ClearDepthStencilView(DepthStencilView& p_view, uint32_t p_flags, float p_depth,
                                     uint8_t p_stencil) = 0;
  // Draws p_count vertices from p_first of the bound vertex buffer range.
  virtual void Draw(uint32_t p_count, uint32_t p_first) = 0;
  // Draws p_count indices from p_first_index of the bound index buffer; each index is a vertex
  // of the bound range counted from p_base_vertex. Every index read must name a vertex of the
  // bound buffer.
  virtual void DrawIndexed(uint32_t p_count, uint32_t p_first_index, uint32_t p_base_vertex) = 0;
  // A draw of the bound pipeline that the caller left out, as none of its primitives reaches the
  // clip volume: nothing is drawn, and the textures it would write and sample are booked for the
  // watched frames (see the top of the file) as the draw's would be.
  virtual void NoteUnseenDraw() = 0;
  virtual void Flush() = 0;

  // ---- Watched frames -------------------------------------------------------------------
  // The frame about to run is watched (read back afterwards) or not; see the top of the file.
  virtual void BeginFrame(bool p_watched) = 0;
  [[nodiscard]] virtual FrameSkipCounts GetFrameSkipCounts() const = 0;
};

// ---- The table of device backends -------------------------------------------------------------
// Each row is a name, a description and a create function that makes a device drawing into a
// given platform window, or answers null when it cannot serve that window. `CreateDevice` tries
// the rows in order and takes the first device made:
//   "gl"    OpenGL 3.3 core, its context made on a window with `WindowFeature::GlSurface`;
//   "null"  the headless device, for a window without a real display (the headless window)
//           only, so it is never picked by accident for a window that can show something.
// The window belongs to the platform layer and must outlive every device made for it.

struct DeviceOptions {
  // Ignore the platform's clip-control entry even where the driver has it, to exercise the
  // shader-side fallback (tests).
  bool disable_clip_control = false;
  // Keep every texture's texels in its own texture, even where the window could hold them for it
  // from one frame to the next (tests).
  bool disable_window_copy = false;
};

struct Backend {
  std::string_view name;
  std::string_view description;
  // Null when the device cannot be made for that window.
  std::unique_ptr<Device> (*create_device)(platform::PlatformWindow& p_window,
                                           const DeviceOptions& p_options);
};

[[nodiscard]] std::span<const Backend> Backends();

// A device of the first backend that can draw into p_window; null when none can.
[[nodiscard]] std::unique_ptr<Device> CreateDevice(platform::PlatformWindow& p_window,
                                                   const DeviceOptions& p_options = {});

}  // namespace gal
