/*
 * Keeps GPU render and sampler states as two sets of values, pending and applied, and sends the
 * difference to a sink on demand. Setters write the pending side and adjust a dirty bit;
 * ApplyDirty walks those bits, calls the sink and copies pending over applied. PushState copies
 * the pending values and stage textures into a slot, and PopState plays a slot back through the
 * same setters, so restored states also wait for ApplyDirty. SetDefaults has to run before first
 * use, because the arrays start at zero and not at the defaults.
 */
#include "runner/graphics/Render_State.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "runner/platform/Platform.h"

namespace graphics {

namespace {

// 80 bits, numbered stage * 10 + state. That is more than one 64-bit word holds, so the mask is
// split in two and word 1 uses its low 16 bits.
constexpr int kSamplerBits = kTextureStages * kSamplerStateCount;
constexpr uint64_t kAllRenderBits = (uint64_t{1} << kRenderStateCount) - 1;

// Defaults of render states 1..35; states 0, 36 and 37 keep their value.
constexpr uint32_t kRenderDefaults[kRenderStateCount] = {
    0,          0, 3, 2, 1, 0,  5, 6, 0, 4, 0, 5, 1,          0,          0, 0, 1,
    0x00000000,  // 17 fog start 0.0
    0x3F800000,  // 18 fog end 1.0
    0,          0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 5, 6, 0, 0};
// A true entry makes SetDefaults carry the applied value over, so the zeros at 0, 36 and 37 in
// kRenderDefaults are never used.
constexpr bool kKeepsValue[kRenderStateCount] = {
    true,  false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, true,  true};
constexpr uint32_t kSamplerDefaults[kSamplerStateCount] = {1,          1,          1,          1,  1,
                                                           0x00000000, 0x41800000, 0x00000000, 16, 2};

}  // namespace

// Reinterprets the bits without converting the number: 1.0f becomes 0x3F800000, not 1. Float
// states can so share the uint32_t arrays with integer ones.
uint32_t FloatBits(float p_value) {
  return std::bit_cast<uint32_t>(p_value);
}
float BitsFloat(uint32_t p_bits) {
  return std::bit_cast<float>(p_bits);
}

void RenderStateManager::UpdateAnyDirty() {
  m_any_dirty = m_render_dirty | ((m_sampler_dirty[0] | m_sampler_dirty[1]) != 0 ? 1 : 0);
}

void RenderStateManager::SetDefaults() {
  for (int i = 0; i < kRenderStateCount; ++i) {
    const uint32_t value = kKeepsValue[i] ? m_applied_render[i] : kRenderDefaults[i];
    m_applied_render[i] = value;
    m_pending_render[i] = value;
  }
  for (int bit = 0; bit < kSamplerBits; ++bit) {
    m_applied_sampler[bit] = kSamplerDefaults[bit % kSamplerStateCount];
    m_pending_sampler[bit] = m_applied_sampler[bit];
  }
  for (GPUTexture*& texture : m_stage_texture) texture = nullptr;
  // Pending and applied are equal at this point, so the bits are forced on; otherwise the next
  // ApplyDirty would find nothing to send.
  m_render_dirty = kAllRenderBits;
  m_sampler_dirty[0] = ~uint64_t{0};
  m_sampler_dirty[1] = (uint64_t{1} << (kSamplerBits - 64)) - 1;
  UpdateAnyDirty();
}

uint32_t RenderStateManager::GetRenderState(int p_index) const {
  return (p_index >= 0 && p_index < kRenderStateCount) ? m_pending_render[p_index] : 0;
}

void RenderStateManager::SetRenderState(int p_index, uint32_t p_value) {
  if (p_index < 0 || p_index >= kRenderStateCount || m_pending_render[p_index] == p_value) return;
  const uint64_t bit = uint64_t{1} << p_index;
  // The comparison is with the applied value, not the previous pending one. With 5 applied,
  // setting 2 raises the bit and setting 5 again lowers it.
  if (p_value != m_applied_render[p_index]) {
    m_render_dirty |= bit;
  } else {
    m_render_dirty &= ~bit;
  }
  m_pending_render[p_index] = p_value;
  UpdateAnyDirty();
}

std::array<uint32_t, kRenderStateBlockWords> RenderStateManager::RenderStateBlock() const {
  std::array<uint32_t, kRenderStateBlockWords> block;
  std::copy(m_pending_render + 1, m_pending_render + kRenderStateCount, block.begin());
  return block;
}

uint32_t RenderStateManager::GetSamplerState(int p_stage, int p_state) const {
  if (p_stage < 0 || p_stage >= kTextureStages || p_state < 0 || p_state >= kSamplerStateCount) return 0;
  return m_pending_sampler[p_stage * kSamplerStateCount + p_state];
}

uint32_t RenderStateManager::GetAppliedSamplerState(int p_stage, int p_state) const {
  if (p_stage < 0 || p_stage >= kTextureStages || p_state < 0 || p_state >= kSamplerStateCount) return 0;
  return m_applied_sampler[p_stage * kSamplerStateCount + p_state];
}

void RenderStateManager::SetSamplerState(int p_stage, int p_state, uint32_t p_value) {
  if (p_stage < 0 || p_stage >= kTextureStages || p_state < 0 || p_state >= kSamplerStateCount) return;
  SetSamplerBit(p_stage * kSamplerStateCount + p_state, p_value);
}

// Takes the flat bit number unchecked, so callers must pass 0..79. SetSamplerState checks stage
// and state first, and PopState loops over exactly that range.
void RenderStateManager::SetSamplerBit(int p_bit, uint32_t p_value) {
  if (m_pending_sampler[p_bit] == p_value) return;
  const uint64_t mask = uint64_t{1} << (p_bit % 64);
  uint64_t& word = m_sampler_dirty[p_bit / 64];
  if (p_value != m_applied_sampler[p_bit]) {
    word |= mask;
  } else {
    word &= ~mask;
  }
  m_pending_sampler[p_bit] = p_value;
  UpdateAnyDirty();
}

// Records the pointer without raising a dirty bit or calling the sink. The texture is not owned,
// so ForgetTexture must run before it is freed.
void RenderStateManager::SetStageTexture(int p_stage, GPUTexture* p_texture) {
  if (p_stage >= 0 && p_stage < kTextureStages) m_stage_texture[p_stage] = p_texture;
}

GPUTexture* RenderStateManager::GetStageTexture(int p_stage) const {
  return (p_stage >= 0 && p_stage < kTextureStages) ? m_stage_texture[p_stage] : nullptr;
}

void RenderStateManager::ForgetTexture(const GPUTexture* p_texture) {
  if (p_texture == nullptr) return;
  for (GPUTexture*& texture : m_stage_texture) {
    if (texture == p_texture) texture = nullptr;
  }
  // Slot 0 counts even at depth 0: a pop below the bottom re-applies it.
  for (int slot = 0; slot < std::max(m_stack_depth, 1); ++slot) {
    for (GPUTexture*& texture : m_stack[slot].textures) {
      if (texture == p_texture) texture = nullptr;
    }
  }
}

void RenderStateManager::ApplyDirty() {
  // `bits &= bits - 1` drops the lowest set bit, so the loop runs once per dirty state in rising
  // index order. It walks a copy and the mask is zeroed afterwards, so the sink must not set
  // states from inside these calls.
  for (uint64_t bits = m_render_dirty; bits != 0; bits &= bits - 1) {
    const int index = std::countr_zero(bits);
    m_sink.ApplyRenderState(index, m_pending_render[index]);
    m_applied_render[index] = m_pending_render[index];
  }
  m_render_dirty = 0;
  for (int word = 0; word < 2; ++word) {
    for (uint64_t bits = m_sampler_dirty[word]; bits != 0; bits &= bits - 1) {
      // Word 1, bit 5 gives 69, which is stage 6, state 9.
      const int bit = word * 64 + std::countr_zero(bits);
      m_sink.ApplySamplerState(bit / kSamplerStateCount, bit % kSamplerStateCount, m_pending_sampler[bit]);
      m_applied_sampler[bit] = m_pending_sampler[bit];
    }
    m_sampler_dirty[word] = 0;
  }
  m_any_dirty = 0;
}

void RenderStateManager::ApplyAll() {
  m_render_dirty = kAllRenderBits;
  m_sampler_dirty[0] = ~uint64_t{0};
  m_sampler_dirty[1] = (uint64_t{1} << (kSamplerBits - 64)) - 1;
  ApplyDirty();
}

void RenderStateManager::PushState() {
  // The slot is filled before the depth check. At depth 31 the copy goes to the spare slot 31, the
  // message is printed and the depth stays at 31.
  Slot& slot = m_stack[m_stack_depth];
  std::memcpy(slot.render, m_pending_render, sizeof(slot.render));
  std::memcpy(slot.sampler, m_pending_sampler, sizeof(slot.sampler));
  std::memcpy(slot.textures, m_stage_texture, sizeof(slot.textures));
  if (m_stack_depth > kStateStackSlots - 2) {
    platform::DebugConsole().Output("GPU state stack has run out of space\n");
    return;
  }
  ++m_stack_depth;
}

// Restores the last saved slot; with nothing saved, slot 0 again (the state of the last push
// made at depth 0).
void RenderStateManager::PopState(bool p_restore_textures) {
  if (m_stack_depth == 0) {
    platform::DebugConsole().Output("Attempting to drop below bottom of GPU state stack\n");
  } else {
    --m_stack_depth;
  }
  const Slot& slot = m_stack[m_stack_depth];
  // Going through the setters compares each saved value with the applied one, so states that
  // already match end up with their bit clear.
  for (int i = 0; i < kRenderStateCount; ++i) SetRenderState(i, slot.render[i]);
  for (int bit = 0; bit < kSamplerBits; ++bit) SetSamplerBit(bit, slot.sampler[bit]);
  if (!p_restore_textures) return;
  m_sink.FlushBatch();
  for (int stage = 0; stage < kTextureStages; ++stage) m_sink.SetTextureStage(stage, slot.textures[stage]);
}

// Reads the slot the next PopState would restore and leaves the depth alone. A result of 0 can
// also mean an empty stack or a bad index.
uint32_t RenderStateManager::PeekPrevState(int p_index) const {
  if (m_stack_depth < 1) {
    platform::DebugConsole().Output(
        "RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
    return 0;
  }
  if (p_index < 0 || p_index >= kRenderStateCount) return 0;
  return m_stack[m_stack_depth - 1].render[p_index];
}

void RenderStateManager::SetStagePreset(bool p_linear) {
  const uint32_t filter = p_linear ? 1 : 0;
  for (int stage = 0; stage < kTextureStages; ++stage) {
    SetSamplerState(stage, kSsMagFilter, filter);
    SetSamplerState(stage, kSsMinFilter, filter);
  }
}

void RenderStateManager::SetBlendMode(int p_mode) {
  uint32_t source = 5;
  uint32_t destination = 6;
  switch (p_mode) {
    case 1:
      destination = 2;
      break;  // additive
    case 2:
      destination = 4;
      break;  // maximum
    case 3:   // subtractive
      source = 1;
      destination = 4;
      break;
    default:
      break;  // normal, and any unknown mode
  }
  // Colour and alpha get the same pair: mode 3 writes 1 to states 6 and 34, and 4 to states 7 and
  // 35. Whether blending is enabled is left as it was.
  SetRenderState(kRsSrcBlend, source);
  SetRenderState(kRsDestBlend, destination);
  SetRenderState(kRsSrcBlendAlpha, source);
  SetRenderState(kRsDestBlendAlpha, destination);
}

}  // namespace graphics
