// The session listener's events: each type's console line, parameter members and effect on the
// rollback state, which types reach the scripts, and the parameter struct kept alive for the
// scripts that read it after the event; the state log's layout, compression both ways and the
// start's readiness.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/rollback/Rollback_Owner.h"
#include "runner/script/Script_Host.h"
#include "tests/rollback/Rollback_Owner_Fixture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/Room_Fixture.h"

namespace rollback {
namespace {

using script::RValue;

// The runner's frame is the slot's stand-in, which does nothing at 60 frames a second; the
// "Instances" layer is there for the player objects of the games the tests start.
class RollbackListenerTest : public testing_support::RollbackOwnerTest<NoRunnerFrame, true> {
 protected:
  // A two-player sync test past its first frame.
  void StartTwoPlayers() {
    Call("rollback_create_game", {Num(2)});
    RollbackFrame();
    ASSERT_TRUE(State().game_running);
  }
  static net::SessionEvent Event(int32_t p_code, int32_t p_player = 0, int32_t p_value = 0) {
    net::SessionEvent event;
    event.code = p_code;
    event.player = p_player;
    event.value = p_value;
    return event;
  }
  // What the listener printed for the event.
  static std::string Printed(const net::SessionEvent& p_event) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Parts().listener.OnEvent(p_event));
    return testing::internal::GetCapturedStdout();
  }
  static const RValue* Member(const char* p_name) {
    const RValue& param = State().event_param;
    return script::IsKind(param, script::ValueKind::Object) ? param.pObj->FindVariableByName(p_name)
                                                            : nullptr;
  }
};

// Writes p_text into the event record p_offset bytes after the start of its
// code.
void PutText(net::SessionEvent& r_event, size_t p_offset, const char* p_text) {
  std::memcpy(reinterpret_cast<char*>(&r_event) + p_offset, p_text, std::strlen(p_text) + 1);
}

TEST_F(RollbackListenerTest, EachEventsLineMembersAndEffect) {
  StartTwoPlayers();
  const auto with_total = [](int32_t p_count, int32_t p_total) {
    net::SessionEvent event = Event(1001, 1, p_count);
    std::memcpy(event.payload, &p_total, sizeof p_total);
    return event;
  };
  const auto with_reason = [](int32_t p_code, size_t p_offset, const char* p_text) {
    net::SessionEvent event = Event(p_code);
    PutText(event, p_offset, p_text);
    return event;
  };
  const auto chat = [](int32_t p_to) {
    net::SessionEvent event = Event(net::kEventChat, 1, p_to);
    PutText(event, offsetof(net::SessionEvent, payload), "hi there");
    return event;
  };
  struct Case {
    net::SessionEvent event;
    const char* line;
    std::vector<std::pair<const char*, double>> members;  // the parameter's numbers
    bool ends_game;
  };
  const std::vector<Case> cases = {
      {Event(1000, 1), "Connected to player 1.\n", {{"player_id", 1}}, false},
      {with_total(1, 4),
       "Synchronizing with player 1, progress: 25%\n",
       {{"player_id", 1}, {"count", 1}, {"total", 4}},
       false},
      {with_total(2, 4), "", {{"player_id", 1}, {"count", 2}, {"total", 4}}, false},
      {Event(1002, 1), "Synchronized with player 1.\n", {{"player_id", 1}}, false},
      {Event(1006, 1, 300),
       "Connection to player 1 interrupted, timeout: 300\n",
       {{"player_id", 1}, {"timeout", 300}},
       false},
      {Event(1007, 1), "Connection to player 1 resumed.\n", {{"player_id", 1}}, false},
      {chat(-1),
       "Received chat message from player 1 to everyone: \"hi there\".\n",
       {{"from", 1}, {"to", -1}},
       false},
      {chat(0), "Received chat message from player 1 to 0: \"hi there\".\n", {{"from", 1}, {"to", 0}}, false},
      {Event(1099, 1), "", {}, false},
      {Event(1008), "Game is full!\n", {}, true},
      {Event(1010), "Client version unsupported\n", {}, true},
      {with_reason(1011, 5, "too old"), "Unsupported protocol version. Error: too old\n", {}, true},
      {with_reason(1012, 4, "host left"), "The game has ended. Error: host left\n", {}, true},
      {Event(1015), "Latency too high, not allowed to join game.\n", {}, true},
  };
  for (const Case& c : cases) {
    State().game_ended = false;
    State().game_running = true;
    State().event_id = 0;
    EXPECT_EQ(Printed(c.event), c.line) << c.event.code;
    EXPECT_EQ(State().event_id, c.event.code)
        << "every type but the start and the time sync reaches the scripts";
    for (const auto& [name, number] : c.members) {
      const RValue* member = Member(name);
      ASSERT_NE(member, nullptr) << c.event.code << " " << name;
      EXPECT_EQ(member->val, number) << c.event.code << " " << name;
    }
    if (c.event.code == net::kEventChat) {
      EXPECT_EQ(std::string(script::StringText(*Member("message"))), "hi there");
    }
    if (c.members.empty()) {
      EXPECT_EQ(Member("player_id"), nullptr) << c.event.code;
    }
    EXPECT_EQ(State().game_ended, c.ends_game) << c.event.code;
    EXPECT_EQ(State().game_running, !c.ends_game) << c.event.code;
  }
  EXPECT_FALSE(State().session_active) << "the ended game leaves the session";
}

