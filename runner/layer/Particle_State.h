#pragma once
// What the particle owner holds, one part per module; only the particle files include this.
//
// Invariant: every table entry is owned here and freed with the owner; the entries of the
// handle tables never move while they live (the tables hold them by unique_ptr), so a pointer
// taken from one stays valid until that entry is removed.
//
// Threads: main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/layer/Particle_Run.h"
#include "runner/layer/Particle_System.h"
#include "runner/layer/Particle_Types.h"

namespace layer {

// A table of records addressed by index: a new record takes the lowest free slot, else the table
// grows by one slot. `Live()` lists the slots' records (null where free) for the handle checks.
template <typename Record>
class SlotTable {
 public:
  int32_t Add(std::unique_ptr<Record> p_record) {
    size_t slot = 0;
    while (slot < m_owned.size() && m_owned[slot]) ++slot;
    if (slot == m_owned.size()) {
      m_owned.emplace_back();
      m_live.push_back(nullptr);
    }
    m_live[slot] = p_record.get();
    m_owned[slot] = std::move(p_record);
    return int32_t(slot);
  }
  void Remove(int32_t p_index) {
    if (!Get(p_index)) return;
    m_live[size_t(p_index)] = nullptr;
    m_owned[size_t(p_index)].reset();
  }
  [[nodiscard]] Record* Get(int32_t p_index) const {
    return p_index >= 0 && size_t(p_index) < m_owned.size() ? m_owned[size_t(p_index)].get() : nullptr;
  }
  [[nodiscard]] int32_t Count() const { return int32_t(m_owned.size()); }
  [[nodiscard]] const void* const* Live() const { return m_live.data(); }
  // Live records, highest live index (-1 for none) and slot count.
  void Counts(int32_t* out_live, int32_t* out_highest, int32_t* out_slots) const {
    *out_live = 0;
    *out_highest = -1;
    for (int32_t i = 0; i < Count(); ++i)
      if (m_owned[size_t(i)]) {
        ++*out_live;
        *out_highest = i;
      }
    *out_slots = Count();
  }
  void Clear() {
    m_owned.clear();
    m_live.clear();
  }

 private:
  std::vector<std::unique_ptr<Record>> m_owned;
  std::vector<const void*> m_live;
};

// --- Particle-system assets (Particle_Assets.cpp) --------------------------------------------------
// An emitter of the game data: the settings a system's emitter copies, its type made at load.
struct AssetEmitter {
  std::optional<std::string> name;
  EmitterSettings settings;  // `name` points into the text above; `type` is the type made for it
};
struct ParticleSystemAsset {
  std::optional<std::string> name;
  int32_t origin_x = 0, origin_y = 0;
  int32_t draw_order = 0;  // 0 oldest first, otherwise newest first
  bool global_space = false;
  int32_t index = -1;
  std::vector<int32_t> emitters;  // indices into the asset emitter table
};
struct AssetTables {
  std::vector<std::unique_ptr<AssetEmitter>> emitters;        // null for an empty entry
  std::vector<std::unique_ptr<ParticleSystemAsset>> systems;  // likewise
};

// --- The ready-made effects (Particle_Effects.cpp) -------------------------------------------------
inline constexpr int32_t kEffectTypeCount = 35;
struct EffectState {
  int32_t below = -1;  // the shared systems
  int32_t above = -1;
  bool types_made = false;
  std::array<int32_t, kEffectTypeCount> types{};
};

// --- Shapes (Particle_Shapes.cpp) ------------------------------------------------------------------
struct ShapeTextures {
  graphics::Graphics* renderer = nullptr;  // the renderer the textures were made on
  std::array<graphics::GPUTexture*, kParticleShapeCount> textures{};
  std::array<graphics::TPageEntry*, kParticleShapeCount> replacements{};  // embedded images
};

struct ParticleState {
  SlotTable<CParticleType> types;
  SlotTable<CParticleSystem> systems;
  int32_t live_emitters = 0;
  std::vector<int32_t> depth_queue;  // systems whose depth changed, each once
  // The named room layer each persistent system sat on when its room ended.
  std::vector<std::pair<int32_t, std::string>> remembered_layers;
  AssetTables assets;
  EffectState effects;
  ShapeTextures shapes;
  LayerParticleSystems room_service;  // what the world's room flow calls
  // Spawns left to the life pass running now (bounds spawning in a cycle of types).
  int32_t spawn_budget = 0;
};

// A triangle wave of p_k over p_period steps, from -1 up to 1 and back: the phase of the wiggles.
[[nodiscard]] inline float TriangleWaveOf(int32_t p_k, int32_t p_period) {
  const float f = float(p_k % p_period) / (float(p_period) / 4);
  return (f > 2 ? 4 - f : f) - 1;
}

// The shape textures are freed with the owner (Particle_Shapes.cpp).
void ParticleShapesRelease(ShapeTextures& p_shapes);

}  // namespace layer
