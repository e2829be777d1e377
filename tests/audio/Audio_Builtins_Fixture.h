#pragma once
// The sound built-ins on a running engine: the engine's owner on the silent device, driven by
// the test's clock and mixing in the tick, a script runtime with the sound built-ins registered,
// sounds of group 0 made from WAV images, and frames that move the clock on by 1/60 s and tick.

#include <map>
#include <string>
#include <vector>

#include "runner/audio/Audio.h"
#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "tests/audio/Audio_Playback_Fixture.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/Builtin_Call.h"

namespace audio {

// One posted asynchronous event: its subtype and the reals and texts of its map.
struct PostedEvent {
  int32_t subtype = 0;
  std::map<std::string, std::string> values;
};

class SoundBuiltinTest : public testing_support::BuiltinCallTest {
 protected:
  static constexpr int64_t kFrameNanoseconds = 1000000000 / 60;

  void SetUp() override {
    BuiltinCallTest::SetUp();
    s_clock = 0;
    int32_t group = -1;
    EXPECT_EQ(VVAL_GroupCreate("audiogroup_default", &group), AudioResult::Ok);  // loaded by the start
    StartEngine(false);
    RegisterSoundBuiltins();
  }
  void TearDown() override {
    AudioSystem::Destroy();
    data::DiscardAsyncEvents();
    data::DestroyAllDataStructures();
    data::FreeAllBuffers();
    BuiltinCallTest::TearDown();
  }

  // A new engine owner (the old one goes), started unless audio is switched off; p_wallpaper
  // runs it as a live wallpaper's.
  void StartEngine(bool p_no_audio, bool p_wallpaper = false) {
    AudioSystem::Destroy();
    AudioOptions options;
    options.no_audio = p_no_audio;
    options.wallpaper = p_wallpaper;
    options.silent_output = true;
    options.clock = &Clock;
    options.mix_in_tick = true;
    AudioSystem::Create(options).Init();
  }

  // A sound of group 0 lasting p_seconds at 48 kHz, every sample p_value, prepared; its id.
  int32_t AddSound(const std::string& p_name, double p_seconds, int16_t p_value = 8192) {
    return AddWavSound(m_images, p_name, p_seconds, p_value);
  }

  script::RValue SoundRef(int32_t p_id) {
    script::RValue value;
    script::RValueInitRef(&value, kRefTagSound, p_id);
    return value;
  }

  // Moves the clock on by p_count frames, ticking the engine after each.
  void Frames(int32_t p_count) {
    for (int32_t i = 0; i < p_count; ++i) {
      s_clock += kFrameNanoseconds;
      Audio_Tick();
    }
  }

  // The asynchronous events posted so far, in order; they are gone afterwards.
  static std::vector<PostedEvent> TakeEvents() {
    Events().clear();
    data::DispatchAsyncEvents(RecordEvent);
    return Events();
  }

  static int64_t Clock() { return s_clock; }

 private:
  static std::vector<PostedEvent>& Events() {
    static std::vector<PostedEvent> events;
    return events;
  }
  static void RecordEvent(int32_t p_subtype) {
    PostedEvent event{p_subtype, {}};
    if (data::CDS_Map* map = data::FindDsMapByIndex(data::AsyncLoadMap())) {
      for (const char* key : {"sound_id", "asset_id", "was_stopped", "queue_id", "buffer_id",
                              "queue_shutdown", "type", "group_id", "event_type", "status"}) {
        script::RValue name;
        script::RValueInitStringCopy(&name, key);
        if (data::DsMapEntry* entry = map->Find(name)) {
          const script::RValue& value = entry->value;
          event.values[key] = script::IsKind(value, script::ValueKind::String)
                                  ? value.pString->Text()
                                  : std::to_string(int64_t(value.val));
        }
        script::RValueFree(&name);
      }
    }
    Events().push_back(event);
  }

  static inline int64_t s_clock = 0;
  std::vector<std::vector<uint8_t>> m_images;
};

}  // namespace audio