TEST_F(RollbackListenerTest, StatusesFollowTheConnection) {
  StartTwoPlayers();
  const std::pair<net::SessionEvent, const char*> steps[] = {
      {Event(1006, 1, 100), "INTERRUPTED"}, {Event(1007, 1), "RESUMED"}, {Event(1004, 1), "DISCONNECTED"}};
  for (const auto& [event, status] : steps) {
    EXPECT_TRUE(Parts().listener.OnEvent(event));
    EXPECT_EQ(State().player_info[1].status, status) << event.code;
    EXPECT_EQ(State().player_info[0].status, "JOINED") << "the other player is left alone";
  }
  EXPECT_EQ(Printed(Event(1004, 1)), "Disconnected from player 1.\n");
  EXPECT_EQ(Printed(Event(1006, 3, 5)), "Connection to player 3 interrupted, timeout: 5\n");
  EXPECT_EQ(State().player_info.count(3), 0u) << "no record is made for a player without one";
}

TEST_F(RollbackListenerTest, TheStartAndTheTimeSyncAreSilentForScripts) {
  Call("rollback_create_game", {Num(2)});
  State().event_id = 55;
  RollbackFrame();  // the sync test's backend raises the start from its poll
  ASSERT_TRUE(State().game_running);
  EXPECT_EQ(State().event_id, 0) << "only the start event of the frame ran";
  State().event_id = 55;
  EXPECT_EQ(Printed(Event(net::kEventRunning)), "Game is running! You are player 0.\n");
  EXPECT_EQ(Printed(Event(1005, 30)), "");
  EXPECT_EQ(State().event_id, 55);
  EXPECT_EQ(State().player_instances.count(1), 1u) << "a sync test runs every player here";
  State().wait_until = 0;
}

// The game information fixes the local player, the players and the start frame,
// and sizes the inputs for that many players.
TEST_F(RollbackListenerTest, GameInformationSetsThePlayers) {
  Call("rollback_create_game", {Num(1)});
  struct Case {
    int32_t start;
    bool late;
    int64_t frame;
  };
  for (const Case c : {Case{-1, false, 0}, Case{0, true, 0}, Case{42, true, 42}}) {
    State().late_join = false;
    State().current_frame = 7;
    net::SessionEvent event = Event(1009, 2, 3);
    std::memcpy(event.payload, &c.start, sizeof c.start);
    EXPECT_EQ(Printed(event), "Server says you are player 2 of total 3 players.\n");
    EXPECT_EQ(State().late_join, c.late) << c.start;
    EXPECT_EQ(State().current_frame, c.frame) << c.start;
    EXPECT_EQ(State().local_player_id, 2);
    EXPECT_EQ(State().num_players, 3);
    EXPECT_TRUE(State().game_info_received);
    EXPECT_EQ(Parts().inputs.PlayerCount(), 3);
    EXPECT_EQ(Parts().inputs.LastFrame().size(), size_t(3 * Parts().inputs.InputSize()));
    EXPECT_EQ(Member("num_players")->val, 3);
    EXPECT_EQ(Member("player_id")->val, 2);
  }
}

// A joined player's object needs its layer; with no player object defined none is needed.
TEST_F(RollbackListenerTest, AJoinedPlayerWithoutALayerIsAnErrorOnlyWhenAnObjectIsMadeOnIt) {
  StartTwoPlayers();
  State().player_layer_name = "Nowhere";
  const struct {
    int32_t object;
    const char* printed;
    const char* raised;
  } kCases[] = {
      {world::testing_support::kPlain, "Player 1 joined the game.\n",
       "Could not get the layer to create players. You should pass layer name to the "
       "rollback_define_player function or create Instances layer."},
      {-1,
       "Player 1 joined the game.\nCreating player object for player 1.\nIf player objects are created "
       "manually, make sure they are managed or multiplayer may not work correctly.\n",
       ""},
  };
  for (const auto& c : kCases) {
    State().player_object = c.object;
    testing::internal::CaptureStdout();
    const std::string raised = Raised([&] { (void)Parts().listener.OnEvent(Event(1016, 1)); });
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.substr(0, std::strlen(c.printed)), c.printed) << c.object;  // a shown error follows
    EXPECT_EQ(raised, c.raised) << c.object;
    script::GetRunState().pending_room_change = script::kNoRoomChange;  // a shown error ends the game
  }
}

