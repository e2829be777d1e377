// The headless device: it draws into the headless platform window and keeps every resource in
// memory. Buffers and textures hold real bytes, so maps, updates, copies, resolves
// and clears behave as on a GPU; draws check nothing and rasterise nothing. Presenting counts.
// It is made only for a window without a real display (tests, the headless runner).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "runner/gal/Gal.h"
#include "runner/gal/Gal_Layout.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"

namespace gal::null {

namespace {

class NullBuffer final : public Buffer {
 public:
  explicit NullBuffer(const BufferDesc& p_desc) : m_desc(p_desc), bytes(p_desc.byte_width, 0) {}
  const BufferDesc& Desc() const override { return m_desc; }

 private:
  BufferDesc m_desc;

 public:
  std::vector<uint8_t> bytes;
};

// The buffer behind a resource, or null for a texture. A type comparison, not a cast search:
// every map of the vertex ring asks this.
NullBuffer* AsBuffer(Resource& p_resource) {
  return typeid(p_resource) == typeid(NullBuffer) ? static_cast<NullBuffer*>(&p_resource) : nullptr;
}

// A level cleared whole keeps the clear's texel and is filled with it only when something reads
// or writes part of it: a target cleared every frame and drawn into (which the device does not
// rasterise) costs nothing.
//
// Each level has a version of what it holds, new at every change (a write access, a clear, a map),
// counts the writes into its bytes apart, and remembers the last copy into it: the same copy
// again, from a source level unchanged since and onto a level whose bytes are untouched since,
// finds its texels in place and copies nothing. A whole copy that finds them so under a clear
// held over them drops the clear, and the level holds again what it held after that copy: it
// takes back that copy's version, so that a copy made from it onwards (the window target onto
// the back buffer) finds its source unchanged too. A version is never given twice, so a version
// taken back cannot stand for other texels. A frame's unchanged surface copied over the cleared
// window, and that onto the back buffer, every frame would otherwise cost the processor two
// full-screen copies.
//
// A level's bytes are made when first read or written (a target cleared and never read holds
// none), and a level given whole at creation takes its bytes as they are, not zeroed first. A
// texture made on demand keeps its source and asks it for every level at the first access to any
// of them (a texture page only ever drawn is never decoded).
class NullTexture final : public Texture2D {
 public:
  // What the last copy into a level was made from.
  struct CopyRecord {
    uint64_t source_id = 0;  // 0: no copy yet (ids start at 1)
    uint32_t source_level = 0;
    uint64_t source_version = 0;
    uint64_t own_version = 0;  // the level's version right after the copy
    uint64_t own_byte_writes = 0;
    Box box{};
    uint32_t x = 0;
    uint32_t y = 0;
  };

