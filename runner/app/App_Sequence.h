#pragma once
// The runner's side of the sequence engine: what sequences reach of the room, the instances,
// the audio engine, the particles and the broadcast of messages, through the one interface the
// engine declares (installed at start-up, removed at shut-down).
//
// Threads: main thread only.

#include "runner/sequence/Sequence.h"

namespace app {

class SequenceWorldLink final : public sequence::ISequenceWorld {
 public:
  bool HasRoom() override;
  int32_t SequenceElementCount() override;
  int32_t SequenceElementIdAt(int32_t p_index) override;
  bool FindSequenceElement(int32_t p_id, sequence::SequenceElementView* out_view) override;
  int32_t ElementIdOfInstance(int32_t p_instance, int32_t p_cached) override;
  double TargetFps() override;

  bool FindSprite(int32_t p_sprite, SpriteView* out_view) override;
  int32_t CreateInstance(int32_t p_object, int32_t p_layer_id,
                         sequence::CSequenceInstance* p_creator) override;
  script::VVObjectBase* LiveInstance(int32_t p_id) override;
  script::VVObjectBase* FindInstance(int32_t p_id) override;
  void SetInSequence(int32_t p_id, bool p_on, sequence::CSequenceInstance* p_owner) override;
  void ReleaseInstance(int32_t p_id, bool p_destroy) override;

  int32_t CreateEmitter() override;
  bool EmitterExists(int32_t p_emitter) override;
  void FreeEmitter(int32_t p_emitter) override;
  void StopSound(int32_t p_sound) override;
  void PauseSound(int32_t p_sound) override;
  void ResumeSound(int32_t p_sound) override;
  bool IsSoundPaused(int32_t p_sound) override;

  void DestroyParticleSystem(int32_t p_system) override;

  void BroadcastToInstances() override;
  int32_t CreateBroadcastMap(const char* p_event_type, int32_t p_element_id, const char* p_message) override;
  void DestroyBroadcastMap(int32_t p_map) override;
  void SetEventData(int32_t p_value) override;
  int32_t EventData() override;
  int32_t AsyncLoad() override;
};

// Start-up: the sequence engine's owner with this runner's link installed; shut-down (before the
// final collection): the registries emptied and the link removed.
void StartSequences();
void ShutdownSequences();

}  // namespace app
