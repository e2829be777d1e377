// The game's start and end: Run_Start (the first start, just before the main loop), StartGame
// (the first start and every restart) and EndGame.

#include "runner/app/App_Frame.h"
#include "runner/app/App_World.h"
#include "runner/audio/Audio.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/layer/Layer.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/vm/Vm.h"
#include "runner/world/World.h"

namespace app {

namespace {

constexpr int32_t kOldestGeneration = 4;

// The text state and the draw colour as a new game finds them.
void ResetTextAndDrawState() {
  if (graphics::Graphics* renderer = graphics::Graphics::Get())
    graphics::Text_Reset(*renderer, host::GetGameOptions().DrawColour());
}

platform::tagIConsole& Stage() {
  return platform::StartupConsole();
}

}  // namespace

void Run_Start() {
  host::HostState& host_state = host::GetHostState();
  if (!host_state.running) {
    host::SetGameRunning(true);
    StartGame(false);
  }
  FrameRunState& run = GetFrameRunState();
  run.debugger_paused = false;
  const int64_t now = host::GetTimeMicroseconds();
  run.frame_start_us = now;
  run.second_start_us = now;
  run.last_turn_us = now;
  host::GetFrameCounts().counted_fps = 0;
  run.frames_this_second = 0;
  host::ProcessMessages();
  platform::tagIConsole& log = platform::ReleaseConsole();
  log.Output("**********************************.\n");
  log.Output("Entering main loop.\n");
  log.Output("**********************************.\n");
  // The debugger link holds the start until a debugger has connected and sent its breakpoints
  // (WaitForDebugger); still holding it here, the wait ended on a quit.
  if (vm::DebuggerHoldsStart()) {
    run.debugger_paused = true;
    log.Output("...Waiting for debugger to connect...\n");
  }
}

bool StartGame(bool p_restart) {
  layer::EffectsInit();
  Stage().Output("Done g_EffectsManager.Init()\n");
  // The game starts in the render state saved when it was prepared, and keeps it saved for a
  // restart.
  if (graphics::Graphics* renderer = graphics::Graphics::Get()) {
    renderer->render_states.PopState(false);
    renderer->render_states.PushState();
  }
  Stage().Output("Done RenderStateManager\n");
  BuildWorldEventLists();
  Stage().Output("Done ObjectLists\n");
  try {
    if (!host::ExtensionInitialize()) return false;
  } catch (...) {
    script::HandleUncaughtException();
    return false;
  }
  Stage().Output("Done Extension_Initialize\n");
  world::PreparePersistentInstances(p_restart);
  if (vm::DebuggerHoldsStart()) return false;  // no room starts before the debugger's breakpoints

  const int32_t change = script::GetRunState().pending_room_change;
  if (change == script::kRoomChangeEndGame || change == script::kRoomChangeEndGameError) {
    platform::DebugConsole().Output("Game ended before loading first room\n");
    host::SetGameRunning(false);
    return false;
  }
  // A room asked for before the game started is gone to after the first room has started.
  const int32_t requested = change;
  const int32_t first = world::RoomOrderFirst();
  Stage().Output("About to startroom\n");
  (void)world::StartRoom(first, true);
  if (requested >= 0) (void)world::SwitchRoom(requested);
  audio::Audio_PostSystemStatusEvent();
  script::ReportMemoryStats(nullptr, nullptr, false);  // the memory in use as the game starts
  return true;
}

void EndGame() {
  try {
    EndWorldRooms();
    layer::EffectsReset();
    if (host::ExtensionFinalize()) {
      audio::Audio_SoundStopAll(true);
      ResetTextAndDrawState();
      if (graphics::Graphics* renderer = graphics::Graphics::Get()) renderer->ResetRenderStates();
    }
    script::GCRunCollection(kOldestGeneration);
  } catch (...) {
    script::HandleUncaughtException();
  }
}

}  // namespace app
