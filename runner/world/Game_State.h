#pragma once
// The game's classic state (score, lives, health, their display switches and captions, the
// transition kind, the cursor sprite) and the commands that ask for a room change or the end or
// restart of the game.
//
// A request only sets the pending room change (script::GetRunState().pending_room_change); the
// host carries it out after the frame (Room_Flow.h). Once the end of the game has been asked for
// (-100 or -400), no room change is accepted any more.
//
// The built-in variables of these values read and write them here; `lives` and `health` go
// through SetLives and SetHealth, which raise No More Lives and No More Health.
//
// Threads: main thread only.

#include <cstdint>
#include <span>

#include "runner/script/Script.h"

namespace world {

// The application-surface marker while no application surface exists.
inline constexpr int64_t kNoApplicationSurface = 0xFEEEDEAD;

// What the room drawing remembers between frames.
struct RoomDrawState {
  int64_t application_surface = kNoApplicationSurface;
  int32_t last_width = -1;
  int32_t last_height = -1;
  int32_t last_view = -1;
};

struct GameStateVariables {
  int32_t score = 0;
  int32_t lives = -1;
  double health = 100;
  bool show_score = true;
  bool show_score_set = false;  // a script has assigned show_score (saved games carry it)
  bool show_lives = false;
  bool show_health = false;
  // String values sharing their records; undefined while freed.
  script::RValue caption_score{};
  script::RValue caption_lives{};
  script::RValue caption_health{};
  int32_t transition_kind = 0;
  int32_t cursor_sprite = -1;
  int32_t view_current = 0;
  RoomDrawState draw;
};
GameStateVariables& GetGameState();

// Start values and the three captions (runner start-up).
void InitGameStateVariables();
// Frees the captions, resets the state and collects everything (shut-down).
void FreeGameStateVariables();

// `lives` = the value rounded (ties to even); falling from above 0 to below 1 raises No More
// Lives on every live instance of the room.
void SetLives(double p_value);
// `health` = the value; falling from above 0 to 0 or below raises No More Health likewise.
void SetHealth(double p_value);

enum class Caption { Score, Lives, Health };
// r_out (a value) becomes the caption, sharing its string.
void GetCaption(Caption p_which, script::RValue* r_out);
// A string value is shared; a value of any other kind leaves the caption unchanged.
void SetCaption(Caption p_which, const script::RValue& p_value);

// --- Room and game commands --------------------------------------------------------------------
// Asks for room p_index. A room that does not exist ends the game after the error
// "Unexisting room number: <index>".
void RoomGoto(int32_t p_index);
// Asks for the room after (before) the current one in the room order; past either end the game
// ends after the error.
void RoomGotoNext();
void RoomGotoPrevious();
void GameRestartRequest();
// The code indices of the game-end scripts the game data names (the runner's start-up hands them
// over once the data is read; a new world has none).
void SetGameEndScripts(std::span<const int32_t> p_code_indices);
// Runs the game-end scripts (once per run, with the global struct as self), then asks for the
// end of the game; nothing while a restart the debugger asked for is under way.
void GameEndRequest();
// `game_end`: records the exit code when one is given (the last one given stands); unless called
// from the game-end scripts, ends the game (GameEndRequest) and prints "###game_end###<code>" on
// the release console.
void GameEnd(const int32_t* p_exit_code);

}  // namespace world
