/*
 * Holds the score, lives, health and captions in the world state and turns requests to change
 * room, restart or end the game into one number, pending_room_change. That number is a room index
 * or one of the script::kRoomChange constants, and there is one slot, so a later accepted request
 * replaces an earlier one. RoomGotoNext and RoomGotoPrevious find a neighbour in the room order
 * and pass it to RoomGoto. GameEnd records the exit code and leaves the rest to GameEndRequest,
 * which runs the game-end scripts before it asks for the end; two flags in the module keep those
 * scripts from starting themselves again.
 */
#include "runner/world/Game_State.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "runner/host/Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Table.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

using detail::GameStateModule;

constexpr int32_t kGameEventLogLevel = 2;  // the debugger's message log: game events

GameStateModule& Module() {
  return World::State().game;
}

// Gives a reference to the stored value, so callers assign or free it in place.
script::RValue& CaptionValue(Caption p_which) {
  GameStateVariables& state = Module().variables;
  switch (p_which) {
    case Caption::Score:
      return state.caption_score;
    case Caption::Lives:
      return state.caption_lives;
    case Caption::Health:
      return state.caption_health;
  }
  return state.caption_score;
}

// A pending restart does not count as ending, so RoomGoto can still replace it.
bool GameIsEnding() {
  const int32_t pending = script::GetRunState().pending_room_change;
  return pending == script::kRoomChangeEndGame || pending == script::kRoomChangeEndGameError;
}

// The game ends whether or not a script catches the error that says why.
void EndGameWithError(const char* p_message) {
  // Set before the report, since a caught error may leave this function without coming back to it.
  script::GetRunState().pending_room_change = script::kRoomChangeEndGameError;
  script::ReportRuntimeError("%s", p_message);
}

// Marks the game-end scripts as running for a scope.
class EndScriptsRunning {
 public:
  explicit EndScriptsRunning(GameStateModule& r_module) : m_module(r_module) {
    m_module.end_scripts_running = true;
  }
  // Being in a destructor, this also clears the flag when a script leaves the scope by an
  // exception. It sets false rather than an earlier value, so scopes must not nest.
  ~EndScriptsRunning() { m_module.end_scripts_running = false; }
  EndScriptsRunning(const EndScriptsRunning&) = delete;
  EndScriptsRunning& operator=(const EndScriptsRunning&) = delete;

 private:
  GameStateModule& m_module;
};

// Resets every variable but the captions.
void ResetScalars(GameStateVariables& r_state) {
  r_state.score = 0;
  // Not above 0, so a first assignment of 0 does not count as losing the last life.
  r_state.lives = -1;
  r_state.health = 100;
  r_state.show_score = true;
  r_state.show_score_set = false;
  r_state.show_lives = false;
  r_state.show_health = false;
  r_state.transition_kind = 0;
  r_state.cursor_sprite = -1;
  r_state.view_current = 0;
  r_state.draw = RoomDrawState{};
}

}  // namespace

GameStateVariables& GetGameState() {
  return Module().variables;
}

void InitGameStateVariables() {
  GameStateModule& module = Module();
  ResetScalars(module.variables);
  script::RValueSetStringCopy(&module.variables.caption_score, "Score: '");
  script::RValueSetStringCopy(&module.variables.caption_lives, "Lives: ");
  script::RValueSetStringCopy(&module.variables.caption_health, "Health: ");
  // Lets the game-end scripts run again; their list and the exit code are left as they are.
  module.end_scripts_done = false;
}

void FreeGameStateVariables() {
  GameStateModule& module = Module();
  for (Caption which : {Caption::Score, Caption::Lives, Caption::Health}) {
    script::RValueFree(&CaptionValue(which));
    // A freed caption is made undefined so that a later GetCaption or SetCaption does not touch
    // the released string.
    script::RValueInitUndefined(&CaptionValue(which));
  }
  ResetScalars(module.variables);
  script::GCCollectAll();
}

