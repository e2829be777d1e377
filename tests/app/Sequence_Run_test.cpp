// Sequences in the real runner (a runner carrying the sequence test game, Sequence_Game_Main.cpp)
// on a wad-built file: a room whose asset layer holds one sequence element of a looping sequence
// with three messages and a moment, whose step methods are the game's scripts.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/app/Runner_Process.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Layers.h"
#include "tools/wad/Wad_Sequences.h"
#include "tools/wad/Wad_Sprites.h"
#include "tools/wad/Wad_Textures.h"

namespace app {
namespace {

using testing_support::RunnerRun;

constexpr int32_t kRoomSpeed = 60;

wad::SequenceKeyframeDesc EventKeyframe(float p_frame, wad::SequenceKeyDesc p_key) {
  return {p_frame, 0, false, false, {std::move(p_key)}};
}

// One looping sequence of 60 frames at 30 frames a second: three messages at frame 1, a moment at
// frame 1.25, the step methods bound to the game's scripts by name.
wad::SequenceDesc Sequence() {
  wad::SequenceDesc sequence;
  sequence.name = "sq_watch";
  sequence.loop_mode = 1;
  sequence.length = 60;
  wad::SequenceKeyDesc messages;
  messages.texts = {"one", "two", "three"};
  sequence.messages.push_back(EventKeyframe(1, messages));
  wad::SequenceKeyDesc moment;
  moment.text = "scr_moment";
  sequence.moments.push_back(EventKeyframe(1.25f, moment));
  sequence.event_scripts = {{4, "scr_step_begin"}, {3, "scr_step"}, {5, "scr_step_end"}};
  return sequence;
}

// The settings, options and code list of a game of p_rooms rooms for the sequence test game's
// runner: the code names are its own, in its order.
void AddGameHead(wad::WadWriter& r_writer, const char* p_name, std::vector<uint32_t> p_rooms) {
  wad::Gen8Desc general;
  general.project_name = p_name;
  general.display_name = p_name;
  general.room_order = std::move(p_rooms);
  general.game_speed = kRoomSpeed;
  wad::AddGeneralSettings(r_writer, general);
  wad::AddOptions(r_writer, wad::OptionsDesc{});
  wad::AddCode(r_writer, {{"tsl_Object_o_watch_Step_1", {}, std::nullopt},
                          {"tsl_Object_o_watch_Step_0", {}, std::nullopt},
                          {"tsl_Object_o_watch_Step_2", {}, std::nullopt},
                          {"tsl_Object_o_watch_Other_76", {}, std::nullopt},
                          {"tsl_Script_scr_step_begin", {}, std::nullopt},
                          {"tsl_Script_scr_step", {}, std::nullopt},
                          {"tsl_Script_scr_step_end", {}, std::nullopt},
                          {"tsl_Script_scr_moment", {}, std::nullopt},
                          {"tsl_Object_o_mover_Step_0", {}, std::nullopt}});
}

wad::WadFile SequenceGame() {
  wad::WadWriter writer;
  AddGameHead(writer, "Sequence", {0});
  wad::AddScripts(writer, {wad::ScriptDesc{"scr_step_begin", 4}, wad::ScriptDesc{"scr_step", 5},
                           wad::ScriptDesc{"scr_step_end", 6}, wad::ScriptDesc{"scr_moment", 7}});
  wad::ObjectDesc watch;
  watch.name = "o_watch";
  watch.events = {{world::EventKind::Step, 1, 0},
                  {world::EventKind::Step, 0, 1},
                  {world::EventKind::Step, 2, 2},
                  {world::EventKind::Other, 76, 3}};
  wad::AddObjects(writer, {watch});
  wad::AddSequences(writer, {Sequence()});
  wad::RoomDesc room;
  room.name = "rm_watch";
  room.speed = kRoomSpeed;
  wad::RoomInstanceDesc instance;
  instance.object = 0;
  instance.id = 100001;
  room.instances = {instance};
  room.creation_order = {instance.id};
  wad::LayerDesc instances;
  instances.name = "Instances";
  instances.id = 1;
  instances.instances = {instance.id};
  wad::LayerDesc assets;
  assets.name = "Assets";
  assets.id = 2;
  assets.type = int32_t(wad::LayerDescType::kAssets);
  wad::LayerSequenceDesc element;
  element.sequence_index = 0;
  assets.sequences = std::vector<wad::LayerSequenceDesc>{element};
  room.layers = {instances, assets};
  wad::AddRooms(writer, {room});
  writer.AddStringTable();
  return writer.Finish();
}

// A 4 x 4 sprite of two frames on one page whose own frame sequence (two frames a second's
// sixtieth each, looping) holds the message "tick" at frame 0.5, and an o_watch drawn with it that
// hears broadcasts, in each of two rooms. With p_mover, an o_mover goes to the next room in its
// Step.
wad::WadFile SpriteMessageGame(bool p_mover) {
  wad::WadWriter writer;
  AddGameHead(writer, "SpriteMessages", {0, 1});
  std::string error;
  std::optional<wad::TexturePageDesc> page =
      wad::TexturePageFromPixels(std::vector<uint32_t>(8 * 4, 0xFFFFFFFFu), 8, 4, &error);
  EXPECT_TRUE(page) << error;
  std::vector<wad::TexturePageEntryDesc> entries;
  wad::SpriteDesc sprite;
  sprite.name = "spr_ticking";
  sprite.width = sprite.height = 4;
  sprite.bbox_right = sprite.bbox_bottom = 3;
  for (int16_t frame = 0; frame < 2; ++frame) {
    wad::TexturePageEntryDesc entry = wad::WholePageEntry(*page, 0);
    entry.x = int16_t(4 * frame);
    entry.width = entry.crop_width = entry.full_width = 4;
    entry.at = writer.NewLabel();
    sprite.frames.push_back(entry.at);
    entries.push_back(entry);
  }
  wad::SequenceDesc frames;
  frames.name = "spr_ticking";
  frames.loop_mode = 1;
  frames.playback_speed = 60;
  frames.length = 2;
  wad::SequenceTrackDesc images;
  images.type = "SpriteFramesTrack";
  for (int32_t image = 0; image < 2; ++image) {
    wad::SequenceKeyDesc key;
    key.words = {image};
    images.keyframes.push_back({float(image), 1, false, false, {key}});
  }
  frames.tracks = {images};
  wad::SequenceKeyDesc tick;
  tick.texts = {"tick"};
  frames.messages.push_back(EventKeyframe(0.5f, tick));
  sprite.frame_sequence = frames;
  wad::AddSprites(writer, {sprite});
  wad::AddTexturePages(writer, {*page});
  wad::AddTexturePageEntries(writer, entries);
  wad::ObjectDesc watch;
  watch.name = "o_watch";
  watch.sprite = 0;
  watch.events = {{world::EventKind::Other, 76, 3}};
  wad::ObjectDesc mover;
  mover.name = "o_mover";
  mover.events = {{world::EventKind::Step, 0, 8}};
  wad::AddObjects(writer, {watch, mover});
  wad::RoomDesc first;
  first.name = "rm_first";
  first.speed = kRoomSpeed;
  first.instances = {{.x = 0, .y = 0, .object = 0, .id = 100001}};
  if (p_mover) first.instances.push_back({.x = 0, .y = 0, .object = 1, .id = 100002});
  for (const wad::RoomInstanceDesc& instance : first.instances) first.creation_order.push_back(instance.id);
  wad::RoomDesc second;
  second.name = "rm_second";
  second.speed = kRoomSpeed;
  second.instances = {{.x = 0, .y = 0, .object = 0, .id = 100003}};
  second.creation_order = {100003};
  wad::AddRooms(writer, {first, second});
  writer.AddStringTable();
  return writer.Finish();
}

// The lines of p_output that start with one of p_words, in order.
std::vector<std::string> LinesWith(const std::string& p_output, const std::vector<std::string>& p_words) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < p_output.size()) {
    size_t end = p_output.find('\n', start);
    if (end == std::string::npos) end = p_output.size();
    const std::string line = p_output.substr(start, end - start);
    for (const std::string& word : p_words)
      if (line.starts_with(word)) {
        lines.push_back(line);
        break;
      }
    start = end + 1;
  }
  return lines;
}

