// The music of the demo's rooms in the real runner, headless on the virtual clock and checked
// through state dumps: the level manager rotates the room's biome's tracks (each demo track lasts
// two seconds), playing one once or twice, falling silent for a while and then taking the next
// track from a shuffled bag that never repeats the one just played; the island keeps its
// ambience playing beside the music; a dive plays its own biome's tracks.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app {
namespace {

using demo_run::Member;

// The music table's numbers of each room's tracks, and its silent entry.
const std::set<int> kIslandTracks{3, 4, 5};
const std::set<int> kShallowsTracks{8, 9, 10};
constexpr int kSilence = 0;

// One island run without input, dumped every kApart frames: how often a track plays and how long
// a silence lasts are drawn at random, so the run's phases are found in the dumps. A track and the
// silence after it take at most 2,260 frames (played twice, 400 frames played out, a silence of 420
// made 1,200 longer by the one-in-five chance), so kFrames takes in three tracks whatever is drawn;
// each phase lasts longer than kApart. The run first plays kLikelyFrames, enough for the draws of
// its seed (its third track begins near frame 3,240), and plays kFrames only when the third track
// has not begun by then.
constexpr int kApart = 40;
constexpr int kFrames = 4800;
constexpr int kLikelyFrames = 3400;

class DemoMusicTest : public demo_run::DemoRunTest {
 protected:
  // A finished tutorial: no opening scene takes over the island's music.
  void SetUp() override { WriteProgress(R"({"is_tutorial_finished": true})"); }
  json_object* Level() { return Object("o_level_setup"); }
  int Music() { return json_object_get_int(Global("current_music")); }
  int LastMusic() { return json_object_get_int(Member(Level(), "last_music")); }
  bool Flag(const char* p_name) { return json_object_get_boolean(Member(Level(), p_name)); }
  // The bag of tracks still to play, as the manager and the biome's record hold it.
  // The frames at which the island run's phases begin (multiples of kApart), each found in the
  // dumps after the one before; p_frames for a phase a run of p_frames frames does not reach.
  struct Phases {
    int played_out, first_silence, second_track, second_silence, third_track;
  };
  Phases FindPhases(int p_frames) {
    const auto find = [&](int p_from, const std::function<bool()>& p_test) {
      for (int frame = p_from; frame < p_frames; frame += kApart) {
        DumpAt(frame);
        if (p_test()) return frame;
      }
      return p_frames;
    };
    Phases phases{};
    phases.played_out = find(kApart, [&] { return Flag("do_music_goto_noone"); });
    phases.first_silence = find(phases.played_out, [&] { return Music() == kSilence; });
    phases.second_track = find(phases.first_silence, [&] { return Music() != kSilence; });
    phases.second_silence = find(phases.second_track, [&] { return Music() == kSilence; });
    phases.third_track = find(phases.second_silence, [&] { return Music() != kSilence; });
    return phases;
  }
  std::set<int> Bag() {
    json_object* bag = Member(Level(), "current_music_options");
    std::set<int> tracks;
    for (size_t i = 0; i < json_object_array_length(bag); ++i)
      tracks.insert(json_object_get_int(json_object_array_get_idx(bag, i)));
    EXPECT_EQ(json_object_array_length(bag), tracks.size()) << "no track twice in the bag";
    EXPECT_STREQ(demo_run::Plain(bag).c_str(),
                 demo_run::Plain(Member(Global("biome_info"), "current_music_options")).c_str())
        << "the bag lives in the biome's record too";
    return tracks;
  }
};

TEST_F(DemoMusicTest, TheIslandRotatesItsTracksThroughSilencesWithoutRepeatingOne) {
  int frames = 0;
  Phases phases{};
  for (const int run : {kLikelyFrames, kFrames}) {
    if (frames > 0) {
      // The longer run starts from the same save as the first.
      std::filesystem::remove_all(m_folder.Path("Tessarine"));
      SetUp();
    }
    frames = run;
    std::vector<std::string> options{"-room", "rm_main_island", "-seed", "5"};
    for (int frame = kApart; frame < frames; frame += kApart)
      options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
    ASSERT_NE(Play(frames, {}, options), nullptr);
    phases = FindPhases(frames);
    if (phases.third_track < frames) break;
  }

  DumpAt(kApart);
  const int first = Music();
  EXPECT_TRUE(kIslandTracks.count(first)) << first;
  EXPECT_EQ(LastMusic(), first);
  EXPECT_FALSE(Flag("update_music"));
  std::set<int> rest = kIslandTracks;
  rest.erase(first);
  EXPECT_EQ(Bag(), rest) << "the other two tracks wait in the bag";
  EXPECT_NE(json_object_get_int(Member(Level(), "ambience_sound")), -1) << "the island's ambience plays";

  ASSERT_LT(phases.played_out, frames) << "the first track plays out";
  DumpAt(phases.played_out);
  EXPECT_EQ(Music(), first) << "still fading out";
  EXPECT_TRUE(Flag("update_music")) << "silence comes next";

  ASSERT_LT(phases.first_silence, frames);
  DumpAt(phases.first_silence);
  EXPECT_TRUE(Flag("update_music")) << "the next track waits for the silence to pass";
  EXPECT_FALSE(Flag("do_music_goto_noone"));

  ASSERT_LT(phases.second_track, frames);
  DumpAt(phases.second_track);
  const int second = Music();
  EXPECT_TRUE(rest.count(second)) << second << " comes from the bag, never " << first << " again";
  EXPECT_FALSE(Flag("update_music"));
  rest.erase(second);
  EXPECT_EQ(Bag(), rest);

  ASSERT_LT(phases.second_silence, frames) << "the second track plays out into silence";

  ASSERT_LT(phases.third_track, frames) << "a third track";
  DumpAt(phases.third_track);
  const int third = Music();
  EXPECT_EQ(third, *rest.begin()) << "the last track of the bag";
  EXPECT_EQ(Bag().size(), 2u) << "the bag refilled with the two others";
  EXPECT_EQ(Bag().count(third), 0u);
}

TEST_F(DemoMusicTest, ADivePlaysItsOwnBiomesTracks) {
  ASSERT_NE(
      Play(120, {},
           {"-room", "rm_shallows_01", "-global", "ocean_biome=0", "-global", "ocean_depth=0", "-seed", "5"}),
      nullptr);
  EXPECT_TRUE(kShallowsTracks.count(Music())) << Music();
  EXPECT_EQ(LastMusic(), Music());
  EXPECT_EQ(json_object_get_int(Member(Level(), "ambience_sound")), -1)
      << "the ambience is the island's alone";
  std::set<int> rest = kShallowsTracks;
  rest.erase(Music());
  EXPECT_EQ(Bag(), rest);
}

}  // namespace
}  // namespace app
