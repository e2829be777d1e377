#pragma once
// The runner's heartbeat: one turn of the main loop (`RunFrame`), the frame proper
// (`StepAndDraw`), the game step's phases in their fixed order (`GameUpdate`), the draw
// (`GameDraw`), the deferred instance changes, the pending room change, and the game's start and
// end (`Run_Start`, `StartGame`, `EndGame`).
//
// The order of the phases, the checks between them and the frame's bookkeeping live here; the
// phases themselves belong to the world, the graphics device, audio and the other subsystems,
// which reach the frame through `FrameHooks`. A null hook is a phase whose subsystem has
// nothing to run yet; the frame goes on without it.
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

// What the first phase of the step noticed about the room's instances.
struct StepNotes {
  bool any_path = false;      // some instance follows a path
  bool any_timeline = false;  // some instance runs a timeline
};

struct FrameHooks {
  // --- The step, in order (d: deferred changes follow, and a pending room change stops it) ---
  // Previous positions, path positions and image animation of every instance of the room.
  StepNotes (*advance_instances)() = nullptr;
  // Views, then the sequences' event overrides for Begin Step.
  void (*update_views)() = nullptr;
  // Begin Step (1), Step (0) and End Step (2) events, each after its sequence overrides (d).
  void (*step_events)(int32_t p_subtype) = nullptr;
  void (*network_events)() = nullptr;          // (d)
  void (*timeline_step)() = nullptr;           // only when an instance runs a timeline (d)
  void (*time_sources_tick)() = nullptr;       // (d)
  void (*alarm_events)() = nullptr;            // (d)
  void (*keyboard_events)() = nullptr;         // (d)
  void (*joystick_events)() = nullptr;         // (d)
  void (*mouse_events)() = nullptr;            // (d)
  void (*ui_and_sequence_update)() = nullptr;  // UI-layer step and sequence update, before Step
  void (*sequence_events)() = nullptr;         // sequence events and moments
  // The physics world's step, or friction, gravity, paths and speeds (d).
  void (*motion)(bool p_any_path) = nullptr;
  void (*outside_and_boundary_events)() = nullptr;  // (d)
  void (*async_events)() = nullptr;                 // (d)
  void (*collision_events)() = nullptr;             // none in a room with a physics world (d)
  void (*particles)() = nullptr;                    // after End Step
  // The deferred instance changes (object changes, activation changes, layer moves).
  void (*deferred_changes)() = nullptr;
  // The end of the step: the last deferred changes and the purge of destroyed instances.
  void (*finish_step)() = nullptr;
  // --- The draw ---
  void (*finish_texture_loads)() = nullptr;
  void (*purge_deleted_instances)() = nullptr;
  void (*render_room)() = nullptr;
  // The splash image "splash.png": draws it for splash frame p_frame, fitted by FitSplash (the
  // device's frame is begun and cleared); -1 frees it.
  void (*show_splash)(int32_t p_frame) = nullptr;
  // --- The frame ---
  void (*advance_time_sources)(int64_t p_elapsed_us) = nullptr;  // real time since the last turn
  void (*audio_tick)() = nullptr;
  void (*serve_save_load)() = nullptr;
  // --- Rooms and the game ---
  // Persistent instances carried into a (re)started game ("Doing Persistent Instances").
  void (*prepare_persistent_instances)(bool p_restart) = nullptr;
  int32_t (*first_room)() = nullptr;  // the first room of the room order
  void (*start_room)(int32_t p_room, bool p_first) = nullptr;
  void (*switch_room)(int32_t p_room) = nullptr;
  void (*load_saved_game)() = nullptr;
  // Ends the current room with its Game End, deletes every room; no room is current after.
  void (*end_rooms)() = nullptr;
  // Per-run state of the world after a cycle of the restart loop.
  void (*reset_run_globals)() = nullptr;
};
[[nodiscard]] FrameHooks& GetFrameHooks();

// The frame's bookkeeping.
struct FrameRunState {
  bool debugger_paused = false;
  bool wait_for_debugger = false;
  bool drawing_enabled = true;
  int64_t last_turn_us = 0;  // the clock at the previous turn
  int64_t frame_start_us = 0;
  int64_t second_start_us = 0;
  int32_t frames_this_second = 0;
  int32_t fps = 0;          // frames of the last whole second
  int64_t frame_count = 0;  // frames run since start-up
  int64_t draw_count = 0;
};
[[nodiscard]] FrameRunState& GetFrameRunState();

// The frame hook: replaces the body of StepAndDraw (rollback sessions).
using FrameHookFunction = void (*)(void* p_data);
void SetFrameHook(FrameHookFunction p_hook, void* p_data);
[[nodiscard]] void* GetFrameHookData();
[[nodiscard]] int64_t GetRollbackFrame();
void SetRollbackFrame(int64_t p_frame);
[[nodiscard]] int64_t GetRollbackConfirmedFrame();
void SetRollbackConfirmedFrame(int64_t p_frame);
[[nodiscard]] bool IsRollbackGameRunning();
void SetRollbackGameRunning(bool p_running);

// --- The frame -------------------------------------------------------------------------------------
void RunFrame();
void StepAndDraw();
void GameUpdate();
void GameDraw();
void ProcessDeferredInstanceChanges();
// True when the change ends the game.
bool ProcessPendingRoomChange();
// Frame pieces for a frame hook.
void FrameBeginPhase();
void FrameInputPhase();
inline void FrameUpdatePhase() {
  GameUpdate();
}
inline bool FrameRoomChangePhase() {
  return ProcessPendingRoomChange();
}
void FrameCollectPhase();

// --- The game (App_Game.cpp) ------------------------------------------------------------------------
void Run_Start();
// False when the game ended before its first room (or the debugger asked to wait).
bool StartGame(bool p_restart);
void EndGame();

}  // namespace app
