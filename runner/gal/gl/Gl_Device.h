#pragma once
// The OpenGL device (see Gl_Internal.h for the conventions it keeps). One GL context, made on
// the platform's SDL window before construction and deleted with the device; the window
// outlives the device.

#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "runner/gal/gl/Gl_Internal.h"
#include "runner/platform/Window_System.h"

namespace gal::gl {

// Where the kernel lists the display adapters.
inline constexpr const char* kDrmDevices = "/sys/class/drm";

// What the driver offers, read once when the context is made.
struct GlCapabilities {
  bool clip_control = false;
  GlCompression compression;
  int max_samples = 0;
  int max_depth_samples = 0;
  int max_texture_size = 0;
  bool software = false;
  std::string renderer;
  // A texture copied whole onto the window may have its draws made there (Gl_Window.cpp): the
  // window keeps its pixels across a swap and eight bits of each channel.
  bool window_copy = false;
};

// The PCI ids (and the kernel's video memory figure) of the adapter in a sysfs device folder
// ("vendor", "device", "subsystem_vendor", "subsystem_device", "revision",
// "mem_info_vram_total"); false, r_info untouched, when it has no vendor and device.
bool ReadPciDevice(const std::filesystem::path& p_device_dir, AdapterInfo& r_info);
// The device's adapter: the renderer's name, and for a hardware renderer the first card of
// p_drm_dir (/sys/class/drm) and the driver's video memory figure. Needs the current context.
[[nodiscard]] AdapterInfo ReadAdapterInfo(const GlCapabilities& p_caps,
                                          const std::filesystem::path& p_drm_dir);

// The device's side of frame skipping (Gl_Watch.cpp): off until the first BeginFrame.
struct GlFrameSkip {
  bool on = false;
  bool watched = true;
  uint64_t frame = 0;  // frames begun, the current one's number
  FrameSkipCounts counts;
};

// The device draws into its window's GL surface and is told before the window replaces it.
class GlDevice final : public Device, public platform::GlSurfaceUser {
 public:
  GlDevice(platform::PlatformWindow& p_window, void* p_context, const GlCapabilities& p_caps);
  ~GlDevice() override;

  FeatureLevel GetFeatureLevel() const override { return FeatureLevel::Level11_0; }
  DriverType GetDriverType() const override {
    return m_caps.software ? DriverType::Software : DriverType::Hardware;
  }
  const char* Description() const override { return m_caps.renderer.c_str(); }
  AdapterInfo GetAdapterInfo() const override { return m_adapter; }
  bool HasFeature(Feature p_feature) const override;
  Result GetDeviceRemovedReason() const override { return m_removed_reason; }
  void SimulateDeviceRemoved(Result p_reason) override;

  Made<Buffer> CreateBuffer(const BufferDesc& p_desc, const void* p_initial) override;
  Made<Texture2D> CreateTexture2D(const Texture2DDesc& p_desc, const SubresourceData* p_initial) override;
  Made<ShaderResourceView> CreateShaderResourceView(Texture2D& p_texture, const ViewDesc* p_desc) override;
  Made<RenderTargetView> CreateRenderTargetView(Texture2D& p_texture, const ViewDesc* p_desc) override;
  Made<DepthStencilView> CreateDepthStencilView(Texture2D& p_texture, const ViewDesc* p_desc) override;
  Made<InputLayout> CreateInputLayout(std::span<const InputElementDesc> p_elements,
                                      const ShaderCode& p_vertex_code) override;
  Made<VertexShader> CreateVertexShader(const ShaderCode& p_code) override;
  Made<PixelShader> CreatePixelShader(const ShaderCode& p_code) override;
  Made<BlendState> CreateBlendState(const BlendDesc& p_desc) override;
  Made<DepthStencilState> CreateDepthStencilState(const DepthStencilDesc& p_desc) override;
  Made<RasterizerState> CreateRasterizerState(const RasterizerDesc& p_desc) override;
  Made<SamplerState> CreateSamplerState(const SamplerDesc& p_desc) override;
  Made<SwapChain> CreateSwapChain(const SwapChainDesc& p_desc, platform::PlatformWindow& p_window) override;
  Result CheckMultisampleQualityLevels(Format p_format, uint32_t p_samples, uint32_t* out_levels) override;
  Result CheckFormatSupport(Format p_format, uint32_t* out_support) override;