  NullTexture(const Texture2DDesc& p_desc, uint64_t p_id)
      : m_desc(p_desc),
        m_id(p_id),
        m_levels(p_desc.mip_levels),
        m_pending(p_desc.mip_levels),
        m_version(p_desc.mip_levels, 0),
        m_versions_given(p_desc.mip_levels, 0),
        m_byte_writes(p_desc.mip_levels, 0),
        m_copied(p_desc.mip_levels) {}
  const Texture2DDesc& Desc() const override { return m_desc; }
  // The levels come from p_source when something first needs a texel.
  void TakeLater(TexelSource p_source) { m_source = std::move(p_source); }
  // Levels as CreateTexture2D takes them; a level without data keeps what it holds.
  void TakeLevels(const SubresourceData* p_levels) {
    for (uint32_t level = 0; level < LevelCount(); ++level) {
      const SubresourceData& given = p_levels[level];
      if (given.data == nullptr) continue;
      const auto* bytes = static_cast<const uint8_t*>(given.data);
      // Rows given without padding (or a block-compressed level) are the level's bytes as they are.
      const uint32_t bytes_per_pixel = FormatBytesPerPixel(m_desc.format);
      if (bytes_per_pixel == 0 || given.row_pitch == Pitch(level)) {
        ReplaceLevel(level, bytes);
        continue;
      }
      std::vector<uint8_t>& texels = Texels(level);
      const size_t row_bytes = static_cast<size_t>(bytes_per_pixel) * Width(level);
      for (uint32_t row = 0; row < Height(level); ++row) {
        std::memcpy(texels.data() + static_cast<size_t>(row) * Pitch(level),
                    bytes + static_cast<size_t>(row) * given.row_pitch, row_bytes);
      }
    }
  }
  [[nodiscard]] uint32_t Width(uint32_t p_level) const { return std::max(m_desc.width >> p_level, 1u); }
  [[nodiscard]] uint32_t Height(uint32_t p_level) const { return std::max(m_desc.height >> p_level, 1u); }
  [[nodiscard]] uint32_t Pitch(uint32_t p_level) const {
    return FormatRowPitch(m_desc.format, Width(p_level));
  }
  [[nodiscard]] uint32_t LevelCount() const { return static_cast<uint32_t>(m_levels.size()); }
  // The level's bytes to write into, the pending clear written into them first.
  std::vector<uint8_t>& Texels(uint32_t p_level) {
    TakeSource();
    Changed(p_level);
    ++m_byte_writes[p_level];
    return Filled(p_level);
  }
  // The level's bytes to read, the pending clear written into them first (the same texels).
  const std::vector<uint8_t>& ReadTexels(uint32_t p_level) {
    TakeSource();
    return Filled(p_level);
  }
  // Every texel of the level becomes p_texel (p_size bytes), written when next needed.
  void ClearLevel(uint32_t p_level, const uint8_t* p_texel, uint32_t p_size) {
    TakeSource();  // the other levels keep the source's texels
    Changed(p_level);
    m_pending[p_level].assign(p_texel, p_texel + p_size);
  }
  // Whether the level's bytes already hold p_box of the source level at (p_x, p_y): the last copy
  // into it was that one, the source has not changed since and these bytes were not written since.
  [[nodiscard]] bool BytesHoldCopy(uint32_t p_level, const NullTexture& p_source, uint32_t p_source_level,
                                   const Box& p_box, uint32_t p_x, uint32_t p_y) const {
    const CopyRecord& copy = m_copied[p_level];
    return copy.source_id == p_source.m_id && copy.source_level == p_source_level &&
           copy.source_version == p_source.m_version[p_source_level] &&
           copy.own_byte_writes == m_byte_writes[p_level] && copy.x == p_x && copy.y == p_y &&
           copy.box.left == p_box.left && copy.box.top == p_box.top && copy.box.right == p_box.right &&
           copy.box.bottom == p_box.bottom;
  }
  // Remembers the copy just made into the level.
  void CopiedFrom(uint32_t p_level, const NullTexture& p_source, uint32_t p_source_level, const Box& p_box,
                  uint32_t p_x, uint32_t p_y) {
    m_copied[p_level] = {.source_id = p_source.m_id,
                         .source_level = p_source_level,
                         .source_version = p_source.m_version[p_source_level],
                         .own_version = m_version[p_level],
                         .own_byte_writes = m_byte_writes[p_level],
                         .box = p_box,
                         .x = p_x,
                         .y = p_y};
  }
  // The texel every texel of the level is held to be, or empty when the level holds its own bytes.
  [[nodiscard]] const std::vector<uint8_t>& HeldClear(uint32_t p_level) const { return m_pending[p_level]; }
  // The level's bytes hold its last copy (BytesHoldCopy) under a held clear that a whole copy of
  // the same drops: it holds what it held after that copy again, and takes back that version.
  void DropClearOverCopy(uint32_t p_level) {
    m_pending[p_level].clear();
    m_version[p_level] = m_copied[p_level].own_version;
  }
  // The level's bytes, about to be overwritten whole: a held clear is not written first.
  std::vector<uint8_t>& TexelsToReplace(uint32_t p_level) {
    TakeSource();
    Changed(p_level);
    ++m_byte_writes[p_level];
    m_pending[p_level].clear();
    return Storage(p_level);
  }
  // The level becomes the LevelBytes bytes at p_bytes, written whole.
  void ReplaceLevel(uint32_t p_level, const uint8_t* p_bytes) {
    TakeSource();
    Changed(p_level);
    ++m_byte_writes[p_level];
    m_pending[p_level].clear();
    m_levels[p_level].assign(p_bytes, p_bytes + LevelBytes(p_level));
  }
  [[nodiscard]] size_t LevelBytes(uint32_t p_level) const {
    return FormatLevelBytes(m_desc.format, Width(p_level), Height(p_level));
  }