// The state log: the summary names the frame, the room, the size and each instance, then every byte
// of the state as two hex digits and a space, 32 bytes a line, between two rules.
TEST_F(RollbackListenerTest, TheStateLogPrintsThirtyTwoBytesALine) {
  StartTwoPlayers();
  world::CInstance* ship = Spawn(world::testing_support::kPlain, 12, 34);
  ship->flags |= world::kInstanceManaged;
  std::vector<uint8_t> state, aux;
  ASSERT_TRUE(Parts().listener.SaveState(state, aux));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Parts().listener.LogState("ignored", state));
  const std::string printed = testing::internal::GetCapturedStdout();
  const std::string rule = "--------------------------\n";
  ASSERT_EQ(printed.rfind(rule + "** state summary **\ncurrent frame: ", 0), 0u) << printed;
  EXPECT_NE(printed.find("number of instances: 1\n- o_plain, x: 12.000000, y: 34.000000\n\n"),
            std::string::npos)
      << printed;
  const size_t size_at = printed.find("size: ");
  ASSERT_NE(size_at, std::string::npos);
  const size_t bytes = std::stoul(printed.substr(size_at + 6));
  ASSERT_GT(bytes, 64u);
  // The dump follows the random state's words and an empty line, and ends with the rule.
  const size_t words = printed.find("state: ");
  ASSERT_NE(words, std::string::npos);
  const size_t dump = printed.find("\n\n", words) + 2;
  ASSERT_TRUE(printed.ends_with("\n" + rule));
  std::vector<std::string> lines;
  for (size_t at = dump; at < printed.size() - rule.size() - 1;) {
    const size_t end = printed.find('\n', at);
    lines.push_back(printed.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), (bytes + 31) / 32) << printed;
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 32u * 3) << i;
  EXPECT_EQ(lines.back().size(), (bytes % 32 == 0 ? 32 : bytes % 32) * 3);
  for (const std::string& line : lines)
    for (size_t i = 0; i < line.size(); i += 3)
      EXPECT_EQ(line.substr(i, 3).find_first_not_of("0123456789abcdef"), 2u);
}

// A state compresses and decompresses back to its bytes; bytes that are no compressed block and
// an empty state give nothing.
TEST_F(RollbackListenerTest, StatesCompressAndDecompressBack) {
  StartTwoPlayers();
  world::CInstance* ship = Spawn(world::testing_support::kPlain, 5, 6);
  ship->flags |= world::kInstanceManaged;
  TSSessionListener& listener = Parts().listener;
  std::vector<uint8_t> state, aux, packed, unpacked;
  ASSERT_TRUE(listener.SaveState(state, aux));
  ASSERT_TRUE(listener.CompressState(state, packed));
  EXPECT_FALSE(packed.empty());
  EXPECT_NE(packed, state);
  ASSERT_TRUE(listener.DecompressState(packed, unpacked));
  EXPECT_EQ(unpacked, state);
  const std::vector<uint8_t> noise = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> out;
  EXPECT_FALSE(listener.DecompressState(noise, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(listener.CompressState({}, out));
  EXPECT_FALSE(listener.DecompressState({}, out));
}

// Before the game runs, every player with an instance entry needs information with an avatar
// sprite; a running game, or no players yet, may start.
TEST_F(RollbackListenerTest, ReadyToStartNeedsEachPlayersAvatar) {
  TSSessionListener& listener = Parts().listener;
  RollbackState& state = State();
  const struct {
    const char* label;
    bool running;
    bool entry;      // player 0 has an instance entry
    int32_t avatar;  // its information's avatar sprite; -2 for no information
    bool ready;
  } kCases[] = {{"running", true, true, -2, true},
                {"no players", false, false, -2, true},
                {"no information", false, true, -2, false},
                {"no avatar", false, true, -1, false}};
  for (const auto& c : kCases) {
    state.game_running = c.running;
    state.player_instances.clear();
    state.player_info.clear();
    if (c.entry) state.player_instances[0] = -1;
    if (c.avatar != -2) state.player_info[0].avatar_sprite = c.avatar;
    EXPECT_EQ(listener.ReadyToStart(), c.ready) << c.label;
  }
  state.game_running = false;
}

// The state holds the event's struct where no script sees it; a collection
// between the event and a later read of rollback_event_param must leave it
// alone.
TEST_F(RollbackListenerTest, TheEventParameterOutlivesACollection) {
  StartTwoPlayers();
  ASSERT_TRUE(Parts().listener.OnEvent(Event(1000, 1)));
  script::VVObjectBase* param = State().event_param.pObj;
  const int32_t slot = param->m_table_slot;
  script::GCRunCollection(0);
  script::GCWaitForThread();
  EXPECT_EQ(script::GCObjectAt(slot), param) << "the struct is still in the object table";
  EXPECT_EQ(Member("player_id")->val, 1);
}

}  // namespace
}  // namespace rollback
