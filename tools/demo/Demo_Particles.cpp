#include "tools/demo/Demo_Particles.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/assets/Asset_Manifest.h"
#include "tools/wad/Wad_Particles.h"

namespace demo {

namespace {

using wad::ParticleEmitterDesc;

constexpr int32_t kStream = 0, kBurst = 1;
constexpr int32_t kDisk = 1, kRing = 6, kSpark = 9, kCircle = 5;
constexpr uint32_t kOpaque = 0xFF000000u, kHalf = 0x80000000u, kClear = 0;

// A colour word: the BGR colour with the alpha byte on top.
constexpr uint32_t Colour(uint32_t p_alpha, uint32_t p_bgr) {
  return p_alpha | p_bgr;
}

ParticleEmitterDesc Burst(int32_t p_shape, float p_number, uint32_t p_bgr) {
  ParticleEmitterDesc emitter;
  emitter.mode = kBurst;
  emitter.number = p_number;
  emitter.shape = p_shape;
  emitter.colours = {Colour(kOpaque, p_bgr), Colour(kHalf, p_bgr), Colour(kClear, p_bgr)};
  return emitter;
}

// A ring growing from the centre and fading.
ParticleEmitterDesc Ring(uint32_t p_bgr) {
  ParticleEmitterDesc ring = Burst(kRing, 1, p_bgr);
  ring.size_x_min = ring.size_x_max = ring.size_y_min = ring.size_y_max = 0.1f;
  ring.size_x_increment = ring.size_y_increment = 0.06f;
  ring.life_min = ring.life_max = 20;
  ring.additive = true;
  return ring;
}

// Bubbles thrown out in every direction, slowing down.
ParticleEmitterDesc Bubbles(float p_number, float p_speed) {
  ParticleEmitterDesc bubbles = Burst(kCircle, p_number, 0xFFE0C0);
  bubbles.size_x_min = bubbles.size_y_min = 0.05f;
  bubbles.size_x_max = bubbles.size_y_max = 0.14f;
  bubbles.speed_min = p_speed / 2;
  bubbles.speed_max = p_speed;
  bubbles.speed_increment = -0.08f;
  bubbles.direction_max = 360;
  bubbles.life_min = 20;
  bubbles.life_max = 35;
  return bubbles;
}

// Sparks flying up from the point hit (the systems are turned towards the hit).
ParticleEmitterDesc Sparks(uint32_t p_bgr) {
  ParticleEmitterDesc sparks = Burst(kSpark, 6, p_bgr);
  sparks.size_x_min = sparks.size_y_min = 0.1f;
  sparks.size_x_max = sparks.size_y_max = 0.2f;
  sparks.size_x_increment = sparks.size_y_increment = -0.01f;
  sparks.speed_min = 2;
  sparks.speed_max = 4;
  sparks.direction_min = 60;
  sparks.direction_max = 120;
  sparks.angle_relative = true;  // drawn along their flight
  sparks.life_min = 10;
  sparks.life_max = 15;
  sparks.additive = true;
  return sparks;
}

// A couple of small bubbles left behind, rising slowly.
ParticleEmitterDesc Trail() {
  ParticleEmitterDesc trail = Bubbles(2, 0.4f);
  trail.direction_min = 80;
  trail.direction_max = 100;
  trail.speed_increment = 0;
  return trail;
}

// Eight particles whose every value is fixed, each in an emitter of its own: they draw from the
// game's random numbers just what any eight particles draw (their sizes' share and their seeds),
// so that the systems that used to be eight plain discs leave a recorded road as it was.
constexpr int32_t kFixedParticles = 8;

// Bubbles of fixed sizes, one an emitter, sent out from p_first degrees p_step degrees apart at
// speeds about p_speed (easing by p_ease a step), living p_life steps.
std::vector<ParticleEmitterDesc> FixedBubbles(int32_t p_count, float p_first, float p_step, float p_speed,
                                              float p_ease, float p_life) {
  std::vector<ParticleEmitterDesc> bubbles;
  for (int32_t i = 0; i < p_count; ++i) {
    ParticleEmitterDesc bubble = Burst(kCircle, 1, 0xFFE0C0);
    bubble.size_x_min = bubble.size_x_max = bubble.size_y_min = bubble.size_y_max =
        0.06f + 0.03f * float(i % 3);
    bubble.speed_min = bubble.speed_max = p_speed * (i % 2 == 0 ? 1.0f : 0.7f);
    bubble.speed_increment = p_ease;
    bubble.direction_min = bubble.direction_max = p_first + p_step * float(i);
    bubble.life_min = bubble.life_max = p_life;
    bubbles.push_back(bubble);
  }
  return bubbles;
}

// A small burst where something lands or empties: a short ring and seven bubbles thrown out round
// it, slowing down.
std::vector<ParticleEmitterDesc> Pop(uint32_t p_bgr) {
  ParticleEmitterDesc ring = Ring(p_bgr);
  ring.size_x_increment = ring.size_y_increment = 0.03f;
  ring.life_min = ring.life_max = 12;
  std::vector<ParticleEmitterDesc> pop{ring};
  for (ParticleEmitterDesc& bubble :
       FixedBubbles(kFixedParticles - 1, 0, 360.0f / float(kFixedParticles - 1), 1.5f, -0.06f, 24))
    pop.push_back(bubble);
  return pop;
}

// Bubbles let go upwards, slowly, as a coral breathes out.
std::vector<ParticleEmitterDesc> CoralBubbles() {
  return FixedBubbles(kFixedParticles, 80, 20.0f / float(kFixedParticles - 1), 0.8f, 0, 60);
}

// Bubbles rising over the whole bottom of a room from the element's place, all the time.
ParticleEmitterDesc RisingBubbles() {
  ParticleEmitterDesc bubbles = Bubbles(0.4f, 1.4f);
  bubbles.mode = kStream;
  bubbles.centre_y = -8;
  bubbles.width = kBubbleSpread;
  bubbles.height = 16;
  bubbles.speed_min = 0.6f;
  bubbles.speed_increment = 0;
  bubbles.direction_min = 80;
  bubbles.direction_max = 100;
  bubbles.direction_wiggle = 15;
  bubbles.size_x_max = bubbles.size_y_max = 0.25f;
  bubbles.life_min = 300;
  bubbles.life_max = 500;
  return bubbles;
}

std::vector<ParticleEmitterDesc> EmittersOf(std::string_view p_name) {
  if (p_name == "ps_burst_ring") return {Ring(0xFFF0D0)};
  if (p_name == "ps_plasma_ring") return {Ring(0xFF60E0)};
  if (p_name == "ps_bubble_burst") return {Bubbles(12, 3)};
  if (p_name == "ps_chain_burst") return {Ring(0xFFE0C0), Bubbles(20, 4)};
  if (p_name == "ps_bubble_trail") return {Trail()};
  if (p_name == "ps_jelly_hit") return {Sparks(0xFF80FF)};
  if (p_name == "ps_block_chips") return {Sparks(0x60C0FF)};
  if (p_name == "ps_hit_burst") return {Sparks(0xFFFFFF)};
  if (p_name == "ps_demo_bubbles") return {RisingBubbles()};
  // The ocean's creatures and blocks.
  if (p_name == "ps_delivery_pop") return {Ring(0xFFFFFF), Bubbles(8, 3)};
  if (p_name == "ps_trail_puff") return {Trail()};
  if (p_name == "ps_robot_trail") return {Trail()};
  if (p_name == "ps_capture_bubble") return {Bubbles(2, 1)};
  if (p_name == "ps_magma_ring") return {Sparks(0x40A0FF)};
  if (p_name == "ps_stroke_bubbles") return {Bubbles(4, 1)};
  if (p_name == "ps_jellyfish_aura") return {Sparks(0x80FFFF)};
  if (p_name == "ps_swamp_burst") return {Ring(0x60FF60), Bubbles(16, 3)};
  if (p_name == "ps_oxygen_catch") return {Bubbles(10, 2)};
  if (p_name == "ps_block_break") return {Ring(0xC0C0C0)};
  if (p_name == "ps_debris_burst_01") return {Sparks(0xA0D0FF)};
  if (p_name == "ps_debris_burst_02") return {Bubbles(6, 2)};
  if (p_name == "ps_breath_bubbles") return {Bubbles(3, 1)};
  if (p_name == "ps_travel_bubbles") return {Trail()};
  if (p_name == "ps_player_death") return {Ring(0xFFFFFF), Bubbles(16, 3)};
  if (p_name == "ps_swim_bubbles") return {Bubbles(2, 1)};
  if (p_name == "ps_submarine_enter") return {Ring(0xFFFFFF), Bubbles(12, 3)};
  if (p_name == "ps_submarine_travel") return {Bubbles(16, 3)};
  if (p_name == "ps_depth_unlock") return {Sparks(0x60E0FF)};
  if (p_name == "ps_submarine_refill") return {Bubbles(10, 2)};
  if (p_name == "ps_chest_coin") return {Sparks(0x40D0FF)};
  // The stations' slots and hand-overs, and the skill tree's nodes.
  if (p_name == "ps_inventory_arrive") return Pop(0xFFFFFF);
  if (p_name == "ps_store_front_slot") return Pop(0x80E0FF);
  if (p_name == "ps_slot_burst") return Pop(0xFFE0C0);
  if (p_name == "ps_transmutator_done") return Pop(0xFF80FF);
  if (p_name == "ps_coral_bubbles") return CoralBubbles();
  // The skill nodes tint these with their state's colour and draw them about their centre: a
  // plain disc of it keeps what shows of the badge's rim in that one colour.
  if (p_name == "ps_skill_stream" || p_name == "ps_skill_pop") return {Burst(kDisk, 8, 0xFFFFFF)};
  return Pop(0xFFFFFF);  // a system no case names: a small pop, never a screen-sized blot
}

}  // namespace

void AddParticleSystems(wad::WadWriter& p_writer) {
  std::vector<std::optional<ParticleEmitterDesc>> emitters;
  std::vector<std::optional<wad::ParticleSystemDesc>> systems;
  for (const game::assets::Asset& asset : game::assets::ParticleSystems()) {
    wad::ParticleSystemDesc system;
    system.name = asset.name;
    for (ParticleEmitterDesc& emitter : EmittersOf(asset.name)) {
      emitter.name = std::string(asset.name) + "_" + std::to_string(system.emitters.size());
      system.emitters.push_back(static_cast<int32_t>(emitters.size()));
      emitters.emplace_back(std::move(emitter));
    }
    systems.emplace_back(std::move(system));
  }
  wad::AddParticleEmitters(p_writer, emitters);
  wad::AddParticleSystems(p_writer, systems);
}

}  // namespace demo
