/*
 * Collects render, sampler and light settings on the CPU and turns them into device state objects
 * and constant buffers just before drawing. The setters only store a value and set a bit in
 * m_dirty; Apply then rebuilds the marked groups from the stored values. Constant buffers are
 * uploaded and bound only when Apply is told that the built-in shaders draw, and otherwise their
 * bits stay pending. Lights live in m_lights and matrices in the targets object, so SaveShadow and
 * RestoreShadow cover neither. Release drops the device objects but keeps the settings, so a later
 * Apply can recreate everything.
 */
#include "runner/graphics/Device_State.h"

#include <cstring>

#include "runner/graphics/Graphics_Host.h"

namespace graphics {

namespace {

// Indices into m_constants. The first three equal the vertex registers the buffers are bound to,
// while the last one is bound to pixel register 0.
enum ConstantIndex : int {
  kMatrixBuffer = 0,
  kVertexMaterialBuffer = 1,
  kLightBuffer = 2,
  kPixelMaterialBuffer = 3
};

// Each size must equal its std140 block in the built-in shaders: three 64-byte matrices make 192,
// four scalars 16, an ambient vec4 plus sixteen 32-byte lights 528, and eight scalars 32.
constexpr uint32_t kMatrixBytes = 192;
constexpr uint32_t kVertexMaterialBytes = 16;
constexpr uint32_t kLightBytes = 528;
constexpr uint32_t kPixelMaterialBytes = 32;

// The dirty group each render state belongs to (0: no device meaning).
constexpr uint32_t GroupOfRenderState(int p_index) {
  // An index without a case yields 0, and SetRenderState then drops its value, so a newly
  // supported state needs a case here before it can reach the shadow.
  switch (p_index) {
    case 6:
    case 7:
    case 12:
    case 24:
    case 34:
    case 35:
    case 36:
    case 37:
      return kDirtyBlend;
    case 1:
    case 4:
    case 9:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
      return kDirtyDepthStencil;
    case 2:
    case 8:
      return kDirtyRasterizer;
    case 5:
    case 10:
    case 15:
      return kDirtyPixelMaterial;
    case 17:
    case 18:
    case 21:
      return kDirtyVertexMaterial;
    case 13:
      // Marks both material buffers; with one bit alone the other shader stage would keep the old
      // value.
      return kDirtyPixelMaterial | kDirtyVertexMaterial;
    default:
      return 0;
  }
}

// Mirrors the Light struct of the lit shader. In std140 a float fits directly behind a vec3, so
// the entries need no padding and the array can be copied as it is.
struct LightEntry {
  float posdir[3];
  float range;
  float colour[4];
};
static_assert(sizeof(LightEntry) == 32, "a light entry of the lit shader is 32 bytes");

// Fills slots without an enabled light, because the shader adds up all eight entries of both kinds
// with no count. Black makes the contribution zero; the non-zero direction and range keep the
// shader's normalize and its division by range defined.
constexpr LightEntry kNeutralLight{{0, 1, 0}, 1, {0, 0, 0, 0}};

}  // namespace

// The accepted values are cast directly, so they must match the numbering of gal::Blend. Others,
// such as 0, 12 or 13, become Zero.
gal::Blend MapBlend(uint32_t p_value) {
  if ((p_value >= 1 && p_value <= 11) || p_value == 14 || p_value == 15)
    return static_cast<gal::Blend>(p_value);
  return gal::Blend::Zero;
}

// Differs from MapBlend only for 3, 4, 9 and 10, which become factors based on alpha in the alpha
// equation.
gal::Blend MapBlendAlpha(uint32_t p_value) {
  switch (p_value) {
    case 3:
      return gal::Blend::SrcAlpha;
    case 4:
      return gal::Blend::InvSrcAlpha;
    case 9:
      return gal::Blend::DestAlpha;
    case 10:
      return gal::Blend::InvDestAlpha;
    default:
      return MapBlend(p_value);
  }
}

// The numbering is not that of a cast: 1 is the reversed subtraction and 2 the plain one. 0 and
// values above 4 add.
gal::BlendOp MapBlendOp(uint32_t p_value) {
  switch (p_value) {
    case 1:
      return gal::BlendOp::RevSubtract;
    case 2:
      return gal::BlendOp::Subtract;
    case 3:
      return gal::BlendOp::Min;
    case 4:
      return gal::BlendOp::Max;
    default:
      return gal::BlendOp::Add;
  }
}

// 0 and values above 7 compare as Always, so an unset function lets everything pass.
gal::Comparison MapCompare(uint32_t p_value) {
  return (p_value >= 1 && p_value <= 7) ? static_cast<gal::Comparison>(p_value) : gal::Comparison::Always;
}

// 0, 1 and values above 8 leave the stencil value as it is.
gal::StencilOp MapStencilOp(uint32_t p_value) {
  return (p_value >= 2 && p_value <= 8) ? static_cast<gal::StencilOp>(p_value) : gal::StencilOp::Keep;
}

// ---- The shadow ---------------------------------------------------------------------------

void StateManager::SetRenderState(int p_index, uint32_t p_value) {
  // The range is checked before the lookup, and group 0 covers both a bad index and a state
  // without device meaning; neither is stored.
  const uint32_t group = (p_index >= 0 && p_index < kRenderStateCount) ? GroupOfRenderState(p_index) : 0;
  if (group == 0) return;
  m_shadow.render[p_index] = p_value;
  m_dirty |= group;
}

void StateManager::SetSamplerState(int p_stage, int p_state, uint32_t p_value) {
  if (p_stage < 0 || p_stage >= kTextureStages || p_state < 0 || p_state >= kSamplerStateCount) return;
  m_shadow.sampler[p_stage][p_state] = p_value;
  // The value is stored even when the stage has no texture, but the stage is not marked then. It
  // reaches the device once something else marks the stage, as RestoreShadow does.
  if (m_graphics.textures.StageTexture(p_stage) != nullptr) m_dirty |= kDirtySamplerBase << p_stage;
}

// Sets only the states listed here; the others keep their values. One and zero as blend factors
// let the source replace the target, and the fill and cull values come out of ApplyRasterizer as
// solid and no culling.
void StateManager::ResetShadow() {
  uint32_t* render = m_shadow.render;
  render[kRsSrcBlend] = render[kRsSrcBlendAlpha] = 2;    // one
  render[kRsDestBlend] = render[kRsDestBlendAlpha] = 1;  // zero
  render[kRsBlendEnable] = 0;
  render[kRsDepthTest] = 1;
  render[kRsFillMode] = 3;
  render[kRsCullMode] = 0;
  render[kRsLighting] = 1;
  m_dirty |= kDirtyBlend | kDirtyDepthStencil | kDirtyRasterizer | kDirtyAllSamplers | kDirtyPixelMaterial |
             kDirtyVertexMaterial;
}

// There is a single save slot, so a second save replaces the first.
void StateManager::SaveShadow() {
  m_saved = m_shadow;
}

// The device may hold objects built from other values since the save, so every group fed by the
// shadow is marked without comparing. Matrices and lights are not part of it and keep their own
// bits.
void StateManager::RestoreShadow() {
  m_shadow = m_saved;
  m_dirty |= kDirtyBlend | kDirtyDepthStencil | kDirtyRasterizer | kDirtyAllSamplers | kDirtyPixelMaterial |
             kDirtyVertexMaterial;
}

// ---- Objects ------------------------------------------------------------------------------

void StateManager::Apply(bool p_builtin_shaders) {
  // Without a device the dirty bits survive, so the changes are applied by a later call.
  if (m_dirty == 0 || m_graphics.Device() == nullptr) return;
  if (p_builtin_shaders) UploadConstants();
  if ((m_dirty & kDirtyBlend) != 0) ApplyBlend();
  if ((m_dirty & kDirtyDepthStencil) != 0) ApplyDepthStencil();
  if ((m_dirty & kDirtyRasterizer) != 0) ApplyRasterizer();
  if ((m_dirty & kDirtyAllSamplers) != 0) ApplySamplers();
  // After a draw with other shaders the constant bits must stay set, since UploadConstants was
  // skipped. For example, a light changed before such a draw is uploaded at the next built-in one.
  m_dirty &= p_builtin_shaders ? 0u : kDirtyConstants;
}

void StateManager::Release() {
  m_blend.reset();
  m_depth_stencil.reset();
  m_rasterizer.reset();
  for (auto& sampler : m_samplers) sampler.reset();
  for (auto& buffer : m_constants) buffer.reset();
  // Nothing is left on the device side, so every group has to be rebuilt, including those whose
  // settings did not change.
  m_dirty = kDirtyAll;
}

gal::Buffer* StateManager::ConstantBuffer(int p_index, uint32_t p_bytes) {
  // Created on first use and kept until Release. p_bytes matters only at creation, so an index
  // must always come with the same size. The result is null if creation gave no object, which
  // Upload checks.
  if (!m_constants[p_index]) {
    const gal::BufferDesc desc{
        .byte_width = p_bytes, .usage = gal::Usage::Default, .bind_flags = gal::kBindConstantBuffer};
    gal::Made<gal::Buffer> made = m_graphics.Device()->CreateBuffer(desc, nullptr);
    m_graphics.CheckResult(made.result, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    m_constants[p_index] = std::move(made.object);
  }
  return m_constants[p_index].get();
}

void StateManager::Upload(int p_index, const void* p_data, uint32_t p_bytes) {
  gal::Buffer* buffer = ConstantBuffer(p_index, p_bytes);
  if (buffer != nullptr) m_graphics.Device()->UpdateSubresource(*buffer, 0, nullptr, p_data, p_bytes);
}

void StateManager::UploadConstants() {
  if ((m_dirty & kDirtyMatrices) != 0) UploadMatrices();
  if ((m_dirty & kDirtyVertexMaterial) != 0) UploadVertexMaterial();
  if ((m_dirty & kDirtyLights) != 0) UploadLights();
  if ((m_dirty & kDirtyPixelMaterial) != 0) UploadPixelMaterial();
  // The array order is the register order 0 to 2 of the vertex shaders. All buffers are bound even
  // if only one was uploaded.
  gal::Buffer* vertex_buffers[3] = {ConstantBuffer(kMatrixBuffer, kMatrixBytes),
                                    ConstantBuffer(kVertexMaterialBuffer, kVertexMaterialBytes),
                                    ConstantBuffer(kLightBuffer, kLightBytes)};
  gal::Buffer* pixel_buffer = ConstantBuffer(kPixelMaterialBuffer, kPixelMaterialBytes);
  m_graphics.Device()->VSSetConstantBuffers(0, vertex_buffers);
  m_graphics.Device()->PSSetConstantBuffers(0, std::span<gal::Buffer* const>(&pixel_buffer, 1));
}

void StateManager::UploadMatrices() {
  const MatrixTable& table = m_graphics.targets.Matrices();
  // The order world, world-view, world-view-projection must match the shader block, each matrix
  // taking 16 floats. The block is declared row_major, so the rows are copied without transposing.
  float data[48];
  std::memcpy(data, table.matrix[kMatrixWorld].m.data(), 64);
  std::memcpy(data + 16, table.matrix[kMatrixWorldView].m.data(), 64);
  std::memcpy(data + 32, table.matrix[kMatrixWorldViewProjection].m.data(), 64);
  Upload(kMatrixBuffer, data, kMatrixBytes);
}

void StateManager::UploadVertexMaterial() {
  const uint32_t* render = m_shadow.render;
  const float fog_start = BitsFloat(render[kRsFogStart]);
  const float fog_end = BitsFloat(render[kRsFogEnd]);
  struct {
    int32_t lighting;
    int32_t fog;
    float fog_start;
    float reciprocal_range;
  } data{render[kRsLighting] != 0, render[kRsFogEnable] != 0, fog_start,
         fog_end > fog_start ? 1.0f / (fog_end - fog_start) : 1.0f};
  static_assert(sizeof(data) == kVertexMaterialBytes);
  Upload(kVertexMaterialBuffer, &data, kVertexMaterialBytes);
}

void StateManager::UploadLights() {
  struct {
    float ambient[4];
    LightEntry directional[8];
    LightEntry point[8];
  } data;
  static_assert(sizeof(data) == kLightBytes);
  std::memcpy(data.ambient, m_lights.ambient, sizeof(data.ambient));
  for (int i = 0; i < 8; ++i) {
    // Light i keeps its index in the array of its kind, and the other array stays neutral there.
    // An enabled point light 3 fills point[3] and leaves directional[3] black.
    data.directional[i] = kNeutralLight;
    data.point[i] = kNeutralLight;
    const LightState::Light& light = m_lights.lights[i];
    if (!light.enabled) continue;
    LightEntry& entry = light.point ? data.point[i] : data.directional[i];
    std::memcpy(entry.posdir, light.direction, sizeof(entry.posdir));
    entry.range = light.range;
    std::memcpy(entry.colour, light.colour, sizeof(entry.colour));
  }
  Upload(kLightBuffer, &data, kLightBytes);
}

namespace {

// The colour word's bytes / 255, red first, with alpha 1.
void LightColour(uint32_t p_colour, float* out_colour) {
  for (int i = 0; i < 3; ++i) out_colour[i] = float((p_colour >> (8 * i)) & 0xFF) / 255.0f;
  // Alpha 1 in the ambient colour brings the shader's clamped sum to alpha 1, so lighting leaves
  // the vertex alpha unchanged.
  out_colour[3] = 1.0f;
}

bool IsLightIndex(int32_t p_index) {
  return p_index >= 0 && p_index < kLightCount;
}

}  // namespace

// Turns the slot into a directional light whatever it was before, but does not enable it. The
// vector points the way the light travels; the shader negates it.
void StateManager::SetDirectionalLight(int32_t p_index, float p_dx, float p_dy, float p_dz,
                                       uint32_t p_colour) {
  if (!IsLightIndex(p_index)) return;
  LightState::Light& light = m_lights.lights[size_t(p_index)];
  light.point = false;
  LightColour(p_colour, light.colour);
  light.direction[0] = p_dx;
  light.direction[1] = p_dy;
  light.direction[2] = p_dz;
  m_dirty |= kDirtyLights;
}

// The position goes into the direction field, which UploadLights copies to posdir for both kinds.
// The shader fades the light linearly with distance: at range 100 a vertex 25 away gets 0.75 of
// it. Enabling is again separate.
void StateManager::SetPointLight(int32_t p_index, float p_x, float p_y, float p_z, float p_range,
                                 uint32_t p_colour) {
  if (!IsLightIndex(p_index)) return;
  LightState::Light& light = m_lights.lights[size_t(p_index)];
  light.point = true;
  LightColour(p_colour, light.colour);
  light.direction[0] = p_x;
  light.direction[1] = p_y;
  light.direction[2] = p_z;
  light.range = p_range;
  m_dirty |= kDirtyLights;
}

// A disabled light keeps its settings, so enabling it again brings it back unchanged.
void StateManager::SetLightEnabled(int32_t p_index, bool p_enabled) {
  if (!IsLightIndex(p_index)) return;
  m_lights.lights[size_t(p_index)].enabled = p_enabled;
  m_dirty |= kDirtyLights;
}

void StateManager::SetAmbientLight(uint32_t p_colour) {
  LightColour(p_colour, m_lights.ambient);
  m_dirty |= kDirtyLights;
}

void StateManager::UploadPixelMaterial() {
  const uint32_t* render = m_shadow.render;
  const uint32_t fog_colour = render[kRsFogColour];
  // The fog colour is three separate floats in the shader too; a vec3 would be aligned to 16 bytes
  // in std140 and shift the fields behind it.
  struct {
    int32_t fog;
    float fog_colour[3];
    int32_t alpha_test;
    float alpha_ref;
    float pad[2];
  } data{
      render[kRsFogEnable] != 0,
      {static_cast<float>(fog_colour & 0xFF) / 255.0f, static_cast<float>((fog_colour >> 8) & 0xFF) / 255.0f,
       static_cast<float>((fog_colour >> 16) & 0xFF) / 255.0f},
      render[kRsAlphaTest] != 0,
      static_cast<float>(render[kRsAlphaRef]) / 255.0f,
      {0, 0}};
  static_assert(sizeof(data) == kPixelMaterialBytes);
  Upload(kPixelMaterialBuffer, &data, kPixelMaterialBytes);
}

void StateManager::ApplyBlend() {
  const uint32_t* render = m_shadow.render;
  m_blend.reset();
  // The device takes a blend state as one object, so a change to a single value builds the whole
  // description again.
  const gal::BlendDesc desc{.blend_enable = render[kRsBlendEnable] != 0,
                            .src = MapBlend(render[kRsSrcBlend]),
                            .dest = MapBlend(render[kRsDestBlend]),
                            .op = MapBlendOp(render[kRsBlendOp]),
                            .src_alpha = MapBlendAlpha(render[kRsSrcBlendAlpha]),
                            .dest_alpha = MapBlendAlpha(render[kRsDestBlendAlpha]),
                            .op_alpha = MapBlendOp(render[kRsBlendOpAlpha]),
                            .write_mask = static_cast<uint8_t>(render[kRsColourWrite] & 15)};
  gal::Made<gal::BlendState> made = m_graphics.Device()->CreateBlendState(desc);
  m_graphics.CheckResult(made.result, "GR_D3D_Device->CreateBlendState", __FILE__, __LINE__);
  m_blend = std::move(made.object);
  m_graphics.Device()->OMSetBlendState(m_blend.get());
}

void StateManager::ApplyDepthStencil() {
  const uint32_t* render = m_shadow.render;
  m_depth_stencil.reset();
  // One description serves front and back faces, as the shadow has no separate back-face states.
  const gal::StencilFaceDesc face{.fail = MapStencilOp(render[kRsStencilFail]),
                                  .depth_fail = MapStencilOp(render[kRsStencilDepthFail]),
                                  .pass = MapStencilOp(render[kRsStencilPass]),
                                  .func = MapCompare(render[kRsStencilFunc])};
  const gal::DepthStencilDesc desc{
      .depth_enable = render[kRsDepthTest] != 0,
      .depth_write = render[kRsDepthWrite] != 0,
      .depth_func = MapCompare(render[kRsDepthFunc]),
      .stencil_enable = render[kRsStencilEnable] != 0,
      .stencil_read_mask = static_cast<uint8_t>(render[kRsStencilReadMask] & 0xFF),
      .stencil_write_mask = static_cast<uint8_t>(render[kRsStencilWriteMask] & 0xFF),
      .front = face,
      .back = face};
  gal::Made<gal::DepthStencilState> made = m_graphics.Device()->CreateDepthStencilState(desc);
  m_graphics.CheckResult(made.result, "GR_D3D_Device->CreateDepthStencilState", __FILE__, __LINE__);
  m_depth_stencil = std::move(made.object);
  // The stencil reference is not part of the object and is passed when binding.
  m_graphics.Device()->OMSetDepthStencilState(m_depth_stencil.get(), render[kRsStencilRef]);
}

void StateManager::ApplyRasterizer() {
  const uint32_t* render = m_shadow.render;
  m_rasterizer.reset();
  const uint32_t fill = render[kRsFillMode];
  const uint32_t cull = render[kRsCullMode];
  // Only fill and cull follow the shadow. The scissor test is fixed on, so drawing is always
  // limited by the device's scissor rectangle.
  const gal::RasterizerDesc desc{
      .fill = (fill == 1 || fill == 2) ? gal::FillMode::Wireframe : gal::FillMode::Solid,
      .cull = cull == 1 ? gal::CullMode::Front : (cull == 2 ? gal::CullMode::Back : gal::CullMode::None),
      .front_counter_clockwise = false,
      .depth_bias = 0,
      .depth_clip = true,
      .scissor_enable = true,
      .multisample = false,
      .antialiased_lines = false};
  gal::Made<gal::RasterizerState> made = m_graphics.Device()->CreateRasterizerState(desc);
  m_graphics.CheckResult(made.result, "GR_D3D_Device->CreateRasterizerState", __FILE__, __LINE__);
  m_rasterizer = std::move(made.object);
  m_graphics.Device()->RSSetState(m_rasterizer.get());
}

void StateManager::ApplySamplers() {
  const bool level_9 = m_graphics.Device()->GetFeatureLevel() <= gal::FeatureLevel::Level9_3;
  int highest = -1;
  for (int stage = 0; stage < kTextureStages; ++stage) {
    // Only marked stages are rebuilt; the others keep their sampler objects for the binding below.
    if ((m_dirty & (kDirtySamplerBase << stage)) == 0) continue;
    const uint32_t* state = m_shadow.sampler[stage];
    m_samplers[stage].reset();
    gal::SamplerDesc desc;
    // A mip filter of 2 selects anisotropic filtering and overrides the min and mag settings;
    // otherwise 1 means linear for each of the three.
    desc.filter =
        state[kSsMipFilter] == 2
            ? gal::kFilterAnisotropic
            : gal::MakeFilter(state[kSsMinFilter] == 1, state[kSsMagFilter] == 1, state[kSsMipFilter] == 1);
    desc.address_u = state[kSsAddressU] == 0 ? gal::TextureAddress::Wrap : gal::TextureAddress::Clamp;
    desc.address_v = state[kSsAddressV] == 0 ? gal::TextureAddress::Wrap : gal::TextureAddress::Clamp;
    desc.address_w = gal::TextureAddress::Clamp;
    desc.mip_lod_bias = BitsFloat(state[kSsLodBias]);
    desc.max_anisotropy = state[kSsMaxAniso];
    desc.min_lod = BitsFloat(state[kSsMinLod]);
    // Feature levels up to 9_3 get the largest float, so the stage's own maximum level is ignored
    // there.
    desc.max_lod = level_9 ? 3.402823466e38f : BitsFloat(state[kSsMaxLod]);
    gal::Made<gal::SamplerState> made = m_graphics.Device()->CreateSamplerState(desc);
    m_graphics.CheckResult(made.result, "", "", 0);
    m_samplers[stage] = std::move(made.object);
    m_dirty &= ~(kDirtySamplerBase << stage);
    highest = stage;
  }
  if (highest < 0) return;
  gal::SamplerState* samplers[kTextureStages];
  // The call binds a contiguous range from stage 0, so unchanged stages below the highest rebuilt
  // one are passed again. With stages 1 and 3 rebuilt, 0 to 3 are bound, and a stage that has no
  // sampler object passes null.
  for (int stage = 0; stage <= highest; ++stage) samplers[stage] = m_samplers[stage].get();
  m_graphics.Device()->PSSetSamplers(
      0, std::span<gal::SamplerState* const>(samplers, static_cast<size_t>(highest) + 1));
}

}  // namespace graphics
