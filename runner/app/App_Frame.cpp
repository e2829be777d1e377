#include "runner/app/App_Frame.h"

#include <algorithm>

#include "runner/app/App_Startup.h"
#include "runner/app/App_State.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace app {

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1000000;

using detail::FrameModule;

FrameModule& Module() { return Runner::State().frame; }

bool RoomChangePending() {
  return script::GetRunState().pending_room_change != script::kNoRoomChange;
}

// Runs a phase that defers instance changes: the changes follow it. False when the step must
// stop because a room change is pending.
template <typename Phase>
bool Deferred(Phase&& p_phase) {
  p_phase();
  ProcessDeferredInstanceChanges();
  return !RoomChangePending();
}

// Calls p_hook with p_arguments when it is installed.
template <typename Hook, typename... Arguments>
void Call(Hook p_hook, Arguments... p_arguments) {
  if (p_hook) p_hook(p_arguments...);
}

// The device-reset countdown after a resize: the device checks itself each frame and its
// targets follow the new size when the countdown ends.
void RunResetCountdown() {
  host::WindowState& window = host::GetWindowState();
  if (window.reset_countdown > 1) {
    FrameDevice().FrameCheck();
    --window.reset_countdown;
  } else if (window.reset_countdown == 1) {
    FrameDevice().ResetRenderTargets(window.new_width, window.new_height);
    window.reset_countdown = 0;
    window.resize_pending = false;
  }
}

// Steps 6 to 10 of the turn, after the wait: counting, the locked frame, the room change.
void RunCountedFrame() {
  FrameModule& module = Module();
  FrameRunState& run = module.run;
  const int64_t now = host::GetTimeMicroseconds();
  run.frame_start_us = now;
  if (now / kMicrosecondsPerSecond != run.second_start_us / kMicrosecondsPerSecond) {
    run.fps = run.frames_this_second;
    run.frames_this_second = 0;
    run.second_start_us = now;
  }
  ++run.frames_this_second;
  ++run.frame_count;

  platform::MutexLock buffer_lock(host::BufferMutex());
  Call(module.hooks.audio_tick);
  if (run.debugger_paused) return;
  RunResetCountdown();
  FrameDevice().BeginFrame();
  StepAndDraw();
  const bool wait_for_sync = !RoomChangePending() && run.drawing_enabled;
  FrameDevice().Present(wait_for_sync, host::GetPacingSettings().swap_interval);
  ProcessPendingRoomChange();
}

void RunFrameBody() {
  FrameModule& module = Module();
  FrameRunState& run = module.run;
  script::NurseryReset();
  host::DebugTimingNewFrame();

  const int64_t now = host::GetTimeMicroseconds();
  Call(module.hooks.advance_time_sources, now - run.last_turn_us);
  run.last_turn_us = now;
  host::FrameClock& clock = host::GetFrameClock();
  clock.Tick();
  run.frame_start_us = std::min(run.frame_start_us, now);

  const bool speed_set = clock.HasSpeed();
  const double target = speed_set ? clock.GetFPS() : platform::kFallbackRateHz;
  host::TimingWait(host::FrameWaitBudget(speed_set, target, now, run.frame_start_us), speed_set, target);
  if (!host::GetHostState().running) return;
  RunCountedFrame();
}

}  // namespace

FrameHooks& GetFrameHooks() {
  return Module().hooks;
}
FrameRunState& GetFrameRunState() {
  return Module().run;
}

void SetFrameHook(FrameHookFunction p_hook, void* p_data) {
  Module().frame_hook = p_hook;
  Module().frame_hook_data = p_data;
}
void* GetFrameHookData() {
  return Module().frame_hook_data;
}
int64_t GetRollbackFrame() {
  return Module().rollback_frame;
}
void SetRollbackFrame(int64_t p_frame) {
  Module().rollback_frame = p_frame;
}
int64_t GetRollbackConfirmedFrame() {
  return Module().rollback_confirmed_frame;
}
void SetRollbackConfirmedFrame(int64_t p_frame) {
  Module().rollback_confirmed_frame = p_frame;
}
bool IsRollbackGameRunning() {
  return Module().rollback_running;
}
void SetRollbackGameRunning(bool p_running) {
  Module().rollback_running = p_running;
}