 private:
  void Changed(uint32_t p_level) { m_version[p_level] = ++m_versions_given[p_level]; }
  // The source's levels written in, once: the source is dropped before it runs, so that the
  // writes it makes do not ask for it again.
  void TakeSource() {
    if (!m_source) return;
    const TexelSource source = std::move(m_source);
    m_source = nullptr;
    source([this](const SubresourceData* p_levels) { TakeLevels(p_levels); });
  }
  // The level's bytes, made (zero) when the level has none yet.
  std::vector<uint8_t>& Storage(uint32_t p_level) {
    std::vector<uint8_t>& level = m_levels[p_level];
    if (level.empty()) level.resize(LevelBytes(p_level));
    return level;
  }
  std::vector<uint8_t>& Filled(uint32_t p_level) {
    Storage(p_level);
    std::vector<uint8_t>& pending = m_pending[p_level];
    if (!pending.empty()) {
      Fill(m_levels[p_level], pending.data(), static_cast<uint32_t>(pending.size()));
      pending.clear();
      ++m_byte_writes[p_level];
    }
    return m_levels[p_level];
  }
  // One texel, then the filled part copied onto what follows it, doubling each time.
  static void Fill(std::vector<uint8_t>& p_level, const uint8_t* p_texel, uint32_t p_size) {
    const size_t whole = p_level.size() / p_size * p_size;
    if (whole == 0) return;
    std::memcpy(p_level.data(), p_texel, p_size);
    for (size_t filled = p_size; filled < whole; filled *= 2)
      std::memcpy(p_level.data() + filled, p_level.data(), std::min(filled, whole - filled));
  }

  Texture2DDesc m_desc;
  uint64_t m_id;  // unique for the device's life, unlike an address
  std::vector<std::vector<uint8_t>> m_levels;
  std::vector<std::vector<uint8_t>> m_pending;  // per level: the clear texel not yet written, or empty
  std::vector<uint64_t> m_version;              // per level: the version of what it holds
  std::vector<uint64_t> m_versions_given;       // per level: the last version given
  std::vector<uint64_t> m_byte_writes;          // per level: writes into its bytes
  std::vector<CopyRecord> m_copied;             // per level: the last copy into it
  TexelSource m_source;                         // the levels not taken yet, or empty
};

template <class Base>
class NullView final : public Base {
 public:
  NullView(NullTexture& p_texture, uint32_t p_level) : texture(p_texture), level(p_level) {}
  NullTexture& texture;
  uint32_t level;
};

template <class Base>
class NullObject final : public Base {};

class NullSwapChain final : public SwapChain {
 public:
  // r_textures_made: the device's count of textures, which gives each its id.
  NullSwapChain(const Device& p_device, const Texture2DDesc& p_desc, uint64_t& r_textures_made)
      : m_device(p_device),
        m_textures_made(r_textures_made),
        m_back_buffer(std::make_unique<NullTexture>(p_desc, ++m_textures_made)) {}
  Texture2D* GetBuffer() override { return m_back_buffer.get(); }
  Result ResizeBuffers(uint32_t p_width, uint32_t p_height) override {
    Texture2DDesc desc = m_back_buffer->Desc();
    desc.width = std::max(p_width, 1u);
    desc.height = std::max(p_height, 1u);
    m_back_buffer = std::make_unique<NullTexture>(desc, ++m_textures_made);
    return kOk;
  }
  Result Present(uint32_t) override {
    return m_device.GetDeviceRemovedReason().Failed() ? kDeviceRemoved : kOk;
  }
  Result SetFullscreenState(bool) override { return kOk; }

