#pragma once
// Effect instances and filter hosts: the collected objects behind an FX value.
//
// An `EffectInstance` (object kind 22) is what scripts hold and layers carry as their effect.
// It owns a host whose members are the effect's parameters: a `FilterHost` (object kind 21) for
// a filter, or the struct its constructor script made for an effect. Every host answers the
// methods "cleanup", "step", "layer_begin", "layer_end", "room_start" and "room_end" (a script
// effect through its own members) and carries "tsAffectsSingleLayerOnly".
//
// Invariant: an instance marks its host, so a host lives while its instance does; an instance
// shared by several layers has one host, so a parameter change shows on all of them.
//
// Threads: made and used on the main thread; the collector may free them on its thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runner/graphics/Effects_Manager.h"
#include "runner/graphics/Matrix44.h"
#include "runner/script/Script.h"

namespace graphics {

inline constexpr const char* kSingleLayerMember = "tsAffectsSingleLayerOnly";

// The object kinds of filter hosts and effect instances.
inline constexpr script::ObjectKind kFilterHostKind = static_cast<script::ObjectKind>(21);
inline constexpr script::ObjectKind kEffectInstanceKind = static_cast<script::ObjectKind>(22);

// The uniforms every filter shader may take, in the host's handle order.
enum class FilterUniform : int32_t {
  VTime,
  PTime,
  SurfaceDimensions,
  SurfaceTexelSize,
  CamOffset,
  PreMultiplyAlpha,
  Count
};

class FilterHost final : public script::VVObjectBase {
 public:
  FilterHost(int32_t p_shader, EffectDefinitionPtr p_definition);
  ~FilterHost() override;
  void Free(bool p_keep_map) override;
  void ThreadFree(bool p_keep_map, script::GCFreeList* p_list) override;

  int32_t shader = -1;  // index in the shader table, -1 when the game has none of that name
  EffectDefinitionPtr definition;
  int32_t layer_surface = -1;  // the temporary surface a single-layer pass draws into
  int64_t step_start = -1;     // microseconds; -1 before the first step
  int64_t elapsed = 0;
  std::array<int32_t, size_t(FilterUniform::Count)> uniforms{};
  // Per parameter: its uniform (a sampler's sampler index), its "Dimensions" and "TexelSize".
  std::vector<std::array<int32_t, 3>> parameter_handles;
  Matrix44 saved_world;
  Matrix44 saved_view;
  Matrix44 saved_projection;
};

class EffectInstance final : public script::VVObjectBase {
 public:
  EffectInstance(const script::RValue& p_host, EffectDefinitionPtr p_definition, int32_t p_serial);
  ~EffectInstance() override;
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void Free(bool p_keep_map) override;
  void ThreadFree(bool p_keep_map, script::GCFreeList* p_list) override;
  void PreFree() override;

  [[nodiscard]] script::VVObjectBase* Host() const;
  script::RValue host;  // the host as a struct value; undefined once cleared
  EffectDefinitionPtr definition;
  int32_t serial = 0;
  int32_t last_stepped_frame = -1;
};

// True for a struct value whose object is an effect instance.
[[nodiscard]] bool IsFxStruct(const script::RValue& p_value);
// The instance of such a value, else null.
[[nodiscard]] EffectInstance* FxOf(const script::RValue& p_value);
// The host of such a value, else null.
[[nodiscard]] script::VVObjectBase* EffectInstanceGetHost(const script::RValue& p_value);

// A new instance of the definition of p_name as a struct value in r_result (initialised); false
// (r_result untouched) when the definition makes none: no kind, or no shader or script of its name.
bool CreateEffectInstance(Graphics& p_graphics, const std::string& p_name, script::RValue* r_result);
// Sets the host member p_name from typed values (reals; sampler names as texts): one value, or an
// array of them for two or more.
void SetEffectParameterValues(EffectInstance& p_instance, const char* p_name, EffectParamType p_type,
                              const std::vector<double>& p_numbers, const std::vector<std::string>& p_texts);
// Calls the host's member p_method with the host as self when it is a function object.
void EffectHostCallMethod(script::VVObjectBase* p_host, const char* p_method, int32_t p_argc,
                          script::RValue* p_args);
// The host's member p_name and true when it has one (null and false otherwise, also for no host).
script::RValue* StructFindMember(script::VVObjectBase* p_object, const char* p_name, bool* out_found);

}  // namespace graphics