// --- The frame -------------------------------------------------------------------------------------

void RunFrame() {
  try {
    RunFrameBody();
  } catch (...) {
    script::HandleUncaughtException();
  }
}

void FrameBeginPhase() {
  host::DebugTimingBegin(host::kSpanCollector, "Garbage Collector");
  host::DebugTimingEnd();
}

void FrameInputPhase() {
  host::TimingSpan span("IO&Vorn", host::kSpanInput);
  input::InputUpdate();
}

void FrameCollectPhase() {
  host::TimingSpan span("Garbage Collector", host::kSpanCollector);
  script::GCRunCollection(-1);
}

void StepAndDraw() {
  FrameModule& module = Module();
  if (module.frame_hook) {
    module.frame_hook(module.frame_hook_data);
    return;
  }
  host::UpdatePauseEvent();
  FrameBeginPhase();
  Call(module.hooks.serve_save_load);
  FrameInputPhase();
  if (host::GetGameOptions().freeze_when_inactive && !host::GetWindowState().record.focus) return;
  GameUpdate();
  if (RoomChangePending()) return;
  GameDraw();
  if (!RoomChangePending()) FrameCollectPhase();
}

void GameUpdate() {
  const FrameHooks& hooks = Module().hooks;
  host::TimingSpan span("Update", host::kSpanUpdate);
  StepNotes notes = hooks.advance_instances ? hooks.advance_instances() : StepNotes{};
  Call(hooks.update_views);
  auto step = [&](int32_t p_subtype) { Call(hooks.step_events, p_subtype); };
  if (!Deferred([&] { step(1); })) return;
  if (!Deferred([&] { Call(hooks.network_events); })) return;
  if (notes.any_timeline && !Deferred([&] { Call(hooks.timeline_step); })) return;
  if (!Deferred([&] { Call(hooks.time_sources_tick); })) return;
  if (!Deferred([&] { Call(hooks.alarm_events); })) return;
  if (!Deferred([&] { Call(hooks.keyboard_events); })) return;
  if (!Deferred([&] { Call(hooks.joystick_events); })) return;
  if (!Deferred([&] { Call(hooks.mouse_events); })) return;
  Call(hooks.ui_and_sequence_update);
  if (!Deferred([&] { step(0); })) return;
  Call(hooks.sequence_events);
  if (!Deferred([&] { Call(hooks.motion, notes.any_path); })) return;
  if (!Deferred([&] { Call(hooks.outside_and_boundary_events); })) return;
  if (!Deferred([&] { Call(hooks.async_events); })) return;
  if (!Deferred([&] { Call(hooks.collision_events); })) return;
  if (!Deferred([&] { step(2); })) return;
  Call(hooks.particles);
  Call(hooks.finish_step);
}

void GameDraw() {
  FrameModule& module = Module();
  const FrameHooks& hooks = module.hooks;
  if (RoomChangePending()) return;
  {
    host::TimingSpan span("Draw", host::kSpanDraw);
    Call(hooks.finish_texture_loads);
    Call(hooks.purge_deleted_instances);
    if (module.run.drawing_enabled) {
      Call(hooks.render_room);
      ProcessDeferredInstanceChanges();
    }
  }
  host::FrameStatisticsStore(module.run.frame_start_us, host::GetTimeMicroseconds());
  ProcessDeferredInstanceChanges();
  ++module.run.draw_count;
}

void ProcessDeferredInstanceChanges() {
  Call(Module().hooks.deferred_changes);
}

bool ProcessPendingRoomChange() {
  FrameModule& module = Module();
  int32_t& pending = script::GetRunState().pending_room_change;
  switch (pending) {
    case script::kRoomChangeEndGame:
    case script::kRoomChangeEndGameError:
      host::GetHostState().running = false;
      return true;
    case script::kRoomChangeLoadGame:
      pending = script::kNoRoomChange;
      input::ClearIOState();
      Call(module.hooks.load_saved_game);
      return false;
    case script::kNoRoomChange:
      return false;
    case script::kRoomChangeRestart:
      EndGame();
      StartGame(true);
      return false;
    default:
      if (module.hooks.switch_room)
        module.hooks.switch_room(pending);
      else
        pending = script::kNoRoomChange;  // no rooms to change to
      return false;
  }
}

}  // namespace app