 private:
  const Device& m_device;
  uint64_t& m_textures_made;
  std::unique_ptr<NullTexture> m_back_buffer;
};

uint8_t UnitToByte(float p_value) {
  return static_cast<uint8_t>(std::lround(std::clamp(p_value, 0.0f, 1.0f) * 255.0f));
}

// One texel of a clear colour in the texture's format; false for formats a clear leaves alone.
bool PackColour(Format p_format, const float p_rgba[4], uint8_t* out_texel) {
  switch (p_format) {
    case Format::R8G8B8A8Unorm:
      for (int i = 0; i < 4; ++i) out_texel[i] = UnitToByte(p_rgba[i]);
      return true;
    case Format::B8G8R8A8Unorm:
      out_texel[0] = UnitToByte(p_rgba[2]);
      out_texel[1] = UnitToByte(p_rgba[1]);
      out_texel[2] = UnitToByte(p_rgba[0]);
      out_texel[3] = UnitToByte(p_rgba[3]);
      return true;
    case Format::R8Unorm:
      out_texel[0] = UnitToByte(p_rgba[0]);
      return true;
    case Format::R8G8Unorm:
      out_texel[0] = UnitToByte(p_rgba[0]);
      out_texel[1] = UnitToByte(p_rgba[1]);
      return true;
    case Format::R32Float:
      std::memcpy(out_texel, p_rgba, 4);
      return true;
    case Format::R32G32B32A32Float:
      std::memcpy(out_texel, p_rgba, 16);
      return true;
    default:
      return false;
  }
}

bool IsDepth(Format p_format) {
  return p_format == Format::R24G8Typeless || p_format == Format::D24UnormS8Uint ||
         p_format == Format::R24UnormX8Typeless;
}

class NullDevice final : public Device {
 public:
  FeatureLevel GetFeatureLevel() const override { return FeatureLevel::Level11_0; }
  DriverType GetDriverType() const override { return DriverType::Null; }
  const char* Description() const override { return "null device"; }
  bool HasFeature(Feature p_feature) const override {
    return p_feature == Feature::ClipControl || p_feature == Feature::TexelsOnDemand;
  }
  AdapterInfo GetAdapterInfo() const override { return {.description = Description()}; }
  Result GetDeviceRemovedReason() const override { return m_removed_reason; }
  void SimulateDeviceRemoved(Result p_reason) override {
    m_removed_reason = p_reason.Failed() ? p_reason : kDeviceRemoved;
  }

  Made<Buffer> CreateBuffer(const BufferDesc& p_desc, const void* p_initial) override {
    if (Lost()) return {kDeviceRemoved, nullptr};
    if (p_desc.byte_width == 0) return {kInvalidArg, nullptr};
    auto buffer = std::make_unique<NullBuffer>(p_desc);
    if (p_initial != nullptr) std::memcpy(buffer->bytes.data(), p_initial, p_desc.byte_width);
    return {kOk, std::move(buffer)};
  }

  Made<Texture2D> CreateTexture2D(const Texture2DDesc& p_desc, const SubresourceData* p_initial) override {
    if (Lost()) return {kDeviceRemoved, nullptr};
    if (p_desc.width == 0 || p_desc.height == 0 || p_desc.width > 16384 || p_desc.height > 16384 ||
        p_desc.format == Format::Unknown) {
      return {kInvalidArg, nullptr};
    }
    Texture2DDesc desc = p_desc;
    desc.mip_levels = std::max(desc.mip_levels, 1u);
    auto texture = std::make_unique<NullTexture>(desc, ++m_textures_made);
    if (p_initial != nullptr) texture->TakeLevels(p_initial);
    return {kOk, std::move(texture)};
  }
  Made<Texture2D> CreateTexture2DOnDemand(const Texture2DDesc& p_desc, const TexelSource& p_source) override {
    Made<Texture2D> made = CreateTexture2D(p_desc, nullptr);
    if (made.object) static_cast<NullTexture&>(*made.object).TakeLater(p_source);
    return made;
  }

