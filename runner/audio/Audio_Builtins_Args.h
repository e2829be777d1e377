#pragma once
// What the sound built-ins share: their signature, the sound argument and the result setters
// (each releases what the result held before).
//
// Threads: the main thread.

#include <string>

#include "runner/audio/Audio_Builtins.h"
#include "runner/audio/Audio_Structs.h"
#include "runner/script/Script.h"

namespace audio {

#define SOUND_BUILTIN(name)                                                                          \
  void name([[maybe_unused]] script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, \
            [[maybe_unused]] int p_argc, [[maybe_unused]] script::RValue* p_args)

// A sound reference's id, or a number taken as one; never checked here.
inline int32_t SoundArgument(const script::RValue* p_args, int32_t p_index) {
  return script::ArgumentToRefIndexChecked(p_args, p_index, kRefTagSound, nullptr, true, true);
}

inline void SetReal(script::RValue& r_result, double p_value) {
  script::RValueSetReal(&r_result, p_value);
}
inline void SetBool(script::RValue& r_result, bool p_value) {
  script::RValueSetBool(&r_result, p_value);
}
inline void SetInt32(script::RValue& r_result, int32_t p_value) {
  script::RValueFree(&r_result);
  script::RValueInitInt32(&r_result, p_value);
}
inline void SetSound(script::RValue& r_result, int32_t p_id) {
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, kRefTagSound, p_id);
}
// A struct result; undefined for none.
inline void SetStruct(script::RValue& r_result, script::VVObjectBase* p_object) {
  if (p_object != nullptr)
    script::RValueSetObject(&r_result, p_object);
  else
    script::RValueSetUndefined(&r_result);
}
inline void SetText(script::RValue& r_result, const std::string& p_text) {
  script::RValueSetStringCopy(&r_result, p_text.c_str());
}

}  // namespace audio