  void IASetInputLayout(InputLayout* p_layout) override;
  void IASetVertexBuffer(Buffer* p_buffer, uint32_t p_stride, uint32_t p_offset) override;
  void IASetPrimitiveTopology(Topology p_topology) override { m_bind.topology = p_topology; }
  void IASetIndexBuffer(Buffer* p_buffer, uint32_t p_offset) override;
  void VSSetShader(VertexShader* p_shader) override;
  void PSSetShader(PixelShader* p_shader) override;
  void VSSetConstantBuffers(uint32_t p_first_slot, std::span<Buffer* const> p_buffers) override;
  void PSSetConstantBuffers(uint32_t p_first_slot, std::span<Buffer* const> p_buffers) override;
  void PSSetShaderResources(uint32_t p_first_slot, std::span<ShaderResourceView* const> p_views) override;
  void PSSetSamplers(uint32_t p_first_slot, std::span<SamplerState* const> p_samplers) override;
  void OMSetRenderTargets(std::span<RenderTargetView* const> p_targets, DepthStencilView* p_depth) override;
  void OMSetBlendState(BlendState* p_state) override;
  void OMSetDepthStencilState(DepthStencilState* p_state, uint32_t p_stencil_ref) override;
  void RSSetState(RasterizerState* p_state) override;
  void RSSetViewport(const Viewport& p_viewport) override;
  void RSSetScissorRect(const Rect& p_rect) override;

  Result Map(Resource& p_resource, uint32_t p_subresource, MapType p_type,
             MappedSubresource* out_mapped) override;
  void Unmap(Resource& p_resource, uint32_t p_subresource) override;
  void UpdateSubresource(Resource& p_resource, uint32_t p_subresource, const Box* p_box, const void* p_data,
                         uint32_t p_row_pitch) override;
  void CopySubresourceRegion(Resource& p_dst, uint32_t p_dst_sub, uint32_t p_x, uint32_t p_y, Resource& p_src,
                             uint32_t p_src_sub, const Box* p_box) override;
  void CopyResource(Resource& p_dst, Resource& p_src) override;
  void ResolveSubresource(Texture2D& p_dst, Texture2D& p_src) override;

  void ClearRenderTargetView(RenderTargetView& p_view, const float p_rgba[4]) override;
  void ClearDepthStencilView(DepthStencilView& p_view, uint32_t p_flags, float p_depth,
                             uint8_t p_stencil) override;
  void Draw(uint32_t p_count, uint32_t p_first) override;
  void DrawIndexed(uint32_t p_count, uint32_t p_first_index, uint32_t p_base_vertex) override;
  void NoteUnseenDraw() override { (void)LeaveOutDraw(); }
  void Flush() override;

  void BeginFrame(bool p_watched) override;
  FrameSkipCounts GetFrameSkipCounts() const override { return m_skip.counts; }

  // ---- Backend-internal ------------------------------------------------------------------
  [[nodiscard]] bool IsLost() const { return m_removed_reason != kOk; }
  [[nodiscard]] const GlCapabilities& Caps() const { return m_caps; }
  [[nodiscard]] const GlFormat* GlFormatOf(gal::Format p_format) const;
  // Called by every object as it goes: no recorded binding and no cached GL state may name it.
  void Unbind(const void* p_object);
  void ForgetProgramsOf(const void* p_shader);
  // The programs linked so far, one for each pair of shaders drawn with.
  [[nodiscard]] size_t LinkedProgramCount() const { return m_programs.size(); }
  // Attaches level p_level of a texture to the read framebuffer and binds it for reading.
  void BindReadTexture(const GlTexture& p_texture, uint32_t p_level);
  // Copies a rectangle of a GL texture into CPU memory in the platform's texel order.
  void ReadTexels(const GlTexture& p_texture, uint32_t p_level, const Box& p_box, uint8_t* p_out,
                  uint32_t p_row_pitch);
  // Every binding is given to GL again at the next draw, each texture unit's too.
  void MarkAllDirty() {
    m_dirty = GlDirty{};
    for (GlUnitBinding& unit : m_units) unit = GlUnitBinding{};
  }
  // The window's framebuffer stands in for p_back_buffer's texture from now on (Gl_Window.cpp);
  // nothing without clip control.
  void EnterWindow(const GlTexture& p_back_buffer);
  // Brings the window's pixels into the back buffer's texture, which is drawn into from now on.
  void LeaveWindow();
  // The window's surface goes: what it holds of the back buffer's and the frame's texels goes
  // into their textures first.
  void SurfaceGoing() override { LeaveWindow(); }
  // Whether the window holds p_texture's texels in its place (Gl_Window.cpp).
  [[nodiscard]] bool IsWindowCopy(const GlTexture& p_texture) const { return m_window_copy == &p_texture; }
  [[nodiscard]] bool OnWindow(const GlTexture& p_texture) const { return m_window_texture == &p_texture; }
  // Gives the texture's held clear to GL now (on the window while it stands in for the texture).
  void GiveHeldClear(GlTexture& p_texture);