void SetLives(double p_value) {
  GameStateVariables& state = Module().variables;
  const int32_t old = state.lives;
  // Stored before the event, so its handlers read the new value. Only the crossing counts: from 1,
  // a value of 0.5 rounds to 0 and raises the event, while going from 0 to -1 does not.
  state.lives = script::TruncateToInt32(std::nearbyint(p_value));
  if (old > 0 && state.lives < 1) PerformEventAllInstances(EventKind::Other, kOtherNoMoreLives);
}

void SetHealth(double p_value) {
  GameStateVariables& state = Module().variables;
  const double old = state.health;
  // Not rounded, unlike lives: falling from 1 to 0.4 raises nothing, and a further fall to 0 does.
  state.health = p_value;
  if (old > 0 && p_value <= 0) PerformEventAllInstances(EventKind::Other, kOtherNoMoreHealth);
}

void GetCaption(Caption p_which, script::RValue* r_out) {
  script::RValueAssign(r_out, &CaptionValue(p_which));
}

void SetCaption(Caption p_which, const script::RValue& p_value) {
  if (script::IsKind(p_value, script::ValueKind::String))
    script::RValueAssign(&CaptionValue(p_which), &p_value);
}

// ---------------------------------------------------------------------------------------------
// Room and game commands
// ---------------------------------------------------------------------------------------------

void RoomGoto(int32_t p_index) {
  // Tested first, so a refused request leaves both the pending change and the transition kind
  // alone.
  if (GameIsEnding()) {
    platform::DebugConsole().OutputError("Unable to change room when exiting the game\n");
    return;
  }
  Module().variables.transition_kind = 0;
  if (RoomExists(p_index)) {
    script::GetRunState().pending_room_change = p_index;
    return;
  }
  // Large enough: 24 characters of text, at most 11 for the number and the terminator make 36.
  char message[64];
  std::snprintf(message, sizeof message, "Unexisting room number: %d", p_index);
  EndGameWithError(message);
}

void RoomGotoNext() {
  const int32_t current = CurrentRoomIndex();
  // The last room is ruled out first, so RoomOrderNext is not asked for a room beyond the end.
  if (current != RoomOrderLast())
    RoomGoto(RoomOrderNext(current));
  else
    EndGameWithError("Moving to next room after the last room.");
}

void RoomGotoPrevious() {
  const int32_t current = CurrentRoomIndex();
  if (current != RoomOrderFirst())
    RoomGoto(RoomOrderPrevious(current));
  else
    EndGameWithError("Moving to previous room before the first room.");
}

void GameRestartRequest() {
  script::GetRunState().pending_room_change = script::kRoomChangeRestart;
  platform::DebugMessageLogAdd(kGameEventLogLevel, "Game restarted");
}

void SetGameEndScripts(std::span<const int32_t> p_code_indices) {
  Module().end_scripts.assign(p_code_indices.begin(), p_code_indices.end());
}

void GameEndRequest() {
  if (script::GetRunState().game_end_held) return;  // the debugger's restart comes first
  GameStateModule& module = Module();
  if (!module.end_scripts_done) {
    // Marked first, so that a game-end script that ends the game does not start them again.
    module.end_scripts_done = true;
    EndScriptsRunning running(module);
    script::VVObjectBase* global = script::GCGlobalStruct();
    for (int32_t code_index : module.end_scripts) {
      // The code object and the result live for one script and are released before the next one
      // starts.
      auto code = std::make_unique<script::CCode>(code_index, 0);
      script::ScopedRValue result;
      script::ExecuteCodeReportingError(global, global, code.get(), result.Get(), 0);
    }
  }
  // Set after the scripts, so a room change that one of them asked for gives way to the end.
  script::GetRunState().pending_room_change = script::kRoomChangeEndGame;
}

void GameEnd(const int32_t* p_exit_code) {
  GameStateModule& module = Module();
  if (p_exit_code) module.exit_code = *p_exit_code;
  host::GetHostState().exit_code = module.exit_code;
  // Within a game-end script only the code is recorded; the outer call finishes the job. After
  // GameEnd with 1, a script calling it with 3 makes the outer call print 3, once.
  if (module.end_scripts_running) return;
  GameEndRequest();
  platform::ReleaseConsole().Output("###game_end###%d\n", module.exit_code);
}

}  // namespace world
