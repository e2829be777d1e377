#pragma once
// The audio engine on the silent device for the game's tests: the demo's four audio groups, a
// one-second sound at every sound index the game names, and a clock that the test moves frame by
// frame (mixing after each). Made after the test's world is set up and before the game starts (its
// audio set-up then finds the engine and the groups), and gone after the world is torn down: an
// optional member of the fixture, emplaced in SetUp.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/assets/Asset_Manifest.h"
#include "runner/audio/Audio_Host.h"
#include "tests/audio/Audio_Playback_Fixture.h"

namespace game::testing_support {

class SilentAudio {
 public:
  static constexpr double kSoundSeconds = 1.0;
  static constexpr int64_t kFrameNanoseconds = 1000000000 / 60;

  SilentAudio() {
    s_clock = 0;
    for (const char* name :
         {"audiogroup_default", "audiogroup_effects", "audiogroup_music", "audiogroup_interface"}) {
      int32_t group = -1;
      EXPECT_EQ(audio::VVAL_GroupCreate(name, &group), audio::AudioResult::Ok);
    }
    audio::AudioOptions options;
    options.silent_output = true;
    options.clock = &Clock;
    options.mix_in_tick = true;
    audio::AudioSystem::Create(options).Init();
    // Every sound the game names, as the manifest counts them.
    for (size_t i = 0; i < game::assets::Sounds().size(); ++i)
      audio::AddWavSound(m_images, "snd_" + std::to_string(i), kSoundSeconds);
  }
  ~SilentAudio() { audio::AudioSystem::Destroy(); }
  SilentAudio(const SilentAudio&) = delete;
  SilentAudio& operator=(const SilentAudio&) = delete;

  // The engine's clock moved on by p_count frames, mixing after each.
  static void Frames(int32_t p_count) {
    for (int32_t i = 0; i < p_count; ++i) {
      s_clock += kFrameNanoseconds;
      audio::Audio_Tick();
    }
  }
  static int64_t Clock() { return s_clock; }

 private:
  static inline int64_t s_clock = 0;
  // The sounds' data, which the engine reads in place.
  std::vector<std::vector<uint8_t>> m_images;
};

}  // namespace game::testing_support