 private:
  Made<Texture2D> MakeTexture(const Texture2DDesc& p_desc, const SubresourceData* p_initial);
  void UploadLevel(const GlTexture& p_texture, uint32_t p_level, const Box& p_box, const void* p_data,
                   uint32_t p_row_pitch);
  void CopyIntoStaging(GlTexture& p_dst, uint32_t p_dst_level, uint32_t p_x, uint32_t p_y, Resource& p_src,
                       uint32_t p_src_level, const Box& p_box);
  void CopyFromStaging(GlTexture& p_dst, uint32_t p_dst_level, uint32_t p_x, uint32_t p_y, GlTexture& p_src,
                       uint32_t p_src_level, const Box& p_box);
  void BlitTexture(GlTexture& p_dst, uint32_t p_dst_level, uint32_t p_x, uint32_t p_y, GlTexture& p_src,
                   uint32_t p_src_level, const Box& p_box);
  // Copies p_box of a texture's level to (p_x, p_y) of the back buffer the window stands in for.
  void BlitToWindow(uint32_t p_x, uint32_t p_y, GlTexture& p_src, uint32_t p_src_level, const Box& p_box);
  // A copy over the whole level makes its held clear pointless.
  void DropHeldClear(GlTexture& p_texture, uint32_t p_level);
  void ClearColourNow(const GlTexture& p_texture, uint32_t p_level, const float p_rgba[4]);
  void ClearDepthNow(const GlTexture& p_texture, const GlPendingClear& p_clear);
  // The held clears of every texture the bound draw writes (its depth only when it is attached)
  // or samples.
  void GiveDrawClears();
  // Whether the bound depth-stencil state tests depth or stencil: only then is a depth-stencil
  // view attached.
  [[nodiscard]] bool DepthStateUsed() const;

  [[nodiscard]] GlName ProgramFor(const GlVertexShader& p_vertex, const GlPixelShader& p_pixel);
  [[nodiscard]] bool ApplyFramebuffer();
  void ApplyViewport();
  void ApplyStates();
  void ApplyTextures();
  void ApplyBlocks();
  // False when the bound layout does not feed every input of the bound vertex shader.
  [[nodiscard]] bool ApplyVertexInput(uint32_t* out_first);
  // Everything a draw needs but its vertex range: the program, the framebuffer, the dirty state
  // and the vertex input. False when the draw cannot be made; out_first as ApplyVertexInput's.
  [[nodiscard]] bool PrepareDraw(uint32_t* out_first);
  // The window holds p_source's texels from now on (p_source was just copied onto the whole back
  // buffer on the window): draws into p_source go to the window while they can. Only a texture of
  // one level and the window's size is held, so that copy took all of it.
  void EnterWindowCopy(GlTexture& p_source);
  // The window copy's texture takes the window's pixels if it lags behind them, and the window
  // holds only the back buffer's from now on.
  void LeaveWindowCopy();
  // Before the bound draw: the window copy leaves unless the draw writes only it, as the window
  // serves, or writes neither it nor the window and reads it not; a draw into it there makes its
  // texture lag. True for that draw into it, whose bindings the window was found to serve.
  [[nodiscard]] bool FollowDrawForWindowCopy();
  // Copies the window's picture into a texture of the window's size, turned over.
  void ReadWindowInto(const GlTexture& p_texture);
  // Whether a view names the texture the window stands in for.
  [[nodiscard]] bool IsWindowView(const GlViewInfo* p_view) const;
  // Whether the window can take the bound draw's place of the back buffer's texture.
  [[nodiscard]] bool WindowServesBindings() const;
  // Sets the clip origin for drawing on the window (lower left) or into a texture (upper left).
  void SetWindowOrigin(bool p_on_window);
  // The window's framebuffer row of a rectangle's bottom edge given by its top and height.
  [[nodiscard]] int32_t WindowRow(int32_t p_top, int32_t p_height) const;
  // Whether p_count vertices from p_first (counted from the bound offset) lie in the bound buffer.
  [[nodiscard]] bool VerticesInBuffer(uint32_t p_first, uint32_t p_count) const;

