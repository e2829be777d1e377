// The ready-made effects: twelve canned effects on 35 types made on first use. Every call writes
// its type's settings afresh (only the fields its builder names), then spawns with the caller's
// colour. Speeds and increments are scaled by the frame-rate factor F and lives divided by it, so
// that an effect lasts as long in seconds at any game speed above 30 frames a second.
#include <cmath>

#include "runner/host/Host.h"
#include "runner/layer/Particle_Assets.h"
#include "runner/layer/Particle_Sim.h"
#include "runner/layer/Particle_State.h"

namespace layer {

namespace {

constexpr float kBelowDepth = 50;
constexpr float kAboveDepth = -15000;
constexpr double kBaseRate = 30;
constexpr double kLagRatio = 1.2;  // the counted rate lags the target when target / counted reaches it

// The first type of each kind's group in the effect type table; a kind has three types (one for
// each size), the explosion six (two for each size), rain and snow one.
constexpr int32_t kExplosionTypes = 0, kRingTypes = 6, kEllipseTypes = 9, kFireworkTypes = 12,
                  kSmokeTypes = 15, kSmokeUpTypes = 18, kStarTypes = 21, kSparkTypes = 24, kFlareTypes = 27,
                  kCloudTypes = 30, kRainType = 33, kSnowType = 34;

// Small, medium or large.
enum class EffectSize { kSmall = 0, kMedium = 1, kLarge = 2 };
EffectSize SizeOf(int32_t p_size) {
  return p_size == 0 ? EffectSize::kSmall : p_size == 2 ? EffectSize::kLarge : EffectSize::kMedium;
}

// What a call needs besides its kind's numbers.
struct EffectCall {
  int32_t system;
  float x, y;
  EffectSize size;
  uint32_t colour;
  double f;  // the frame-rate factor
  [[nodiscard]] int32_t TypeOf(int32_t p_group) const {
    return Particles::State().effects.types[size_t(p_group + int32_t(size))];
  }
  // A life of p_steps at 30 frames a second, in steps at the game's rate (nearest, ties to even).
  [[nodiscard]] int32_t Life(double p_steps) const { return int32_t(std::nearbyint(p_steps / f)); }
  [[nodiscard]] float Scaled(double p_value) const { return float(p_value * f); }
  void Spawn(int32_t p_type, int32_t p_count, float p_x, float p_y, uint32_t p_colour) const {
    ParticlesCreate(system, p_x, p_y, p_type, p_count, true, p_colour);
  }
};

constexpr ParticleRange kFullTurn{0, 360, 0, 0};

// One value for each size.
template <typename T>
struct BySize {
  T small, medium, large;
  [[nodiscard]] T operator[](EffectSize p_size) const {
    return p_size == EffectSize::kSmall ? small : p_size == EffectSize::kLarge ? large : medium;
  }
};

void Explosion(const EffectCall& p_call) {
  struct Numbers {
    float s, a, b, v, d;
    double l1, l2;
  };
  constexpr BySize<Numbers> kNumbers{{0.1f, 0.05f, 0.1f, 2, 0.1f, 10, 15},
                                     {0.3f, 0.1f, 0.2f, 4, 0.18f, 12, 17},
                                     {0.4f, 0.2f, 0.4f, 7, 0.2f, 15, 20}};
  const Numbers n = kNumbers[p_call.size];
  const auto& types = Particles::State().effects.types;
  const size_t pair = size_t(kExplosionTypes + 2 * int32_t(p_call.size));
  const int32_t pieces = types[pair], smoke = types[pair + 1];
  ParticleTypeSetShape(pieces, int32_t(ParticleShape::kExplosion));
  ParticleTypeSetSize(pieces, ParticleAxes::kBoth, {n.s, n.s, p_call.Scaled(n.a), 0});
  ParticleTypeSetOrientation(pieces, kFullTurn, false);
  ParticleTypeSetDirection(pieces, kFullTurn);
  ParticleTypeSetSpeed(pieces, {p_call.Scaled(n.v), p_call.Scaled(n.v), -p_call.Scaled(n.d), 0});
  ParticleTypeSetAlpha2(pieces, 0.6f, 0);
  ParticleTypeSetLife(pieces, p_call.Life(n.l1), p_call.Life(n.l2));
  p_call.Spawn(pieces, 20, p_call.x, p_call.y, p_call.colour);
  ParticleTypeSetShape(smoke, int32_t(ParticleShape::kExplosion));
  ParticleTypeSetSize(smoke, ParticleAxes::kBoth, {n.s, n.s, p_call.Scaled(n.b), 0});
  ParticleTypeSetOrientation(smoke, kFullTurn, false);
  ParticleTypeSetAlpha2(smoke, 0.8f, 0);
  ParticleTypeSetLife(smoke, p_call.Life(n.l2), p_call.Life(n.l2));
  p_call.Spawn(smoke, 1, p_call.x, p_call.y, 0);  // black
}

// Ring and ellipse: a ring shape growing from nothing.
void Ring(const EffectCall& p_call, int32_t p_group, const BySize<float>& p_growth, float p_y_scale) {
  constexpr BySize<double> kLifeMin{10, 13, 18}, kLifeMax{12, 15, 20};
  const int32_t type = p_call.TypeOf(p_group);
  ParticleTypeSetShape(type, int32_t(ParticleShape::kRing));
  ParticleTypeSetAlpha2(type, 1, 0);
  ParticleTypeSetSize(type, ParticleAxes::kBoth, {0, 0, p_call.Scaled(p_growth[p_call.size]), 0});
  if (p_y_scale != 1) ParticleTypeSetScale(type, 1, p_y_scale);
  ParticleTypeSetLife(type, p_call.Life(kLifeMin[p_call.size]), p_call.Life(kLifeMax[p_call.size]));
  p_call.Spawn(type, 1, p_call.x, p_call.y, p_call.colour);
}

void Firework(const EffectCall& p_call) {
  constexpr BySize<double> kSpeed{3, 6, 8}, kLifeMin{15, 20, 30}, kLifeMax{25, 30, 40},
      kGravity{0.1, 0.15, 0.17};
  constexpr BySize<int32_t> kCount{75, 150, 250};
  const int32_t type =
      Particles::State().effects.types[size_t(kFireworkTypes + 1)];  // one type for every size
  ParticleTypeSetShape(type, int32_t(ParticleShape::kFlare));
  ParticleTypeSetSize(type, ParticleAxes::kBoth, {0.1f, 0.2f, 0, 0});
  ParticleTypeSetSpeed(type, {p_call.Scaled(0.5), p_call.Scaled(kSpeed[p_call.size]), 0, 0});
  ParticleTypeSetDirection(type, kFullTurn);
  ParticleTypeSetAlpha2(type, 1, 0.4f);
  ParticleTypeSetLife(type, p_call.Life(kLifeMin[p_call.size]), p_call.Life(kLifeMax[p_call.size]));
  ParticleTypeSetGravity(type, p_call.Scaled(kGravity[p_call.size]), 270);
  p_call.Spawn(type, kCount[p_call.size], p_call.x, p_call.y, p_call.colour);
}

// Smoke, and with a speed pair rising smoke.
void Smoke(const EffectCall& p_call, bool p_rising) {
  constexpr BySize<float> kSizeMin{0.2f, 0.4f, 0.4f}, kSizeMax{0.4f, 0.7f, 1};
  constexpr BySize<double> kLife{25, 30, 50}, kSpeedMin{3, 5, 6}, kSpeedMax{4, 6, 7};
  constexpr BySize<int32_t> kCount{6, 11, 16}, kSpread{5, 15, 30};
  const int32_t type = p_call.TypeOf(p_rising ? kSmokeUpTypes : kSmokeTypes);
  ParticleTypeSetShape(type, int32_t(ParticleShape::kExplosion));
  ParticleTypeSetSize(type, ParticleAxes::kBoth,
                      {kSizeMin[p_call.size], kSizeMax[p_call.size], -p_call.Scaled(0.01), 0});
  ParticleTypeSetAlpha2(type, 0.4f, 0);
  ParticleTypeSetLife(type, p_call.Life(kLife[p_call.size]), p_call.Life(kLife[p_call.size]));
  if (p_rising) {
    ParticleTypeSetSpeed(
        type, {p_call.Scaled(kSpeedMin[p_call.size]), p_call.Scaled(kSpeedMax[p_call.size]), 0, 0});
    ParticleTypeSetDirection(type, {90, 90, 0, 0});
  }
  const int32_t spread = kSpread[p_call.size];
  for (int32_t i = 0; i < kCount[p_call.size]; ++i) {
    const int32_t dy = world::RandomInt(2 * spread);  // the y offset is drawn first
    const int32_t dx = world::RandomInt(2 * spread);
    p_call.Spawn(type, 1, p_call.x - float(spread) + float(dx), p_call.y - float(spread) + float(dy),
                 p_call.colour);
  }
}

// Star, spark and flare: one shrinking, turned shape. The small star's maximum size lies below
// its minimum, so it always starts at the minimum.
void Shrinking(const EffectCall& p_call, int32_t p_group, ParticleShape p_shape, float p_small_max_size) {
  constexpr BySize<float> kSize{0.4f, 0.75f, 1.2f};
  constexpr BySize<double> kShrink{0.02, 0.03, 0.04}, kLife{20, 25, 30};
  const int32_t type = p_call.TypeOf(p_group);
  const float min_size = kSize[p_call.size];
  const float max_size = p_call.size == EffectSize::kSmall ? p_small_max_size : min_size;
  ParticleTypeSetShape(type, int32_t(p_shape));
  ParticleTypeSetSize(type, ParticleAxes::kBoth,
                      {min_size, max_size, -p_call.Scaled(kShrink[p_call.size]), 0});
  ParticleTypeSetOrientation(type, kFullTurn, false);
  ParticleTypeSetLife(type, p_call.Life(kLife[p_call.size]), p_call.Life(kLife[p_call.size]));
  p_call.Spawn(type, 1, p_call.x, p_call.y, p_call.colour);
}

void Cloud(const EffectCall& p_call) {
  constexpr BySize<float> kSize{2, 4, 8};
  const int32_t type = p_call.TypeOf(kCloudTypes);
  ParticleTypeSetShape(type, int32_t(ParticleShape::kExplosion));
  ParticleTypeSetSize(type, ParticleAxes::kBoth, {kSize[p_call.size], kSize[p_call.size], 0, 0});
  ParticleTypeSetScale(type, 1, 0.5f);
  ParticleTypeSetAlpha3(type, 0, 0.3f, 0);
  ParticleTypeSetLife(type, p_call.Life(100), p_call.Life(100));
  p_call.Spawn(type, 1, p_call.x, p_call.y, p_call.colour);
}

// Rain and snow fall over the whole current room, whatever the position given.
void Weather(const EffectCall& p_call, bool p_snow) {
  const world::CRoom* room = world::CurrentRoom();
  if (!room) return;
  const int32_t type = Particles::State().effects.types[size_t(p_snow ? kSnowType : kRainType)];
  const double height = room->height;
  if (p_snow) {
    ParticleTypeSetShape(type, int32_t(ParticleShape::kSnow));
    ParticleTypeSetSize(type, ParticleAxes::kBoth, {0.1f, 0.25f, 0, 0});
    ParticleTypeSetAlpha1(type, 0.6f);
    ParticleTypeSetOrientation(type, kFullTurn, false);
    ParticleTypeSetSpeed(type, {p_call.Scaled(2.5), p_call.Scaled(3), 0, 0});
    ParticleTypeSetDirection(type, {240, 300, 0, 20});
    ParticleTypeSetLife(type, p_call.Life(height * 0.5), p_call.Life(height * 0.5));
  } else {
    ParticleTypeSetShape(type, int32_t(ParticleShape::kLine));
    ParticleTypeSetSize(type, ParticleAxes::kBoth, {0.2f, 0.3f, 0, 0});
    ParticleTypeSetOrientation(type, {0, 0, 0, 0}, true);  // drawn along its direction
    ParticleTypeSetSpeed(type, {p_call.Scaled(7), p_call.Scaled(7), 0, 0});
    ParticleTypeSetDirection(type, {260, 260, 0, 0});
    ParticleTypeSetAlpha1(type, 0.4f);
    ParticleTypeSetLife(type, p_call.Life(height * 0.2), p_call.Life(height * 0.2));
  }
  constexpr BySize<int32_t> kRainCount{2, 5, 9}, kSnowCount{1, 3, 7};
  const int32_t count = (p_snow ? kSnowCount : kRainCount)[p_call.size];
  const float shift = p_snow ? 60 : 0;
  for (int32_t i = 0; i < count; ++i) {
    const float x = float(room->width * world::RandomReal(1) * 1.2) - shift;  // x is drawn before y
    const float y = float(world::RandomReal(20) - 30);
    p_call.Spawn(type, 1, x, y, p_call.colour);
  }
}

void Build(const EffectCall& p_call, EffectKind p_kind) {
  switch (p_kind) {
    case EffectKind::kExplosion:
      return Explosion(p_call);
    case EffectKind::kRing:
      return Ring(p_call, kRingTypes, {0.15f, 0.25f, 0.4f}, 1);
    case EffectKind::kEllipse:
      return Ring(p_call, kEllipseTypes, {0.2f, 0.35f, 0.6f}, 0.5f);
    case EffectKind::kFirework:
      return Firework(p_call);
    case EffectKind::kSmoke:
      return Smoke(p_call, false);
    case EffectKind::kSmokeUp:
      return Smoke(p_call, true);
    case EffectKind::kStar:
      return Shrinking(p_call, kStarTypes, ParticleShape::kStar, 0.3f);
    case EffectKind::kSpark:
      return Shrinking(p_call, kSparkTypes, ParticleShape::kSpark, 0.4f);
    case EffectKind::kFlare:
      return Shrinking(p_call, kFlareTypes, ParticleShape::kFlare, 0.4f);
    case EffectKind::kCloud:
      return Cloud(p_call);
    case EffectKind::kRain:
      return Weather(p_call, false);
    case EffectKind::kSnow:
      return Weather(p_call, true);
  }
}

// Makes p_slot's shared system when it does not exist, at p_depth.
void EnsureShared(int32_t& r_slot, float p_depth) {
  if (ParticleSystemExists(r_slot)) return;
  r_slot = ParticleSystemCreate(-1, true);
  ParticleSystemSetDepth(r_slot, p_depth);
}

// Fires into the effect system of p_layer (of the target room), made on the layer when missing.
void FireOnLayer(world::CLayer* p_layer, int32_t p_kind, float p_x, float p_y, int32_t p_size,
                 uint32_t p_colour) {
  if (!p_layer) return;
  if (!ParticleSystemExists(p_layer->effect_particle_system))
    p_layer->effect_particle_system = ParticleSystemCreate(p_layer->id, false);
  EffectCreate(p_layer->effect_particle_system, p_kind, p_x, p_y, p_size, p_colour);
}

}  // namespace

double EffectFrameFactor() {
  const double target = std::trunc(host::GetFrameClock().GetFPS());
  const double counted = double(host::GetFrameCounts().counted_fps);
  if (target <= kBaseRate || counted <= kBaseRate) return 1;
  return target / counted < kLagRatio ? kBaseRate / target : kBaseRate / counted;
}

void EffectsEnsure() {
  EffectState& effects = Particles::State().effects;
  EnsureShared(effects.below, kBelowDepth);
  EnsureShared(effects.above, kAboveDepth);
  if (effects.types_made) return;
  for (int32_t& type : effects.types) type = ParticleTypeCreate();
  effects.types_made = true;
}

void EffectCreate(int32_t p_system, int32_t p_kind, float p_x, float p_y, int32_t p_size, uint32_t p_colour) {
  EffectsEnsure();
  if (p_kind < int32_t(EffectKind::kExplosion) || p_kind > int32_t(EffectKind::kSnow)) return;
  const EffectCall call{p_system, p_x, p_y, SizeOf(p_size), p_colour, EffectFrameFactor()};
  Build(call, EffectKind(p_kind));
}

void EffectCreateShared(bool p_above, int32_t p_kind, float p_x, float p_y, int32_t p_size,
                        uint32_t p_colour) {
  EffectsEnsure();
  const EffectState& effects = Particles::State().effects;
  EffectCreate(p_above ? effects.above : effects.below, p_kind, p_x, p_y, p_size, p_colour);
}

void EffectCreateOnLayer(world::CLayer* p_layer, int32_t p_kind, float p_x, float p_y, int32_t p_size,
                         uint32_t p_colour) {
  FireOnLayer(p_layer, p_kind, p_x, p_y, p_size, p_colour);
}

void EffectCreateAtDepth(int32_t p_depth, int32_t p_kind, float p_x, float p_y, int32_t p_size,
                         uint32_t p_colour) {
  world::CRoom* room = world::LayerTargetRoom();
  if (!room) return;
  world::CLayer* layer = world::CRoom::FindLayerAtDepth(room, p_depth, true);
  if (!layer) layer = world::CRoom::CreateDynamicLayer(room, p_depth);
  FireOnLayer(layer, p_kind, p_x, p_y, p_size, p_colour);
}

void EffectsClear() {
  if (!Particles::Exists()) return;
  const EffectState& effects = Particles::State().effects;
  ParticleSystemClearParticles(effects.below);
  ParticleSystemClearParticles(effects.above);
}

}  // namespace layer