TEST(SequenceRunTest, AnElementPlaysItsEventsInTheStepsOrderAndBroadcastsItsMessages) {
  ::testing_support::TempFolder temp;
  const wad::WadFile file = SequenceGame();
  ASSERT_TRUE(file.Ok()) << file.error;
  const std::string path = temp.Root() + "/data.win";
  ASSERT_TRUE(wad::WriteFileBytes(path, file.bytes));
  const RunnerRun run = testing_support::RunProgram(
      test_paths::kSequenceGame, {"-game", path, "-headless", "-frames", "3", "-virtualclock"},
      temp.Root() + "/output.txt");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The head moves half a frame a step. A keyframe at the head's new position is passed by the
  // step that starts there: the messages at 1 and the moment at 1.25 both in the third step, the
  // three broadcasts first (each with a map of its own, freed before the next is made), then the
  // moment, outside any broadcast.
  const std::vector<std::string> expected = {"sequence step_begin at 0.00", "object begin step",
                                             "sequence step at 0.50",       "object step",
                                             "sequence step_end at 0.50",   "object end step",
                                             "sequence step_begin at 0.50", "object begin step",
                                             "sequence step at 1.00",       "object step",
                                             "sequence step_end at 1.00",   "object end step",
                                             "sequence step_begin at 1.00", "object begin step",
                                             "object heard one in map 0",   "object heard two in map 0",
                                             "object heard three in map 0", "moment at 1.50 event_data -1",
                                             "sequence step at 1.50",       "object step",
                                             "sequence step_end at 1.50",   "object end step"};
  const std::vector<std::string> seen = LinesWith(run.output, {"sequence ", "object ", "moment "});
  ASSERT_EQ(seen.size(), expected.size()) << run.output;
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NE(seen[i].find(expected[i]), std::string::npos) << i << ": " << seen[i] << "\n" << run.output;
}

