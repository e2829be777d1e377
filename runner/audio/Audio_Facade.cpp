// The facade's guard and result check, and its forwarding operations for sounds, instances,
// emitters, listeners, the engine and sync groups.
#include "runner/audio/Audio_Facade.h"

#include <cmath>
#include <limits>

#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_System.h"
#include "runner/data/Data.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace audio {

using detail::Run;

namespace {

constexpr const char kUndefinedName[] = "<undefined>";
constexpr const char kUnknownError[] = "Unknown vval error - please report this as a bug!\n";

// With no system to hold the setting, the answer is true and the error goes to the script.
bool FacadeThrowsOnError() {
  const AudioSystem* system = AudioSystem::Get();
  return system == nullptr || system->throw_on_error;
}

// A new ds_map of reals (and texts where p_texts has one), as the facade's queries return them.
template <size_t N>
int32_t NewMap(const char* const (&p_keys)[N], const double (&p_reals)[N], const char* const (&p_texts)[N]) {
  // N is deduced from all three arrays, so arrays of unequal length do not compile and one index
  // means the same entry in each.
  return data::CreateDsMapFromPairs(int32_t(N), p_keys, p_reals, p_texts);
}

}  // namespace

// ---- Guard and result check -----------------------------------------------------------------

bool Audio_Guard(const char* p_operation) {
  const AudioSystem* system = AudioSystem::Get();
  // A missing system or one without audio is refused without a word; only a system that has audio
  // but is not running earns the warning.
  if (system == nullptr || system->NoAudio()) return false;
  if (system->IsRunning()) return true;
  platform::DebugConsole().OutputError("Warning: Prevented call into an uninitialised vval from %s\n",
                                       p_operation);
  return false;
}

// Sorts a result into three groups: Ok and Empty pass silently, four codes are only written to the
// console, and the rest become a script error when the throw setting is on. The code comes back
// unchanged, so callers can still branch on it.
AudioResult Audio_CheckResult(AudioResult p_code) {
  switch (p_code) {
    case AudioResult::Ok:
    case AudioResult::Empty:
      return p_code;
    case AudioResult::Failed:
    case AudioResult::NotInitialised:
    case AudioResult::MissingArgument:
    case AudioResult::NoSuchInstance:
      // The text is read from the library at this point, so the check belongs directly after the
      // call it judges.
      platform::DebugConsole().OutputError("Error: %s", VVAL_GetErrorString());
      return p_code;
    case AudioResult::NotAllowed:
    case AudioResult::NoSuchHandle:
    case AudioResult::OutOfRange:
      break;
  }
  // A value that matches no case also arrives here. Outside 0 to Empty it gets the fixed text in
  // place of the library's error string.
  const bool known = int32_t(p_code) >= 0 && int32_t(p_code) <= int32_t(AudioResult::Empty);
  const char* text = known ? VVAL_GetErrorString() : kUnknownError;
  if (FacadeThrowsOnError())
    script::ReportRuntimeError("%s", text);
  else
    platform::DebugConsole().OutputError("Error: %s", text);
  return p_code;
}

void Audio_SetThrowOnError(bool p_throw) {
  // Without a system there is nowhere to keep the setting and the call does nothing.
  if (AudioSystem* system = AudioSystem::Get()) system->throw_on_error = p_throw;
}

// ---- Sounds and instances --------------------------------------------------------------------------

int32_t Audio_SoundPlay(const SoundPlayParams& p_params) {
  if (!Audio_Guard(__func__)) return -1;
  // The guard has passed, which proves that the system exists, so the pointer can be dereferenced.
  AudioSystem& system = *AudioSystem::Get();
  const char* path = nullptr;
  // A sound with a path has its file looked up before it plays. A hit is remembered in
  // verified_streams and later plays skip the lookup; a miss is not, so the next play looks again
  // and reports again.
  if (Audio_CheckResult(VVAL_AudioGetPath(p_params.sound, &path)) == AudioResult::Ok && path != nullptr &&
      !system.verified_streams.contains(p_params.sound)) {
    if (data::FileExistsUtf8(path))
      system.verified_streams.insert(p_params.sound);
    else
      script::ReportRuntimeError("Failed to find streamed sound with path '%s'\n", path);
  }
  // Stays -1 unless VVAL_AudioPlay writes a handle.
  int32_t handle = -1;
  (void)Audio_CheckResult(VVAL_AudioPlay(&p_params, &handle));
  return handle;
}

