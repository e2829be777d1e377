// Audio groups: the group records and their manager (loading on a thread of their own,
// unloading once silent, gains), and the library's group interface.
#include "runner/audio/Audio_Groups.h"

#include <algorithm>
#include <cmath>

#include "runner/audio/Audio_Engine.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_System.h"

namespace audio {

namespace {

constexpr const char kNoGroup[] = "Index did not map to an existing audio group\n";
constexpr double kFullProgress = 100.0;

const char* StateName(GroupState p_state) {
  switch (p_state) {
    case GroupState::Unloaded:
      return "Unloaded";
    case GroupState::Loading:
      return "Loading...";
    case GroupState::Loaded:
      return "Loaded";
    case GroupState::Unloading:
      return "Unloading...";
  }
  return "";
}

// The loading thread: prepares the group's sounds, then says it is done.
void LoadGroup(void* p_group) {
  // The raw pointer stays valid because `~AudioGroup` joins this thread before the group's members
  // go.
  auto* group = static_cast<AudioGroup*>(p_group);
  Audio_PrepareGroup(group->id);
  // Raised last: once `Tick` reads true on the main thread, all the preparation is finished and
  // visible to it.
  group->loaded.exchange(true);
}

// Looks up the group and runs the body on it. For an unknown id the body doesn't run, so output
// parameters keep their old values.
template <typename Body>
AudioResult WithGroup(int32_t p_group, Body p_body) {
  AudioGroup* group = Sounds().groups.Find(p_group);
  if (group == nullptr) return ReportNoSuchHandle(kNoGroup);
  p_body(*group);
  return AudioResult::Ok;
}

}  // namespace

// ---- Groups ------------------------------------------------------------------------------------

AudioGroup::AudioGroup(int32_t p_id, std::string p_name) : id(p_id), name(std::move(p_name)) {
  // A fresh `GainFade` holds 0, which would leave the group silent.
  gain.Init(1.0f);
}

AudioGroup::~AudioGroup() {
  JoinThread();
}

// Blocks until the loading thread returns. Clearing the handle makes a second call harmless, which
// matters because `Load` may already have joined by the time `SetState` does.
void AudioGroup::JoinThread() {
  if (thread == nullptr) return;
  Library().thread.join(thread);
  thread = nullptr;
}

void AudioGroup::AddSound(SoundAsset* p_sound) {
  sounds.push_back(p_sound);
  // A sound that arrives late would miss the group's preparation. In an unloaded group it waits
  // for `Load`.
  if (state == GroupState::Loading || state == GroupState::Loaded) p_sound->Prepare();
}

// Setting the current state again does nothing, so one load queues its id only once.
void AudioGroup::SetState(GroupState p_state) {
  if (p_state == state) return;
  state = p_state;
  Log(LogLevel::Verbose, "Audio group %d -> %s\n", id, StateName(state));
  if (state != GroupState::Loaded) return;
  JoinThread();
  Sounds().groups.PushLoaded(id);
}

// ---- The manager -------------------------------------------------------------------------------

AudioGroup* AudioGroupManager::Create(const char* p_name) {
  // Ids count up from 0, so the first group created is group 0, which the manager treats as
  // permanently loaded.
  if (m_groups.contains(m_next_id)) return nullptr;
  // The null check is needed because a `std::string` can't be built from a null pointer.
  auto group = std::make_unique<AudioGroup>(m_next_id, p_name != nullptr ? p_name : "");
  AudioGroup* created = group.get();
  m_groups.emplace(m_next_id++, std::move(group));
  return created;
}

AudioGroup* AudioGroupManager::Find(int32_t p_id) {
  auto found = m_groups.find(p_id);
  return found != m_groups.end() ? found->second.get() : nullptr;
}

// Group 0 counts as loaded even when no such group has been created.
bool AudioGroupManager::IsLoaded(int32_t p_id) {
  if (p_id == 0) return true;
  AudioGroup* group = Find(p_id);
  return group != nullptr && group->state == GroupState::Loaded;
}

// Unloaded and unloading groups report 0, as does an unknown id; only a loading group reports its
// own counter.
double AudioGroupManager::GetProgress(int32_t p_id) {
  if (p_id == 0) return kFullProgress;
  AudioGroup* group = Find(p_id);
  if (group == nullptr) return 0.0;
  if (group->state == GroupState::Loaded) return kFullProgress;
  if (group->state == GroupState::Loading) return double(group->progress.load());
  return 0.0;
}

// Starts a load and returns while the state is still Loading; `Tick` moves it to Loaded. Unknown
// groups, groups without sounds and groups in a state other than Unloaded are refused.
bool AudioGroupManager::Load(int32_t p_id, const uint8_t* p_data) {
  AudioGroup* group = Find(p_id);
  if (group == nullptr || group->sounds.empty() || group->state != GroupState::Unloaded) return false;
  group->SetState(GroupState::Loading);
  group->data = p_data;
  group->progress.exchange(0);
  group->thread_started = false;
  // An earlier thread must be over before its handle is overwritten; otherwise its late write to
  // `loaded` could pass for the new load's.
  if (group->thread != nullptr) {
    group->JoinThread();
    group->loaded.exchange(false);
  }
  // Cleared before the thread starts. Cleared afterwards, it could wipe out the signal of a quick
  // load, and the group would stay in Loading.
  group->loaded.exchange(false);
  Library().thread.create(&group->thread, LoadGroup, group);
  group->thread_started = true;
  // On the virtual clock the group is prepared before the call returns, so that it counts as
  // loaded from the next tick on however busy the machine is, and a run repeats exactly.
  if (const AudioSystem* system = AudioSystem::Get(); system != nullptr && system->MixesInTick())
    group->JoinThread();
  return true;
}

// Only begins the unload: voices are told to stop here, and `Tick` gives up the data later. Group
// 0 can't be unloaded.
bool AudioGroupManager::Unload(int32_t p_id) {
  AudioGroup* group = p_id != 0 ? Find(p_id) : nullptr;
  if (group == nullptr || group->state != GroupState::Loaded) return false;
  group->SetState(GroupState::Unloading);
  (void)VVAL_GroupStopAll(p_id);
  return true;
}

// Frees the sounds' buffers, then queues the data block for the caller to collect. Nulling `data`
// keeps `Clear` from queuing the same block a second time.
void AudioGroupManager::Release(AudioGroup& r_group) {
  for (SoundAsset* sound : r_group.sounds) sound->FreeALBuffer();
  if (r_group.data != nullptr) m_released.push_back(r_group.data);
  r_group.data = nullptr;
}

namespace {

// Whether a decoding task still reads the compressed data of one of the group's sounds.
bool IsBeingDecoded(const AudioGroup& p_group) {
  AudioEngineState* engine = AudioEngineState::Get();
  // Without an engine there is no decoder pool that could be reading.
  if (engine == nullptr) return false;
  for (const SoundAsset* sound : p_group.sounds)
    if (engine->GetDecoderPool().IsReading(sound->compressed_data)) return true;
  return false;
}

}  // namespace

// Steps every group's gain, group 0 included, and then moves the other groups on by at most one
// state per tick.
void AudioGroupManager::Tick() {
  for (auto& [id, group] : m_groups) {
    (void)group->gain.Step(Library().tick_time.load());
    if (id == 0) continue;
    // The data goes only once no voice plays the group and no decoder still reads it.
    if (group->state == GroupState::Unloading && Audio_GroupHasNoVoices(id) && !IsBeingDecoded(*group)) {
      // The block is queued before the group becomes Unloaded, the state in which `Load` accepts
      // it again and replaces `data`.
      Release(*group);
      group->SetState(GroupState::Unloaded);
    } else if (group->state == GroupState::Loading && group->loaded.load()) {
      group->SetState(GroupState::Loaded);
    }
  }
}

// Oldest first. Ids start at 0, so -1 can't be mistaken for a group.
int32_t AudioGroupManager::PopLoaded() {
  if (m_loaded.empty()) return -1;
  const int32_t id = m_loaded.front();
  m_loaded.pop_front();
  return id;
}

// Null means the queue is empty; `Release` never queues a null block.
const uint8_t* AudioGroupManager::PopReleasedData() {
  if (m_released.empty()) return nullptr;
  const uint8_t* data = m_released.front();
  m_released.pop_front();
  return data;
}

void AudioGroupManager::Clear() {
  for (auto& [id, group] : m_groups) {
    // The loading thread may still be preparing the very sounds whose buffers are freed next.
    group->JoinThread();
    if (group->data != nullptr) Release(*group);
  }
  m_groups.clear();
  // Queued load events would name groups that are gone. `m_released` is kept, so the caller can
  // still collect its blocks.
  m_loaded.clear();
}

// ---- The library interface -----------------------------------------------------------------------

AudioResult VVAL_GroupCreate(const char* p_name, int32_t* out_group) {
  if (out_group == nullptr) return ReportNullParameter();
  SoundLibrary& sounds = Sounds();
  AudioGroup* group = sounds.groups.Create(p_name);
  if (group == nullptr) return ReportAudioError(AudioResult::Failed, "Failed to create audio group\n");
  // Sounds registered before their group existed join it now. Entries can be null because a
  // sound's index is its id.
  for (const auto& sound : sounds.sounds)
    if (sound != nullptr && sound->group_id == group->id) group->AddSound(sound.get());
  *out_group = group->id;
  return AudioResult::Ok;
}

AudioResult VVAL_GroupGetCount(int32_t* out_count) {
  if (out_count == nullptr) return ReportNullParameter();
  *out_count = int32_t(Sounds().groups.Count());
  return AudioResult::Ok;
}

AudioResult VVAL_GroupGetName(int32_t p_group, const char** out_name) {
  if (out_name == nullptr) return ReportNullParameter();
  // An unknown group yields an empty name and Ok, not an error. The returned pointer belongs to
  // the group and ends with it.
  AudioGroup* group = Sounds().groups.Find(p_group);
  *out_name = group != nullptr ? group->name.c_str() : "";
  return AudioResult::Ok;
}

AudioResult VVAL_GroupGetState(int32_t p_group, int32_t* out_state) {
  if (out_state == nullptr) return ReportNullParameter();
  return WithGroup(p_group, [&](AudioGroup& group) { *out_state = int32_t(group.state); });
}

AudioResult VVAL_GroupGetLoadProgress(int32_t p_group, double* out_progress) {
  if (out_progress == nullptr) return ReportNullParameter();
  *out_progress = Sounds().groups.GetProgress(p_group);
  return AudioResult::Ok;
}

AudioResult VVAL_GroupGetAssetCount(int32_t p_group, int32_t* out_count) {
  if (out_count == nullptr) return ReportNullParameter();
  return WithGroup(p_group, [&](AudioGroup& group) { *out_count = int32_t(group.sounds.size()); });
}

// Writes one id per matching sound with no limit of its own, so the caller's array must have room
// for them all. A group without sounds writes nothing.
AudioResult VVAL_GroupGetAssetIds(int32_t p_group, int32_t* out_ids) {
  if (out_ids == nullptr) return ReportNullParameter();
  const auto& sounds = Sounds().sounds;
  for (size_t i = 0; i < sounds.size(); ++i)
    if (sounds[i] != nullptr && sounds[i]->group_id == p_group) *out_ids++ = int32_t(i);
  return AudioResult::Ok;
}

AudioResult VVAL_GroupGetGain(int32_t p_group, float* out_gain) {
  if (out_gain == nullptr) return ReportNullParameter();
  return WithGroup(p_group, [&](AudioGroup& group) { *out_gain = group.GetGain(); });
}

AudioResult VVAL_GroupSetGain(int32_t p_group, float p_gain, int32_t p_milliseconds) {
  return WithGroup(p_group, [&](AudioGroup& group) {
    // The fade starts on the tick time that `Tick` also steps it with, so start and steps share
    // one clock. A gain of -0.5 becomes 0, and a negative time sets the gain at once.
    group.gain.Start(std::fmax(p_gain, 0.0f), std::max(p_milliseconds, 0),  // NaN counts as 0
                     Library().tick_time.load());
  });
}

// A null block is accepted; at unload nothing is handed back for it.
AudioResult VVAL_GroupLoad(int32_t p_group, const uint8_t* p_data) {
  if (!Sounds().groups.Load(p_group, p_data))
    return ReportAudioError(AudioResult::NotAllowed, "Failed to load audio group\n");
  return AudioResult::Ok;
}

AudioResult VVAL_GroupUnload(int32_t p_group) {
  if (!Sounds().groups.Unload(p_group))
    return ReportAudioError(AudioResult::NotAllowed, "Failed to unload audio group\n");
  return AudioResult::Ok;
}

// Each call takes one event, so callers repeat it until it returns Empty.
AudioResult VVAL_GroupGetLoadedEvent(int32_t* out_group) {
  if (out_group == nullptr) return ReportNullParameter();
  const int32_t id = Sounds().groups.PopLoaded();
  if (id < 0) return AudioResult::Empty;
  *out_group = id;
  return AudioResult::Ok;
}

// By the time a block appears here, the group has freed its buffers and dropped its pointer to it.
AudioResult VVAL_GroupGetFreedData(const uint8_t** out_data) {
  if (out_data == nullptr) return ReportNullParameter();
  const uint8_t* data = Sounds().groups.PopReleasedData();
  if (data == nullptr) return AudioResult::Empty;
  *out_data = data;
  return AudioResult::Ok;
}

// An unknown group stops nothing and still returns Ok.
AudioResult VVAL_GroupStopAll(int32_t p_group) {
  for (const auto& voice : Sounds().voices) {
    if (!voice->active) continue;
    const SoundAsset* sound = voice->Sound();
    if (sound != nullptr && sound->group_id == p_group) Audio_StopSoundNoise(voice.get(), false);
  }
  return AudioResult::Ok;
}

// Called on the loading thread by `LoadGroup`. It goes through the library's sounds by group id,
// not through the group's own list.
void Audio_PrepareGroup(int32_t p_group) {
  if (Sounds().groups.Find(p_group) == nullptr) return;
  for (const auto& sound : Sounds().sounds)
    if (sound != nullptr && sound->group_id == p_group) sound->Prepare();
}

// `Tick` holds back an unload until this is true. Inactive voices and voices without a sound don't
// count.
bool Audio_GroupHasNoVoices(int32_t p_group) {
  for (const auto& voice : Sounds().voices) {
    if (!voice->active) continue;
    const SoundAsset* sound = voice->Sound();
    if (sound != nullptr && sound->group_id == p_group) return false;
  }
  return true;
}

// A missing group gives 1, so its sounds play at their own level instead of falling silent.
float Audio_GroupGain(int32_t p_group) {
  AudioGroup* group = Sounds().groups.Find(p_group);
  return group != nullptr ? group->GetGain() : 1.0f;
}

}  // namespace audio
