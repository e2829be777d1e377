#pragma once
// The audio subsystem as the runner's start-up, frame, loader and the game's code call it: the
// subsystem's owner (`AudioLibrary`) and the engine in it (`AudioSystem`: started by start-up,
// ticked by the frame, stopped by shut-down); the library's host callbacks, result codes, error
// text and id spaces (VVAL_*); the playback interface (sound assets, instances and voices,
// emitters and the listener, queues, buffer sounds and streams, audio input and groups); buses
// and effect structs with their parameters and effect types; the sound built-ins and the sound
// and audio-group chunks.
//
// The engine's inner workings (output devices and contexts, sources and buffers with their state
// machine, WAV images, buffer queues, gains and Doppler pitch, playback-end events, float blocks,
// the effects themselves and fades, Ogg Vorbis streams and the decoder pool, the mixer, capture
// devices) are in Audio_Host.h, for the tests, benchmarks and fuzz entries that drive them: an
// edit of them recompiles the subsystem and those, not the runner's start-up and frame.
//
// Invariants: the library reports through result codes and its last-error text, the device
// layer through its error value; neither throws. Outside bytes (WAV images) are read only
// through checked views. No platform header is included here.
//
// Threads: the library's interface is the main thread's; each output device mixes on its own
// thread under the context lock. Each header says more.

#include "runner/audio/Audio_Builtins.h"
#include "runner/audio/Audio_Chunks.h"
#include "runner/audio/Audio_Effect.h"
#include "runner/audio/Audio_Facade.h"
#include "runner/audio/Audio_Library.h"
#include "runner/audio/Audio_Owner.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_Structs.h"
#include "runner/audio/Audio_System.h"
#include "runner/audio/Audio_Types.h"
