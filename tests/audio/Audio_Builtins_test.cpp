// The sound built-ins through the script runtime, on the silent device: playing and controlling
// sounds, the play functions' optional arguments, emitters, the listener, groups, queues, buffer
// sounds, sync groups, and the facade's guard and result check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "runner/audio/Audio_Groups.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/builtins/Builtins.h"
#include "runner/data/Ds_Containers.h"
#include "runner/script/Script.h"
#include "tests/audio/Audio_Builtins_Fixture.h"
#include "tests/support/Asset_Lookup.h"
#include "tests/support/Temp_Folder.h"
#include "tools/wad/Wad_Sounds.h"

namespace audio {
namespace {

using host::testing_support::LogCapture;

// One frame in seconds. The fixture's clock steps in whole nanoseconds, 16666666 a frame, so 30
// frames come to 0.49999998 s. The position checks below allow two frames of slack, which covers
// this and the delay before a sound starts to mix.
constexpr double kFrame = 1.0 / 60.0;

// Follows one instance from start to end. The sound lasts 2 s and about 0.75 s of it is played, so
// it cannot end by itself and the event at the end has to come from the stop.
TEST_F(SoundBuiltinTest, ScriptsPlayPauseResumeAndStopASound) {
  const int32_t sound = AddSound("snd_ping", 2.0);
  const double handle = Real(Call("audio_play_sound", {SoundRef(sound), Num(10), Num(0)}));
  ASSERT_GE(handle, double(kFirstInstanceHandle));
  // The same query takes an instance handle or a sound reference. Handles start at
  // kFirstInstanceHandle, which is how the check above tells a real instance from a failure value.
  EXPECT_EQ(Real(Call("audio_is_playing", {Num(handle)})), 1.0);
  EXPECT_EQ(Real(Call("audio_is_playing", {SoundRef(sound)})), 1.0);

  Frames(30);
  const double played = Real(Call("audio_sound_get_track_position", {Num(handle)}));
  EXPECT_NEAR(played, 30 * kFrame, 2 * kFrame);

  // The clock goes on for 30 frames while the instance is paused. The position must stay where it
  // was, so the tolerance here is 1e-6 and not a matter of frames.
  Call("audio_pause_sound", {Num(handle)});
  EXPECT_EQ(Real(Call("audio_is_paused", {Num(handle)})), 1.0);
  Frames(30);
  EXPECT_NEAR(Real(Call("audio_sound_get_track_position", {Num(handle)})), played, 1e-6);

  Call("audio_resume_sound", {Num(handle)});
  Frames(15);
  // Counts on from the position before the pause: about 0.5 s plus 15 frames gives about 0.75 s.
  // If paused time were counted, the result would be about 1.25 s and fail.
  EXPECT_NEAR(Real(Call("audio_sound_get_track_position", {Num(handle)})), played + 15 * kFrame, 2 * kFrame);

  // The last argument is the fade time. With 0 the new gain holds at once, so it can be read back
  // below without a frame in between.
  Call("audio_sound_gain", {Num(handle), Num(0.25), Num(0)});
  Call("audio_sound_pitch", {Num(handle), Num(1.5)});
  EXPECT_FLOAT_EQ(float(Real(Call("audio_sound_get_gain", {Num(handle)}))), 0.25f);
  EXPECT_FLOAT_EQ(float(Real(Call("audio_sound_get_pitch", {Num(handle)}))), 1.5f);
  const script::RValue& asset = Call("audio_sound_get_asset", {Num(handle)});
  EXPECT_TRUE(script::IsKind(asset, script::ValueKind::Ref));
  // The low 32 bits of a reference's 64-bit value hold the index, and the casts cut off the rest
  // before the comparison with the sound's id.
  EXPECT_EQ(int32_t(uint32_t(asset.v64)), sound);
  EXPECT_EQ(Text(Call("audio_get_name", {Num(handle)})), "snd_ping");

  // Two frames pass before the instance is asked about, so the tick has had time to carry out the
  // stop and post its event.
  Call("audio_stop_sound", {Num(handle)});
  Frames(2);
  EXPECT_EQ(Real(Call("audio_is_playing", {Num(handle)})), 0.0);
  bool ended = false;
  // TakeEvents empties the queue, so it is called once and its events are searched. The loop
  // variable is not const because operator[] on a map may insert: a missing key reads as an empty
  // text and fails the comparison, where at() would throw.
  for (PostedEvent& event : TakeEvents())
    if (event.subtype == 80 && event.values["sound_id"] == std::to_string(int64_t(handle))) {
      ended = true;
      EXPECT_EQ(event.values["asset_id"], std::to_string(sound));
      EXPECT_EQ(event.values["was_stopped"], "1");
    }
  EXPECT_TRUE(ended) << "no \"Audio Playback Ended\" event for the stopped instance";
}

// How the optional gain, offset, pitch and listener mask of audio_play_sound are read.
TEST_F(SoundBuiltinTest, OptionalPlayArgumentsAreReadOnlyWhenOneToFourAreGiven) {
  // Four seconds, so that the 1 s offset used below lies well inside the sound.
  const int32_t sound = AddSound("snd_long", 4.0);
  struct Case {
    const char* what;
    std::vector<double> optional;  // after sound, priority, loop
    double gain;
    double position;  // the instance's start, in seconds
  };
  // Each row adds its values after the three required arguments, in the order gain, offset, pitch,
  // listener mask. In the last row five values are one too many, so even the gain of 0.5 is
  // ignored and the instance reads 1.0 from position 0.
  const Case cases[] = {
      {"a gain", {0.5}, 0.5, 0.0},
      {"a negative gain", {-2.0}, 0.0, 0.0},
      {"gain and offset", {1.0, 1.0}, 1.0, 1.0},
      {"offset -1: the sound's own start", {1.0, -1.0}, 1.0, 0.0},
      {"offset -0.5 becomes 0", {1.0, -0.5}, 1.0, 0.0},
      {"five optional arguments: none read", {0.5, 1.0, 1.0, 1.0, 1.0}, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    // The arguments differ in number from row to row, so they are gathered in a vector and passed
    // through CallWith. The list is built anew for each row, or values of the row before would be
    // left in it.
    std::vector<script::RValue> args = {SoundRef(sound), Num(10), Num(0)};
    for (double value : c.optional) args.push_back(Num(value));
    const double handle = Real(CallWith(nullptr, nullptr, "audio_play_sound", args));
    ASSERT_GE(handle, double(kFirstInstanceHandle)) << c.what;
    EXPECT_NEAR(Real(Call("audio_sound_get_gain", {Num(handle)})), c.gain, 1e-6) << c.what;
    // No frame has passed since the play call, so the position read here is still the start offset
    // itself, and a tolerance of a millisecond is enough.
    EXPECT_NEAR(Real(Call("audio_sound_get_track_position", {Num(handle)})), c.position, 1e-3) << c.what;
    Call("audio_stop_sound", {Num(handle)});
  }
  // Gain 1 and offset -1 stand for the ordinary start, which leaves the pitch of 0 as the one
  // unusual value. The frame that follows mixes with that pitch, so the instance has to survive a
  // tick and not just the call.
  const double low =
      Real(Call("audio_play_sound", {SoundRef(sound), Num(1), Num(0), Num(1), Num(-1), Num(0)}));
  ASSERT_GE(low, double(kFirstInstanceHandle)) << "a pitch of 0 still plays, at the smallest pitch";
  Frames(1);
  EXPECT_EQ(Real(Call("audio_is_playing", {Num(low)})), 1.0);
  // Undefined values hold the places of gain, offset and pitch so that the mask can be given as
  // the fourth optional argument. A mask of 6 is binary 110, which is easy to tell from a mask
  // with a single bit set.
  const double masked = Real(Call(
      "audio_play_sound", {SoundRef(sound), Num(1), Num(0), Undefined(), Undefined(), Undefined(), Num(6)}));
  EXPECT_EQ(script::RValueToInt32(Call("audio_sound_get_listener_mask", {Num(masked)})), 6);
  EXPECT_NEAR(Real(Call("audio_sound_get_gain", {Num(masked)})), 1.0, 1e-6) << "undefined keeps the default";
}

// Raised runs the call and gives back the text of the error it raised. The expected texts are
// compared whole, so a change of wording in a built-in has to be made here too.
TEST_F(SoundBuiltinTest, PlayFunctionsRefuseTooFewArgumentsAndExtWantsAStruct) {
  const int32_t sound = AddSound("snd_short", 0.5);
  EXPECT_EQ(Raised([&] {
              Call("audio_play_sound", {SoundRef(sound), Num(1)});
            }),
            "audio_play_sound requires at least 3 arguments");
  EXPECT_EQ(Raised([&] {
              Call("audio_play_sound_at", {SoundRef(sound), Num(1)});
            }),
            "audio_play_sound_at requires at least 9 arguments");
  EXPECT_EQ(Raised([&] {
              Call("audio_play_sound_on", {Num(0), SoundRef(sound)});
            }),
            "audio_play_sound_on requires at least 4 arguments");
  // A plain number is given where the struct belongs. The message starts with "Error: ", unlike
  // the argument count messages above.
  EXPECT_EQ(Raised([&] { Call("audio_play_sound_ext", {Num(3)}); }),
            "Error: audio_play_sound_ext -> argument must be a struct");
  // Asks by the sound and not by a handle, since the refused calls gave none. This shows that no
  // refused call left an instance behind.
  EXPECT_EQ(Real(Call("audio_is_playing", {SoundRef(sound)})), 0.0);
}

// The struct names an emitter as well as a position. The emitter's listener mask of 5 serves as
// the marker: an instance that reports 5 took it from the emitter, because the struct itself holds
// no mask.
TEST_F(SoundBuiltinTest, PlaySoundExtReadsItsStructAndPrefersTheEmitterToThePosition) {
  const int32_t sound = AddSound("snd_ext", 1.0);
  const int32_t emitter = script::RValueToInt32(Call("audio_emitter_create"));
  Call("audio_emitter_set_listener_mask", {Num(emitter), Num(5)});
  // Both structs come from the fixture's KeptStruct, and the position is a struct inside the
  // settings struct. It holds just an x, which does not matter as the emitter is chosen.
  script::VVObjectBase* settings = KeptStruct("settings");
  script::VVObjectBase* position = KeptStruct("position");
  position->SetMemberReal("x", 100.0);
  settings->SetMemberInt("sound", sound);
  settings->SetMemberReal("gain", 0.75);
  settings->SetMemberInt("emitter", emitter);
  settings->SetMemberObject("position", position);
  // Built-ins take script values, so the struct is wrapped in one before it is passed.
  script::RValue value;
  script::RValueInitObject(&value, settings);
  const double handle = Real(Call("audio_play_sound_ext", {value}));
  ASSERT_GE(handle, double(kFirstInstanceHandle));
  EXPECT_NEAR(Real(Call("audio_sound_get_gain", {Num(handle)})), 0.75, 1e-6);
  EXPECT_EQ(script::RValueToInt32(Call("audio_sound_get_listener_mask", {Num(handle)})), 5)
      << "played on the emitter, with its listener mask";
}

TEST_F(SoundBuiltinTest, EmittersKeepWhatScriptsSetAndPlaySounds) {
  const int32_t sound = AddSound("snd_engine", 1.0);
  // The id is held as a double because it goes back into the calls through Num. An int32_t fits a
  // double exactly, so nothing is lost on the way.
  const double emitter = script::RValueToInt32(Call("audio_emitter_create"));
  ASSERT_GE(emitter, 0.0);
  EXPECT_TRUE(script::RValueToBool(Call("audio_emitter_exists", {Num(emitter)})));
  // The three coordinates differ in size and sign, so a getter that mixed up its axes would be
  // noticed. The values set here can all be held exactly by a float, which allows plain equality
  // below.
  Call("audio_emitter_position", {Num(emitter), Num(10), Num(-20), Num(30)});
  Call("audio_emitter_velocity", {Num(emitter), Num(1), Num(2), Num(3)});
  Call("audio_emitter_gain", {Num(emitter), Num(0.5)});
  Call("audio_emitter_pitch", {Num(emitter), Num(2)});
  Call("audio_emitter_falloff", {Num(emitter), Num(10), Num(100), Num(1)});
  EXPECT_EQ(Real(Call("audio_emitter_get_x", {Num(emitter)})), 10.0);
  EXPECT_EQ(Real(Call("audio_emitter_get_y", {Num(emitter)})), -20.0);
  EXPECT_EQ(Real(Call("audio_emitter_get_z", {Num(emitter)})), 30.0);
  EXPECT_EQ(Real(Call("audio_emitter_get_vz", {Num(emitter)})), 3.0);
  EXPECT_EQ(Real(Call("audio_emitter_get_gain", {Num(emitter)})), 0.5);
  EXPECT_EQ(Real(Call("audio_emitter_get_pitch", {Num(emitter)})), 2.0);
  // The order is emitter, sound, loop, priority, unlike audio_play_sound, where the sound comes
  // first and the priority stands before the loop flag.
  const double handle = Real(Call("audio_play_sound_on", {Num(emitter), SoundRef(sound), Num(1), Num(5)}));
  ASSERT_GE(handle, double(kFirstInstanceHandle));
  Frames(3);
  EXPECT_EQ(Real(Call("audio_is_playing", {Num(handle)})), 1.0);
  // The emitter is freed while its looping sound still plays, so freeing has to cope with an
  // emitter in use.
  Call("audio_emitter_free", {Num(emitter)});
  EXPECT_FALSE(script::RValueToBool(Call("audio_emitter_exists", {Num(emitter)})));
}

TEST_F(SoundBuiltinTest, TheListenerAndTheEngineAnswerThroughMapsAndReals) {
  Call("audio_listener_position", {Num(4), Num(5), Num(6)});
  Call("audio_master_gain", {Num(0.5)});
  EXPECT_NEAR(Real(Call("audio_get_master_gain", {Num(0)})), 0.5, 1e-6);
  // The built-in answers with the index of a new map. The test does not free it, as the fixture's
  // TearDown destroys all data structures.
  const int32_t map = script::RValueToInt32(Call("audio_listener_get_data", {Num(0)}));
  data::CDS_Map* data_map = data::FindDsMapByIndex(map);
  ASSERT_NE(data_map, nullptr);
  script::RValue key;
  // The key is a script string that this test owns, so it is freed after the last lookup. The
  // entry is checked with ASSERT first because the next line reads through it.
  script::RValueInitStringCopy(&key, "y");
  ASSERT_NE(data_map->Find(key), nullptr);
  EXPECT_EQ(data_map->Find(key)->value.val, 5.0);
  script::RValueFree(&key);
  EXPECT_EQ(Real(Call("audio_get_listener_count")), 1.0);
  EXPECT_EQ(script::RValueToInt32(Call("audio_system")), 1);
  EXPECT_TRUE(script::RValueToBool(Call("audio_system_is_initialised")));
  // The two conversions are inverse: 20 * log10(0.5) is about -6.0206, and 10 to the power of
  // -6.0206 / 20 is about 0.5.
  EXPECT_NEAR(Real(Call("db_to_lin", {Num(-6.0206)})), 0.5, 1e-4);
  EXPECT_NEAR(Real(Call("lin_to_db", {Num(0.5)})), -6.0206, 1e-3);
}

// AddSound puts its sounds in group 0, which SetUp has created. The array lists them in the order
// they were added.
TEST_F(SoundBuiltinTest, GroupsAnswerForTheirSoundsAndGain) {
  const int32_t a = AddSound("snd_a", 0.5);
  const int32_t b = AddSound("snd_b", 0.5);
  const script::RValue& assets = Call("audio_group_get_assets", {Num(0)});
  ASSERT_EQ(script::ArrayLength(assets), 2);
  EXPECT_EQ(script::RValueToInt32(assets.pArray->m_elements[0]), a);
  EXPECT_EQ(script::RValueToInt32(assets.pArray->m_elements[1]), b);
  EXPECT_TRUE(script::RValueToBool(Call("audio_group_is_loaded", {Num(0)})));
  EXPECT_FALSE(script::RValueToBool(Call("audio_group_load", {Num(0)}))) << "group 0 never loads from a file";
  Call("audio_group_set_gain", {Num(0), Num(0.25), Num(0)});
  // A tick passes between setting the group's gain and reading it, even though the fade time is 0.
  Frames(1);
  EXPECT_NEAR(Real(Call("audio_group_get_gain", {Num(0)})), 0.25, 1e-6);
  // The sound is looped, so it would still play long after its 0.5 s. Silence after two frames can
  // then be put down to the group's stop.
  const double handle = Real(Call("audio_play_sound", {SoundRef(a), Num(1), Num(1)}));
  Call("audio_group_stop_all", {Num(0)});
  Frames(2);
  EXPECT_EQ(Real(Call("audio_is_playing", {Num(handle)})), 0.0);
}

// Group files beside the game: a group with a sound loads from its file and says so; a group
// without sounds refuses its file at once, keeps none of its bytes, says so, and stays unloaded.
TEST_F(SoundBuiltinTest, AGroupWithoutSoundsRefusesItsFileAndKeepsNoneOfIt) {
  ::testing_support::TempFolder folder;
  // Group files are looked up under the sandbox roots, so both roots are pointed at the temporary
  // folder, with the slash at the end.
  data::SetSandboxRoots((folder.Root() + "/").c_str(), (folder.Root() + "/").c_str());
  // The one sound of group 1 takes its samples from entry 0 of that group's file. Group 2 gets no
  // sound at all, which is the difference the test turns on.
  SoundAssetDesc desc;
  desc.name = "mus_deep";
  desc.group_id = 1;
  desc.data_index = 0;
  desc.duration = 2.0f;
  int32_t sound = -1, group = -1;
  ASSERT_EQ(VVAL_AudioCreate(&desc, &sound), AudioResult::Ok);
  ASSERT_EQ(VVAL_GroupCreate("audiogroup_music", &group), AudioResult::Ok);
  ASSERT_EQ(VVAL_GroupCreate("audiogroup_empty", &group), AudioResult::Ok);
  // Ids are given in order of creation: SetUp made 0, the music group took 1 and the empty group
  // 2. The file names below depend on these numbers.
  ASSERT_EQ(group, 2);
  // 96000 samples at 48000 Hz last 2 s, as the sound's description says, and take 192000 bytes.
  // Both groups get this same valid file, so a refusal cannot come from the file's content.
  const std::vector<uint8_t> file =
      wad::BuildAudioGroupFile({wad::WavImage(std::vector<int16_t>(96000, 5), 48000)});
  for (const char* name : {"audiogroup1.dat", "audiogroup2.dat"})
    folder.Write(name, std::string(file.begin(), file.end()));

  // Taken just before the load, as a base to compare with. The heap may grow by less than half the
  // file, about 96 kB: room for small things such as the posted event, but not for the file's
  // bytes.
  const uint64_t held = script::GetHeapCounters().held_bytes;
  EXPECT_FALSE(script::RValueToBool(Call("audio_group_load", {Num(2)})));
  EXPECT_LT(script::GetHeapCounters().held_bytes, held + file.size() / 2) << "the file's bytes were freed";
  EXPECT_FALSE(script::RValueToBool(Call("audio_group_is_loaded", {Num(2)})));
  EXPECT_FALSE(script::RValueToBool(Call("audio_group_load", {Num(2)}))) << "and it refuses again";

  EXPECT_TRUE(script::RValueToBool(Call("audio_group_load", {Num(1)})));
  // The load's thread ends, then the frame's tick that sees it done makes the group loaded.
  if (AudioGroup* group = Sounds().groups.Find(1)) group->JoinThread();
  Frames(1);
  EXPECT_TRUE(script::RValueToBool(Call("audio_group_is_loaded", {Num(1)})));
  Frames(1);
  // The groups' events in order, the default group's own at start-up left out.
  std::vector<std::string> said;
  // Events of other kinds have no group_id, so count comes first; at() would throw for them.
  for (const PostedEvent& event : TakeEvents())
    if (event.values.count("group_id") != 0 && event.values.at("group_id") != "0")
      said.push_back(event.values.at("type") + " " + event.values.at("group_id"));
  // Group 2 was refused twice, hence two failures. They come first because both refusals were made
  // before the load of group 1 was asked for.
  EXPECT_EQ(said, (std::vector<std::string>{"audiogroup_load_failed 2", "audiogroup_load_failed 2",
                                            "audiogroup_load 1"}));
  // Takes the roots off the temporary folder, which goes when this test's scope ends.
  data::SetSandboxRoots("", "");
}

// A buffer of p_frames signed 16-bit samples of p_value, of the fixed kind.
int32_t SampleBuffer(int32_t p_frames, int16_t p_value) {
  // The size is in bytes, two for each sample. The samples are written straight through Data(),
  // which does not tell the buffer how much is filled, so the used size is set by hand afterwards.
  const int32_t index = data::CreateBuffer(p_frames * 2, 0, 1);
  data::IBuffer* buffer = data::FindBufferByIndex(index);
  auto* samples = reinterpret_cast<int16_t*>(buffer->Data());
  for (int32_t i = 0; i < p_frames; ++i) samples[i] = p_value;
  buffer->SetUsedSize(p_frames * 2);
  return index;
}

// Each buffer holds 4800 samples, 9600 bytes, which last 0.1 s at 48 kHz. The queue's offsets and
// lengths are counted in bytes, not samples.
TEST_F(SoundBuiltinTest, AQueuePlaysItsBuffersAndReportsEachWhenItIsDone) {
  const int32_t first = SampleBuffer(4800, 1000);
  const int32_t second = SampleBuffer(4800, 2000);
  const double queue = script::RValueToInt32(Call("audio_create_play_queue", {Num(4), Num(48000), Num(0)}));
  ASSERT_GE(queue, 0.0);
  Call("audio_queue_sound", {Num(queue), Num(first), Num(0), Num(9600)});
  Call("audio_queue_sound", {Num(queue), Num(second), Num(0), Num(9600)});
  // While a part of a buffer is queued, the buffer's user count stays raised. It must be back at 0
  // once the part has been played and reported.
  EXPECT_EQ(data::FindBufferByIndex(first)->user_count.load(), 1) << "the queue holds the buffer";
  const double handle = Real(Call("audio_play_sound", {Num(queue), Num(1), Num(0)}));
  ASSERT_GE(handle, double(kFirstInstanceHandle));
  Frames(30);  // half a second: both tenths of a second are done
  std::vector<std::string> finished;
  // Subtype 74 is the queue's event. One is expected for each buffer, in the order they were
  // queued.
  for (PostedEvent& event : TakeEvents())
    if (event.subtype == 74) finished.push_back(event.values["buffer_id"]);
  EXPECT_EQ(finished, (std::vector<std::string>{std::to_string(first), std::to_string(second)}));
  EXPECT_EQ(data::FindBufferByIndex(first)->user_count.load(), 0);
  EXPECT_TRUE(script::RValueToBool(Call("audio_free_play_queue", {Num(queue)})));
}

// One buffer of 96000 bytes is queued twice, as its first and its second half. The queue is not
// played, so both parts are still waiting when it is freed, and each needs its own event and gives
// up its own hold on the buffer.
TEST_F(SoundBuiltinTest, FreeingAQueueReportsEveryBufferStillQueued) {
  const int32_t buffer = SampleBuffer(48000, 1000);
  const double queue = script::RValueToInt32(Call("audio_create_play_queue", {Num(4), Num(48000), Num(0)}));
  Call("audio_queue_sound", {Num(queue), Num(buffer), Num(0), Num(48000)});
  Call("audio_queue_sound", {Num(queue), Num(buffer), Num(48000), Num(48000)});
  EXPECT_TRUE(script::RValueToBool(Call("audio_free_play_queue", {Num(queue)})));
  int32_t shut_down = 0;
  for (PostedEvent& event : TakeEvents())
    if (event.subtype == 74 && event.values["queue_shutdown"] == "1") ++shut_down;
  EXPECT_EQ(shut_down, 2);
  EXPECT_EQ(data::FindBufferByIndex(buffer)->user_count.load(), 0);
}

// Each row breaks one rule and keeps to the others, so the message shows which check refused it.
// The arguments are buffer, format, rate, offset, length and channels.
TEST_F(SoundBuiltinTest, BufferSoundsAndQueuesCheckTheirBuffersFirst) {
  const int32_t grow = data::CreateBuffer(100, 1, 1);
  // Gives the growing buffer enough data, so that its kind is what gets it refused and not its
  // size.
  data::FindBufferByIndex(grow)->SetUsedSize(100);
  const int32_t fixed = SampleBuffer(50, 7);  // 100 bytes used
  struct Case {
    std::vector<double> args;
    const char* message;
  };
  // In the fifth row offset 10 and length 100 end at byte 110, past the 100 bytes in use. Some
  // messages end in a line break and others do not, and the comparison is exact.
  const Case cases[] = {
      {{999, 4, 44100, 0, 10, 0}, "audio_create_buffer_sound: invalid buffer id: 999\n"},
      {{double(grow), 4, 44100, 0, 10, 0},
       "audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n"},
      {{double(fixed), 2, 44100, 0, 10, 0},
       "audio_create_buffer_sound: unsupported format (use buffer_u8 or buffer_s16)\n"},
      {{double(fixed), 4, 96000, 0, 10, 0},
       "audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
      {{double(fixed), 4, 44100, 10, 100, 0},
       "audio_create_buffer_sound: not enough data in buffer to create sound with offset 10 length 100"},
      {{double(fixed), 4, 44100, 0, 0, 0}, "audio_create_buffer_sound: length must be greater than zero"},
  };
  for (const Case& c : cases) {
    std::vector<script::RValue> args;
    for (double value : c.args) args.push_back(Num(value));
    EXPECT_EQ(Raised([&] { CallWith(nullptr, nullptr, "audio_create_buffer_sound", args); }), c.message);
  }
  // The length of exactly 100 bytes is the largest that fits from offset 0, so this also shows
  // that the limit itself is allowed.
  const script::RValue& made =
      Call("audio_create_buffer_sound", {Num(fixed), Num(4), Num(44100), Num(0), Num(100), Num(0)});
  ASSERT_TRUE(script::IsKind(made, script::ValueKind::Ref));
  // The sound keeps a hold on the buffer, as a queue does, until it is freed.
  EXPECT_EQ(data::FindBufferByIndex(fixed)->user_count.load(), 1);
  EXPECT_TRUE(script::RValueToBool(Call("audio_free_buffer_sound", {made})));
  EXPECT_EQ(data::FindBufferByIndex(fixed)->user_count.load(), 0);
}

TEST_F(SoundBuiltinTest, ASyncGroupsTracksMoveTogether) {
  const int32_t drums = AddSound("snd_drums", 2.0);
  const int32_t bass = AddSound("snd_bass", 2.0);
  // The group is made with its loop flag set. Its tracks are added first and are started together
  // by one call.
  const double group = script::RValueToInt32(Call("audio_create_sync_group", {Num(1)}));
  ASSERT_GE(group, 0.0);
  Call("audio_play_in_sync_group", {Num(group), SoundRef(drums)});
  Call("audio_play_in_sync_group", {Num(group), SoundRef(bass)});
  Call("audio_start_sync_group", {Num(group)});
  Frames(20);
  EXPECT_TRUE(script::RValueToBool(Call("audio_sync_group_is_playing", {Num(group)})));
  Call("audio_pause_sync_group", {Num(group)});
  EXPECT_TRUE(script::RValueToBool(Call("audio_sync_group_is_paused", {Num(group)})));
  // The position is read after the pause and must not move during ten frames. After the resume it
  // goes on from there, by about 0.167 s for the next ten.
  const double paused_at = Real(Call("audio_sync_group_get_track_pos", {Num(group)}));
  Frames(10);
  EXPECT_NEAR(Real(Call("audio_sync_group_get_track_pos", {Num(group)})), paused_at, 1e-6);
  Call("audio_resume_sync_group", {Num(group)});
  Frames(10);
  EXPECT_NEAR(Real(Call("audio_sync_group_get_track_pos", {Num(group)})), paused_at + 10 * kFrame,
              2 * kFrame);
  Call("audio_stop_sync_group", {Num(group)});
  Call("audio_destroy_sync_group", {Num(group)});
}

// The facade's counting and debug operations, which no built-in calls: what they report on a
// running engine, and their defaults once it has shut down.
TEST_F(SoundBuiltinTest, CountingAndDebugOperationsReportTheLibrarysStateOrTheirDefaults) {
  const int32_t first = AddSound("snd_first", 1.0);
  const int32_t second = AddSound("snd_second", 1.0);
  // The list starts with eight entries, more than there are sounds, so the call has to shrink it
  // as well as overwrite it. Leftover sevens would fail the comparison.
  std::vector<int32_t> ids = {7, 7, 7, 7, 7, 7, 7, 7};
  Audio_SoundList(ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{first, second}));

  (void)Call("audio_emitter_create");
  (void)Call("audio_emitter_create");
  int32_t last = -1;
  int32_t size = -1;
  // The result counts the emitters in use, while size may be larger than that count, hence the
  // looser check on it.
  EXPECT_EQ(Audio_EngineGetNumEmitters(&last, &size), 2);
  EXPECT_GE(size, 2);

  // 4800 samples are 9600 bytes, so the two parts queued below are the two halves of the buffer.
  const int32_t buffer = SampleBuffer(4800, 1000);
  const int32_t queue = Audio_QueueCreate(kBufferFormatS16, 48000, 0, false);
  (void)Audio_QueueBuffer(queue, buffer, 0, 4800);
  (void)Audio_QueueBuffer(queue, buffer, 4800, 4800);
  EXPECT_EQ(Audio_QueueGetNumBuffers(queue), 2);

  (void)Real(Call("audio_play_sound", {SoundRef(first), Num(1), Num(0)}));
  Frames(2);
  const std::vector<SourceDebugInfo> sources = Audio_EngineGetDebugInfo();
  // A source may have no name, so the pointer is tested before a string is made from it; building
  // a std::string from null is undefined.
  const auto played = std::find_if(sources.begin(), sources.end(), [](const SourceDebugInfo& p_record) {
    return p_record.name != nullptr && std::string(p_record.name) == "snd_first";
  });
  // Stops the test here if the source was not found, since the next line reads through the
  // iterator.
  ASSERT_NE(played, sources.end()) << "the played sound's source among " << sources.size();
  EXPECT_TRUE(played->state == 1 || played->state == 2) << "waiting or playing, not " << played->state;

  Audio_EngineSetDebugMode(true);
  // The debug signal is taken from what the mixer produces, so frames are run after the mode is
  // switched on. A signal that was acquired is released again before the mode is switched off.
  Frames(2);
  const DebugSignal signal = Audio_EngineAcquireDebugSignal();
  EXPECT_GT(signal.frames, 0);
  EXPECT_GT(signal.channels, 0);
  Audio_EngineReleaseDebugSignal();
  Audio_EngineSetDebugMode(false);
  EXPECT_EQ(Audio_EngineAcquireDebugSignal().samples, nullptr) << "refused outside the debug mode";

  // Quit shuts the engine down but leaves its owner for TearDown to destroy. The log capture
  // starts afterwards, so it counts just the calls below.
  AudioSystem::Get()->Quit();
  LogCapture log;
  Audio_SoundList(ids);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(Audio_EngineGetNumEmitters(&last, &size), 0);
  EXPECT_EQ(last, -1) << "no index in use";
  EXPECT_EQ(size, 0);
  EXPECT_EQ(Audio_QueueGetNumBuffers(queue), 0);
  EXPECT_TRUE(Audio_EngineGetDebugInfo().empty());
  EXPECT_EQ(Audio_EngineAcquireDebugSignal().frames, 0);
  // One warning for each of the five refused calls: the sound list, the emitter count, the queue's
  // buffer count, the debug info and the debug signal.
  EXPECT_EQ(log.CountOf("Warning: Prevented call into an uninitialised vval from "), 5u);
}

// Sounds are assets that scripts find by name (asset_get_index and the tag built-ins), quietly
// for names that are no sound, and name by index.
TEST_F(SoundBuiltinTest, SoundsAreFoundByNameAmongTheAssets) {
  const int32_t first = AddSound("snd_first", 0.1);
  const int32_t second = AddSound("snd_second", 0.1);
  // Captures the log over the lookups, two of which miss on purpose. SND_FIRST misses because
  // names are matched with their case.
  LogCapture log;
  ::testing_support::ExpectAssetsFoundByName(
      script::AssetKind::Sound,
      {{"snd_first", first}, {"snd_second", second}, {"snd_third", -1}, {"SND_FIRST", -1}});
  EXPECT_STREQ(script::AssetGetName(second, int32_t(script::AssetKind::Sound)), "snd_second");
  // One past the last sound. An index out of range gives a null name, so callers have to test it.
  EXPECT_EQ(script::AssetGetName(second + 1, int32_t(script::AssetKind::Sound)), nullptr);
  EXPECT_EQ(log.Captured(), "") << "a name that is no sound is no error";
  // The asset list of the sound kind gives a reference to each sound.
  builtins::RegisterAssetIdBuiltins();
  // SetUp registers the sound built-ins, and asset_get_ids comes from another set, which is why
  // the line above has to run first.
  const script::RValue& listed = Call("asset_get_ids", {Num(int32_t(script::AssetKind::Sound))});
  ASSERT_TRUE(script::IsKind(listed, script::ValueKind::Array));
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < listed.pArray->m_length; ++i) {
    EXPECT_EQ(script::RefTag(listed.pArray->m_elements[i]), kRefTagSound) << i;
    ids.push_back(script::RefIndex(listed.pArray->m_elements[i]));
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{first, second}));
}

TEST_F(SoundBuiltinTest, WithoutAudioEveryBuiltInGivesItsDefaultSilently) {
  const int32_t sound = AddSound("snd_quiet", 0.5);
  // Replaces the running engine by one with audio switched off. The sound was added before, so its
  // reference is valid and the defaults below are not due to an unknown sound.
  StartEngine(true);
  LogCapture log;
  EXPECT_EQ(Real(Call("audio_play_sound", {SoundRef(sound), Num(1), Num(0)})), -1.0);
  EXPECT_EQ(Real(Call("audio_is_playing", {SoundRef(sound)})), 0.0);
  EXPECT_EQ(Real(Call("audio_sound_get_pitch", {SoundRef(sound)})), 1.0);
  EXPECT_EQ(Real(Call("audio_sound_length", {SoundRef(sound)})), -1.0);
  // A gain of 1 would convert to 0 dB. Minus infinity shows that the default is given and nothing
  // is computed.
  EXPECT_EQ(Real(Call("lin_to_db", {Num(1)})), -std::numeric_limits<double>::infinity());
  // With audio switched off the system still counts as initialised, so the guard's warning must
  // not appear. This sets it apart from an engine that was shut down.
  EXPECT_TRUE(script::RValueToBool(Call("audio_system_is_initialised")));
  EXPECT_EQ(log.Captured().find("Prevented call"), std::string::npos);
  Audio_PostSystemStatusEvent();
  const std::vector<PostedEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].subtype, 75);
  EXPECT_EQ(events[0].values.at("status"), "unavailable");
}

