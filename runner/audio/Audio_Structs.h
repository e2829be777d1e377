#pragma once
// The script structs of the audio library's buses and effects. An effect struct (kind 27) holds
// its type and parameter values; every bus slot it fills owns one library effect made from it,
// and a member write reaches all of them at once. A bus struct (kind 26) stands for one library
// bus: "bypass" and "gain" read and write the library's bus parameters, "effects" is its eight
// effect slots. The main bus struct (bus 0) lives in the object container for the whole run;
// every other bus struct is in the engine owner's bus map until the collector frees it, which
// destroys its library bus.
//
// Invariants: a bus struct marks the effect structs in its slots, an EQ struct its eight band
// structs, so each lives while it is used. Parameter values are stored clamped (integers
// floored) and rounded to single precision.
//
// Threads: made and used on the main thread; the collector frees them.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "runner/audio/Audio_Effect.h"
#include "runner/script/Script.h"

namespace audio {

inline constexpr script::ObjectKind kAudioBusKind = static_cast<script::ObjectKind>(26);
inline constexpr script::ObjectKind kAudioEffectKind = static_cast<script::ObjectKind>(27);
inline constexpr int32_t kBusEffectSlots = 8;
inline constexpr int32_t kEqBandCount = 8;

struct AudioParamDesc {
  const char* name;
  double minimum;
  double maximum;
  double default_value;
  bool integer;
};

class AudioEffectStruct final : public script::VVObjectBase {
 public:
  explicit AudioEffectStruct(EffectType p_type);
  // Destroys every library effect made from the struct.
  ~AudioEffectStruct() override;
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void Free(bool p_keep_map) override;
  void ThreadFree(bool p_keep_map, script::GCFreeList* p_list) override;

  // A new library effect following this struct (an EQ's bands get theirs); -1 when the library
  // makes none.
  [[nodiscard]] int32_t CreateInstance();
  // Clamps, stores and sends parameter p_index to every library effect made from the struct.
  void SetParam(int32_t p_index, double p_value);
  // Destroys the library effect of the handle when it is one of this struct's.
  void RemoveInstance(int32_t p_handle);
  [[nodiscard]] std::span<const AudioParamDesc> GetParamDescs() const;
  [[nodiscard]] const std::vector<double>& GetParamValues() const { return m_values; }
  [[nodiscard]] EffectType Type() const { return m_type; }
  [[nodiscard]] AudioEffectStruct* Band(int32_t p_band) const;
  [[nodiscard]] size_t InstanceCount() const { return m_instances.size(); }

 private:
  friend AudioEffectStruct* MakeAudioEffectStruct(int32_t p_type, script::VVObjectBase* p_init);
  void SetBand(int32_t p_band, AudioEffectStruct* p_effect);

  EffectType m_type;
  std::vector<double> m_values;
  std::vector<int32_t> m_instances;
  std::array<AudioEffectStruct*, kEqBandCount> m_bands{};
};

// A new effect struct of the type with its parameters from the initialiser's members (defaults
// where absent); null for a type outside 0..11.
[[nodiscard]] AudioEffectStruct* MakeAudioEffectStruct(int32_t p_type, script::VVObjectBase* p_init);
// The effect struct of a struct value, else null.
[[nodiscard]] AudioEffectStruct* EffectOfValue(const script::RValue& p_value);

class AudioBusStruct final : public script::VVObjectBase {
 public:
  explicit AudioBusStruct(int32_t p_bus);
  // Destroys the library bus (never the main one) and leaves the bus map.
  ~AudioBusStruct() override;
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void Free(bool p_keep_map) override;
  void ThreadFree(bool p_keep_map, script::GCFreeList* p_list) override;

  [[nodiscard]] int32_t GetBusId() const { return m_bus; }
  [[nodiscard]] AudioEffectStruct* GetEffect(int32_t p_slot) const;
  // Puts the effect (or none) in the slot: the old library effect goes, the new one is made.
  void SetEffect(int32_t p_slot, AudioEffectStruct* p_effect);
  void SetParam(int32_t p_index, double p_value);
  [[nodiscard]] const std::array<double, 2>& GetParamValues() const { return m_values; }

 private:
  int32_t m_bus;
  std::array<double, 2> m_values;
  std::array<AudioEffectStruct*, kBusEffectSlots> m_slots{};
};

[[nodiscard]] std::span<const AudioParamDesc> GetBusParamDescs();
// The main bus's struct, made once by the facade's start and kept in the object container.
void CreateMainAudioBusStruct();
[[nodiscard]] AudioBusStruct* GetMainAudioBusStruct();
// A new library bus and its struct in the bus map; null when the library makes none.
[[nodiscard]] AudioBusStruct* CreateAudioBusStruct();
void RemoveAudioBusStruct(int32_t p_bus);
[[nodiscard]] AudioBusStruct* FindAudioBusStruct(int32_t p_bus);
// The bus struct of a struct value, else null.
[[nodiscard]] AudioBusStruct* BusOfValue(const script::RValue& p_value);

// ---- Facade operations on the structs ---------------------------------------------------------
[[nodiscard]] AudioBusStruct* Audio_BusCreate();
void Audio_BusDestroy(AudioBusStruct* p_bus);
void Audio_BusClearEmitters(const AudioBusStruct* p_bus);
[[nodiscard]] std::vector<int32_t> Audio_BusGetEmitterIds(const AudioBusStruct* p_bus);
[[nodiscard]] double Audio_BusGetParameter(const AudioBusStruct* p_bus, int32_t p_index);
void Audio_BusSetParameter(const AudioBusStruct* p_bus, int32_t p_index, double p_value);
[[nodiscard]] AudioEffectStruct* Audio_EffectStructCreate(int32_t p_type, script::VVObjectBase* p_init);
[[nodiscard]] AudioBusStruct* Audio_EmitterGetBus(int32_t p_emitter);
void Audio_EmitterSetBus(int32_t p_emitter, const AudioBusStruct* p_bus);

}  // namespace audio
