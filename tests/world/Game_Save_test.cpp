// Saved games: a game saved and read back into a fresh world matches instance for instance
// (positions, variables, alarms, paths, layers, the deactivated ones and the game
// state); a saved game cut short anywhere, or of another game, is refused and changes nothing.

#include "runner/world/Game_Save.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World_Builtins.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Temp_Folder.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

using script::RValue;
using testing_support::kKeeper;
using testing_support::kMover;
using testing_support::kPlain;

constexpr int32_t kCutEvery = 97;

// A saved game begins with its tag and the id of the game that wrote it, 32 bits each.
constexpr size_t kGameIdAt = 4;

class GameSaveTest : public ::testing_support::BuiltinCallTestOn<testing_support::RoomTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterGameFunctions();
    // The game's globals: their names are known to both worlds, in the same order.
    m_score_slot = script::VariableSlotFromName("g_treasure");
    m_name_slot = script::VariableSlotFromName("g_diver");
    for (const char* name : {"hp", "title", "bag"}) (void)script::VariableSlotFromName(name);
  }
  void TearDown() override {
    FreeLiveRooms();
    BuiltinCallTestOn::TearDown();
  }

  void SetGlobal(int32_t p_slot, const RValue& p_value) {
    RValue value = p_value;
    m_global->SetMemberRValue(script::VariableNameFromSlot(p_slot), &value);
  }
  static void SetVariable(CInstance* p_instance, const char* p_name, const RValue& p_value) {
    script::GcContextScope context(p_instance);
    script::RValueAssign(p_instance->GetOrCreateMapVariable(script::VariableSlotFromName(p_name)), &p_value);
  }

  // Everything the test compares of a value: numbers and texts as text, arrays element by element.
  static std::string ValueText(const RValue& p_value) {
    if (script::IsKind(p_value, script::ValueKind::String))
      return std::string("'") + script::StringText(p_value) + "'";
    if (script::IsKind(p_value, script::ValueKind::Array)) {
      std::string text = "[";
      for (int32_t i = 0; i < script::ArrayLength(p_value); ++i)
        text += ValueText(*script::ArrayElementAt(const_cast<RValue*>(&p_value), i)) + ",";
      return text + "]";
    }
    return std::to_string(script::RValueToReal(p_value));
  }

  // The running game as text: the current room, each instance of its active and deactivated
  // lists with its fields and variables, the score and the globals.
  std::string GameText() {
    std::string text =
        "room " + std::to_string(CurrentRoomIndex()) + " score " + std::to_string(GetGameState().score);
    const CRoom* room = CurrentRoom();
    if (!room) return text;
    for (const RoomInstanceList* list : {&room->active, &room->deactivated}) {
      text += "\n--";
      for (CInstance* instance = list->first; instance; instance = instance->room_list_next) {
        text += "\n#" + std::to_string(instance->id) + " object " + std::to_string(instance->object_index) +
                " at " + std::to_string(instance->x) + "," + std::to_string(instance->y) + " speed " +
                std::to_string(instance->speed) + " layer " + std::to_string(instance->layer) + " depth " +
                std::to_string(instance->depth) + " alarms";
        for (int32_t alarm : instance->alarm) text += " " + std::to_string(alarm);
        if (const PathState* path = instance->path_state)
          text += " path " + std::to_string(path->path_index) + "@" + std::to_string(path->path_position) +
                  "x" + std::to_string(path->path_speed) + " end " + std::to_string(path->path_endaction);
        std::map<std::string, std::string> variables;
        if (instance->Variables())
          instance->Variables()->ForEach([&](int32_t p_slot, RValue*& p_cell) {
            variables[script::VariableNameFromSlot(p_slot)] = ValueText(*p_cell);
          });
        for (const auto& [name, value] : variables) text += " " + name + "=" + value;
      }
    }
    for (int32_t slot : {m_score_slot, m_name_slot}) {
      const RValue* value = m_global->FindVariable(slot);
      text += "\nglobal " + std::to_string(slot) + "=" + (value ? ValueText(*value) : "none");
    }
    return text;
  }

  // Room 0 started, then changed in every way a save keeps.
  void PlayAWhile() {
    ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
    m_path = PathAdd();
    PathGet(m_path)->AddPoint(0, 0, 100);
    PathGet(m_path)->AddPoint(64, 0, 100);
    CInstance* plain = FindInstanceById(100001);
    ASSERT_NE(plain, nullptr);
    plain->SetPosition(40, 52);
    plain->alarm[2] = 17;
    plain->StartPath(m_path, 2, 1, 0, false, 1);
    SetVariable(plain, "hp", Num(42));
    SetVariable(plain, "title", Str("pearl diver"));
    SetVariable(plain, "bag", Numbers({1, 2, 3}));
    CInstance* made = CreateInstanceInRoom(kMover, 96, 8);
    ASSERT_NE(made, nullptr);
    made->speed = 3;
    SetVariable(made, "hp", Num(5));
    Call("instance_deactivate_object", {Num(kKeeper)});
    CurrentRoom()->SyncActiveLists();  // as the step's end moves it
    ASSERT_NE(CurrentRoom()->deactivated.count, 0) << "the keeper is deactivated";
    GetGameState().score = 1234;
    SetGlobal(m_score_slot, Num(88));
    SetGlobal(m_name_slot, Str("Nerissa"));
  }

  std::vector<uint8_t> Save() {
    data::Buffer_Standard buffer(256, data::BufferKind::Grow, 1);
    WriteSavedGame(buffer);
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.UsedSize());
  }
  static bool Load(const std::vector<uint8_t>& p_bytes, size_t p_size) {
    data::Buffer_Standard buffer(int32_t(p_size > 0 ? p_size : 1), data::BufferKind::Grow, 1);
    if (p_size > 0) (void)buffer.WriteBlock(p_bytes.data(), 1, int32_t(p_size));
    buffer.Seek(size_t(0));
    bool loaded = false;
    (void)script::testing_support::CapturedOutput([&] { loaded = ReadSavedGame(buffer); });
    return loaded;
  }

  static CInstance* CreateInstanceInRoom(int32_t p_object, float p_x, float p_y) {
    return InstanceCreateDepth(p_object, p_x, p_y, 0, nullptr, nullptr);
  }

  int32_t m_score_slot = -1;
  int32_t m_name_slot = -1;
  int32_t m_path = -1;
};

