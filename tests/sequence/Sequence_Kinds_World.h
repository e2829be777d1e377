/*
 * Answers the evaluator's requests for instances, particle systems and audio from maps, vectors
 * and counters, which a test reads after an update. Create calls hand out rising numbers, and
 * later calls use those numbers as keys into the records. Buses and effects are keyed by the
 * address of a fresh script struct, with their slots and parameters kept beside it in a map.
 * Stopping a sound or destroying a system is logged and erases nothing, so the state it had stays
 * readable. Elements, broadcasts and the frame rate come from the base world.
 */
#pragma once
// A sequence world that keeps what the tracks of each kind did to it: the instances an instance
// track made, held, showed and drove; the particle systems made, stepped and destroyed; and the
// emitters, sounds, buses and effects of audio tracks (buses and effects are plain structs with
// parameters of fixed ranges kept here).

#include <array>
#include <map>
#include <vector>

#include "tests/sequence/Sequence_Test_World.h"

namespace sequence::testing_support {

// The hold call writes held, shown and owner, and the drive call writes drive and drives. Nothing
// in the world writes flags or sprite: a test sets them to choose what the hold call reports back.
struct HeldInstance {
  int32_t object = -1;
  bool held = false;
  bool shown = false;
  CSequenceInstance* owner = nullptr;
  uint32_t flags = 0;
  int32_t sprite = -1;
  int32_t drives = 0;
  TrackInstanceDrive drive;
};

struct PlayedSound {
  int32_t emitter, sound;
  bool loop;
  double offset;
};

struct FakeAudioObject {
  bool is_bus = false;
  int32_t type = -1;
  std::array<script::VVObjectBase*, 8> slots{};
  std::vector<double> parameters;
};

class KindsWorld : public TestWorld {
 public:
  // Instances.
  int32_t CreateInstance(int32_t p_object, int32_t, CSequenceInstance*) override {
    HeldInstance made;
    made.object = p_object;
    instances[next_instance] = made;
    return next_instance++;
  }
  // An unknown id gives false and leaves out_view untouched. The lookup uses find because
  // operator[] would add a blank record and let the hold succeed. held stays true after the first
  // hold, while shown follows the latest p_current.
  bool HoldTrackInstance(int32_t p_id, CSequenceInstance* p_owner, bool p_current,
                         TrackInstanceView* out_view) override {
    auto found = instances.find(p_id);
    if (found == instances.end()) return false;
    HeldInstance& held = found->second;
    held.held = true;
    held.shown = p_current;
    held.owner = p_owner;
    *out_view = {held.flags, held.sprite};
    return true;
  }
  // Keeps the last drive whole and counts the calls. An id that was not made would gain a record
  // here, which a check of the map's size reveals.
  void DriveTrackInstance(int32_t p_id, const TrackInstanceDrive& p_drive) override {
    instances[p_id].drive = p_drive;
    ++instances[p_id].drives;
  }

  // Particle systems.
  int32_t CreateParticleSystem(int32_t p_asset) override {
    // With particle_assets at 4, assets 0 to 3 exist; asset 99 gives -1, logs nothing and uses up
    // no system number.
    if (p_asset < 0 || p_asset >= particle_assets) return -1;
    made_systems.push_back(p_asset);
    steps[next_system] = 0;
    return next_system++;
  }
  void StepParticleSystem(int32_t p_system, const Matrix44& p_transform, bool p_restart) override {
    ++steps[p_system];
    placed[p_system] = p_transform;
    if (p_restart) restarted.push_back(p_system);
  }
  void DestroyParticleSystem(int32_t p_system) override { destroyed_systems.push_back(p_system); }

