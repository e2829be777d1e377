#pragma once
// The audio subsystem as the runner's start-up, frame, loader, video player, sequences and debug
// overlay call it: the subsystem's owner (`AudioLibrary`) and the engine in it (`AudioSystem`:
// started by start-up, ticked by the frame, stopped by shut-down); the library's host callbacks,
// result codes and error text; the facade's guarded operations (`Audio_<Area><Action>`: sounds and
// instances, emitters and the listener, queues, buses and effects, groups, the engine's debug
// view) with the play request they take; the effect types; the sound and audio-group chunks; the
// sound built-ins' registration.
//
// The script structs of buses and effects (with their parameter tables) are in Audio_Structs.h,
// for the few callers that read them. The engine's inner workings (the library's playback tables
// and VVAL_* calls, output devices and contexts, sources and buffers with their state machine, WAV
// images, buffer queues, gains and Doppler pitch, playback-end events, float blocks, the effects
// themselves and fades, Ogg Vorbis streams and the decoder pool, the mixer, capture devices) are
// in Audio_Host.h, for the tests, benchmarks and fuzz entries that drive them: an edit of them
// recompiles the subsystem and those, not the runner's start-up and frame.
//
// Invariants: the library reports through result codes and its last-error text, the device
// layer through its error value; neither throws. Outside bytes (WAV images) are read only
// through checked views. Of the other subsystems only platform's Service_Slot.h, Overlay_Masks.h
// and Subsystem_Owner.h are included here.
//
// Threads: the library's interface is the main thread's; each output device mixes on its own
// thread under the context lock. Each header says more.

#include "runner/audio/Audio_Chunks.h"
#include "runner/audio/Audio_Effect.h"
#include "runner/audio/Audio_Facade.h"
#include "runner/audio/Audio_Library.h"
#include "runner/audio/Audio_Owner.h"
#include "runner/audio/Audio_System.h"

namespace audio {

// Registers every sound built-in in the group's fixed order (Audio_Builtins.h).
void RegisterSoundBuiltins();

}  // namespace audio