TEST_F(GameSaveTest, AGameReadIntoAFreshWorldMatchesInstanceForInstance) {
  PlayAWhile();
  const std::string played = GameText();
  const std::vector<uint8_t> saved = Save();
  EXPECT_EQ(GameText(), played) << "saving changes nothing";
  // The fixture's global struct declares no globals: those it made while playing come back all the same.

  // A fresh world of the same game, in another room and state.
  TearDown();
  SetUp();
  ASSERT_EQ(StartRoom(1, true), StepStatus::Continue);
  (void)PathAdd();
  SetGlobal(m_score_slot, Num(0));
  SetGlobal(m_name_slot, Num(0));
  ASSERT_NE(GameText(), played);

  ASSERT_TRUE(Load(saved, saved.size()));
  EXPECT_EQ(GameText(), played);
  CInstance* plain = FindInstanceById(100001);
  ASSERT_NE(plain, nullptr) << "the ids find the loaded instances";
  EXPECT_EQ(plain->object_index, kPlain);
  EXPECT_EQ(FindInstanceById(100003), nullptr) << "the fresh world's room is gone";
}

// A loaded layer that has a begin or end script gets the instance layer scripts run as, so that
// every draw pass runs its scripts from the first frame.
TEST_F(GameSaveTest, ALoadedLayerScriptMakesTheInstanceItRunsAs) {
  for (const bool begin : {true, false}) {
    SCOPED_TRACE(begin ? "begin script" : "end script");
    PlayAWhile();
    CLayer* layer = CurrentRoom()->layer_state.layers.first;
    ASSERT_NE(layer, nullptr);
    const int32_t layer_id = layer->id;
    if (begin)
      layer->SetBeginScript(Num(3));
    else
      layer->SetEndScript(Num(3));
    const std::vector<uint8_t> saved = Save();
    TearDown();
    SetUp();
    ASSERT_EQ(StartRoom(1, true), StepStatus::Continue);
    DropLayerScriptInstance();
    ASSERT_TRUE(Load(saved, saved.size()));
    CLayer* loaded = CRoom::FindLayerById(CurrentRoom(), layer_id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(begin ? loaded->HasBeginScript() : loaded->HasEndScript());
    EXPECT_NE(LayerScriptInstance(), nullptr);
    TearDown();
    SetUp();
  }
}

TEST_F(GameSaveTest, ASaveCutShortAnywhereIsRefusedAndChangesNothing) {
  PlayAWhile();
  const std::vector<uint8_t> saved = Save();
  CInstance* plain = FindInstanceById(100001);
  plain->SetPosition(1, 1);
  SetVariable(plain, "hp", Num(-1));
  SetGlobal(m_score_slot, Num(-5));
  const std::string now = GameText();
  int32_t cuts = 0;
  for (size_t cut = 0; cut < saved.size(); cut += kCutEvery, ++cuts) {
    EXPECT_FALSE(Load(saved, cut)) << "cut at " << cut << " of " << saved.size();
    ASSERT_EQ(GameText(), now) << "cut at " << cut;
  }
  EXPECT_GT(cuts, 3) << "the saved game spans several cuts";
  ASSERT_TRUE(Load(saved, saved.size())) << "the whole save still loads";
  EXPECT_NE(GameText(), now);
}

TEST_F(GameSaveTest, AnotherGamesSaveOrOneWithoutItsTagIsRefused) {
  PlayAWhile();
  std::vector<uint8_t> saved = Save();
  SetGlobal(m_score_slot, Num(-5));
  const std::string now = GameText();
  std::vector<uint8_t> other_game = saved;
  other_game[kGameIdAt] ^= 0x01;
  EXPECT_FALSE(Load(other_game, other_game.size())) << "another game's id";
  EXPECT_EQ(GameText(), now);
  saved[0] ^= 0xFF;
  EXPECT_FALSE(Load(saved, saved.size())) << "no tag";
  EXPECT_EQ(GameText(), now);
}

TEST_F(GameSaveTest, TheBuiltinsQueueALoadThatTheFrameServes) {
  PlayAWhile();
  const int32_t buffer = data::CreateBuffer(256, int32_t(data::BufferKind::Grow), 1);
  ASSERT_GE(buffer, 0);
  Call("game_save_buffer", {Num(buffer)});
  const std::string played = GameText();
  FindInstanceById(100001)->SetPosition(3, 3);
  Call("game_load_buffer", {Num(buffer)});
  EXPECT_NE(GameText(), played) << "nothing changes before the frame serves the load";
  bool served = false;
  (void)script::testing_support::CapturedOutput([&] { served = ServeQueuedGameLoad(); });
  EXPECT_TRUE(served);
  EXPECT_EQ(GameText(), played);
  EXPECT_FALSE(ServeQueuedGameLoad()) << "a load is served once";
  const std::string output =
      script::testing_support::CapturedOutput([&] { Call("game_load", {Str("no_such.sav")}); });
  EXPECT_NE(output.find("Game load failed, no_such.sav not found"), std::string::npos) << output;
  EXPECT_FALSE(ServeQueuedGameLoad());
  data::FreeBufferByIndex(buffer);
}

// A saved game whose pending change asks for the named saved game, loaded from the file that is
// itself the one named: loading that file again unchanged would only bring the same request back,
// every frame, so it is refused. The file saved again since, another file named since, or a
// buffer's load of the same saved game (the named file then loads once) is loaded.
TEST_F(GameSaveTest, ALoadOfTheNamedFileThatWouldOnlyAskForItselfAgainIsRefused) {
  const ::testing_support::TempFolder folder;
  const std::string root = folder.Root() + "/";
  data::SetSandboxRoots(root.c_str(), root.c_str());
  PlayAWhile();
  script::RunState& run = script::GetRunState();
  const int32_t buffer = data::CreateBuffer(256, int32_t(data::BufferKind::Grow), 1);
  ASSERT_GE(buffer, 0);
  struct Case {
    const char* name;
    bool from_buffer;
    std::function<void()> after_the_load;
    bool loads;
  };
  const Case cases[] = {
      {"the same file, unchanged", false, {}, false},
      {"the same file, saved again", false,
       [] {
         GetGameState().score = 77;
         ASSERT_TRUE(GameSaveToFile("self.sav"));
       },
       true},
      {"another file named", false, [] { ASSERT_TRUE(GameSaveToFile("other.sav")); }, true},
      {"a buffer of the same saved game", true, {}, true},
  };
  for (const Case& test : cases) {
    GetGameState().score = 1234;
    run.pending_room_change = script::kRoomChangeLoadGame;
    ASSERT_TRUE(GameSaveToFile("self.sav")) << test.name;
    data::FindBufferByIndex(buffer)->Seek(size_t(0));
    ASSERT_TRUE(GameSaveToBuffer(buffer)) << test.name;
    run.pending_room_change = script::kNoRoomChange;
    ASSERT_TRUE(test.from_buffer ? GameLoadFromBuffer(buffer) : GameLoadFromFile("self.sav")) << test.name;
    (void)script::testing_support::CapturedOutput([] { (void)ServeQueuedGameLoad(); });
    ASSERT_EQ(run.pending_room_change, script::kRoomChangeLoadGame) << test.name;
    if (test.after_the_load) test.after_the_load();
    bool queued = false;
    const std::string output = script::testing_support::CapturedOutput([&] { queued = GameLoadNamedFile(); });
    bool served = false;
    (void)script::testing_support::CapturedOutput([&] { served = ServeQueuedGameLoad(); });
    EXPECT_EQ(queued, test.loads) << test.name << ": " << output;
    EXPECT_EQ(served, test.loads) << test.name;
    if (test.loads)
      EXPECT_EQ(output.find("WARNING"), std::string::npos) << test.name << ": " << output;
    else
      EXPECT_NE(output.find("already loaded and unchanged"), std::string::npos)
          << test.name << ": " << output;
    run.pending_room_change = script::kNoRoomChange;
  }
  data::FreeBufferByIndex(buffer);
  data::SetSandboxRoots("", "");
}

}  // namespace
}  // namespace world
