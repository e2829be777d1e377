// The sound built-ins that play sounds and control instances, emitters, listeners and the engine.
#include "runner/audio/Audio_Builtins.h"

#include <cmath>
#include <limits>

#include "runner/audio/Audio_Builtins_Args.h"
#include "runner/audio/Audio_Facade.h"

namespace audio {

using script::RValue;

namespace {

// The listener that built-ins without a listener argument act on, such as audio_master_gain and
// audio_listener_position.
constexpr int32_t kMainListener = 0;
// Each of these three counts is both the minimum HasArguments demands and the index of the first
// optional argument, so a change to a built-in's leading arguments has to change its count too.
constexpr int32_t kRequiredPlain = 3;
constexpr int32_t kRequiredAt = 9;
constexpr int32_t kRequiredOn = 4;
constexpr int32_t kOptionalCount = 4;  // gain, offset, pitch, listener mask
// For a floating type min() is the smallest positive normal value, not the most negative one, so a
// pitch clamped to it stays above zero.
constexpr double kSmallestPitch = std::numeric_limits<double>::min();
// A marker rather than a time: ClampOffset lets exactly this value through and lifts other
// negatives to 0.
constexpr double kNoOffset = -1.0;

// The numbers are cast into SoundPlayParams::mode and travel to Audio_SoundPlay with the request,
// so renumbering them changes what the facade receives. PlaySound writes no mode and relies on the
// default of the params.
enum class PlayArgumentMode : int32_t { Plain = 0, At = 1, OnEmitter = 2 };

// The comparison is written so that not-a-number fails it and becomes 0, as a negative gain does:
// -2 gives 0, 0.5 stays 0.5. There is no upper limit.
double ClampGain(double p_gain) {
  return p_gain > 0.0 ? p_gain : 0.0;
}
// -1 stays "no offset"; anything else is at least 0 (not-a-number too).
double ClampOffset(double p_offset) {
  // The marker is tested first because the clamp after it would turn -1 into 0. So -1 stays -1,
  // -0.5 becomes 0 and 2.5 stays 2.5.
  return p_offset == kNoOffset ? kNoOffset : (p_offset > 0.0 ? p_offset : 0.0);
}
// Zero, negative values and not-a-number all fail the comparison and give the smallest pitch, so
// the result is always above zero.
double ClampPitch(double p_pitch) {
  return p_pitch > kSmallestPitch ? p_pitch : kSmallestPitch;
}

// The optional gain, offset, pitch and listener mask after the p_required arguments: read only
// when one to four of them are given; an undefined one keeps its default.
void ReadOptionalArguments(SoundPlayParams& r_params, int p_argc, const RValue* p_args, int32_t p_required) {
  // For audio_play_sound, 5 arguments give 5 - 3 = 2, so gain and offset may be read; 8 arguments
  // give 5, which is over the limit, and none of the extras is read.
  const int32_t given = p_argc - p_required;
  if (given < 1 || given > kOptionalCount) return;
  // The index test has to come first: it stops the lookup from reading past the arguments the
  // script passed. An undefined argument counts as not given, which lets a script skip the gain
  // and still set the pitch.
  auto present = [&](int32_t p_index) {
    return p_index < given && !script::IsUndefined(p_args[p_required + p_index]);
  };
  // Positions are relative to p_required: for audio_play_sound_at the gain is p_args[9] and the
  // mask p_args[12]. A value that is not present leaves the field as the caller prepared it, which
  // PlaySoundOn uses to keep the emitter's mask.
  if (present(0)) r_params.gain = ClampGain(script::ArgumentToReal(p_args, p_required));
  if (present(1)) r_params.offset = ClampOffset(script::ArgumentToReal(p_args, p_required + 1));
  if (present(2)) r_params.pitch = ClampPitch(script::ArgumentToReal(p_args, p_required + 2));
  if (present(3)) r_params.listener_mask = script::ArgumentToUInt32(p_args, p_required + 3);
}

// The play request's result: the instance handle as a real.
void Play(RValue& r_result, const SoundPlayParams& p_params) {
  SetReal(r_result, Audio_SoundPlay(p_params));
}

// Needed by the built-ins registered with -1 arguments, whose row sets no minimum. On false the
// caller must return at once, before it touches p_args; nothing is played and r_result is not set.
bool HasArguments(int p_argc, int32_t p_required, const char* p_name) {
  if (p_argc >= p_required) return true;
  script::ReportRuntimeError("%s requires at least %d arguments", p_name, p_required);
  return false;
}

// Takes sound, priority, loop, then the optional arguments from index 3. Priority comes before
// loop here, the reverse of the other two positional play built-ins.
SOUND_BUILTIN(PlaySound) {
  if (!HasArguments(p_argc, kRequiredPlain, "audio_play_sound")) return;
  SoundPlayParams params;
  params.sound = SoundArgument(p_args, 0);
  params.priority = script::ArgumentToReal(p_args, 1);
  params.loop = script::ArgumentToBool(p_args, 2);
  ReadOptionalArguments(params, p_argc, p_args, kRequiredPlain);
  Play(r_result, params);
}

// Takes the sound, the position, three falloff values, then loop and priority, with the optional
// arguments from index 9. The falloff values come from the call itself, since no emitter is
// involved.
SOUND_BUILTIN(PlaySoundAt) {
  if (!HasArguments(p_argc, kRequiredAt, "audio_play_sound_at")) return;
  SoundPlayParams params;
  params.mode = int32_t(PlayArgumentMode::At);
  params.sound = SoundArgument(p_args, 0);
  params.x = script::ArgumentToFloat(p_args, 1);
  params.y = script::ArgumentToFloat(p_args, 2);
  params.z = float(script::ArgumentToReal(p_args, 3));
  params.falloff_reference = script::ArgumentToFloat(p_args, 4);
  params.falloff_maximum = script::ArgumentToFloat(p_args, 5);
  params.falloff_factor = script::ArgumentToFloat(p_args, 6);
  params.loop = script::ArgumentToBool(p_args, 7);
  params.priority = script::ArgumentToReal(p_args, 8);
  ReadOptionalArguments(params, p_argc, p_args, kRequiredAt);
  Play(r_result, params);
}

// The emitter comes first and the sound second, so the sound is at index 1 here and not at 0.
SOUND_BUILTIN(PlaySoundOn) {
  if (!HasArguments(p_argc, kRequiredOn, "audio_play_sound_on")) return;
  SoundPlayParams params;
  params.mode = int32_t(PlayArgumentMode::OnEmitter);
  params.emitter = script::ArgumentToInt32(p_args, 0);
  params.sound = SoundArgument(p_args, 1);
  params.loop = script::ArgumentToBool(p_args, 2);
  params.priority = script::ArgumentToReal(p_args, 3);
  // This must run before the optional arguments are read, so that an explicit mask wins over the
  // emitter's. With 4 to 7 arguments, or an undefined eighth, the emitter's mask stays; with a
  // mask of 2 as the eighth, 2 replaces it. An emitter that does not exist leaves the default
  // mask, and the request still goes to the facade.
  if (Audio_EmitterExists(params.emitter))
    params.listener_mask = Audio_EmitterGetListenerMask(params.emitter);
  ReadOptionalArguments(params, p_argc, p_args, kRequiredOn);
  Play(r_result, params);
}

// A member of a settings struct, or null when it is absent.
const RValue* Member(script::VVObjectBase* p_struct, const char* p_name) {
  // A member that exists but holds undefined is treated like a missing one, the same rule the
  // positional calls apply to optional arguments. The pointer refers to the struct's own value, so
  // it is used at once and not kept.
  const RValue* value = p_struct->FindVariableByName(p_name);
  return value != nullptr && !script::IsUndefined(*value) ? value : nullptr;
}

// Copies the position struct into the request field by field. Each member is optional on its own:
// a struct with only x and y leaves z and the falloff values at their defaults.
void ReadPosition(SoundPlayParams& r_params, script::VVObjectBase* p_position) {
  struct Field {
    const char* name;
    float SoundPlayParams::*target;
  };
  // Pairs each script name with a pointer to the float member it fills, so one loop serves all
  // six. A further float setting needs only a row here; a field of another type does not fit the
  // table.
  static constexpr Field kFields[] = {
      {"x", &SoundPlayParams::x},
      {"y", &SoundPlayParams::y},
      {"z", &SoundPlayParams::z},
      {"falloff_ref", &SoundPlayParams::falloff_reference},
      {"falloff_max", &SoundPlayParams::falloff_maximum},
      {"falloff_fac", &SoundPlayParams::falloff_factor},
  };
  for (const Field& field : kFields)
    if (const RValue* value = Member(p_position, field.name))
      r_params.*field.target = float(script::RValueToReal(*value));
}

// The request from a struct of play settings; absent members keep their defaults.
SoundPlayParams ParamsFromStruct(script::VVObjectBase* p_settings) {
  SoundPlayParams params;
  // The members are read one by one and none is required, the sound included: a struct without it
  // sends the default sound id on to the facade. Gain, offset and pitch go through the same clamps
  // as in the positional calls.
  if (const RValue* value = Member(p_settings, "sound")) params.sound = script::RValueToInt32(*value);
  if (const RValue* value = Member(p_settings, "priority")) params.priority = script::RValueToReal(*value);
  if (const RValue* value = Member(p_settings, "loop")) params.loop = script::RValueToBool(*value);
  if (const RValue* value = Member(p_settings, "gain")) params.gain = ClampGain(script::RValueToReal(*value));
  if (const RValue* value = Member(p_settings, "offset"))
    params.offset = ClampOffset(script::RValueToReal(*value));
  if (const RValue* value = Member(p_settings, "pitch"))
    params.pitch = ClampPitch(script::RValueToReal(*value));
  // An emitter takes precedence over a position: when both are given, the position is not looked
  // at, because a request has only one mode.
  if (const RValue* value = Member(p_settings, "emitter")) {
    params.mode = int32_t(PlayArgumentMode::OnEmitter);
    params.emitter = script::RValueToInt32(*value);
    if (Audio_EmitterExists(params.emitter))
      params.listener_mask = Audio_EmitterGetListenerMask(params.emitter);
  } else if (const RValue* position = Member(p_settings, "position")) {
    // The mode is set even when the member is not a struct; the request then plays at the default
    // position with the default falloff.
    params.mode = int32_t(PlayArgumentMode::At);
    if (script::IsKind(*position, script::ValueKind::Object) && position->pObj != nullptr)
      ReadPosition(params, position->pObj);
  }
  // Read last so that an explicit mask replaces the one taken from the emitter above. The cast
  // keeps the bit pattern, so -1 becomes 0xFFFFFFFF, every bit set.
  if (const RValue* value = Member(p_settings, "listener_mask"))
    params.listener_mask = uint32_t(script::RValueToInt32(*value));
  return params;
}

SOUND_BUILTIN(PlaySoundExt) {
  // The count is tested before p_args[0] is touched, and the kind before pObj is read, since pObj
  // means an object only for that kind. A wrong kind and a null object both end in the same error.
  script::VVObjectBase* settings =
      p_argc >= 1 && script::IsKind(p_args[0], script::ValueKind::Object) ? p_args[0].pObj : nullptr;
  if (settings == nullptr) {
    script::ReportRuntimeError("Error: audio_play_sound_ext -> argument must be a struct");
    return;
  }
  Play(r_result, ParamsFromStruct(settings));
}

// ---- Sounds and instances --------------------------------------------------------------------------

SOUND_BUILTIN(StopSound) {
  // Stop, pause, resume and audio_sound_is_playable convert their argument with ArgumentToInt32;
  // the other sound built-ins use SoundArgument, which knows the sound reference tag.
  Audio_SoundStop(script::ArgumentToInt32(p_args, 0));
}
SOUND_BUILTIN(PauseSound) {
  Audio_SoundPause(script::ArgumentToInt32(p_args, 0));
}
SOUND_BUILTIN(ResumeSound) {
  Audio_SoundResume(script::ArgumentToInt32(p_args, 0));
}
SOUND_BUILTIN(StopAll) {
  Audio_SoundStopAll(false);
}
SOUND_BUILTIN(PauseAll) {
  Audio_SoundPauseAll();
}
SOUND_BUILTIN(ResumeAll) {
  Audio_SoundResumeAll();
}
// This query and the three after it answer with a real 1 or 0, not a bool, unlike
// audio_sound_get_loop and audio_emitter_exists. Changing the setter would change the kind of
// value scripts see.
SOUND_BUILTIN(IsPlaying) {
  SetReal(r_result, Audio_SoundIsPlaying(SoundArgument(p_args, 0)) ? 1.0 : 0.0);
}
SOUND_BUILTIN(IsPaused) {
  SetReal(r_result, Audio_SoundIsPaused(SoundArgument(p_args, 0)) ? 1.0 : 0.0);
}
SOUND_BUILTIN(Exists) {
  SetReal(r_result, Audio_SoundExists(SoundArgument(p_args, 0)) ? 1.0 : 0.0);
}
// Asks the facade the same question as audio_exists; only the conversion of the argument differs.
SOUND_BUILTIN(IsPlayable) {
  SetReal(r_result, Audio_SoundExists(script::ArgumentToInt32(p_args, 0)) ? 1.0 : 0.0);
}
SOUND_BUILTIN(Length) {
  SetReal(r_result, Audio_SoundGetDuration(SoundArgument(p_args, 0)));
}
SOUND_BUILTIN(GetType) {
  SetReal(r_result, Audio_SoundGetType(SoundArgument(p_args, 0)));
}
// SetText copies the characters into the result, so the result does not depend on the facade's
// string staying alive.
SOUND_BUILTIN(GetName) {
  SetText(r_result, Audio_SoundGetName(SoundArgument(p_args, 0)));
}
SOUND_BUILTIN(GetAsset) {
  const int32_t sound = Audio_SoundGetIdFromVoice(SoundArgument(p_args, 0));
  // With -1, meaning no sound was found, the result is left as the caller handed it in, rather
  // than set to a reference to -1.
  if (sound != -1) SetSound(r_result, sound);
}
SOUND_BUILTIN(GetAudioGroup) {
  SetInt32(r_result, Audio_SoundGetGroupId(SoundArgument(p_args, 0)));
}
// The gain is passed on as given, and so is the pitch in audio_sound_pitch: ClampGain and
// ClampPitch are applied only to play requests.
SOUND_BUILTIN(SoundGain) {
  Audio_SoundSetGain(SoundArgument(p_args, 0), script::ArgumentToFloat(p_args, 1),
                     script::ArgumentToInt32(p_args, 2));
}
SOUND_BUILTIN(SoundGetGain) {
  SetReal(r_result, Audio_SoundGetGain(SoundArgument(p_args, 0)));
}
SOUND_BUILTIN(SoundPitch) {
  Audio_SoundSetPitch(SoundArgument(p_args, 0), script::ArgumentToFloat(p_args, 1));
}
SOUND_BUILTIN(SoundGetPitch) {
  SetReal(r_result, Audio_SoundGetPitch(SoundArgument(p_args, 0)));
}
SOUND_BUILTIN(SetTrackPosition) {
  Audio_SoundSetPlaybackPosition(SoundArgument(p_args, 0), script::ArgumentToFloat(p_args, 1));
}
SOUND_BUILTIN(GetTrackPosition) {
  SetReal(r_result, Audio_SoundGetPlaybackPosition(SoundArgument(p_args, 0)));
}
SOUND_BUILTIN(SoundLoop) {
  Audio_LoopSetState(SoundArgument(p_args, 0), script::ArgumentToBool(p_args, 1));
}
SOUND_BUILTIN(SoundGetLoop) {
  SetBool(r_result, Audio_LoopGetState(SoundArgument(p_args, 0)));
}
// Loop points are read as doubles, while the track position and the gain go through float and keep
// about seven significant digits.
SOUND_BUILTIN(LoopStart) {
  Audio_LoopSetStart(SoundArgument(p_args, 0), script::ArgumentToReal(p_args, 1));
}
SOUND_BUILTIN(LoopEnd) {
  Audio_LoopSetEnd(SoundArgument(p_args, 0), script::ArgumentToReal(p_args, 1));
}
SOUND_BUILTIN(GetLoopStart) {
  SetReal(r_result, Audio_LoopGetStart(SoundArgument(p_args, 0)));
}
SOUND_BUILTIN(GetLoopEnd) {
  SetReal(r_result, Audio_LoopGetEnd(SoundArgument(p_args, 0)));
}
SOUND_BUILTIN(SetSoundMask) {
  Audio_SoundSetListenerMask(SoundArgument(p_args, 0), script::ArgumentToUInt32(p_args, 1));
}
SOUND_BUILTIN(GetSoundMask) {
  // The mask is unsigned inside and signed in the result, with the same bits: 0xFFFFFFFF reads
  // back as -1. Passing that number to the setter is meant to go through the unsigned conversion
  // again. The emitter and global masks are returned the same way.
  SetInt32(r_result, int32_t(Audio_SoundGetListenerMask(SoundArgument(p_args, 0))));
}

// ---- Emitters -------------------------------------------------------------------------------------

int32_t Emitter(const RValue* p_args) {
  // Every emitter built-in except audio_emitter_create has the emitter handle as its first
  // argument, so their other values start at index 1.
  return script::ArgumentToInt32(p_args, 0);
}

// The handle is the number that the other emitter built-ins, audio_play_sound_on and the "emitter"
// member of a settings struct take.
SOUND_BUILTIN(EmitterCreate) {
  SetInt32(r_result, Audio_EmitterCreate());
}
SOUND_BUILTIN(EmitterFree) {
  Audio_EmitterFree(Emitter(p_args));
}
SOUND_BUILTIN(EmitterExists) {
  SetBool(r_result, Audio_EmitterExists(Emitter(p_args)));
}
SOUND_BUILTIN(EmitterPosition) {
  Audio_EmitterSetPosition(Emitter(p_args), script::ArgumentToReal(p_args, 1),
                           script::ArgumentToReal(p_args, 2), script::ArgumentToReal(p_args, 3));
}
SOUND_BUILTIN(EmitterVelocity) {
  Audio_EmitterSetVelocity(Emitter(p_args), script::ArgumentToReal(p_args, 1),
                           script::ArgumentToReal(p_args, 2), script::ArgumentToReal(p_args, 3));
}
// A script result holds one number, so each getter fetches the whole vector and keeps one
// component; reading x, y and z takes three facade calls. The velocity getters work alike.
SOUND_BUILTIN(EmitterGetX) {
  SetReal(r_result, Audio_EmitterGetPosition(Emitter(p_args)).x);
}
SOUND_BUILTIN(EmitterGetY) {
  SetReal(r_result, Audio_EmitterGetPosition(Emitter(p_args)).y);
}
SOUND_BUILTIN(EmitterGetZ) {
  SetReal(r_result, Audio_EmitterGetPosition(Emitter(p_args)).z);
}
SOUND_BUILTIN(EmitterGetVx) {
  SetReal(r_result, Audio_EmitterGetVelocity(Emitter(p_args)).x);
}
SOUND_BUILTIN(EmitterGetVy) {
  SetReal(r_result, Audio_EmitterGetVelocity(Emitter(p_args)).y);
}
SOUND_BUILTIN(EmitterGetVz) {
  SetReal(r_result, Audio_EmitterGetVelocity(Emitter(p_args)).z);
}
SOUND_BUILTIN(EmitterFalloff) {
  Audio_EmitterSetFalloff(Emitter(p_args), script::ArgumentToReal(p_args, 1),
                          script::ArgumentToReal(p_args, 2), script::ArgumentToReal(p_args, 3));
}
SOUND_BUILTIN(EmitterGain) {
  Audio_EmitterSetGain(Emitter(p_args), script::ArgumentToReal(p_args, 1));
}
SOUND_BUILTIN(EmitterPitch) {
  Audio_EmitterSetPitch(Emitter(p_args), script::ArgumentToReal(p_args, 1));
}
SOUND_BUILTIN(EmitterGetGain) {
  SetReal(r_result, Audio_EmitterGetGain(Emitter(p_args)));
}
SOUND_BUILTIN(EmitterGetPitch) {
  SetReal(r_result, Audio_EmitterGetPitch(Emitter(p_args)));
}
SOUND_BUILTIN(EmitterSetMask) {
  Audio_EmitterSetListenerMask(Emitter(p_args), script::ArgumentToUInt32(p_args, 1));
}
SOUND_BUILTIN(EmitterGetMask) {
  SetInt32(r_result, int32_t(Audio_EmitterGetListenerMask(Emitter(p_args))));
}
// The bus argument is handed over as a whole script value and not converted to a number, because a
// bus is a struct on the script side; BusOfValue finds the bus for it.
SOUND_BUILTIN(EmitterBus) {
  Audio_EmitterSetBus(Emitter(p_args), BusOfValue(p_args[1]));
}
// Gives undefined when the facade returns no bus object.
SOUND_BUILTIN(EmitterGetBus) {
  SetStruct(r_result, Audio_EmitterGetBus(Emitter(p_args)));
}

// ---- Listeners and the engine -------------------------------------------------------------------

// The x, y, z arguments from p_first on.
void ListenerVector(void (*p_set)(int32_t, double, double, double), int32_t p_listener, const RValue* p_args,
                    int32_t p_first) {
  // The setter comes in as a function pointer, so position and velocity share this code. p_first
  // is 0 for the built-ins fixed to the main listener and 1 where the listener index comes first;
  // three arguments from there on must exist.
  p_set(p_listener, script::ArgumentToReal(p_args, p_first), script::ArgumentToReal(p_args, p_first + 1),
        script::ArgumentToReal(p_args, p_first + 2));
}
// Needs six arguments from p_first on: indices 0 to 5 for the main listener, 1 to 6 when an index
// comes first, which matches the 6 and 7 in the table. The loop converts them in ascending order,
// which the argument list of a single call would not guarantee in C++.
void Orientation(int32_t p_listener, const RValue* p_args, int32_t p_first) {
  double values[6] = {};
  for (int32_t i = 0; i < 6; ++i) values[i] = script::ArgumentToReal(p_args, p_first + i);
  Audio_ListenerSetOrientation(p_listener, values[0], values[1], values[2], values[3], values[4], values[5]);
}

SOUND_BUILTIN(ListenerPosition) {
  ListenerVector(Audio_ListenerSetPosition, kMainListener, p_args, 0);
}
SOUND_BUILTIN(ListenerVelocity) {
  ListenerVector(Audio_ListenerSetVelocity, kMainListener, p_args, 0);
}
// The listener index sits at 0, so the vector starts at 1; audio_listener_position has no index
// and starts at 0.
SOUND_BUILTIN(ListenerSetPosition) {
  ListenerVector(Audio_ListenerSetPosition, script::ArgumentToInt32(p_args, 0), p_args, 1);
}
SOUND_BUILTIN(ListenerSetVelocity) {
  ListenerVector(Audio_ListenerSetVelocity, script::ArgumentToInt32(p_args, 0), p_args, 1);
}
SOUND_BUILTIN(ListenerOrientation) {
  Orientation(kMainListener, p_args, 0);
}
SOUND_BUILTIN(ListenerSetOrientation) {
  Orientation(script::ArgumentToInt32(p_args, 0), p_args, 1);
}
// Sets the gain of the main listener only; audio_set_master_gain does the same for a listener
// given by index.
SOUND_BUILTIN(MasterGain) {
  Audio_ListenerSetGain(kMainListener, script::ArgumentToFloat(p_args, 0));
}
SOUND_BUILTIN(SetMasterGain) {
  Audio_ListenerSetGain(script::ArgumentToInt32(p_args, 0), script::ArgumentToFloat(p_args, 1));
}
SOUND_BUILTIN(GetMasterGain) {
  SetReal(r_result, Audio_ListenerGetGain(script::ArgumentToInt32(p_args, 0)));
}
// Sets an int32 result, while audio_get_listener_info sets a real, so the two differ in result
// kind as well as in the facade call behind them.
SOUND_BUILTIN(ListenerGetData) {
  SetInt32(r_result, Audio_ListenerGetData(script::ArgumentToInt32(p_args, 0)));
}
SOUND_BUILTIN(GetListenerInfo) {
  SetReal(r_result, Audio_ListenerGetInfo(script::ArgumentToInt32(p_args, 0)));
}
SOUND_BUILTIN(GetListenerCount) {
  SetReal(r_result, Audio_ListenerGetCount());
}
SOUND_BUILTIN(GetListenerMask) {
  SetInt32(r_result, int32_t(Audio_ListenerGetGlobalMask()));
}
SOUND_BUILTIN(SetListenerMask) {
  Audio_ListenerSetGlobalMask(script::ArgumentToUInt32(p_args, 0));
}
SOUND_BUILTIN(FalloffSetModel) {
  Audio_EngineSetFalloffModel(script::ArgumentToInt32(p_args, 0));
}
SOUND_BUILTIN(ChannelNum) {
  Audio_EngineSetNumVoices(script::ArgumentToInt32(p_args, 0));
}
// A constant that does not consult the engine, as is audio_system_is_initialised below; only
// audio_system_is_available asks the facade about its state.
SOUND_BUILTIN(System) {
  SetInt32(r_result, 1);
}
SOUND_BUILTIN(SystemIsAvailable) {
  SetBool(r_result, Audio_EngineIsAvailable());
}
SOUND_BUILTIN(SystemIsInitialised) {
  SetBool(r_result, true);
}
SOUND_BUILTIN(Debug) {
  // Converted once, so that the engine's debug mode and the overlay always receive the same state.
  const bool enable = script::ArgumentToBool(p_args, 0);
  Audio_EngineSetDebugMode(enable);
  OverlayMasksService().Get().ShowAudioDebug(enable);
}
SOUND_BUILTIN(ThrowOnError) {
  Audio_SetThrowOnError(script::ArgumentToBool(p_args, 0));
}
SOUND_BUILTIN(LinToDb) {
  SetReal(r_result, Audio_LinToDb(script::ArgumentToReal(p_args, 0)));
}
SOUND_BUILTIN(DbToLin) {
  SetReal(r_result, Audio_DbToLin(script::ArgumentToReal(p_args, 0)));
}

// The three rows with -1 take optional arguments and check the minimum themselves. The other
// routines, apart from PlaySoundExt, read p_args without looking at p_argc, so a row's count must
// cover the highest index its routine reads: ListenerSetOrientation reads up to p_args[6] and
// therefore needs 7.
constexpr SoundBuiltinRow kPlayRows[] = {
    {"audio_play_sound", -1, PlaySound},
    {"audio_play_sound_at", -1, PlaySoundAt},
    {"audio_play_sound_on", -1, PlaySoundOn},
    {"audio_play_sound_ext", 1, PlaySoundExt},
    {"audio_stop_sound", 1, StopSound},
    {"audio_pause_sound", 1, PauseSound},
    {"audio_resume_sound", 1, ResumeSound},
    {"audio_stop_all", 0, StopAll},
    {"audio_pause_all", 0, PauseAll},
    {"audio_resume_all", 0, ResumeAll},
    {"audio_is_playing", 1, IsPlaying},
    {"audio_is_paused", 1, IsPaused},
    {"audio_exists", 1, Exists},
    {"audio_sound_is_playable", 1, IsPlayable},
    {"audio_sound_length", 1, Length},
    {"audio_get_type", 1, GetType},
    {"audio_get_name", 1, GetName},
    {"audio_sound_get_asset", 1, GetAsset},
    {"audio_sound_get_audio_group", 1, GetAudioGroup},
    {"audio_sound_gain", 3, SoundGain},
    {"audio_sound_get_gain", 1, SoundGetGain},
    {"audio_sound_pitch", 2, SoundPitch},
    {"audio_sound_get_pitch", 1, SoundGetPitch},
    {"audio_sound_set_track_position", 2, SetTrackPosition},
    {"audio_sound_get_track_position", 1, GetTrackPosition},
    {"audio_sound_loop", 2, SoundLoop},
    {"audio_sound_get_loop", 1, SoundGetLoop},
    {"audio_sound_loop_start", 2, LoopStart},
    {"audio_sound_loop_end", 2, LoopEnd},
    {"audio_sound_get_loop_start", 1, GetLoopStart},
    {"audio_sound_get_loop_end", 1, GetLoopEnd},
    {"audio_sound_set_listener_mask", 2, SetSoundMask},
    {"audio_sound_get_listener_mask", 1, GetSoundMask},
    {"audio_emitter_create", 0, EmitterCreate},
    {"audio_emitter_free", 1, EmitterFree},
    {"audio_emitter_exists", 1, EmitterExists},
    {"audio_emitter_position", 4, EmitterPosition},
    {"audio_emitter_velocity", 4, EmitterVelocity},
    {"audio_emitter_get_x", 1, EmitterGetX},
    {"audio_emitter_get_y", 1, EmitterGetY},
    {"audio_emitter_get_z", 1, EmitterGetZ},
    {"audio_emitter_get_vx", 1, EmitterGetVx},
    {"audio_emitter_get_vy", 1, EmitterGetVy},
    {"audio_emitter_get_vz", 1, EmitterGetVz},
    {"audio_emitter_falloff", 4, EmitterFalloff},
    {"audio_emitter_gain", 2, EmitterGain},
    {"audio_emitter_pitch", 2, EmitterPitch},
    {"audio_emitter_get_gain", 1, EmitterGetGain},
    {"audio_emitter_get_pitch", 1, EmitterGetPitch},
    {"audio_emitter_set_listener_mask", 2, EmitterSetMask},
    {"audio_emitter_get_listener_mask", 1, EmitterGetMask},
    {"audio_emitter_bus", 2, EmitterBus},
    {"audio_emitter_get_bus", 1, EmitterGetBus},
    {"audio_listener_position", 3, ListenerPosition},
    {"audio_listener_velocity", 3, ListenerVelocity},
    {"audio_listener_set_position", 4, ListenerSetPosition},
    {"audio_listener_set_velocity", 4, ListenerSetVelocity},
    {"audio_listener_orientation", 6, ListenerOrientation},
    {"audio_listener_set_orientation", 7, ListenerSetOrientation},
    {"audio_master_gain", 1, MasterGain},
    {"audio_set_master_gain", 2, SetMasterGain},
    {"audio_get_master_gain", 1, GetMasterGain},
    {"audio_listener_get_data", 1, ListenerGetData},
    {"audio_get_listener_info", 1, GetListenerInfo},
    {"audio_get_listener_count", 0, GetListenerCount},
    {"audio_get_listener_mask", 0, GetListenerMask},
    {"audio_set_listener_mask", 1, SetListenerMask},
    {"audio_falloff_set_model", 1, FalloffSetModel},
    {"audio_channel_num", 1, ChannelNum},
    {"audio_system", 0, System},
    {"audio_system_is_available", 0, SystemIsAvailable},
    {"audio_system_is_initialised", 0, SystemIsInitialised},
    {"audio_debug", 1, Debug},
    {"audio_throw_on_error", 1, ThrowOnError},
    {"lin_to_db", 1, LinToDb},
    {"db_to_lin", 1, DbToLin},
};

}  // namespace

// The span refers to a constant array with static lifetime, so it stays valid for the whole run
// and the caller frees nothing. Its length follows from the array, so a new row is included
// without further changes.
std::span<const SoundBuiltinRow> SoundPlayBuiltins() {
  return kPlayRows;
}

}  // namespace audio
