#pragma once
// The sound built-ins: the script-visible face of the audio engine. Each converts its arguments,
// calls one facade operation (Audio_Facade.h) and sets its result; with audio off or not running
// every one gives the facade's default in its own result kind.
//
// Sound arguments are sound references (tag 0x1000002) or numbers, taken as ids without a
// validity check: an id may name a sound asset, a buffer sound, a queue, a stream or a sound
// instance. Sound results are references of that tag, -1 included.
//
// Threads: the main thread.

#include <cstdint>
#include <span>

#include "runner/audio/Audio.h"
#include "runner/script/Script.h"

namespace audio {

inline constexpr uint32_t kRefTagSound = script::AssetTag(script::AssetKind::Sound);

// One registration row: the name, the argument count (-1: any) and the routine.
struct SoundBuiltinRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

// The rows of the playing, instance, emitter, listener and engine built-ins, in order.
[[nodiscard]] std::span<const SoundBuiltinRow> SoundPlayBuiltins();

}  // namespace audio