  Made<ShaderResourceView> CreateShaderResourceView(Texture2D& p_texture, const ViewDesc* p_desc) override {
    return MakeView<ShaderResourceView>(p_texture, p_desc, kBindShaderResource);
  }
  Made<RenderTargetView> CreateRenderTargetView(Texture2D& p_texture, const ViewDesc* p_desc) override {
    return MakeView<RenderTargetView>(p_texture, p_desc, kBindRenderTarget);
  }
  Made<DepthStencilView> CreateDepthStencilView(Texture2D& p_texture, const ViewDesc* p_desc) override {
    return MakeView<DepthStencilView>(p_texture, p_desc, kBindDepthStencil);
  }

  Made<InputLayout> CreateInputLayout(std::span<const InputElementDesc> p_elements,
                                      const ShaderCode& p_vertex_code) override {
    if (Lost()) return {kDeviceRemoved, nullptr};
    std::vector<MatchedAttribute> attributes;
    const Result result = MatchInputLayout(p_elements, p_vertex_code, &attributes);
    if (result.Failed()) return {result, nullptr};
    return {kOk, std::make_unique<NullObject<InputLayout>>()};
  }
  Made<VertexShader> CreateVertexShader(const ShaderCode& p_code) override {
    return Make<VertexShader>(p_code);
  }
  Made<PixelShader> CreatePixelShader(const ShaderCode& p_code) override { return Make<PixelShader>(p_code); }
  Made<BlendState> CreateBlendState(const BlendDesc&) override { return MakeState<BlendState>(); }
  Made<DepthStencilState> CreateDepthStencilState(const DepthStencilDesc&) override {
    return MakeState<DepthStencilState>();
  }
  Made<RasterizerState> CreateRasterizerState(const RasterizerDesc&) override {
    return MakeState<RasterizerState>();
  }
  Made<SamplerState> CreateSamplerState(const SamplerDesc& p_desc) override {
    if (p_desc.max_anisotropy > 16) return {kInvalidArg, nullptr};
    return MakeState<SamplerState>();
  }

  Made<SwapChain> CreateSwapChain(const SwapChainDesc& p_desc, platform::PlatformWindow& p_window) override {
    if (Lost()) return {kDeviceRemoved, nullptr};
    if (p_window.HasFeature(platform::WindowFeature::RealDisplay)) return {kInvalidArg, nullptr};
    const Texture2DDesc desc{.width = std::max(p_desc.width, 1u),
                             .height = std::max(p_desc.height, 1u),
                             .format = p_desc.format,
                             .bind_flags = kBindRenderTarget | kBindShaderResource};
    return {kOk, std::make_unique<NullSwapChain>(*this, desc, m_textures_made)};
  }

  Result CheckMultisampleQualityLevels(Format p_format, uint32_t p_samples, uint32_t* out_levels) override {
    *out_levels =
        (p_format != Format::Unknown && (p_samples == 1 || p_samples == 2 || p_samples == 4)) ? 1 : 0;
    return Lost() ? kDeviceRemoved : kOk;
  }

  Result CheckFormatSupport(Format p_format, uint32_t* out_support) override {
    *out_support = 0;
    if (Lost()) return kDeviceRemoved;
    if (p_format == Format::Unknown) return kInvalidArg;
    uint32_t support = kSupportTexture2D | kSupportShaderSample;
    if (IsDepth(p_format)) {
      support |= kSupportDepthStencil;
    } else if (FormatBlockBytes(p_format) == 0 && p_format != Format::B4G4R4A4Unorm) {
      support |= kSupportRenderTarget | kSupportBlendable;
    }
    *out_support = support;
    return kOk;
  }