void Audio_SoundStop(int32_t p_id) {
  (void)Run(__func__, [&] { return VVAL_AudioStop(p_id); });
}
void Audio_SoundPause(int32_t p_id) {
  (void)Run(__func__, [&] { return VVAL_AudioPause(p_id); });
}
void Audio_SoundResume(int32_t p_id) {
  (void)Run(__func__, [&] { return VVAL_AudioResume(p_id); });
}
void Audio_SoundStopAll(bool p_immediate) {
  (void)Run(__func__, [&] { return VVAL_AudioStopAll(p_immediate); });
}
void Audio_SoundPauseAll() {
  (void)Run(__func__, [] { return VVAL_AudioPauseAll(); });
}
void Audio_SoundResumeAll() {
  (void)Run(__func__, [] { return VVAL_AudioResumeAll(); });
}

bool Audio_SoundExists(int32_t p_id) {
  // The answer is preset, so a call that writes nothing reads as a sound that does not exist. The
  // queries below work the same way, each with its own preset.
  bool exists = false;
  (void)Run(__func__, [&] { return VVAL_AudioExists(p_id, &exists); });
  return exists;
}
bool Audio_SoundIsPlaying(int32_t p_id) {
  bool playing = false;
  (void)Run(__func__, [&] { return VVAL_AudioIsPlaying(p_id, &playing); });
  return playing;
}
bool Audio_SoundIsPaused(int32_t p_id) {
  bool paused = false;
  (void)Run(__func__, [&] { return VVAL_AudioIsPaused(p_id, &paused); });
  return paused;
}
float Audio_SoundGetDuration(int32_t p_id) {
  // Minus one cannot be mistaken for a length, as 0 could.
  float seconds = -1.0f;
  (void)Run(__func__, [&] { return VVAL_AudioGetDuration(p_id, &seconds); });
  return seconds;
}
float Audio_SoundGetGain(int32_t p_id) {
  float gain = 0.0f;
  (void)Run(__func__, [&] { return VVAL_AudioGetGain(p_id, &gain); });
  return gain;
}
float Audio_SoundGetPitch(int32_t p_id) {
  // A failed query gives the neutral factor 1, so a caller that multiplies by it changes nothing.
  float pitch = 1.0f;
  (void)Run(__func__, [&] { return VVAL_AudioGetPitch(p_id, &pitch); });
  return pitch;
}
float Audio_SoundGetPlaybackPosition(int32_t p_id) {
  float seconds = 0.0f;
  (void)Run(__func__, [&] { return VVAL_AudioGetPlaybackPosition(p_id, &seconds); });
  return seconds;
}
int32_t Audio_SoundGetGroupId(int32_t p_id) {
  int32_t group = -1;
  (void)Run(__func__, [&] { return VVAL_AudioGetGroupId(p_id, &group); });
  return group;
}
int32_t Audio_SoundGetIdFromVoice(int32_t p_handle) {
  int32_t sound = -1;
  (void)Run(__func__, [&] { return VVAL_AudioGetIdFromVoice(p_handle, &sound); });
  return sound;
}
int32_t Audio_SoundGetType(int32_t p_id) {
  int32_t type = -1;
  (void)Run(__func__, [&] { return VVAL_AudioGetType(p_id, &type); });
  return type;
}
uint32_t Audio_SoundGetListenerMask(int32_t p_id) {
  // No bit is set, so the mask from a failed query selects no listener.
  uint32_t mask = 0;
  (void)Run(__func__, [&] { return VVAL_AudioGetListenerMask(p_id, &mask); });
  return mask;
}
std::string Audio_SoundGetName(int32_t p_id) {
  const char* name = nullptr;
  (void)Run(__func__, [&] { return VVAL_AudioGetName(p_id, &name); });
  // The text is copied into the returned string, so the caller does not depend on how long the
  // library keeps its pointer.
  return name != nullptr ? name : kUndefinedName;
}
void Audio_SoundList(std::vector<int32_t>& r_ids) {
  int32_t count = 0;
  if (Run(__func__, [&] { return VVAL_AudioGetCount(&count); }) != AudioResult::Ok || count <= 0) {
    // An error or a count of 0 also empties the list, so ids from an earlier call do not linger.
    r_ids.clear();
    return;
  }
  // VVAL_AudioGetIds gets a bare pointer and no length, so the list must have its full size before
  // the call.
  r_ids.assign(size_t(count), 0);
  (void)Run(__func__, [&] { return VVAL_AudioGetIds(r_ids.data()); });
}
void Audio_SoundSetGain(int32_t p_id, float p_gain, int32_t p_milliseconds) {
  (void)Run(__func__, [&] { return VVAL_AudioSetGain(p_id, p_gain, p_milliseconds); });
}
void Audio_SoundSetPitch(int32_t p_id, float p_pitch) {
  (void)Run(__func__, [&] { return VVAL_AudioSetPitch(p_id, p_pitch); });
}
void Audio_SoundSetPlaybackPosition(int32_t p_id, float p_seconds) {
  (void)Run(__func__, [&] { return VVAL_AudioSetPlaybackPosition(p_id, p_seconds); });
}
void Audio_SoundSetListenerMask(int32_t p_handle, uint32_t p_mask) {
  (void)Run(__func__, [&] { return VVAL_AudioSetListenerMask(p_handle, p_mask); });
}

