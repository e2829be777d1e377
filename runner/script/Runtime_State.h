#pragma once
// Run-wide state that the script runtime reads and the room and host code write.

#include <cstdint>

namespace script {

// Pending room change: -1 none, -100 or -400 end the game, -200 restart, -300 load a saved
// game, 0 and above go to that room.
inline constexpr int32_t kNoRoomChange = -1;
inline constexpr int32_t kRoomChangeEndGame = -100;
inline constexpr int32_t kRoomChangeRestart = -200;
inline constexpr int32_t kRoomChangeLoadGame = -300;
inline constexpr int32_t kRoomChangeEndGameError = -400;

struct RunState {
  int32_t pending_room_change = kNoRoomChange;
  // When a method bound to a struct is called, the callee's other is the caller's self.
  bool method_call_other_is_self = true;
  // Set by the debugger's restart command until the restart is carried out: asking for the end
  // of the game does nothing meanwhile.
  bool game_end_held = false;
  // The runner's running flag (host::SetGameRunning writes both): dispose methods are called only
  // while it is set, so the collections of a game that is ending call none.
  bool game_running = false;
};

RunState& GetRunState();

}  // namespace script
