#pragma once
// The audio library and its device layer: the host callbacks, result codes, error text and id
// spaces of the library (VVAL_*); output devices (the silent clock-driven device, and the
// backends the host installs) and device contexts; speaker layouts and pan tables; device
// sources and buffers with their state machine; WAV images loaded into buffers; pooled buffer
// queues between decoders and sources; per-speaker gains and Doppler pitch; exactly one
// playback-end event per stopped sound; float blocks, buses with their effect slots, the
// effects themselves, and timed gain fades; Ogg Vorbis streams decoded by a pool of worker
// threads; the engine state; the mixer; capture devices; the playback interface: sound assets,
// instances and voices, emitters and the listener, queues, buffer sounds and streams, buses and
// effects, sync groups, audio input and audio groups; and the engine's owner in the runner
// (`AudioSystem`: started by start-up, ticked by the frame, stopped by shut-down), through which
// the sound built-ins reach the engine.
//
// Invariants: the library reports through result codes and its last-error text, the device
// layer through its error value; neither throws. Outside bytes (WAV images) are read only
// through checked views. No platform header is included here.
//
// Threads: the library's interface is the main thread's; each output device mixes on its own
// thread under the context lock. Each header says more.

#include "runner/audio/Audio_Block.h"
#include "runner/audio/Audio_BufferQueue.h"
#include "runner/audio/Audio_Builtins.h"
#include "runner/audio/Audio_Bus.h"
#include "runner/audio/Audio_Capture.h"
#include "runner/audio/Audio_Chunks.h"
#include "runner/audio/Audio_Decoder.h"
#include "runner/audio/Audio_Device.h"
#include "runner/audio/Audio_Effect.h"
#include "runner/audio/Audio_Effects.h"
#include "runner/audio/Audio_Engine.h"
#include "runner/audio/Audio_Events.h"
#include "runner/audio/Audio_Facade.h"
#include "runner/audio/Audio_Fade.h"
#include "runner/audio/Audio_Filter.h"
#include "runner/audio/Audio_Library.h"
#include "runner/audio/Audio_Mixer.h"
#include "runner/audio/Audio_Noise.h"
#include "runner/audio/Audio_Owner.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_Sound.h"
#include "runner/audio/Audio_Source.h"
#include "runner/audio/Audio_Spatial.h"
#include "runner/audio/Audio_Stream.h"
#include "runner/audio/Audio_Structs.h"
#include "runner/audio/Audio_SyncGroup.h"
#include "runner/audio/Audio_System.h"
#include "runner/audio/Audio_Types.h"
#include "runner/audio/Audio_Wav.h"