  // The headless device keeps no binding: it draws nothing.
  void IASetInputLayout(InputLayout*) override {}
  void IASetVertexBuffer(Buffer*, uint32_t, uint32_t) override {}
  void IASetIndexBuffer(Buffer*, uint32_t) override {}
  void IASetPrimitiveTopology(Topology) override {}
  void VSSetShader(VertexShader*) override {}
  void PSSetShader(PixelShader*) override {}
  void VSSetConstantBuffers(uint32_t, std::span<Buffer* const>) override {}
  void PSSetConstantBuffers(uint32_t, std::span<Buffer* const>) override {}
  void PSSetShaderResources(uint32_t, std::span<ShaderResourceView* const>) override {}
  void PSSetSamplers(uint32_t, std::span<SamplerState* const>) override {}
  void OMSetRenderTargets(std::span<RenderTargetView* const>, DepthStencilView*) override {}
  void OMSetBlendState(BlendState*) override {}
  void OMSetDepthStencilState(DepthStencilState*, uint32_t) override {}
  void RSSetState(RasterizerState*) override {}
  void RSSetViewport(const Viewport&) override {}
  void RSSetScissorRect(const Rect&) override {}

  Result Map(Resource& p_resource, uint32_t p_subresource, MapType, MappedSubresource* out_mapped) override {
    *out_mapped = MappedSubresource{};
    if (Lost()) return kDeviceRemoved;
    if (auto* buffer = AsBuffer(p_resource)) {
      out_mapped->data = buffer->bytes.data();
      out_mapped->row_pitch = buffer->Desc().byte_width;
      return kOk;
    }
    auto& texture = static_cast<NullTexture&>(p_resource);
    if (p_subresource >= texture.LevelCount()) return kInvalidArg;
    out_mapped->data = texture.Texels(p_subresource).data();
    out_mapped->row_pitch = texture.Pitch(p_subresource);
    out_mapped->depth_pitch = static_cast<uint32_t>(texture.Texels(p_subresource).size());
    return kOk;
  }
  void Unmap(Resource&, uint32_t) override {}

  void UpdateSubresource(Resource& p_resource, uint32_t p_subresource, const Box* p_box, const void* p_data,
                         uint32_t p_row_pitch) override {
    if (Lost() || p_data == nullptr) return;
    if (auto* buffer = AsBuffer(p_resource)) {
      const uint32_t size = buffer->Desc().byte_width;
      const uint32_t left = p_box ? std::min(p_box->left, size) : 0;
      const uint32_t right = p_box ? std::clamp(p_box->right, left, size) : size;
      std::memcpy(buffer->bytes.data() + left, p_data, right - left);
      return;
    }
    auto& texture = static_cast<NullTexture&>(p_resource);
    if (p_subresource >= texture.LevelCount()) return;
    WriteRows(texture, p_subresource, Clip(texture, p_subresource, p_box), p_data, p_row_pitch);
  }

