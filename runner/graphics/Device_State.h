#pragma once
// The device state shadow and the state manager: the device-level copy of every render and
// sampler state with a device meaning, and the device state objects and built-in constant
// buffers made from it.
//
// Invariant: a group's dirty bit is set whenever the shadow's values of that group may differ
// from the device object that is bound; `StateManager::Apply` turns each dirty group into one new
// object (one object of each kind exists at a time) and clears the bit. The built-in constant
// groups stay dirty while a script shader draws, so that they are uploaded again when the
// built-in shaders come back.
//
// Threads: main thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "runner/gal/Gal.h"
#include "runner/graphics/Render_State.h"

namespace graphics {

class Graphics;

// Dirty groups.
inline constexpr uint32_t kDirtyMatrices = 0x1;
inline constexpr uint32_t kDirtyBlend = 0x2;
inline constexpr uint32_t kDirtyDepthStencil = 0x4;
inline constexpr uint32_t kDirtyRasterizer = 0x8;
inline constexpr uint32_t kDirtySamplerBase = 0x10;  // << stage
inline constexpr uint32_t kDirtyAllSamplers = 0xFF0;
inline constexpr uint32_t kDirtyPixelMaterial = 0x1000;
inline constexpr uint32_t kDirtyVertexMaterial = 0x2000;
inline constexpr uint32_t kDirtyLights = 0x4000;
inline constexpr uint32_t kDirtyConstants =
    kDirtyMatrices | kDirtyPixelMaterial | kDirtyVertexMaterial | kDirtyLights;
inline constexpr uint32_t kDirtyAll = 0x7FFF;

// Engine numbers to device values.
[[nodiscard]] gal::Blend MapBlend(uint32_t p_value);
[[nodiscard]] gal::Blend MapBlendAlpha(uint32_t p_value);
[[nodiscard]] gal::BlendOp MapBlendOp(uint32_t p_value);
[[nodiscard]] gal::Comparison MapCompare(uint32_t p_value);
[[nodiscard]] gal::StencilOp MapStencilOp(uint32_t p_value);

inline constexpr int kLightCount = 8;

// The fixed-function lights the built-in lit shader reads (the device copy): colours as floats
// with alpha 1, a directional light's normalised direction as given, a point light's position.
struct LightState {
  struct Light {
    float direction[4] = {0, 0, 0, 0};  // or position for point lights
    float range = 0;
    float colour[4] = {0, 0, 0, 0};
    bool enabled = false;
    bool point = false;  // else directional
  };
  float ambient[4] = {0, 0, 0, 1};
  std::array<Light, kLightCount> lights;
};

// The lights as scripts define them (the copy the light getters read back and script shaders
// receive): a directional light keeps its direction negated with w 1, a point light its position
// and range; colours are the bytes / 255 with alpha 1.
struct ScriptLightTable {
  enum class Kind : int32_t { Directional = 0, Point = 1 };
  struct Light {
    float direction[4] = {0, 0, 0, 0};
    float position_range[4] = {0, 0, 0, 0};
    float colour[4] = {0, 0, 0, 0};
    float enabled = 0;
    Kind kind = Kind::Directional;
  };
  std::array<Light, kLightCount> lights;
  bool lighting_enabled = false;
  uint32_t ambient = 0xFF000000u;
};

struct DeviceStateShadow {
  uint32_t render[kRenderStateCount] = {};
  uint32_t sampler[kTextureStages][kSamplerStateCount] = {};
};

class StateManager {
 public:
  explicit StateManager(Graphics& p_graphics) : m_graphics(p_graphics) {}

  // ---- The shadow --------------------------------------------------------------------------
  void SetRenderState(int p_index, uint32_t p_value);
  // Marks the stage's sampler dirty only while a texture is bound there.
  void SetSamplerState(int p_stage, int p_state, uint32_t p_value);
  void ResetShadow();
  void SaveShadow();
  void RestoreShadow();
  [[nodiscard]] const DeviceStateShadow& Shadow() const { return m_shadow; }
  [[nodiscard]] bool LightingOn() const { return m_shadow.render[kRsLighting] != 0; }
  // Whether the built-in pixel shaders need their material: fog or the alpha test is on.
  [[nodiscard]] bool PixelMaterialUsed() const {
    return m_shadow.render[kRsFogEnable] != 0 || m_shadow.render[kRsAlphaTest] != 0;
  }

  // ---- Objects -----------------------------------------------------------------------------
  void MarkDirty(uint32_t p_groups) { m_dirty |= p_groups; }
  [[nodiscard]] uint32_t Dirty() const { return m_dirty; }
  // Makes and binds every dirty group; uploads the built-in constants when p_builtin_shaders.
  void Apply(bool p_builtin_shaders);
  // Releases every state object and constant buffer (device loss and shut-down).
  void Release();
  [[nodiscard]] LightState& Lights() { return m_lights; }
  // The device copy's routines; each ignores an index outside 0..7 and marks the lights dirty.
  void SetDirectionalLight(int32_t p_index, float p_dx, float p_dy, float p_dz, uint32_t p_colour);
  void SetPointLight(int32_t p_index, float p_x, float p_y, float p_z, float p_range, uint32_t p_colour);
  void SetLightEnabled(int32_t p_index, bool p_enabled);
  void SetAmbientLight(uint32_t p_colour);  // the low three bytes; alpha 1

 private:
  void UploadConstants();
  void UploadMatrices();
  void UploadVertexMaterial();
  void UploadLights();
  void UploadPixelMaterial();
  void ApplyBlend();
  void ApplyDepthStencil();
  void ApplyRasterizer();
  void ApplySamplers();
  gal::Buffer* ConstantBuffer(int p_index, uint32_t p_bytes);
  void Upload(int p_index, const void* p_data, uint32_t p_bytes);

  Graphics& m_graphics;
  DeviceStateShadow m_shadow;
  DeviceStateShadow m_saved;
  uint32_t m_dirty = kDirtyAll;
  LightState m_lights;
  std::unique_ptr<gal::BlendState> m_blend;
  std::unique_ptr<gal::DepthStencilState> m_depth_stencil;
  std::unique_ptr<gal::RasterizerState> m_rasterizer;
  std::unique_ptr<gal::SamplerState> m_samplers[kTextureStages];
  // Matrices, vertex material, lights, pixel material.
  std::unique_ptr<gal::Buffer> m_constants[4];
};

}  // namespace graphics
