#pragma once
// What the sequence engine needs of the subsystems above it: the current room's sequence
// elements, the object instances that instance tracks make and drive, the emitters, sounds,
// buses and audio effects of audio tracks, the particle systems of particle keys, the broadcast
// of messages to object instances and the frame rate.
//
// The form is runner/platform/Service_Slot.h's: the runner implements this interface and installs
// it once at start-up in the sequence owner's slot, and the start-up check names it; until then,
// and in tests that install nothing, the neutral world (NoSequenceWorld) answers: no room, no
// element, no instance, no emitter, 60 frames a second.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/platform/Service_Slot.h"
#include "runner/sequence/Sequence_Matrix.h"

namespace script {
class VVObjectBase;
}

namespace sequence {

class CSequence;
class CSequenceInstance;

// What an update reads and writes of one sequence element of the room.
struct SequenceElementView {
  int32_t element_id = -1;
  int32_t instance_id = -1;
  int32_t layer_id = -1;
  float x = 0, y = 0;
  float xscale = 1, yscale = 1;
  float angle = 0;
  float layer_x = 0, layer_y = 0;  // the layer's offsets
  uint32_t blend = 0xFFFFFFFFu;    // red in the low byte
  float alpha = 1;
  uint64_t* changed = nullptr;  // the element's change flags; cleared by an update
};

// What an instance track's evaluation reads of an instance it drives.
struct TrackInstanceView {
  uint32_t flags = 0;
  int32_t sprite_index = -1;
};

// What an instance track's evaluation writes into the instance of its current keyframe: each
// value only with its switch on.
struct TrackInstanceDrive {
  bool position = false, angle = false, scale = false, colour = false;
  bool image_speed = false, image_index = false;
  float x = 0, y = 0;
  float degrees = 0;
  float xscale = 1, yscale = 1;
  uint32_t blend = 0xFFFFFF;  // red in the low byte
  float alpha = 1;
  float speed = 1;
  float index = 0;
};

// A parameter of an audio bus or effect: its range, default and whether it takes whole numbers.
struct AudioParameterRange {
  double minimum = 0, maximum = 0, default_value = 0;
  bool integer = false;
};

class ISequenceWorld {
 public:
  virtual ~ISequenceWorld() = default;

  // --- The room ---------------------------------------------------------------------------------
  virtual bool HasRoom() = 0;
  // The ids of the room's sequence elements, in list order (the list may change between calls).
  virtual int32_t SequenceElementCount() = 0;
  virtual int32_t SequenceElementIdAt(int32_t p_index) = 0;
  // False when the room has no sequence element of that id.
  virtual bool FindSequenceElement(int32_t p_id, SequenceElementView* out_view) = 0;
  // The id of the room's sequence element that plays instance p_instance (p_cached first, the
  // last answer), or -1.
  virtual int32_t ElementIdOfInstance(int32_t p_instance, int32_t p_cached) = 0;
  // The frame clock's target frames per second.
  virtual double TargetFps() = 0;

  // --- Sprites ------------------------------------------------------------------------------
  // What a graphic key's sprite gives its node: false when no sprite has that index.
  struct SpriteView {
    int32_t x_origin = 0, y_origin = 0;
    int32_t frame_count = 0;
    const CSequence* frames = nullptr;  // its frame sequence, or null
  };
  virtual bool FindSprite(int32_t p_sprite, SpriteView* out_view) = 0;

  // --- Object instances -------------------------------------------------------------------------
  // A new instance of the object (on the layer, or at depth 0 for -1) made by p_creator, which
  // it joins (in_sequence and the link set before its Create event); its id, or -1.
  virtual int32_t CreateInstance(int32_t p_object, int32_t p_layer_id, CSequenceInstance* p_creator) = 0;
  // The live instance of that id, or null.
  virtual script::VVObjectBase* LiveInstance(int32_t p_id) = 0;
  // Any instance of that id in the instance table, or null (for the collector's marking).
  virtual script::VVObjectBase* FindInstance(int32_t p_id) = 0;
  // Sets or clears the instance's in_sequence flag and its link to p_owner (null when off).
  virtual void SetInSequence(int32_t p_id, bool p_on, CSequenceInstance* p_owner) = 0;
  // Releases the instance from its sequence (flags and link cleared) and, when p_destroy, destroys
  // it with its Destroy and Clean Up events.
  virtual void ReleaseInstance(int32_t p_id, bool p_destroy) = 0;
  // Joins the live instance to p_owner (in_sequence, held by it, the link set) and shows it while
  // its keyframe is current (p_current), else hides it; false, nothing done, when p_id names no
  // live instance.
  virtual bool HoldTrackInstance(int32_t p_id, CSequenceInstance* p_owner, bool p_current,
                                 TrackInstanceView* out_view) = 0;
  // Writes what p_drive switches on into the live instance.
  virtual void DriveTrackInstance(int32_t p_id, const TrackInstanceDrive& p_drive) = 0;