// An unknown name is no error: -1 without a message.
int32_t Audio_Find(const char* p_name) {
  int32_t index = -1;
  // The guard is called directly and the code is dropped, so a miss does not reach
  // Audio_CheckResult, which could report it.
  if (Audio_Guard(__func__)) (void)VVAL_AudioFind(p_name, &index);
  return index;
}

namespace {
// Makes the same test as Audio_Guard, but without its console warning.
bool SoundLibraryRunning() {
  const AudioSystem* system = AudioSystem::Get();
  return system != nullptr && !system->NoAudio() && system->IsRunning();
}
}  // namespace

const char* Audio_SoundAssetName(int32_t p_index) {
  return SoundLibraryRunning() ? Audio_GetSoundName(p_index) : nullptr;
}

// Looks the name up in the map directly and makes no VVAL call, so a miss or a null name gives -1
// without an error report.
int32_t Audio_SoundAssetFind(const char* p_name) {
  if (!SoundLibraryRunning() || p_name == nullptr) return -1;
  const auto& names = Sounds().name_map;
  const auto found = names.find(p_name);
  return found != names.end() ? found->second : -1;
}

double Audio_LoopGetStart(int32_t p_id) {
  // A failed query gives 0 seconds, which reads like a loop point at the start of the sound.
  double seconds = 0.0;
  (void)Run(__func__, [&] { return VVAL_LoopGetStart(p_id, &seconds); });
  return seconds;
}
double Audio_LoopGetEnd(int32_t p_id) {
  double seconds = 0.0;
  (void)Run(__func__, [&] { return VVAL_LoopGetEnd(p_id, &seconds); });
  return seconds;
}
bool Audio_LoopGetState(int32_t p_handle) {
  bool loop = false;
  (void)Run(__func__, [&] { return VVAL_LoopGetState(p_handle, &loop); });
  return loop;
}
void Audio_LoopSetStart(int32_t p_id, double p_seconds) {
  (void)Run(__func__, [&] { return VVAL_LoopSetStart(p_id, p_seconds); });
}
void Audio_LoopSetEnd(int32_t p_id, double p_seconds) {
  (void)Run(__func__, [&] { return VVAL_LoopSetEnd(p_id, p_seconds); });
}
void Audio_LoopSetState(int32_t p_handle, bool p_loop) {
  (void)Run(__func__, [&] { return VVAL_LoopSetState(p_handle, p_loop); });
}

// ---- Emitters -------------------------------------------------------------------------------------

