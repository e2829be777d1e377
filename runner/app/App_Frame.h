#pragma once
// The runner's heartbeat: one turn of the main loop (`RunFrame`), the frame proper
// (`StepAndDraw`), the game step's phases in their fixed order (`GameUpdate`), the draw
// (`GameDraw`), the deferred instance changes, the pending room change, and the game's start and
// end (`Run_Start`, `StartGame`, `EndGame`).
//
// The order of the phases, the checks between them and the frame's bookkeeping live here; the
// phases themselves belong to the subsystems, and the frame calls each one by name through its
// subsystem's public header, in order, so a reader follows one frame in App_Frame.cpp.
//
// Invariants:
// - After every phase marked "deferred" the deferred instance changes are applied, and the step
//   stops as soon as a room change is pending; a frame with a pending change draws nothing and
//   carries the change out after the present.
// - The buffer lock ("g_pBufferMutex") is held from the audio tick to the room change, and
//   released on every way out of the frame.
// - A script exception escaping the frame takes the unhandled-exception path.
//
// Threads: main thread only.

#include <cstdint>

namespace app {

// The frame's bookkeeping.
struct FrameRunState {
  bool debugger_paused = false;
  bool drawing_enabled = true;
  int64_t last_turn_us = 0;  // the clock at the previous turn
  int64_t frame_start_us = 0;
  int64_t second_start_us = 0;
  int32_t frames_this_second = 0;  // host::FrameCounts holds the frames run, drawn and counted
};
[[nodiscard]] FrameRunState& GetFrameRunState();

// --- The frame -------------------------------------------------------------------------------------
void RunFrame();
void StepAndDraw();
void GameUpdate();
void GameDraw();
void ProcessDeferredInstanceChanges();

// True when the change ends the game.
bool ProcessPendingRoomChange();

// --- The game (App_Game.cpp) ------------------------------------------------------------------------
void Run_Start();
// False when the game ended before its first room (or the debugger asked to wait).
bool StartGame(bool p_restart);
void EndGame();

}  // namespace app