// A sprite's frame sequence queues its messages as the image animates, and they are broadcast after
// the Step events. A room change asked for in Step ends the step before that: the message does not
// reach the room it was queued in, and is kept for the next step's broadcast, in the new room, beside
// that room's own.
TEST(SequenceRunTest, SpriteMessagesAreBroadcastAfterStepUnlessARoomChangeIsPending) {
  for (const bool mover : {false, true}) {
    ::testing_support::TempFolder temp;
    const wad::WadFile file = SpriteMessageGame(mover);
    ASSERT_TRUE(file.Ok()) << file.error;
    const std::string path = temp.Root() + "/data.win";
    ASSERT_TRUE(wad::WriteFileBytes(path, file.bytes));
    const RunnerRun run = testing_support::RunProgram(
        test_paths::kSequenceGame,
        {"-game", path, "-headless", "-frames", mover ? "2" : "1", "-virtualclock"},
        temp.Root() + "/output.txt");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::vector<std::string> seen = LinesWith(run.output, {"object heard", "mover "});
    // With the mover, the second step runs in the second room: the tick kept from the first, then
    // the second room's own.
    const std::vector<std::string> expected =
        mover ? std::vector<std::string>{"mover goes to the next room", "object heard tick in map ",
                                         "object heard tick in map "}
              : std::vector<std::string>{"object heard tick in map "};
    ASSERT_EQ(seen.size(), expected.size()) << run.output;
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_NE(seen[i].find(expected[i]), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace app