int32_t Audio_EmitterCreate() {
  // Minus one marks a failed creation; callers have to test for it before using the index.
  int32_t index = -1;
  (void)Run(__func__, [&] { return VVAL_EmitterCreate(&index); });
  return index;
}
bool Audio_EmitterExists(int32_t p_emitter) {
  bool exists = false;
  (void)Run(__func__, [&] { return VVAL_EmitterExists(p_emitter, &exists); });
  return exists;
}
void Audio_EmitterFree(int32_t p_emitter) {
  (void)Run(__func__, [&] { return VVAL_EmitterFree(p_emitter); });
}
float Audio_EmitterGetGain(int32_t p_emitter) {
  float gain = 0.0f;
  (void)Run(__func__, [&] { return VVAL_EmitterGetGain(p_emitter, &gain); });
  return gain;
}
float Audio_EmitterGetPitch(int32_t p_emitter) {
  float pitch = 1.0f;
  (void)Run(__func__, [&] { return VVAL_EmitterGetPitch(p_emitter, &pitch); });
  return pitch;
}
uint32_t Audio_EmitterGetListenerMask(int32_t p_emitter) {
  // The preset is 1, so a failed query still names the lowest bit, where
  // Audio_SoundGetListenerMask gives 0.
  uint32_t mask = 1;
  (void)Run(__func__, [&] { return VVAL_EmitterGetListenerMask(p_emitter, &mask); });
  return mask;
}
Vector3 Audio_EmitterGetPosition(int32_t p_emitter) {
  float xyz[3] = {};
  // On any result but Ok the array is discarded, so a half-written position cannot get out.
  if (Run(__func__, [&] { return VVAL_EmitterGetPosition(p_emitter, xyz); }) != AudioResult::Ok) return {};
  return {xyz[0], xyz[1], xyz[2]};
}
Vector3 Audio_EmitterGetVelocity(int32_t p_emitter) {
  float xyz[3] = {};
  // Handled as for the position: only an Ok result is passed on.
  if (Run(__func__, [&] { return VVAL_EmitterGetVelocity(p_emitter, xyz); }) != AudioResult::Ok) return {};
  return {xyz[0], xyz[1], xyz[2]};
}
void Audio_EmitterSetPosition(int32_t p_emitter, double p_x, double p_y, double p_z) {
  (void)Run(__func__, [&] { return VVAL_EmitterSetPosition(p_emitter, p_x, p_y, p_z); });
}
void Audio_EmitterSetVelocity(int32_t p_emitter, double p_x, double p_y, double p_z) {
  (void)Run(__func__, [&] { return VVAL_EmitterSetVelocity(p_emitter, p_x, p_y, p_z); });
}
void Audio_EmitterSetFalloff(int32_t p_emitter, double p_reference, double p_maximum, double p_factor) {
  (void)Run(__func__, [&] { return VVAL_EmitterSetFalloff(p_emitter, p_reference, p_maximum, p_factor); });
}
void Audio_EmitterSetGain(int32_t p_emitter, double p_gain) {
  (void)Run(__func__, [&] { return VVAL_EmitterSetGain(p_emitter, p_gain); });
}
void Audio_EmitterSetPitch(int32_t p_emitter, double p_pitch) {
  (void)Run(__func__, [&] { return VVAL_EmitterSetPitch(p_emitter, p_pitch); });
}
void Audio_EmitterSetListenerMask(int32_t p_emitter, uint32_t p_mask) {
  (void)Run(__func__, [&] { return VVAL_EmitterSetListenerMask(p_emitter, p_mask); });
}

// ---- Listeners -------------------------------------------------------------------------------------

