// The session listener's events: the parameter struct kept alive for the scripts that read it
// after the event.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/rollback/Rollback_Owner.h"
#include "runner/script/Script_Host.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/Room_Fixture.h"

namespace rollback {
namespace {

using script::RValue;

// The runner's frame is the slot's stand-in, which does nothing at 60 frames a second.
class RollbackListenerTest : public ::testing_support::BuiltinCallTestOn<world::testing_support::RoomTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    // The player objects' layer, for the games the tests start.
    ASSERT_NE(world::CRoom::CreateLayer(world::CurrentRoom(), 0, "Instances", world::LayerKind::kRoom),
              nullptr);
    m_owner.emplace();
    RegisterRollbackBuiltins();
    RegisterRollbackVariables();
  }
  void TearDown() override {
    m_owner.reset();
    BuiltinCallTestOn::TearDown();
  }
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

  std::optional<RollbackSystem> m_owner;
};

// The state holds the event's struct where no script sees it; a collection between the event and
// a later read of rollback_event_param must leave it alone.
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
