#pragma once
// Particle systems and their emitters, and the owner of everything particle.
//
// A system (`CParticleSystem`) is placed in the room through a layer element of kind 6 that
// names it; it has a position, a depth or layer, a tint, a drawing angle, a draw order, a
// global-space switch with the transform it was last drawn with, and switches for automatic
// stepping and drawing. Its emitters (`CParticleEmitter`) each hold a region, a particle type and
// a number for emitting, delay and interval timers, and the live particles they made: every
// particle belongs to exactly one emitter of one system.
//
// Scripts hold a system as a reference with kRefTagParticleSystem and its table index, and an
// emitter as a reference with kRefTagParticleEmitter and its index within its system.
//
// Invariants:
//   - the system table hands out the lowest free slot and otherwise grows by one slot; it never
//     shrinks while the game runs;
//   - a system's `element` is the id of the kind-6 element that names it, or -1; such an element
//     names the system back through its `system_instance`;
//   - an emitter slot moves: exists -> draining (destroyed while particles remain) -> reusable
//     (neither), and a reusable slot is what a new emitter takes first;
//   - `live_emitters` of the state counts the emitters whose exists flag is on.
//
// Calls on systems and emitters ignore a bad index silently (the built-ins check handles before
// they get here), except the stream setter, which says so on the debug console.
//
// Threads: main thread only.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/layer/Layer.h"
#include "runner/platform/Platform.h"
#include "runner/world/World.h"