  // --- Audio ------------------------------------------------------------------------------------
  virtual int32_t CreateEmitter() = 0;
  virtual bool EmitterExists(int32_t p_emitter) = 0;
  virtual void FreeEmitter(int32_t p_emitter) = 0;
  // Detaches every emitter from the emitter's bus unless that bus is the main one.
  virtual void DetachEmitterFromBus(int32_t p_emitter) = 0;
  // Plays the sound on the emitter (the offset in seconds); the sound instance, or -1.
  virtual int32_t PlaySoundOnEmitter(int32_t p_emitter, int32_t p_sound, bool p_loop, double p_offset) = 0;
  virtual void SetEmitterPosition(int32_t p_emitter, float p_x, float p_y) = 0;
  // Gain, pitch, falloff (reference, maximum, factor) and position of an emitter at once.
  virtual void SteerEmitter(int32_t p_emitter, float p_gain, float p_pitch, const float (&p_falloff)[3],
                            float p_x, float p_y) = 0;
  virtual void StopSound(int32_t p_sound) = 0;
  virtual void PauseSound(int32_t p_sound) = 0;
  virtual void ResumeSound(int32_t p_sound) = 0;
  virtual bool IsSoundPaused(int32_t p_sound) = 0;

  // Buses and effects are the audio engine's collected structs; null for none. A new bus routes
  // nothing; a new effect has its parameters at their defaults.
  virtual script::VVObjectBase* CreateBus() = 0;
  // An effect of the audio engine's type number (0 to 11).
  virtual script::VVObjectBase* CreateEffect(int32_t p_type) = 0;
  virtual script::VVObjectBase* BusEffect(script::VVObjectBase* p_bus, int32_t p_slot) = 0;
  // Puts the effect (null: none) in a slot 0 to 7 of the bus.
  virtual void SetBusEffect(script::VVObjectBase* p_bus, int32_t p_slot, script::VVObjectBase* p_effect) = 0;
  virtual void ClearBusEmitters(script::VVObjectBase* p_bus) = 0;
  virtual script::VVObjectBase* EmitterBus(int32_t p_emitter) = 0;
  virtual void SetEmitterBus(int32_t p_emitter, script::VVObjectBase* p_bus) = 0;
  // The parameters of a bus or an effect: their count, each one's range (false past the count),
  // current value and new value (clamped to the range, whole numbers rounded down).
  virtual int32_t ParameterCount(script::VVObjectBase* p_owner) = 0;
  virtual bool ParameterRange(script::VVObjectBase* p_owner, int32_t p_index,
                              AudioParameterRange* out_range) = 0;
  virtual double Parameter(script::VVObjectBase* p_owner, int32_t p_index) = 0;
  virtual void SetParameter(script::VVObjectBase* p_owner, int32_t p_index, double p_value) = 0;

  // --- Particles --------------------------------------------------------------------------------
  // A system of the particle-system asset that nothing draws or steps but its track; -1 when none
  // was made (no such asset).
  virtual int32_t CreateParticleSystem(int32_t p_asset) = 0;
  // Places the system by p_transform and steps it once; with p_restart its emitters start their
  // delays again, and burst emitters whose delay is then over burst.
  virtual void StepParticleSystem(int32_t p_system, const Matrix44& p_transform, bool p_restart) = 0;
  virtual void DestroyParticleSystem(int32_t p_system) = 0;