  // A copy over the whole destination level from a level held cleared holds the same clear.
  void CopySubresourceRegion(Resource& p_dst, uint32_t p_dst_sub, uint32_t p_x, uint32_t p_y, Resource& p_src,
                             uint32_t p_src_sub, const Box* p_box) override {
    auto* destination = dynamic_cast<NullTexture*>(&p_dst);
    auto* source = dynamic_cast<NullTexture*>(&p_src);
    if (Lost() || destination == nullptr || source == nullptr || p_dst_sub >= destination->LevelCount() ||
        p_src_sub >= source->LevelCount()) {
      return;
    }
    const Format format = source->Desc().format;
    const bool reordered = FormatsSwapRedBlue(destination->Desc().format, format) &&
                           destination->Desc().usage != Usage::Staging &&
                           source->Desc().usage != Usage::Staging;
    if (destination->Desc().format != format && !reordered) return;
    Box box = Clip(*source, p_src_sub, p_box);
    if (p_x >= destination->Width(p_dst_sub) || p_y >= destination->Height(p_dst_sub)) return;
    box.right = std::min(box.right, box.left + destination->Width(p_dst_sub) - p_x);
    box.bottom = std::min(box.bottom, box.top + destination->Height(p_dst_sub) - p_y);
    const Box target{p_x, p_y, 0, p_x + box.right - box.left, p_y + box.bottom - box.top, 1};
    const bool whole = p_x == 0 && p_y == 0 && target.right == destination->Width(p_dst_sub) &&
                       target.bottom == destination->Height(p_dst_sub);
    if (destination->BytesHoldCopy(p_dst_sub, *source, p_src_sub, box, p_x, p_y)) {
      if (destination->HeldClear(p_dst_sub).empty()) return;
      if (whole) {
        destination->DropClearOverCopy(p_dst_sub);  // the held clear goes; the bytes are the copy
        return;
      }
    }
    if (whole && !source->HeldClear(p_src_sub).empty()) {
      std::vector<uint8_t> texel = source->HeldClear(p_src_sub);
      if (reordered) std::swap(texel[0], texel[2]);
      destination->ClearLevel(p_dst_sub, texel.data(), static_cast<uint32_t>(texel.size()));
    } else {
      const uint32_t bytes_per_pixel = FormatBytesPerPixel(format);
      const uint8_t* in = source->ReadTexels(p_src_sub).data() +
                          static_cast<size_t>(box.top) * source->Pitch(p_src_sub) +
                          box.left * bytes_per_pixel;
      if (whole) (void)destination->TexelsToReplace(p_dst_sub);
      WriteRows(*destination, p_dst_sub, target, in, source->Pitch(p_src_sub));
      if (reordered) SwapRedBlue(*destination, p_dst_sub, target);
    }
    destination->CopiedFrom(p_dst_sub, *source, p_src_sub, box, p_x, p_y);
  }

  void CopyResource(Resource& p_dst, Resource& p_src) override {
    auto* destination = dynamic_cast<NullTexture*>(&p_dst);
    auto* source = dynamic_cast<NullTexture*>(&p_src);
    if (destination == nullptr || source == nullptr) return;
    const size_t levels = std::min(destination->LevelCount(), source->LevelCount());
    for (uint32_t level = 0; level < levels; ++level)
      CopySubresourceRegion(p_dst, level, 0, 0, p_src, level, nullptr);
  }

  void ResolveSubresource(Texture2D& p_dst, Texture2D& p_src) override { CopyResource(p_dst, p_src); }

  void ClearRenderTargetView(RenderTargetView& p_view, const float p_rgba[4]) override {
    auto& view = static_cast<NullView<RenderTargetView>&>(p_view);
    uint8_t texel[16];
    if (Lost() || !PackColour(view.texture.Desc().format, p_rgba, texel)) return;
    view.texture.ClearLevel(view.level, texel, FormatBytesPerPixel(view.texture.Desc().format));
  }

  // Depth in the low 24 bits, stencil in the top byte, as the platform keeps them.
  void ClearDepthStencilView(DepthStencilView& p_view, uint32_t p_flags, float p_depth,
                             uint8_t p_stencil) override {
    if (Lost()) return;
    auto& view = static_cast<NullView<DepthStencilView>&>(p_view);
    const uint32_t depth = static_cast<uint32_t>(std::lround(std::clamp(p_depth, 0.0f, 1.0f) * 16777215.0));
    if ((p_flags & kClearDepth) != 0 && (p_flags & kClearStencil) != 0) {  // both: one word for every texel
      const uint32_t texel = (static_cast<uint32_t>(p_stencil) << 24) | depth;
      view.texture.ClearLevel(view.level, reinterpret_cast<const uint8_t*>(&texel), sizeof(texel));
      return;
    }
    std::vector<uint8_t>& level = view.texture.Texels(view.level);
    for (size_t i = 0; i + 4 <= level.size(); i += 4) {
      uint32_t texel;
      std::memcpy(&texel, &level[i], 4);
      if ((p_flags & kClearDepth) != 0) texel = (texel & 0xFF000000u) | depth;
      if ((p_flags & kClearStencil) != 0)
        texel = (texel & 0x00FFFFFFu) | (static_cast<uint32_t>(p_stencil) << 24);
      std::memcpy(&level[i], &texel, 4);
    }
  }

