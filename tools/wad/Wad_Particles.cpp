/*
 * Packs emitter and particle-system descriptions into the records of their two chunks. Each public
 * function hands its slots and a record writer to AddSlotChunk, and the record writer appends one
 * description's fields to the blob. The records carry no field tags, so the order of the write
 * calls is the format itself. Systems refer to emitters by slot index, so both lists must use the
 * same numbering.
 */
#include "tools/wad/Wad_Particles.h"

#include <string_view>

namespace wad {

namespace {

void WriteEmitter(Blob& p_blob, const ParticleEmitterDesc& p_emitter) {
  p_blob.OptionalText(p_emitter.name);
  WriteBool(p_blob, p_emitter.enabled);
  p_blob.I32(p_emitter.mode);
  p_blob.F32(p_emitter.number);
  WriteBool(p_blob, p_emitter.relative);
  p_blob.F32(p_emitter.delay_min);
  p_blob.F32(p_emitter.delay_max);
  p_blob.I32(p_emitter.delay_unit);
  p_blob.F32(p_emitter.interval_min);
  p_blob.F32(p_emitter.interval_max);
  p_blob.I32(p_emitter.interval_unit);
  p_blob.I32(p_emitter.distribution);
  p_blob.I32(p_emitter.region_shape);
  for (float value : {p_emitter.centre_x, p_emitter.centre_y, p_emitter.width, p_emitter.height})
    p_blob.F32(value);
  // Fills the unused word at byte 68 of the record; without it sprite and everything after would
  // sit 4 bytes early.
  p_blob.U32(0);
  p_blob.I32(p_emitter.sprite);
  p_blob.I32(p_emitter.shape);
  p_blob.F32(p_emitter.frame);
  for (bool flag : {p_emitter.animate, p_emitter.stretch, p_emitter.random}) WriteBool(p_blob, flag);
  for (uint32_t colour : p_emitter.colours) p_blob.U32(colour);
  WriteBool(p_blob, p_emitter.additive);
  // Written in list order, so moving a name here moves it in the file. With these 26 floats the
  // record comes to 59 words, 236 bytes.
  for (float value : {p_emitter.life_min,         p_emitter.life_max,       p_emitter.x_scale,
                      p_emitter.y_scale,          p_emitter.size_x_min,     p_emitter.size_x_max,
                      p_emitter.size_y_min,       p_emitter.size_y_max,     p_emitter.size_x_increment,
                      p_emitter.size_y_increment, p_emitter.size_x_wiggle,  p_emitter.size_y_wiggle,
                      p_emitter.speed_min,        p_emitter.speed_max,      p_emitter.speed_increment,
                      p_emitter.speed_wiggle,     p_emitter.gravity_amount, p_emitter.gravity_direction,
                      p_emitter.direction_min,    p_emitter.direction_max,  p_emitter.direction_increment,
                      p_emitter.direction_wiggle, p_emitter.angle_min,      p_emitter.angle_max,
                      p_emitter.angle_increment,  p_emitter.angle_wiggle})
    p_blob.F32(value);
  WriteBool(p_blob, p_emitter.angle_relative);
  for (int32_t value :
       {p_emitter.death_type, p_emitter.death_number, p_emitter.step_type, p_emitter.step_number})
    p_blob.I32(value);
}

// Records vary in length: six words, then one per emitter, so two emitters make 32 bytes.
void WriteSystem(Blob& p_blob, const ParticleSystemDesc& p_system) {
  p_blob.OptionalText(p_system.name);
  p_blob.I32(p_system.origin_x);
  p_blob.I32(p_system.origin_y);
  p_blob.I32(p_system.draw_order);
  WriteBool(p_blob, p_system.global_space);
  p_blob.I32(static_cast<int32_t>(p_system.emitters.size()));
  for (int32_t emitter : p_system.emitters) p_blob.I32(emitter);
}

}  // namespace

void AddParticleEmitters(WadWriter& p_writer,
                         const std::vector<std::optional<ParticleEmitterDesc>>& p_slots) {
  // An empty slot still counts in the numbering: with slots A, none, B, the systems reach B as
  // index 2.
  AddSlotChunk(p_writer, "PSEM", p_slots, WriteEmitter);
}

void AddParticleSystems(WadWriter& p_writer, const std::vector<std::optional<ParticleSystemDesc>>& p_slots) {
  AddSlotChunk(p_writer, "PSYS", p_slots, WriteSystem);
}

}  // namespace wad