TEST_F(SoundBuiltinTest, ALiveWallpaperCountsNoRecorderAndRefusesRecordingByName) {
  // Audio itself is on here; just the wallpaper option differs from the usual start, so the
  // refusals come from that option.
  StartEngine(false, true);
  EXPECT_EQ(Real(Call("audio_get_recorder_count")), 0.0);
  for (const char* builtin : {"audio_get_recorder_info", "audio_start_recording", "audio_stop_recording"})
    EXPECT_EQ(Raised([&] { Call(builtin, {Num(0)}); }),
              std::string("Error :: ") + builtin + " invalid in a Live Wallpaper\n");
}

// The default is the same as with audio switched off, but here a warning is logged. It names the
// facade's function, Audio_SoundGetDuration, and not the built-in that the script called.
TEST_F(SoundBuiltinTest, AfterShutDownCallsAreRefusedWithTheirName) {
  AudioSystem::Get()->Quit();
  LogCapture log;
  EXPECT_EQ(Real(Call("audio_sound_length", {Num(0)})), -1.0);
  EXPECT_NE(
      log.Captured().find("Warning: Prevented call into an uninitialised vval from Audio_SoundGetDuration\n"),
      std::string::npos);
}

// No emitter has the id 1234, so the library refuses the call. Errors are raised at first; after
// audio_throw_on_error is given 0 the same call raises nothing and logs one line.
TEST_F(SoundBuiltinTest, LibraryRefusalsAreRaisedOrLoggedByTheThrowOnErrorSwitch) {
  EXPECT_NE(Raised([&] { Call("audio_emitter_gain", {Num(1234), Num(1)}); }), "");
  Call("audio_throw_on_error", {Num(0)});
  LogCapture log;
  EXPECT_EQ(Raised([&] { Call("audio_emitter_gain", {Num(1234), Num(1)}); }), "");
  // Counted before the query below, which is refused too and could add to the log.
  EXPECT_EQ(log.CountOf("Error: "), 1u);
  EXPECT_EQ(Real(Call("audio_emitter_get_pitch", {Num(1234)})), 1.0) << "the default of a refused query";
}

}  // namespace
}  // namespace audio