  void Draw(uint32_t, uint32_t) override {}
  void DrawIndexed(uint32_t, uint32_t, uint32_t) override {}
  void NoteUnseenDraw() override {}
  void Flush() override {}
  // Nothing is rasterised, so nothing is skipped.
  void BeginFrame(bool) override {}
  FrameSkipCounts GetFrameSkipCounts() const override { return {}; }

 private:
  [[nodiscard]] bool Lost() const { return m_removed_reason.Failed(); }

  template <class Base>
  Made<Base> Make(const ShaderCode&) {
    if (Lost()) return {kDeviceRemoved, nullptr};
    return {kOk, std::make_unique<NullObject<Base>>()};
  }
  template <class Base>
  Made<Base> MakeState() {
    if (Lost()) return {kDeviceRemoved, nullptr};
    return {kOk, std::make_unique<NullObject<Base>>()};
  }
  template <class Base>
  Made<Base> MakeView(Texture2D& p_texture, const ViewDesc* p_desc, uint32_t p_bind) {
    if (Lost()) return {kDeviceRemoved, nullptr};
    auto& texture = static_cast<NullTexture&>(p_texture);
    const uint32_t level = p_desc != nullptr ? p_desc->most_detailed_mip : 0;
    if ((texture.Desc().bind_flags & p_bind) == 0 || level >= texture.LevelCount())
      return {kInvalidArg, nullptr};
    return {kOk, std::make_unique<NullView<Base>>(texture, level)};
  }

  static Box Clip(const NullTexture& p_texture, uint32_t p_level, const Box* p_box) {
    const uint32_t width = p_texture.Width(p_level);
    const uint32_t height = p_texture.Height(p_level);
    if (p_box == nullptr) return Box{0, 0, 0, width, height, 1};
    Box box{std::min(p_box->left, width), std::min(p_box->top, height), 0, 0, 0, 1};
    box.right = std::clamp(p_box->right, box.left, width);
    box.bottom = std::clamp(p_box->bottom, box.top, height);
    return box;
  }

  // Four-byte texels of the box turned between the RGBA and BGRA orders.
  static void SwapRedBlue(NullTexture& p_texture, uint32_t p_level, const Box& p_box) {
    std::vector<uint8_t>& texels = p_texture.Texels(p_level);
    const uint32_t pitch = p_texture.Pitch(p_level);
    for (uint32_t row = p_box.top; row < p_box.bottom; ++row) {
      uint8_t* texel = texels.data() + static_cast<size_t>(row) * pitch + static_cast<size_t>(p_box.left) * 4;
      for (uint32_t column = p_box.left; column < p_box.right; ++column, texel += 4)
        std::swap(texel[0], texel[2]);
    }
  }

  static void WriteRows(NullTexture& p_texture, uint32_t p_level, const Box& p_box, const void* p_data,
                        uint32_t p_row_pitch) {
    const uint32_t bytes_per_pixel = FormatBytesPerPixel(p_texture.Desc().format);
    std::vector<uint8_t>& texels = p_texture.Texels(p_level);
    if (bytes_per_pixel == 0) {  // block-compressed: whole levels only
      std::memcpy(texels.data(), p_data, texels.size());
      return;
    }
    const uint32_t pitch = p_texture.Pitch(p_level);
    for (uint32_t row = 0; row < p_box.bottom - p_box.top; ++row) {
      std::memcpy(texels.data() + static_cast<size_t>(p_box.top + row) * pitch + p_box.left * bytes_per_pixel,
                  static_cast<const uint8_t*>(p_data) + static_cast<size_t>(row) * p_row_pitch,
                  (p_box.right - p_box.left) * bytes_per_pixel);
    }
  }

  Result m_removed_reason = kOk;
  uint64_t m_textures_made = 0;  // the last texture's id
};

}  // namespace

std::unique_ptr<Device> CreateNullDevice(platform::PlatformWindow& p_window, const DeviceOptions&) {
  if (p_window.HasFeature(platform::WindowFeature::RealDisplay)) return nullptr;
  return std::make_unique<NullDevice>();
}

}  // namespace gal::null
