// The room and game built-ins: room changes by index, order or restart, the rooms before and
// after one in the order, the end and restart of the game, saved games, and the thread's sleep and the
// scheduler's resolution. Each converts its arguments and asks the game commands (Game_State.h)
// or the host through the world's services.
#include <algorithm>

#include "runner/host/Host.h"
#include "runner/script/Script.h"
#include "runner/world/Game_Save.h"
#include "runner/world/Game_State.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Table.h"
#include "runner/world/World_Builtins.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

constexpr uint32_t kRoomRefTagRoom = script::AssetTag(script::AssetKind::Room);
constexpr int64_t kMicrosecondsPerMillisecond = 1000;
// The longest one call of sleep waits.
constexpr int64_t kLongestSleepMicroseconds = 3000000;

void SetRoomResult(RValue& r_result, int32_t p_room) {
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, kRoomRefTagRoom, p_room);
}

// A room given as a room reference (checked against the room table) or as a plain index.
int32_t RoomArgument(RValue* p_args, int32_t p_index) {
  if (script::IsKind(p_args[p_index], script::ValueKind::Ref))
    return script::ArgumentToRefIndexInRange(p_args, p_index, kRoomRefTagRoom, RoomCount(), nullptr, false,
                                             false);
  return script::ArgumentToInt32(p_args, p_index);
}

void RoomGotoBuiltin(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  RoomGoto(RoomArgument(p_args, 0));
}
void RoomGotoNextBuiltin(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {
  RoomGotoNext();
}
void RoomGotoPreviousBuiltin(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {
  RoomGotoPrevious();
}
void RoomRestart(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {
  RoomGoto(CurrentRoomIndex());
}

// The room after p_room in the order; -1 for a room that does not exist or is the last.
void RoomNext(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const int32_t room = RoomArgument(p_args, 0);
  SetRoomResult(r_result, RoomExists(room) && room != RoomOrderLast() ? RoomOrderNext(room) : -1);
}

void RoomPrevious(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const int32_t room = RoomArgument(p_args, 0);
  SetRoomResult(r_result, RoomExists(room) && room != RoomOrderFirst() ? RoomOrderPrevious(room) : -1);
}

void GameEndBuiltin(RValue&, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  if (p_argc >= 1) {
    const int32_t code = script::ArgumentToInt32(p_args, 0);
    GameEnd(&code);
  } else {
    GameEnd(nullptr);
  }
}

void GameRestart(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {
  GameRestartRequest();
}

void GameSave(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  (void)GameSaveToFile(script::ArgumentToString(p_args, 0));
}
void GameLoad(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  (void)GameLoadFromFile(script::ArgumentToString(p_args, 0));
}
void GameSaveBuffer(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  (void)GameSaveToBuffer(script::ArgumentToInt32(p_args, 0));
}
void GameLoadBuffer(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  (void)GameLoadFromBuffer(script::ArgumentToInt32(p_args, 0));
}

// One wait of at most three seconds; nothing for 0 or less.
void Sleep(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const int64_t milliseconds = script::ArgumentToInt32(p_args, 0);
  if (milliseconds <= 0) return;
  host::PreciseSleep(std::min(milliseconds * kMicrosecondsPerMillisecond, kLongestSleepMicroseconds), false);
}

void SchedulerResolutionSet(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const int32_t milliseconds = script::ArgumentToInt32(p_args, 0);
  host::SetSchedulerResolution(milliseconds);
}

void SchedulerResolutionGet(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  script::RValueSetReal(&r_result, host::GetSchedulerResolution());
}

}  // namespace

std::span<const WorldBuiltinRow> RoomBuiltins() {
  static constexpr WorldBuiltinRow kRows[] = {
      {"room_goto", 1, RoomGotoBuiltin},
      {"room_goto_previous", 0, RoomGotoPreviousBuiltin},
      {"room_goto_next", 0, RoomGotoNextBuiltin},
      {"room_previous", 1, RoomPrevious},
      {"room_next", 1, RoomNext},
      {"room_restart", 0, RoomRestart},
      {"game_end", -1, GameEndBuiltin},
      {"game_restart", 0, GameRestart},
      {"game_load", 1, GameLoad},
      {"game_save", 1, GameSave},
      {"game_save_buffer", 1, GameSaveBuffer},
      {"game_load_buffer", 1, GameLoadBuffer},
      {"sleep", 1, Sleep},
      {"scheduler_resolution_set", 1, SchedulerResolutionSet},
      {"scheduler_resolution_get", 0, SchedulerResolutionGet},
  };
  return kRows;
}

}  // namespace world