namespace layer {

inline constexpr uint32_t kRefTagParticleSystem = 0x4000004;
inline constexpr uint32_t kRefTagParticleEmitter = 0x4000008;

struct ParticleState;

// One live particle, owned by its emitter's particle array.
struct CParticle {
  bool alive = false;
  int32_t type = 0;
  int32_t age = 0;
  int32_t life = 0;
  float x = 0, y = 0;  // relative to the system, or in the world for a global-space system
  float x_previous = 0, y_previous = 0;
  float speed = 0;      // never below 0
  float direction = 0;  // degrees, counter-clockwise, 0 = right
  float angle = 0;
  int32_t colour_mode = 0;
  std::array<int32_t, 6> colours{};
  uint32_t colour = 0;
  float alpha = 1;
  float x_size = 1, y_size = 1;  // never below 0
  int32_t start_image = 0;
  float image = 0;
  int32_t seed = 0;  // 0..99999: the phase of the wiggles
  // The cosine and sine of the last moving direction (radians), kept because most particles move
  // the same way step after step; NaN: none yet.
  float trig_direction = std::numeric_limits<float>::quiet_NaN();
  float trig_cos = 1, trig_sin = 0;
};

enum class EmitterMode : int32_t { kUnset = -1, kStream = 0, kBurst = 1 };
enum class RegionShape : int32_t { kRectangle = 0, kEllipse = 1, kDiamond = 2, kLine = 3 };
enum class RegionDistribution : int32_t { kLinear = 0, kGaussian = 1, kInverseGaussian = 2 };
enum class TimeUnit : int32_t { kSeconds = 0, kFrames = 1 };

// What clearing an emitter resets.
struct EmitterSettings {
  bool exists = true;
  bool draining = false;       // destroyed, its particles still living
  const char* name = nullptr;  // the asset emitter's name it was made from (not owned)
  bool enabled = true;         // its particles update and draw, and it emits
  int32_t mode = int32_t(EmitterMode::kUnset);
  float number = 0;       // per emission; negative: one particle with a chance of 1 in -number
  bool relative = false;  // the number is per unit of region area
  double delay_min = 0, delay_max = 0, delay_left = 0;
  int32_t delay_unit = int32_t(TimeUnit::kFrames);
  double interval_min = 0, interval_max = 0, interval_left = 0;
  int32_t interval_unit = int32_t(TimeUnit::kFrames);
  float x_min = 0, x_max = 0, y_min = 0, y_max = 0;  // not sorted
  int32_t distribution = int32_t(RegionDistribution::kLinear);
  int32_t shape = int32_t(RegionShape::kRectangle);
  int32_t type = 0;
};

// The particle records stay allocated once made: the array holds the live particles first, then
// spare records, and only grows (to count + n + 100 when n more do not fit).
struct CParticleEmitter : EmitterSettings {
  std::vector<CParticle> particles;
  int32_t count = 0;
  void ClearSettings() { static_cast<EmitterSettings&>(*this) = EmitterSettings{}; }
};

// What clearing a system resets (besides its emitters).
struct SystemSettings {
  int32_t asset = -1;
  bool old_to_new = true;
  float depth = 0;
  float x = 0, y = 0;
  bool automatic_update = true;
  bool automatic_draw = true;
  uint32_t colour = 0xFFFFFF;
  float alpha = 1;
  float angle = 0;  // drawing rotation in degrees about (x, y)
  bool global_space = false;
  graphics::Matrix44 transform = graphics::Matrix44::Identity();
};

struct CParticleSystem : SystemSettings {
  std::vector<std::unique_ptr<CParticleEmitter>> emitters;
  int32_t element = -1;
  bool not_persistent = false;
};

// --- Systems -----------------------------------------------------------------------------------
// A new system placed on a layer of the target room by id (-1: a runner-made layer at depth 0 of
// the current room; a layer of another room also gives depth 0 of the current room); -1 when the
// layer or its room is missing.
int32_t ParticleSystemCreate(int32_t p_layer_id, bool p_persistent);
// Takes a slot for a system named by p_element (null: none yet); with a layer id its depth is
// the layer's. Returns the index.
int32_t ParticleSystemInit(int32_t p_layer_id, bool p_persistent, world::CParticleSystemElement* p_element);
// Frees the emitters and their particles and resets the settings. With p_replace the system
// moves to a runner-made layer at depth 0 unless its element already sits at depth 0.
void ParticleSystemClear(int32_t p_index, bool p_replace);
void ParticleSystemDestroyAll();
[[nodiscard]] bool ParticleSystemExists(int32_t p_index);
[[nodiscard]] CParticleSystem* ParticleSystemGet(int32_t p_index);
[[nodiscard]] int32_t ParticleSystemSlotCount();
void ParticleSystemSetPosition(int32_t p_index, float p_x, float p_y);
void ParticleSystemSetColour(int32_t p_index, uint32_t p_colour, float p_alpha);
void ParticleSystemSetAngle(int32_t p_index, float p_angle);
void ParticleSystemSetDrawOrder(int32_t p_index, bool p_old_to_new);
void ParticleSystemSetGlobalSpace(int32_t p_index, bool p_on);
// Stores the depth and queues the system (once) to move to a runner-made layer of that depth at
// the next deferred changes (ParticleSystemApplyDepth).
void ParticleSystemSetDepth(int32_t p_index, float p_depth);
void ParticleSystemApplyDepth();
// Moves the system's element onto the layer p_layer_id names in the target room (its depth
// becomes the layer's); without such a layer in the current room the system keeps no element.
void ParticleSystemSetLayer(int32_t p_index, int32_t p_layer_id);
// The id of the layer holding the system's element, or -1.
[[nodiscard]] int32_t ParticleSystemGetLayer(int32_t p_index);

// Room changes: at the end of a room systems that are not persistent are destroyed and the
// others leave it (remembering the named room layer they sat on); at the start of a room every
// system without an element gets one (on the layer of the remembered name, else on a runner-made
// layer of its depth).
void ParticleSystemRoomEnd();
void ParticleSystemRoomStart();

// --- Emitters (system index, emitter index) ----------------------------------------------------
// The emitter index, or -1 for a bad system.
int32_t ParticleEmitterCreate(int32_t p_system);
[[nodiscard]] CParticleEmitter* ParticleEmitterGet(int32_t p_system, int32_t p_emitter);  // exists only
[[nodiscard]] bool ParticleEmitterExists(int32_t p_system, int32_t p_emitter);
// The emitter slot count of a system (0 for a bad system).
[[nodiscard]] int32_t ParticleEmitterSlotCount(int32_t p_system);
void ParticleEmitterClear(int32_t p_system, int32_t p_emitter);  // its particles stay
// Its particles live on; the slot is reused once the last of them died.
void ParticleEmitterDestroy(int32_t p_system, int32_t p_emitter);
void ParticleEmitterDestroyAll(int32_t p_system);
void ParticleEmitterEnable(int32_t p_system, int32_t p_emitter, bool p_enabled);
void ParticleEmitterSetRelative(int32_t p_system, int32_t p_emitter, bool p_relative);
void ParticleEmitterSetRegion(int32_t p_system, int32_t p_emitter, float p_x_min, float p_x_max,
                              float p_y_min, float p_y_max, int32_t p_shape, int32_t p_distribution);
void ParticleEmitterSetStream(int32_t p_system, int32_t p_emitter, int32_t p_type, float p_number);
void ParticleEmitterSetDelay(int32_t p_system, int32_t p_emitter, double p_min, double p_max, int32_t p_unit);
void ParticleEmitterSetInterval(int32_t p_system, int32_t p_emitter, double p_min, double p_max,
                                int32_t p_unit);
// Emits p_number particles of p_type into the emitter's region now (existing, enabled emitters).
void ParticleEmitterBurst(int32_t p_system, int32_t p_emitter, int32_t p_type, float p_number);
// A time from the range in the unit: the lower bound plus a random part of the range (whole
// frames, or seconds as a real).
[[nodiscard]] double RollEmitterTime(double p_min, double p_max, int32_t p_unit);
// The emitter's timers after its particles stepped: the delay counts down and emits once when it
// runs out; after it, a stream emitter emits whenever its interval runs out.
void ParticleEmitterTimingStep(int32_t p_system, CParticleEmitter& p_emitter, int32_t p_emitter_index);

}  // namespace layer