int32_t Audio_ListenerGetCount() {
  // Zero on failure means that a loop over the listeners simply does not run.
  int32_t count = 0;
  (void)Run(__func__, [&] { return VVAL_ListenerGetCount(&count); });
  return count;
}
uint32_t Audio_ListenerGetGlobalMask() {
  uint32_t mask = 0;
  (void)Run(__func__, [&] { return VVAL_ListenerGetGlobalMask(&mask); });
  return mask;
}
float Audio_ListenerGetGain(int32_t p_listener) {
  float gain = 0.0f;
  (void)Run(__func__, [&] { return VVAL_ListenerGetGain(p_listener, &gain); });
  return gain;
}
int32_t Audio_ListenerGetData(int32_t p_listener) {
  // Room for four triples: position, velocity, look-at and up. VVAL_ListenerGetData gets no
  // length, so the size must match what it writes.
  float values[12] = {};
  // A failure leaves before a map is made, so after -1 there is no map to look after.
  if (Run(__func__, [&] { return VVAL_ListenerGetData(p_listener, values); }) != AudioResult::Ok) return -1;
  // Keys and values are matched by index: values[3] is stored as vx and values[9] as up_x. The
  // order here must follow the order in which VVAL_ListenerGetData writes.
  static constexpr const char* kKeys[12] = {"x",        "y",        "z",        "vx",   "vy",   "vz",
                                            "lookat_x", "lookat_y", "lookat_z", "up_x", "up_y", "up_z"};
  double reals[12] = {};
  // Floats widen to double without loss, but a float 0.1 then shows as about 0.10000000149.
  for (int32_t i = 0; i < 12; ++i) reals[i] = values[i];
  // All twelve are null, so each entry is stored as a real.
  const char* const texts[12] = {};
  return NewMap(kKeys, reals, texts);
}
int32_t Audio_ListenerGetInfo(int32_t p_listener) {
  ListenerInfo info;
  if (Run(__func__, [&] { return VVAL_ListenerGetInfo(p_listener, &info); }) != AudioResult::Ok) return -1;
  const char* const keys[3] = {"name", "mask", "index"};
  // The first real is only a placeholder, since the name entry takes its text.
  const double reals[3] = {0.0, double(info.mask), double(info.index)};
  // A missing name becomes an empty text; a null here would store the placeholder 0.0 in its
  // place.
  const char* const texts[3] = {info.name != nullptr ? info.name : "", nullptr, nullptr};
  return NewMap(keys, reals, texts);
}
void Audio_ListenerSetGain(int32_t p_listener, float p_gain) {
  (void)Run(__func__, [&] { return VVAL_ListenerSetGain(p_listener, p_gain); });
}
void Audio_ListenerSetGlobalMask(uint32_t p_mask) {
  (void)Run(__func__, [&] { return VVAL_ListenerSetGlobalMask(p_mask); });
}
void Audio_ListenerSetPosition(int32_t p_listener, double p_x, double p_y, double p_z) {
  (void)Run(__func__, [&] { return VVAL_ListenerSetPosition(p_listener, p_x, p_y, p_z); });
}
void Audio_ListenerSetVelocity(int32_t p_listener, double p_x, double p_y, double p_z) {
  (void)Run(__func__, [&] { return VVAL_ListenerSetVelocity(p_listener, p_x, p_y, p_z); });
}
// The look-at vector comes before the up vector. All six are doubles, so the compiler would not
// notice a swap.
void Audio_ListenerSetOrientation(int32_t p_listener, double p_at_x, double p_at_y, double p_at_z,
                                  double p_up_x, double p_up_y, double p_up_z) {
  (void)Run(__func__, [&] {
    return VVAL_ListenerSetOrientation(p_listener, p_at_x, p_at_y, p_at_z, p_up_x, p_up_y, p_up_z);
  });
}

// ---- Engine ---------------------------------------------------------------------------------------

