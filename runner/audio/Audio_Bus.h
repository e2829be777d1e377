#pragma once
// Buses and the bus manager: the stage after the mixer has resampled every playing source into
// the block of its output bus. Each bus runs its eight effect slots in order and then its own
// gain effect on its block; every other bus is summed into the main bus, and the main bus into
// the output. Emitters are routed to buses; a voice of an emitter plays on the emitter's bus.
//
// Invariants:
// - The main bus (id 0 of a fresh audio owner) exists as long as the manager; other buses live
//   from CreateBus to DestroyBus. Bus and effect ids are never reused while the owner lives.
// - An emitter is on the emitter list of at most one bus: the one it plays on, unless that bus
//   was destroyed (its emitters then play on the main bus without being listed there).
// - A bus with no emitters is not processed, but its cleared block is still summed; the main bus
//   is always processed. A bypassed bus skips its effects and its gain.
// - The registry holds every effect made by CreateEffect until DestroyEffect; a slot keeps its
//   effect working after the registry dropped it.
//
// Threads: the manager's lock guards the bus list, every bus's slots, emitter list and block.
// The mixing thread takes it for a whole block (before the context lock); the main thread for
// bus creation and destruction, slot changes, emitter moves and PrepareEffects. The registry
// and effect creation belong to the main thread.

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "runner/audio/Audio_Block.h"
#include "runner/audio/Audio_Effect.h"
#include "runner/audio/Audio_Library.h"

namespace audio {

class AudioBus;
class AudioEmitter;

// What an emitter knows of a voice attached to it: the voice's device source and whether it
// still plays.
struct EmitterVoice {
  uint32_t source_id = 0;
  bool active = false;
  AudioEmitter* emitter = nullptr;
};

// The bus-stage part of an emitter: its settings and voices, and the bus its voices play on.
class AudioEmitter {
 public:
  AudioEmitter();
  ~AudioEmitter();
  AudioEmitter(const AudioEmitter&) = delete;
  AudioEmitter& operator=(const AudioEmitter&) = delete;

  // Back to the settings of a new emitter, without voices, on the main bus.
  void Reset();
  // Stores the bus and points the device source of every attached voice at it.
  void SetBus(AudioBus* p_bus);
  [[nodiscard]] AudioBus* GetBus() const { return m_bus; }
  // The first slot that is empty or holds an inactive voice takes the voice; else appended.
  int32_t AttachNoise(EmitterVoice* p_voice);
  // Empties the voice's slot and clears the voice's emitter.
  void DetachNoise(EmitterVoice* p_voice);
  [[nodiscard]] const std::vector<EmitterVoice*>& GetVoices() const { return m_voices; }

  float position[3] = {};
  float velocity[3] = {};
  uint8_t active = 0;
  float falloff_reference = 100.0f;
  float falloff_maximum = 100000.0f;
  float falloff_factor = 1.0f;
  float gain = 1.0f;
  float pitch = 1.0f;
  uint32_t listener_mask = 1;

 private:
  void ResetSettings();

  std::vector<EmitterVoice*> m_voices;
  AudioBus* m_bus = nullptr;
};

class AudioBus {
 public:
  static constexpr int32_t kSlots = 8;

  explicit AudioBus(LibraryMutex& p_manager_lock);
  AudioBus(const AudioBus&) = delete;
  AudioBus& operator=(const AudioBus&) = delete;

  [[nodiscard]] int32_t GetId() const { return m_id; }
  [[nodiscard]] int32_t GetBypass() const { return m_bypass; }
  void SetBypass(int32_t p_bypass) { m_bypass = p_bypass; }
  [[nodiscard]] double GetGain() { return m_gain->GetGain(); }
  void SetGain(double p_gain) { m_gain->SetParam(1, p_gain); }
  [[nodiscard]] AudioBuffer& GetBlock() { return m_block; }
  [[nodiscard]] std::vector<AudioEmitter*>& GetEmitters() { return m_emitters; }
  // Empty for a slot outside 0 to 7.
  [[nodiscard]] std::shared_ptr<AudioEffect> GetSlot(int32_t p_slot);
  // Under the manager's lock the slot takes the reference and drops its previous one; for a
  // slot outside 0 to 7 only the given reference is dropped.
  void SetSlot(int32_t p_slot, std::shared_ptr<AudioEffect> p_effect);
  // Runs the slots in order and then the gain on the block (manager's lock held).
  void ProcessBlock();

 private:
  LibraryMutex& m_lock;
  int32_t m_id;
  int32_t m_bypass = 0;
  std::shared_ptr<GainEffect> m_gain;
  std::array<std::shared_ptr<AudioEffect>, kSlots> m_slots;
  AudioBuffer m_block;
  std::vector<AudioEmitter*> m_emitters;
};

class AudioBusManager {
 public:
  // Makes the library's manager when there is none and returns it.
  static AudioBusManager& Create();
  // Destroys the library's manager (emitters still alive keep a bus of none).
  static void Destroy();
  // The library's manager, or none (also while no audio owner exists).
  [[nodiscard]] static AudioBusManager* Get();

  AudioBusManager();
  AudioBusManager(const AudioBusManager&) = delete;
  AudioBusManager& operator=(const AudioBusManager&) = delete;

  [[nodiscard]] LibraryMutex& GetLock() { return m_lock; }
  [[nodiscard]] int32_t CreateBus();
  // Moves the bus's emitters onto the main bus (unlisted) and destroys it; the main bus and
  // unknown buses are left alone.
  void DestroyBus(AudioBus* p_bus);
  // The main bus first, then the list; none when no bus has the id.
  [[nodiscard]] AudioBus* FindBus(int32_t p_id);
  [[nodiscard]] AudioBus& GetMainBus() { return *m_main; }
  [[nodiscard]] const std::vector<std::unique_ptr<AudioBus>>& GetBuses() const { return m_buses; }

  // Makes an effect for the current output device's format and registers it; -1 for an unknown
  // type.
  [[nodiscard]] int32_t CreateEffect(int32_t p_type, std::span<const double> p_params);
  void DestroyEffect(int32_t p_id);
  [[nodiscard]] std::shared_ptr<AudioEffect> FindEffect(int32_t p_id);
  // Prepares every registered effect for a new output format.
  void PrepareEffects(const AudioFormat& p_format);

  void MoveEmitterToBus(AudioEmitter* p_emitter, AudioBus* p_bus);
  void MoveEmitterToMainBus(AudioEmitter* p_emitter) { MoveEmitterToBus(p_emitter, m_main.get()); }

  // Mixer side, with the lock held.
  [[nodiscard]] AudioBuffer& GetScratchBlock() { return m_scratch; }
  // Clears the scratch block to (scratch channels, frames) and every bus block to (bus channels,
  // frames).
  void PrepareBlocks(int32_t p_scratch_channels, int32_t p_bus_channels, int32_t p_frames);
  // Processes the buses and adds them, through the main bus, into p_output.
  void ProcessBuses(float* r_output, int32_t p_channels, int32_t p_frames);

 private:
  LibraryMutex m_lock;
  std::unique_ptr<AudioBus> m_main;
  std::vector<std::unique_ptr<AudioBus>> m_buses;
  AudioBuffer m_scratch;
  std::map<int32_t, std::shared_ptr<AudioEffect>> m_registry;
};

}  // namespace audio
