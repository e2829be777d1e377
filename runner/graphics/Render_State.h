#pragma once
// The render-state manager: the one record of the GPU pipeline state the game asks for.
// 38 render states, 10 sampler states for each of 8 texture stages, the texture of each stage,
// and a stack of 31 saved states.
//
// Invariant: bit i of the render dirty mask (bit stage * 10 + state of the sampler mask) is set
// exactly when the pending value differs from the value the device state layer was last given;
// `m_any_dirty` is non-zero exactly when some bit is set. Setting a value back to the applied
// one therefore costs nothing at draw time. Nothing reaches the device layer until
// `ApplyDirty`, which the vertex batch runs before it draws.
//
// Threads: main thread only.

#include <array>
#include <cstdint>

namespace graphics {

struct GPUTexture;

inline constexpr int kRenderStateCount = 38;
inline constexpr int kSamplerStateCount = 10;
inline constexpr int kTextureStages = 8;
inline constexpr int kStateStackSlots = 32;  // the last slot is written by an overflowing push only
// The state block the debugger reads: render states 1..37 (state 0 is unused).
inline constexpr int kRenderStateBlockWords = kRenderStateCount - 1;

// Render-state indices with a name in the renderer (the rest are reserved or script-only).
enum RenderStateIndex : int {
  kRsDepthTest = 1,
  kRsFillMode = 2,
  kRsDepthWrite = 4,
  kRsAlphaTest = 5,
  kRsSrcBlend = 6,
  kRsDestBlend = 7,
  kRsCullMode = 8,
  kRsDepthFunc = 9,
  kRsAlphaRef = 10,
  kRsAlphaFunc = 11,
  kRsBlendEnable = 12,
  kRsFogEnable = 13,
  kRsFogColour = 15,
  kRsFogStart = 17,
  kRsFogEnd = 18,
  kRsLighting = 21,
  kRsColourWrite = 24,
  kRsStencilEnable = 25,
  kRsStencilFail = 26,
  kRsStencilDepthFail = 27,
  kRsStencilPass = 28,
  kRsStencilFunc = 29,
  kRsStencilRef = 30,
  kRsStencilReadMask = 31,
  kRsStencilWriteMask = 32,
  kRsSeparateAlpha = 33,
  kRsSrcBlendAlpha = 34,
  kRsDestBlendAlpha = 35,
  kRsBlendOp = 36,
  kRsBlendOpAlpha = 37,
};

enum SamplerStateIndex : int {
  kSsMagFilter = 0,
  kSsMinFilter = 1,
  kSsAddressU = 2,
  kSsAddressV = 3,
  kSsMipFilter = 4,
  kSsMinLod = 5,
  kSsMaxLod = 6,
  kSsLodBias = 7,
  kSsMaxAniso = 8,
  kSsMipEnable = 9,
};

// Where applied states go: the device state layer, and the batch and texture stages that a
// popped state with textures needs.
class RenderStateSink {
 public:
  virtual ~RenderStateSink() = default;
  virtual void ApplyRenderState(int p_index, uint32_t p_value) = 0;
  virtual void ApplySamplerState(int p_stage, int p_state, uint32_t p_value) = 0;
  virtual void FlushBatch() = 0;
  virtual void SetTextureStage(int p_stage, GPUTexture* p_texture) = 0;
};

class RenderStateManager {
 public:
  explicit RenderStateManager(RenderStateSink& p_sink) : m_sink(p_sink) {}

  // Defaults into both the applied and pending values, every bit dirty, textures cleared.
  void SetDefaults();
  [[nodiscard]] uint32_t GetRenderState(int p_index) const;
  // p_index 0..37; other indices are ignored.
  void SetRenderState(int p_index, uint32_t p_value);
  [[nodiscard]] uint32_t GetSamplerState(int p_stage, int p_state) const;
  [[nodiscard]] uint32_t GetAppliedSamplerState(int p_stage, int p_state) const;
  void SetSamplerState(int p_stage, int p_state, uint32_t p_value);
  void SetStageTexture(int p_stage, GPUTexture* p_texture);
  [[nodiscard]] GPUTexture* GetStageTexture(int p_stage) const;
  // Clears every reference to a texture that is being freed, saved slots included.
  void ForgetTexture(const GPUTexture* p_texture);

  [[nodiscard]] bool AnyDirty() const { return m_any_dirty != 0; }
  void ApplyDirty();
  void ApplyAll();

  void PushState();
  void PopState(bool p_restore_textures);
  [[nodiscard]] uint32_t PeekPrevState(int p_index) const;
  [[nodiscard]] int StackDepth() const { return m_stack_depth; }
  // The pending render states 1..37, in order.
  [[nodiscard]] std::array<uint32_t, kRenderStateBlockWords> RenderStateBlock() const;

  void SetStagePreset(bool p_linear);
  void SetBlendMode(int p_mode);
  void SetLighting(bool p_on) { SetRenderState(kRsLighting, p_on ? 1 : 0); }

 private:
  struct Slot {
    uint32_t render[kRenderStateCount];
    uint32_t sampler[kTextureStages * kSamplerStateCount];
    GPUTexture* textures[kTextureStages];
  };

  void SetSamplerBit(int p_bit, uint32_t p_value);
  void UpdateAnyDirty();

  RenderStateSink& m_sink;
  uint64_t m_render_dirty = 0;
  uint64_t m_sampler_dirty[2] = {0, 0};
  uint32_t m_applied_render[kRenderStateCount] = {};
  uint32_t m_applied_sampler[kTextureStages * kSamplerStateCount] = {};
  GPUTexture* m_stage_texture[kTextureStages] = {};
  uint32_t m_pending_render[kRenderStateCount] = {};
  uint32_t m_pending_sampler[kTextureStages * kSamplerStateCount] = {};
  uint64_t m_any_dirty = 0;
  Slot m_stack[kStateStackSlots] = {};
  int m_stack_depth = 0;
};

// The bits of a float as a state value, and back.
[[nodiscard]] uint32_t FloatBits(float p_value);
[[nodiscard]] float BitsFloat(uint32_t p_bits);

}  // namespace graphics
