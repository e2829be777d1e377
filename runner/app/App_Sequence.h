/*
 * Declares the adapter that gives the sequence engine its access to the rest of the runner, and
 * the three functions that manage its lifetime. The engine names things by integer ids or base
 * object pointers, and the adapter resolves them at each call. StartSequences comes first,
 * InstallSequenceWorld must run before the check of installed services, and ShutdownSequences
 * comes last.
 */
#pragma once
// The runner's side of the sequence engine: what sequences reach of the room, the instances,
// the audio engine, the particles and the broadcast of messages, through the one interface the
// engine declares (installed at start-up, removed at shut-down).
//
// Threads: main thread only.

#include "runner/sequence/Sequence.h"

namespace app {

// Holds no data of its own, so a change of room needs no reset here: the next call simply reads
// the new current room.
class SequenceWorldLink final : public sequence::ISequenceWorld {
 public:
  bool HasRoom() override;
  int32_t SequenceElementCount() override;
  int32_t SequenceElementIdAt(int32_t p_index) override;
  // Lookups that return bool write their out parameter only on true; on false the caller's value
  // stays as it was.
  bool FindSequenceElement(int32_t p_id, sequence::SequenceElementView* out_view) override;
  int32_t ElementIdOfInstance(int32_t p_instance, int32_t p_cached) override;
  double TargetFps() override;

  bool FindSprite(int32_t p_sprite, SpriteView* out_view) override;
  int32_t CreateInstance(int32_t p_object, int32_t p_layer_id,
                         sequence::CSequenceInstance* p_creator) override;
  script::VVObjectBase* LiveInstance(int32_t p_id) override;
  script::VVObjectBase* FindInstance(int32_t p_id) override;
  // p_owner is used only when p_on is true; otherwise the recorded owner is cleared.
  void SetInSequence(int32_t p_id, bool p_on, sequence::CSequenceInstance* p_owner) override;
  void ReleaseInstance(int32_t p_id, bool p_destroy) override;
  bool HoldTrackInstance(int32_t p_id, sequence::CSequenceInstance* p_owner, bool p_current,
                         sequence::TrackInstanceView* out_view) override;
  void DriveTrackInstance(int32_t p_id, const sequence::TrackInstanceDrive& p_drive) override;

  int32_t CreateEmitter() override;
  bool EmitterExists(int32_t p_emitter) override;
  void FreeEmitter(int32_t p_emitter) override;
  void DetachEmitterFromBus(int32_t p_emitter) override;
  int32_t PlaySoundOnEmitter(int32_t p_emitter, int32_t p_sound, bool p_loop, double p_offset) override;
  void SetEmitterPosition(int32_t p_emitter, float p_x, float p_y) override;
  // The falloff is a reference to an array of exactly three floats, so a shorter array does not
  // compile and the fixed indices stay in bounds.
  void SteerEmitter(int32_t p_emitter, float p_gain, float p_pitch, const float (&p_falloff)[3], float p_x,
                    float p_y) override;
  void StopSound(int32_t p_sound) override;
  void PauseSound(int32_t p_sound) override;
  void ResumeSound(int32_t p_sound) override;
  bool IsSoundPaused(int32_t p_sound) override;
  script::VVObjectBase* CreateBus() override;
  script::VVObjectBase* CreateEffect(int32_t p_type) override;
  script::VVObjectBase* BusEffect(script::VVObjectBase* p_bus, int32_t p_slot) override;
  void SetBusEffect(script::VVObjectBase* p_bus, int32_t p_slot, script::VVObjectBase* p_effect) override;
  void ClearBusEmitters(script::VVObjectBase* p_bus) override;
  script::VVObjectBase* EmitterBus(int32_t p_emitter) override;
  void SetEmitterBus(int32_t p_emitter, script::VVObjectBase* p_bus) override;
  int32_t ParameterCount(script::VVObjectBase* p_owner) override;
  bool ParameterRange(script::VVObjectBase* p_owner, int32_t p_index,
                      sequence::AudioParameterRange* out_range) override;
  double Parameter(script::VVObjectBase* p_owner, int32_t p_index) override;
  void SetParameter(script::VVObjectBase* p_owner, int32_t p_index, double p_value) override;

  // Gives -1 when the system cannot be made. A system made here stands still until
  // StepParticleSystem is called, and is not drawn automatically.
  int32_t CreateParticleSystem(int32_t p_asset) override;
  void StepParticleSystem(int32_t p_system, const sequence::Matrix44& p_transform, bool p_restart) override;
  void DestroyParticleSystem(int32_t p_system) override;

  void BroadcastToInstances() override;
  int32_t CreateBroadcastMap(const char* p_event_type, int32_t p_element_id, const char* p_message) override;
  void DestroyBroadcastMap(int32_t p_map) override;
  void SetEventData(int32_t p_value) override;
  int32_t EventData() override;
  int32_t AsyncLoad() override;
};

// Start-up: the sequence engine's owner; its services (InstallServices): this runner's link;
// shut-down (before the final collection): the registries emptied and the link removed.
void StartSequences();
// CheckServices stops start-up when the sequence world is not installed, so InstallServices calls
// this before that check.
void InstallSequenceWorld();
// Does nothing if StartSequences never ran.
void ShutdownSequences();

}  // namespace app
