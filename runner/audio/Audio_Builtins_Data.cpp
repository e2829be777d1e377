// The sound built-ins of audio groups, buffer sounds, play queues, streams, recording and sync
// groups, the retired music functions, and the registration of the whole group.
#include <vector>

#include "runner/audio/Audio_Builtins.h"
#include "runner/audio/Audio_Builtins_Args.h"
#include "runner/audio/Audio_Facade.h"
#include "runner/audio/Audio_System.h"
#include "runner/platform/Platform.h"

namespace audio {

using script::RValue;

namespace {

// Shorthand for the integer arguments of the built-ins below; p_index counts the script's
// arguments from 0.
int32_t Int(const RValue* p_args, int32_t p_index) {
  return script::ArgumentToInt32(p_args, p_index);
}

// ---- Audio groups ------------------------------------------------------------------------------

SOUND_BUILTIN(GroupLoad) {
  SetBool(r_result, Audio_GroupLoad(Int(p_args, 0)));
}
SOUND_BUILTIN(GroupUnload) {
  SetBool(r_result, Audio_GroupUnload(Int(p_args, 0)));
}
SOUND_BUILTIN(GroupIsLoaded) {
  SetBool(r_result, Audio_GroupIsLoaded(Int(p_args, 0)));
}
SOUND_BUILTIN(GroupLoadProgress) {
  SetReal(r_result, Audio_GroupGetLoadProgress(Int(p_args, 0)));
}
SOUND_BUILTIN(GroupName) {
  SetText(r_result, Audio_GroupGetName(Int(p_args, 0)));
}
SOUND_BUILTIN(GroupStopAll) {
  Audio_GroupStopAll(Int(p_args, 0));
}
// The middle argument is converted as a float and the outer two as integers. r_result is not
// written, so the call yields whatever value the result held on entry.
SOUND_BUILTIN(GroupSetGain) {
  Audio_GroupSetGain(Int(p_args, 0), script::ArgumentToFloat(p_args, 1), Int(p_args, 2));
}
SOUND_BUILTIN(GroupGetGain) {
  SetReal(r_result, Audio_GroupGetGain(Int(p_args, 0)));
}
// Hands the group's asset ids to the script as a new array, in the order Audio_GroupGetAssetIds
// returned them; a group without ids gives an empty array.
SOUND_BUILTIN(GroupGetAssets) {
  const std::vector<int32_t> ids = Audio_GroupGetAssetIds(Int(p_args, 0));
  // The value already in the result is released before the variable is turned into an array, since
  // initialising over it could lose a reference it still holds.
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, 0);
  // The array starts with length 0 and grows by writing the next index: ids {7, 9} are set at
  // index 0 and then 1, giving [7, 9]. The index has to rise from 0 without gaps.
  for (size_t i = 0; i < ids.size(); ++i) {
    RValue id;
    script::RValueInitInt32(&id, ids[i]);
    script::ArraySetElementNoCopy(&r_result, &id, nullptr, int32_t(i));
  }
}

// ---- Buffer sounds, queues, streams, recording -------------------------------------------------

SOUND_BUILTIN(CreateBufferSound) {
  SetSound(r_result, Audio_BufferSoundCreate(Int(p_args, 0), Int(p_args, 1), Int(p_args, 2), Int(p_args, 3),
                                             Int(p_args, 4), Int(p_args, 5)));
}
SOUND_BUILTIN(FreeBufferSound) {
  SetBool(r_result, Audio_BufferSoundFree(SoundArgument(p_args, 0)));
}
// The script gives three values; the fourth, true, is fixed here for queues made through this
// built-in.
SOUND_BUILTIN(CreatePlayQueue) {
  SetInt32(r_result, Audio_QueueCreate(Int(p_args, 0), Int(p_args, 1), Int(p_args, 2), true));
}
SOUND_BUILTIN(QueueSound) {
  SetInt32(r_result, Audio_QueueBuffer(Int(p_args, 0), Int(p_args, 1), Int(p_args, 2), Int(p_args, 3)));
}
SOUND_BUILTIN(FreePlayQueue) {
  SetBool(r_result, Audio_QueueFree(Int(p_args, 0)));
}
SOUND_BUILTIN(CreateStream) {
  SetSound(r_result, Audio_StreamCreate(script::ArgumentToString(p_args, 0)));
}
// The outcome goes back as a number through SetReal, unlike audio_free_buffer_sound and
// audio_free_play_queue, which give a boolean.
SOUND_BUILTIN(DestroyStream) {
  SetReal(r_result, Audio_StreamFree(SoundArgument(p_args, 0)));
}
// A live wallpaper records nothing: it counts no recorder and refuses the others by name.
bool InWallpaper() {
  // With no audio system the answer is false, so the recorder built-ins then go on to the
  // library's input calls instead of being refused.
  const AudioSystem* system = AudioSystem::Get();
  return system != nullptr && system->Wallpaper();
}
// Guard for the recorder built-ins: true means the error has been reported and the caller must not
// touch the input device. p_builtin is the script-side name and fills the %s of the message.
bool RefusedInWallpaper(const char* p_builtin) {
  if (!InWallpaper()) return false;
  script::ReportRuntimeError("Error :: %s invalid in a Live Wallpaper\n", p_builtin);
  return true;
}
SOUND_BUILTIN(GetRecorderCount) {
  SetInt32(r_result, InWallpaper() ? 0 : Audio_InputGetCount());
}
// When refused, r_result is left as it was; the same holds for starting and stopping a recording.
SOUND_BUILTIN(GetRecorderInfo) {
  if (!RefusedInWallpaper("audio_get_recorder_info")) SetInt32(r_result, Audio_InputGetInfo(Int(p_args, 0)));
}
SOUND_BUILTIN(StartRecording) {
  if (!RefusedInWallpaper("audio_start_recording")) SetInt32(r_result, Audio_InputStart(Int(p_args, 0)));
}
SOUND_BUILTIN(StopRecording) {
  if (!RefusedInWallpaper("audio_stop_recording")) SetInt32(r_result, Audio_InputStop(Int(p_args, 0)));
}

// ---- Sync groups ----------------------------------------------------------------------------------

SOUND_BUILTIN(CreateSyncGroup) {
  SetInt32(r_result, Audio_SyncGroupCreate(Int(p_args, 0) > 0));
}
SOUND_BUILTIN(DestroySyncGroup) {
  Audio_SyncGroupFree(Int(p_args, 0));
}
SOUND_BUILTIN(PlayInSyncGroup) {
  SetInt32(r_result, Audio_SyncGroupAddSound(Int(p_args, 0), SoundArgument(p_args, 1)));
}
SOUND_BUILTIN(StartSyncGroup) {
  Audio_SyncGroupPlay(Int(p_args, 0));
}
SOUND_BUILTIN(PauseSyncGroup) {
  Audio_SyncGroupPause(Int(p_args, 0));
}
SOUND_BUILTIN(ResumeSyncGroup) {
  Audio_SyncGroupResume(Int(p_args, 0));
}
SOUND_BUILTIN(StopSyncGroup) {
  Audio_SyncGroupStop(Int(p_args, 0));
}
SOUND_BUILTIN(SyncGroupIsPlaying) {
  SetBool(r_result, Audio_SyncGroupIsPlaying(Int(p_args, 0)));
}
SOUND_BUILTIN(SyncGroupIsPaused) {
  SetBool(r_result, Audio_SyncGroupIsPaused(Int(p_args, 0)));
}
SOUND_BUILTIN(SyncGroupTrackPos) {
  SetReal(r_result, Audio_SyncGroupGetPlaybackPosition(Int(p_args, 0)));
}
// Ignores its argument and leaves the result alone; its row in the table keeps the name callable
// from scripts.
SOUND_BUILTIN(SyncGroupDebug) {}

// ---- Buses and effects -----------------------------------------------------------------------------

SOUND_BUILTIN(BusCreate) {
  SetStruct(r_result, Audio_BusCreate());
}
// A value that is not a bus struct turns into a null bus, for which Audio_BusGetEmitterIds returns
// no ids, so the script gets an empty array rather than an error.
SOUND_BUILTIN(BusGetEmitters) {
  const std::vector<int32_t> ids = Audio_BusGetEmitterIds(BusOfValue(p_args[0]));
  script::RValueFree(&r_result);
  // Sized up front, so the loop can write the elements in place; the ids are stored as reals here,
  // whereas audio_group_get_assets stores integers.
  script::RValueInitNewArray(&r_result, int32_t(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i)
    script::RValueSetReal(script::ArrayElementAt(&r_result, int32_t(i)), ids[i]);
}
// Anything but a bus struct becomes a null bus and the facade then does nothing.
SOUND_BUILTIN(BusClearEmitters) {
  Audio_BusClearEmitters(BusOfValue(p_args[0]));
}
SOUND_BUILTIN(EffectCreate) {
  // The table gives this function an argument count of -1 instead of a fixed number, so the check
  // for a missing first argument is made here, before p_args[0] is read.
  if (p_argc < 1) {
    script::ReportRuntimeError("audio_effect_create requires at least 1 argument");
    return;
  }
  // The optional second argument counts only when it is an object. The count is tested first
  // because p_args[1] may be read only if it was passed; a value of another kind is ignored and
  // the effect is made with a null init.
  script::VVObjectBase* init =
      p_argc >= 2 && script::IsKind(p_args[1], script::ValueKind::Object) ? p_args[1].pObj : nullptr;
  SetStruct(r_result, Audio_EffectStructCreate(Int(p_args, 0), init));
}

// ---- Retired music functions: one line on the debug console each ------------------------------

SOUND_BUILTIN(PlayMusic) {
  platform::DebugConsole().Output("audio_play_music :: deprecated function\n");
}
SOUND_BUILTIN(StopMusic) {
  platform::DebugConsole().Output("audio_stop_music :: deprecated function\n");
}
SOUND_BUILTIN(PauseMusic) {
  platform::DebugConsole().Output("audio_pause_music :: deprecated function\n");
}
SOUND_BUILTIN(ResumeMusic) {
  platform::DebugConsole().Output("audio_resume_music :: deprecated function\n");
}
SOUND_BUILTIN(MusicGain) {
  platform::DebugConsole().Output("audio_music_gain :: deprecated function\n");
}
// The one retired function with a result: it answers false, so a script waiting for the music to
// end does not wait forever.
SOUND_BUILTIN(MusicIsPlaying) {
  platform::DebugConsole().Output("audio_music_is_playing :: deprecated function\n");
  SetBool(r_result, false);
}

// Script name, argument count and routine of the built-ins in this group. The count has to cover
// the highest p_args index the routine reads, because the routines, apart from EffectCreate, do
// not look at p_argc.
constexpr SoundBuiltinRow kDataRows[] = {
    {"audio_group_load", 1, GroupLoad},
    {"audio_group_unload", 1, GroupUnload},
    {"audio_group_is_loaded", 1, GroupIsLoaded},
    {"audio_group_load_progress", 1, GroupLoadProgress},
    {"audio_group_name", 1, GroupName},
    {"audio_group_stop_all", 1, GroupStopAll},
    {"audio_group_set_gain", 3, GroupSetGain},
    {"audio_group_get_gain", 1, GroupGetGain},
    {"audio_group_get_assets", 1, GroupGetAssets},
    {"audio_create_buffer_sound", 6, CreateBufferSound},
    {"audio_free_buffer_sound", 1, FreeBufferSound},
    {"audio_create_play_queue", 3, CreatePlayQueue},
    {"audio_queue_sound", 4, QueueSound},
    {"audio_free_play_queue", 1, FreePlayQueue},
    {"audio_create_stream", 1, CreateStream},
    {"audio_destroy_stream", 1, DestroyStream},
    {"audio_get_recorder_count", 0, GetRecorderCount},
    {"audio_get_recorder_info", 1, GetRecorderInfo},
    {"audio_start_recording", 1, StartRecording},
    {"audio_stop_recording", 1, StopRecording},
    {"audio_create_sync_group", 1, CreateSyncGroup},
    {"audio_destroy_sync_group", 1, DestroySyncGroup},
    {"audio_play_in_sync_group", 4, PlayInSyncGroup},
    {"audio_start_sync_group", 1, StartSyncGroup},
    {"audio_pause_sync_group", 1, PauseSyncGroup},
    {"audio_resume_sync_group", 1, ResumeSyncGroup},
    {"audio_stop_sync_group", 1, StopSyncGroup},
    {"audio_sync_group_is_playing", 1, SyncGroupIsPlaying},
    {"audio_sync_group_is_paused", 1, SyncGroupIsPaused},
    {"audio_sync_group_get_track_pos", 1, SyncGroupTrackPos},
    {"audio_sync_group_debug", 1, SyncGroupDebug},
    {"audio_bus_create", 0, BusCreate},
    {"audio_bus_get_emitters", 1, BusGetEmitters},
    {"audio_bus_clear_emitters", 1, BusClearEmitters},
    {"audio_effect_create", -1, EffectCreate},
    {"audio_play_music", 2, PlayMusic},
    {"audio_stop_music", 0, StopMusic},
    {"audio_pause_music", 0, PauseMusic},
    {"audio_resume_music", 0, ResumeMusic},
    {"audio_music_gain", 2, MusicGain},
    {"audio_music_is_playing", 0, MusicIsPlaying},
};

}  // namespace

// Registers the sound asset kind with its name and find functions, then walks two tables in turn:
// the playback built-ins from SoundPlayBuiltins and the rows above. A new built-in needs only a
// row in one of them.
void RegisterSoundBuiltins() {
  script::RegisterAssetKind(script::AssetKind::Sound, Audio_SoundAssetName, Audio_SoundAssetFind);
  for (std::span<const SoundBuiltinRow> rows :
       {SoundPlayBuiltins(), std::span<const SoundBuiltinRow>(kDataRows)})
    for (const SoundBuiltinRow& row : rows)
      script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace audio