void Audio_EngineSetFalloffModel(int32_t p_model) {
  (void)Run(__func__, [&] { return VVAL_EngineSetFalloffModel(uint32_t(p_model)); });
}
// A count that differs from the present one stops every sound and rebuilds the sources; a repeated
// count changes nothing.
void Audio_EngineSetNumVoices(int32_t p_count) {
  (void)Run(__func__, [&] { return VVAL_EngineSetNumVoices(p_count); });
}
bool Audio_EngineIsAvailable() {
  // VVAL_EngineIsAvailable writes true whenever it is called with a pointer, so false can only
  // mean that it was not called.
  bool available = false;
  (void)Run(__func__, [&] { return VVAL_EngineIsAvailable(&available); });
  return available;
}
void Audio_EngineSetDebugMode(bool p_enabled) {
  (void)Run(__func__, [&] { return VVAL_EngineSetDebugMode(p_enabled); });
}
int32_t Audio_EngineGetNumEmitters(int32_t* out_last, int32_t* out_size) {
  int32_t last = -1;  // no engine: no index in use
  int32_t size = 0;
  int32_t active = 0;
  (void)Run(__func__, [&] { return VVAL_EngineGetNumEmitters(&last, &size, &active); });
  // Either pointer may be null. The presets are written out even if the call fails, so the caller
  // then reads -1 and 0 and no stale values.
  if (out_last != nullptr) *out_last = last;
  if (out_size != nullptr) *out_size = size;
  return active;
}
// The signal points into a buffer that the mixer leaves alone until
// Audio_EngineReleaseDebugSignal, so each successful call needs a release; until then newer blocks
// do not reach the reader.
DebugSignal Audio_EngineAcquireDebugSignal() {
  DebugSignal signal;
  // A failed call yields a default signal.
  if (Run(__func__, [&] { return VVAL_EngineAcquireDebugSignal(&signal); }) != AudioResult::Ok) return {};
  return signal;
}
// After this the mixer may write into the buffer again, so the signal's samples must no longer be
// read.
void Audio_EngineReleaseDebugSignal() {
  (void)Run(__func__, [] { return VVAL_EngineReleaseDebugSignal(); });
}
// Asks for the count, sizes the records and has them filled. The two calls take the context lock
// separately and the fill has no length to stop at, so the source list must not grow in between.
std::vector<SourceDebugInfo> Audio_EngineGetDebugInfo() {
  int32_t count = 0;
  // A count of 0 leaves here because data() of an empty vector may be null, which
  // VVAL_EngineGetDebugInfo reports as an error.
  if (Run(__func__, [&] { return VVAL_EngineGetNumSources(&count); }) != AudioResult::Ok || count <= 0)
    return {};
  std::vector<SourceDebugInfo> records(static_cast<size_t>(count));
  if (Run(__func__, [&] { return VVAL_EngineGetDebugInfo(records.data()); }) != AudioResult::Ok) return {};
  return records;
}
double Audio_DbToLin(double p_db) {
  // Linear 0 is silence, so a failed conversion cannot produce a loud gain.
  double linear = 0.0;
  (void)Run(__func__, [&] { return VVAL_DbToLin(p_db, &linear); });
  return linear;
}
double Audio_LinToDb(double p_linear) {
  // Minus infinity is the decibel value of linear 0, so this preset agrees with the one in
  // Audio_DbToLin.
  double db = -std::numeric_limits<double>::infinity();
  (void)Run(__func__, [&] { return VVAL_LinToDb(p_linear, &db); });
  return db;
}

// ---- Sync groups ----------------------------------------------------------------------------------

int32_t Audio_SyncGroupCreate(bool p_loop) {
  // Group ids are slot numbers counted from 0, so -1 can never name a group.
  int32_t group = -1;
  (void)Run(__func__, [&] { return VVAL_SyncGroupCreate(p_loop, &group); });
  return group;
}
int32_t Audio_SyncGroupAddSound(int32_t p_group, int32_t p_sound) {
  // Stays -1 when no track number is written, so the caller can tell that the sound did not join.
  int32_t track = -1;
  (void)Run(__func__, [&] { return VVAL_SyncGroupAddSound(p_group, p_sound, &track); });
  return track;
}
// Drop the id after this, since SyncGroupSlotsCreate hands an emptied slot to the next group and
// the same number may then name another one.
void Audio_SyncGroupFree(int32_t p_group) {
  (void)Run(__func__, [&] { return VVAL_SyncGroupFree(p_group); });
}
void Audio_SyncGroupPlay(int32_t p_group) {
  (void)Run(__func__, [&] { return VVAL_SyncGroupPlay(p_group); });
}
void Audio_SyncGroupPause(int32_t p_group) {
  (void)Run(__func__, [&] { return VVAL_SyncGroupPause(p_group); });
}
void Audio_SyncGroupResume(int32_t p_group) {
  (void)Run(__func__, [&] { return VVAL_SyncGroupResume(p_group); });
}
void Audio_SyncGroupStop(int32_t p_group) {
  (void)Run(__func__, [&] { return VVAL_SyncGroupStop(p_group); });
}
bool Audio_SyncGroupIsPlaying(int32_t p_group) {
  bool playing = false;
  (void)Run(__func__, [&] { return VVAL_SyncGroupIsPlaying(p_group, &playing); });
  return playing;
}
bool Audio_SyncGroupIsPaused(int32_t p_group) {
  // A failed query gives false too, so false from both this and Audio_SyncGroupIsPlaying does not
  // prove that the group exists.
  bool paused = false;
  (void)Run(__func__, [&] { return VVAL_SyncGroupIsPaused(p_group, &paused); });
  return paused;
}
float Audio_SyncGroupGetPlaybackPosition(int32_t p_group) {
  // A failed query and a group at its very beginning both read 0.
  float seconds = 0.0f;
  (void)Run(__func__, [&] { return VVAL_SyncGroupGetPlaybackPosition(p_group, &seconds); });
  return seconds;
}

}  // namespace audio
