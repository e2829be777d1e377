#pragma once
// The audio engine's inner workings, beside Audio.h: output devices (the silent clock-driven
// device, and the backends the host installs) and device contexts; speaker layouts and pan
// tables; device sources and buffers with their state machine; WAV images loaded into buffers;
// pooled buffer queues between decoders and sources; per-speaker gains and Doppler pitch;
// exactly one playback-end event per stopped sound; float blocks, buses with their effect slots,
// the effects themselves and timed gain fades; Ogg Vorbis streams decoded by a pool of worker
// threads; the engine state; the mixer; capture devices.
//
// What stands here changes with the engine's inner workings: an edit recompiles the audio
// subsystem and the few files that include this header (its tests, benchmarks and fuzz entries).
//
// Invariants and threads: as Audio.h and each header below say.

#include "runner/audio/Audio.h"
#include "runner/audio/Audio_Block.h"
#include "runner/audio/Audio_BufferQueue.h"
#include "runner/audio/Audio_Builtins.h"
#include "runner/audio/Audio_Bus.h"
#include "runner/audio/Audio_Capture.h"
#include "runner/audio/Audio_Decoder.h"
#include "runner/audio/Audio_Device.h"
#include "runner/audio/Audio_Effects.h"
#include "runner/audio/Audio_Engine.h"
#include "runner/audio/Audio_Events.h"
#include "runner/audio/Audio_Fade.h"
#include "runner/audio/Audio_Filter.h"
#include "runner/audio/Audio_Mixer.h"
#include "runner/audio/Audio_Noise.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_Sound.h"
#include "runner/audio/Audio_Source.h"
#include "runner/audio/Audio_Spatial.h"
#include "runner/audio/Audio_Stream.h"
#include "runner/audio/Audio_Structs.h"
#include "runner/audio/Audio_SyncGroup.h"
#include "runner/audio/Audio_Types.h"
#include "runner/audio/Audio_Wav.h"