  // Audio.
  int32_t CreateEmitter() override { return next_emitter++; }
  // Emitter numbers are not withdrawn, so any number already handed out counts as existing.
  bool EmitterExists(int32_t p_emitter) override { return p_emitter >= 0 && p_emitter < next_emitter; }
  int32_t PlaySoundOnEmitter(int32_t p_emitter, int32_t p_sound, bool p_loop, double p_offset) override {
    played.push_back({p_emitter, p_sound, p_loop, p_offset});
    return next_sound++;
  }
  void StopSound(int32_t p_sound) override { stopped.push_back(p_sound); }
  void SteerEmitter(int32_t p_emitter, float p_gain, float, const float (&)[3], float p_x,
                    float p_y) override {
    emitter_gain[p_emitter] = p_gain;
    emitter_at[p_emitter] = {p_x, p_y};
  }
  // The starting values equal the defaults in ParameterRange, and how many there are sets
  // ParameterCount. Keep them in step with kBus and kEffect, which are indexed up to that count.
  script::VVObjectBase* CreateBus() override { return Fake(true, -1, {0, 1}); }
  script::VVObjectBase* CreateEffect(int32_t p_type) override { return Fake(false, p_type, {0, 10, 2}); }
  script::VVObjectBase* BusEffect(script::VVObjectBase* p_bus, int32_t p_slot) override {
    // p_slot must be 0 to 7. A slot nobody filled reads as null.
    return audio[p_bus].slots[size_t(p_slot)];
  }
  void SetBusEffect(script::VVObjectBase* p_bus, int32_t p_slot, script::VVObjectBase* p_effect) override {
    audio[p_bus].slots[size_t(p_slot)] = p_effect;
  }
  void ClearBusEmitters(script::VVObjectBase* p_bus) override { ++cleared_buses[p_bus]; }
  script::VVObjectBase* EmitterBus(int32_t p_emitter) override { return emitter_bus[p_emitter]; }
  void SetEmitterBus(int32_t p_emitter, script::VVObjectBase* p_bus) override {
    emitter_bus[p_emitter] = p_bus;
  }
  int32_t ParameterCount(script::VVObjectBase* p_owner) override {
    return int32_t(audio[p_owner].parameters.size());
  }
  // Bus: 0 a switch, 1 a gain; effect: 0 a switch, 1 from 0 to 100 (default 10), 2 whole numbers
  // from 0 to 10 (default 2).
  bool ParameterRange(script::VVObjectBase* p_owner, int32_t p_index,
                      AudioParameterRange* out_range) override {
    // An owner without a record gains an empty one here, so its count is 0 and any index is
    // refused before the tables are read.
    if (p_index < 0 || p_index >= ParameterCount(p_owner)) return false;
    static constexpr AudioParameterRange kBus[] = {{0, 1, 0, true}, {0, 1e9, 1, false}};
    static constexpr AudioParameterRange kEffect[] = {{0, 1, 0, true}, {0, 100, 10, false}, {0, 10, 2, true}};
    *out_range = audio[p_owner].is_bus ? kBus[p_index] : kEffect[p_index];
    return true;
  }
  double Parameter(script::VVObjectBase* p_owner, int32_t p_index) override {
    return audio[p_owner].parameters[size_t(p_index)];
  }
  void SetParameter(script::VVObjectBase* p_owner, int32_t p_index, double p_value) override {
    audio[p_owner].parameters[size_t(p_index)] = p_value;
  }

  std::map<int32_t, HeldInstance> instances;
  int32_t next_instance = 100000;
  int32_t particle_assets = 4;
  std::vector<int32_t> made_systems, destroyed_systems, restarted;
  std::map<int32_t, int32_t> steps;
  std::map<int32_t, Matrix44> placed;
  int32_t next_system = 0;
  int32_t next_emitter = 0, next_sound = 500;
  std::vector<PlayedSound> played;
  std::vector<int32_t> stopped;
  std::map<int32_t, float> emitter_gain;
  std::map<int32_t, std::pair<float, float>> emitter_at;
  std::map<int32_t, script::VVObjectBase*> emitter_bus;
  std::map<script::VVObjectBase*, FakeAudioObject> audio;
  std::map<script::VVObjectBase*, int32_t> cleared_buses;

 private:
  // The struct is made for its address alone: the bus or effect state goes into the audio map, not
  // into the struct's members.
  script::VVObjectBase* Fake(bool p_is_bus, int32_t p_type, std::vector<double> p_parameters) {
    script::RValue value;
    script::RValueInitNewStruct(&value);
    script::VVObjectBase* made = value.pObj;
    audio[made] = {p_is_bus, p_type, {}, std::move(p_parameters)};
    return made;
  }
};

}  // namespace sequence::testing_support