  // --- Events -----------------------------------------------------------------------------------
  // Runs the broadcast-message event of every object instance that listens and existed before
  // the broadcast began, each with its script exceptions caught.
  virtual void BroadcastToInstances() = 0;
  // Makes the broadcast's map (its three entries) and returns its index; -1 when none was made.
  virtual int32_t CreateBroadcastMap(const char* p_event_type, int32_t p_element_id,
                                     const char* p_message) = 0;
  // Destroys the map under the data-structure lock.
  virtual void DestroyBroadcastMap(int32_t p_map) = 0;
  // The runner's event_data value, and the current asynchronous event's map (async_load).
  virtual void SetEventData(int32_t p_value) = 0;
  virtual int32_t EventData() = 0;
  virtual int32_t AsyncLoad() = 0;
};

// The answers while the runner has installed no world: no room, no element, no sprite, no
// instance, no emitter, bus, effect or particle system, 60 frames a second; what is asked to change
// changes nothing.
class NoSequenceWorld : public ISequenceWorld {
 public:
  bool HasRoom() override { return false; }
  int32_t SequenceElementCount() override { return 0; }
  int32_t SequenceElementIdAt(int32_t p_index) override { return -1; }
  bool FindSequenceElement(int32_t p_id, SequenceElementView* out_view) override { return false; }
  int32_t ElementIdOfInstance(int32_t p_instance, int32_t p_cached) override { return -1; }
  double TargetFps() override { return 60.0; }
  bool FindSprite(int32_t p_sprite, SpriteView* out_view) override { return false; }
  int32_t CreateInstance(int32_t p_object, int32_t p_layer_id, CSequenceInstance* p_creator) override {
    return -1;
  }
  script::VVObjectBase* LiveInstance(int32_t p_id) override { return nullptr; }
  script::VVObjectBase* FindInstance(int32_t p_id) override { return nullptr; }
  void SetInSequence(int32_t p_id, bool p_on, CSequenceInstance* p_owner) override {}
  void ReleaseInstance(int32_t p_id, bool p_destroy) override {}
  bool HoldTrackInstance(int32_t p_id, CSequenceInstance* p_owner, bool p_current,
                         TrackInstanceView* out_view) override {
    return false;
  }
  void DriveTrackInstance(int32_t p_id, const TrackInstanceDrive& p_drive) override {}
  int32_t CreateEmitter() override { return -1; }
  bool EmitterExists(int32_t p_emitter) override { return false; }
  void FreeEmitter(int32_t p_emitter) override {}
  void DetachEmitterFromBus(int32_t p_emitter) override {}
  int32_t PlaySoundOnEmitter(int32_t p_emitter, int32_t p_sound, bool p_loop, double p_offset) override {
    return -1;
  }
  void SetEmitterPosition(int32_t p_emitter, float p_x, float p_y) override {}
  void SteerEmitter(int32_t p_emitter, float p_gain, float p_pitch, const float (&p_falloff)[3], float p_x,
                    float p_y) override {}
  void StopSound(int32_t p_sound) override {}
  void PauseSound(int32_t p_sound) override {}
  void ResumeSound(int32_t p_sound) override {}
  bool IsSoundPaused(int32_t p_sound) override { return false; }
  script::VVObjectBase* CreateBus() override { return nullptr; }
  script::VVObjectBase* CreateEffect(int32_t p_type) override { return nullptr; }
  script::VVObjectBase* BusEffect(script::VVObjectBase* p_bus, int32_t p_slot) override { return nullptr; }
  void SetBusEffect(script::VVObjectBase* p_bus, int32_t p_slot, script::VVObjectBase* p_effect) override {}
  void ClearBusEmitters(script::VVObjectBase* p_bus) override {}
  script::VVObjectBase* EmitterBus(int32_t p_emitter) override { return nullptr; }
  void SetEmitterBus(int32_t p_emitter, script::VVObjectBase* p_bus) override {}
  int32_t ParameterCount(script::VVObjectBase* p_owner) override { return 0; }
  bool ParameterRange(script::VVObjectBase* p_owner, int32_t p_index,
                      AudioParameterRange* out_range) override {
    return false;
  }
  double Parameter(script::VVObjectBase* p_owner, int32_t p_index) override { return 0; }
  void SetParameter(script::VVObjectBase* p_owner, int32_t p_index, double p_value) override {}
  int32_t CreateParticleSystem(int32_t p_asset) override { return -1; }
  void StepParticleSystem(int32_t p_system, const Matrix44& p_transform, bool p_restart) override {}
  void DestroyParticleSystem(int32_t p_system) override {}
  void BroadcastToInstances() override {}
  int32_t CreateBroadcastMap(const char* p_event_type, int32_t p_element_id, const char* p_message) override {
    return -1;
  }
  void DestroyBroadcastMap(int32_t p_map) override {}
  void SetEventData(int32_t p_value) override {}
  int32_t EventData() override { return -1; }
  int32_t AsyncLoad() override { return -1; }
};

using SequenceWorldSlot = platform::ServiceSlot<ISequenceWorld, NoSequenceWorld>;
// The sequence owner's slot (the runner's start-up installs its world there), and the installed
// world or the neutral one through it.
[[nodiscard]] SequenceWorldSlot& SequenceWorldService();
[[nodiscard]] inline ISequenceWorld& SequenceWorld() {
  return SequenceWorldService().Get();
}

}  // namespace sequence