  // ---- Frame skipping (Gl_Watch.cpp) -------------------------------------------------------
  // The textures the bound draw writes (its colour targets, its depth target when attached) and
  // those its pixel shader samples.
  struct DrawTextures {
    GlTexture* written[kMaxColourTargets + 1] = {};
    uint32_t written_count = 0;
    GlTexture* sampled[kStageSlots] = {};
    uint32_t sampled_count = 0;
    bool depth_tested = false;  // the last of `written` is the depth target the draw tests
  };
  [[nodiscard]] DrawTextures BoundDrawTextures() const;
  // Whether the bound draw is left out, as nobody will see what it writes; either way its targets
  // take the staleness of what it reads, and a draw left out makes them stale.
  [[nodiscard]] bool LeaveOutDraw();
  // The texture is overwritten whole: it is renewed unless the frame read it before.
  void NoteOverwrite(GlTexture& p_texture);
  // A clear of a texture's level; p_whole when it overwrites every texel of the texture.
  void NoteClear(GlTexture& p_texture, bool p_whole);
  // A write of texels from the CPU; p_whole as NoteClear's.
  void NoteUpload(GlTexture& p_texture, bool p_whole);
  // A copy or resolve, and whether it is left out as a draw into the destination would be; p_whole
  // when it overwrites every texel of the destination. Either way the destination takes the
  // source's staleness, and a copy left out makes it stale.
  [[nodiscard]] bool NoteCopy(GlTexture& p_destination, GlTexture& p_source, bool p_whole);
  // A map of a staging texture; one for reading of stale texels is counted.
  void NoteMap(GlTexture& p_texture, MapType p_type);

  platform::PlatformWindow& m_window;
  void* m_context;
  GlCapabilities m_caps;
  AdapterInfo m_adapter;
  Result m_removed_reason = kOk;
  GlBindings m_bind;
  GlDirty m_dirty;
  GlUnitBinding m_units[kStageSlots];  // what each texture unit of a stage slot holds
  GlName m_vao = 0;
  GlName m_draw_fbo = 0;
  GlName m_read_fbo = 0;
  GlName m_scratch_fbo = 0;
  GlName m_default_sampler = 0;  // the platform's sampler when none is bound
  GlName m_current_program = 0;
  bool m_framebuffer_complete = false;
  const GlTexture* m_window_texture = nullptr;  // the back buffer the window stands in for
  bool m_drawing_on_window = false;             // the draw framebuffer is the window's
  GlTexture* m_window_copy = nullptr;           // the texture whose texels the window holds too
  bool m_copy_lags = false;                     // drawn on the window since: its texture is behind
  uint32_t m_enabled_attributes = 0;
  // The vertex input last given to GL, so that draws from one buffer skip setting it up again.
  const GlInputLayout* m_input_layout = nullptr;
  const GlVertexShader* m_input_shader = nullptr;
  GlName m_input_buffer = 0;
  const void* m_input_buffer_object = nullptr;
  uint32_t m_input_stride = 0;
  uint32_t m_input_base = 0;
  uint32_t m_input_extent = 0;  // bytes of a vertex the attributes read
  GlName m_element_buffer = 0;  // the index buffer the vertex array holds
  std::map<std::pair<const GlVertexShader*, const GlPixelShader*>, GlName> m_programs;
  GlFrameSkip m_skip;
};

template <class Base>
GlChild<Base>::~GlChild() {
  m_device.Unbind(this);
}

}  // namespace gal::gl
