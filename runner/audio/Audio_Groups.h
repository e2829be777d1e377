#pragma once
// Audio groups: the records of the game's groups of sounds (their state, the sounds they hold,
// their gain and the thread that prepares their sounds while they load), their manager, and the
// library's group interface (VVAL_Group*), whose calls return result codes as the rest of the
// playback interface does (Audio_Playback.h). The manager lives in the library's playback state.
//
// Invariants: a group's data block is the group file's, lent while the group is loaded; a group
// reaches Loaded only after its loading thread has been joined.
//
// Threads: the main thread; a group's loading thread prepares that group's sounds and raises its
// progress and loaded flag.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runner/audio/Audio_Fade.h"
#include "runner/audio/Audio_Library.h"
#include "runner/audio/Audio_Sound.h"

namespace audio {

// Audio group states and their log names.
enum class GroupState : int32_t {
  Unloaded = 0,
  Loading = 1,
  Loaded = 2,
  Unloading = 3,
};

class AudioGroup {
 public:
  AudioGroup(int32_t p_id, std::string p_name);
  // Joins the loading thread; the running fades forget the gain.
  ~AudioGroup();
  AudioGroup(const AudioGroup&) = delete;
  AudioGroup& operator=(const AudioGroup&) = delete;

  // Appends the sound; a loading or loaded group prepares it at once.
  void AddSound(SoundAsset* p_sound);
  // Logs the change; entering Loaded joins the loading thread and queues the id.
  void SetState(GroupState p_state);
  [[nodiscard]] float GetGain() const { return gain.GetValue(); }
  void JoinThread();

  GroupState state = GroupState::Unloaded;
  int32_t id;
  std::atomic<uint32_t> progress{0};
  bool thread_started = false;
  std::atomic<bool> loaded{false};
  const uint8_t* data = nullptr;  // the group file's block while loaded; not owned
  std::string name;
  void* thread = nullptr;
  std::vector<SoundAsset*> sounds;
  GainFade gain;
};

class AudioGroupManager {
 public:
  // A new group under the next id; none when the id is taken.
  AudioGroup* Create(const char* p_name);
  [[nodiscard]] AudioGroup* Find(int32_t p_id);
  [[nodiscard]] bool IsLoaded(int32_t p_id);
  [[nodiscard]] double GetProgress(int32_t p_id);
  bool Load(int32_t p_id, const uint8_t* p_data);
  bool Unload(int32_t p_id);
  void Tick();
  [[nodiscard]] int32_t PopLoaded();
  [[nodiscard]] const uint8_t* PopReleasedData();
  void PushLoaded(int32_t p_id) { m_loaded.push_back(p_id); }
  // Frees every group's buffers, hands back its data and empties the map.
  void Clear();
  [[nodiscard]] size_t Count() const { return m_groups.size(); }

 private:
  void Release(AudioGroup& r_group);

  std::map<int32_t, std::unique_ptr<AudioGroup>> m_groups;
  int32_t m_next_id = 0;
  std::deque<int32_t> m_loaded;
  std::deque<const uint8_t*> m_released;
};

// ---- The library's group interface -------------------------------------------------------------
[[nodiscard]] AudioResult VVAL_GroupCreate(const char* p_name, int32_t* out_group);
[[nodiscard]] AudioResult VVAL_GroupGetCount(int32_t* out_count);
[[nodiscard]] AudioResult VVAL_GroupGetName(int32_t p_group, const char** out_name);
[[nodiscard]] AudioResult VVAL_GroupGetState(int32_t p_group, int32_t* out_state);
[[nodiscard]] AudioResult VVAL_GroupGetLoadProgress(int32_t p_group, double* out_progress);
[[nodiscard]] AudioResult VVAL_GroupGetAssetCount(int32_t p_group, int32_t* out_count);
[[nodiscard]] AudioResult VVAL_GroupGetAssetIds(int32_t p_group, int32_t* out_ids);
[[nodiscard]] AudioResult VVAL_GroupGetGain(int32_t p_group, float* out_gain);
[[nodiscard]] AudioResult VVAL_GroupSetGain(int32_t p_group, float p_gain, int32_t p_milliseconds);
[[nodiscard]] AudioResult VVAL_GroupLoad(int32_t p_group, const uint8_t* p_data);
[[nodiscard]] AudioResult VVAL_GroupUnload(int32_t p_group);
[[nodiscard]] AudioResult VVAL_GroupGetLoadedEvent(int32_t* out_group);
[[nodiscard]] AudioResult VVAL_GroupGetFreedData(const uint8_t** out_data);
[[nodiscard]] AudioResult VVAL_GroupStopAll(int32_t p_group);
void Audio_PrepareGroup(int32_t p_group);
[[nodiscard]] bool Audio_GroupHasNoVoices(int32_t p_group);
[[nodiscard]] float Audio_GroupGain(int32_t p_group);

}  // namespace audio
