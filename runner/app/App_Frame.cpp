// One frame, read top to bottom: RunFrame (timing, counting, the buffer lock, audio, the
// renderer's frame around StepAndDraw, the present and the room change), StepAndDraw (saves and loads,
// input, the step, the draw, the collector), GameUpdate (the step's phases in their order) and
// GameDraw. Every phase is a call into its subsystem's public header.
#include "runner/app/App_Frame.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runner/app/App_Renderer.h"
#include "runner/app/App_Startup.h"
#include "runner/app/App_State.h"
#include "runner/audio/Audio.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/layer/Layer.h"
#include "runner/net/Net.h"
#include "runner/physics/Physics.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_State.h"
#include "runner/rollback/Rollback.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/ui/Ui.h"
#include "runner/vm/Vm.h"
#include "runner/world/Game_Save.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/Time_Source.h"
#include "runner/world/Timeline.h"
#include "runner/world/World_Host.h"

namespace app {

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1000000;

// The subtypes of the step events.
constexpr int32_t kStepNormal = 0;
constexpr int32_t kStepBegin = 1;
constexpr int32_t kStepEnd = 2;

using detail::FrameModule;

FrameModule& Module() {
  return Runner::State().frame;
}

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

// The step's first phase: previous positions and image animation of every instance of the room;
// true when some instance runs a timeline. The frame reads the pending room change itself.
bool AdvanceInstances() {
  (void)world::StepInstanceImages();
  return world::TimeLineCountExisting() > 0;
}

// The motion phase: the room's physics world (measured as its own block), or each instance's own
// motion.
void Motion() {
  if (physics::RoomHasPhysicsWorld()) {
    const vm::ProfileScope scope(vm::InternalBlock::kPhysicsWorldUpdate);
    physics::PhysicsWorldStep(host::GetFrameClock().GetFPS());
  } else {
    world::MoveInstances();
  }
}

// The asynchronous phase: answered dialogs, then the HTTP requests whose threads ended, then
// finished requests and posted events, run as asynchronous events.
void AsyncEvents() {
  input::DialogAsyncEvents();
  net::HttpPollThreads();
  ui::DebugOverlayRunCallbacks();
  data::DispatchAsyncEvents(world::AsyncEvents);
}

// The collision phase runs without a physics world only (the world reports its own contacts).
void CollisionEvents() {
  if (!physics::RoomHasPhysicsWorld()) world::HandleCollisionEvents();
}

// The profiler's frame, from its start to every exit of the frame.
struct ProfiledFrame {
  ProfiledFrame() {
    if (vm::ProfilerSystem::Exists()) vm::Profiling().StartFrame();
  }
  ~ProfiledFrame() {
    if (vm::ProfilerSystem::Exists()) vm::Profiling().EndFrame();
  }
  ProfiledFrame(const ProfiledFrame&) = delete;
  ProfiledFrame& operator=(const ProfiledFrame&) = delete;
};

// The profiler's step: the game step as one block.
struct ProfiledStep {
  ProfiledStep() : open(vm::ProfilingActive()) {
    if (open) vm::Profiling().BeginStep();
  }
  ~ProfiledStep() {
    if (open && vm::ProfilingActive()) vm::Profiling().EndStep();
  }
  ProfiledStep(const ProfiledStep&) = delete;
  ProfiledStep& operator=(const ProfiledStep&) = delete;
  bool open;
};

// A phase of the step measured as one of the profiler's internal blocks.
template <vm::InternalBlock kBlock, auto kPhase>
void Profiled() {
  const vm::ProfileScope scope(kBlock);
  kPhase();
}

// Counts the frame into the frame total and the frames of the current second.
void CountFrame(FrameRunState& r_run) {
  const int64_t now = host::GetTimeMicroseconds();
  r_run.frame_start_us = now;
  if (now / kMicrosecondsPerSecond != r_run.second_start_us / kMicrosecondsPerSecond) {
    host::GetFrameCounts().counted_fps = r_run.frames_this_second;
    r_run.frames_this_second = 0;
    r_run.second_start_us = now;
  }
  ++r_run.frames_this_second;
  ++host::GetFrameCounts().frames_run;
}

// The frame after the wait: counting, then under the buffer lock the audio tick and, unless the
// debugger paused the game, the renderer's frame around StepAndDraw and the room change; last
// the debugger link's poll.
void RunCountedFrame() {
  FrameRunState& run = Module().run;
  CountFrame(run);
  {
    platform::MutexLock buffer_lock(host::BufferMutex());
    Profiled<vm::InternalBlock::kSoundTick, audio::Audio_Tick>();
    if (!run.debugger_paused) {
      graphics::Graphics& renderer = Renderer();
      renderer.StepDisplayReset();
      (void)renderer.BeginFrame();
      StepAndDraw();
      layer::DrawVirtualKeys();
      ui::DebugOverlayEndFrame();
      const bool wait_for_sync = !RoomChangePending() && run.drawing_enabled;
      renderer.display.pacing.sync_interval = host::GetPacingSettings().swap_interval;
      (void)renderer.PresentFrame(wait_for_sync);
      if (ProcessPendingRoomChange()) return;
    } else {
      ui::DebugOverlayEndFrame();
    }
  }
  vm::DebugServerPoll();
  run.debugger_paused = vm::DebuggerPausedGame();
}

// The turn before the frame: the scratch memory, the profiler's frame, the time sources and the
// frame clock, and the timing wait until the frame is due (less the profiler's own time in the
// frame before, while it profiles). The profiler's frame spans the wait and the frame.
void RunFrameBody() {
  FrameRunState& run = Module().run;
  script::NurseryReset();
  const ProfiledFrame profiled;
  ui::DebugOverlayBeginFrame();  // resets the timing spans and opens "Total"

  const int64_t now = host::GetTimeMicroseconds();
  world::TimeSourcesAdvanceRealTime(now - run.last_turn_us);
  run.last_turn_us = now;
  host::FrameClock& clock = host::GetFrameClock();
  clock.Tick();
  run.frame_start_us = std::min(run.frame_start_us, now);

  const bool speed_set = clock.HasSpeed();
  const double target = speed_set ? clock.GetFPS() : platform::kFallbackRateHz;
  const int64_t overhead = vm::ProfilingActive() ? vm::Profiling().PreviousFrameOverhead() : 0;
  if (vm::DebuggerLetsFrameWait())
    host::TimingWait(host::FrameWaitBudget(speed_set, target, now, run.frame_start_us, overhead), speed_set,
                     target);
  if (!host::GetHostState().running) return;
  RunCountedFrame();
}

}  // namespace

FrameRunState& GetFrameRunState() {
  return Module().run;
}

// --- The frame -------------------------------------------------------------------------------------

void RunFrame() {
  try {
    RunFrameBody();
  } catch (...) {
    script::HandleUncaughtException();
  }
}

namespace {

void FrameBeginPhase() {
  host::DebugTimingBegin(host::kSpanCollector, "Garbage Collector");
  host::DebugTimingEnd();
}

void FrameInputPhase() {
  host::TimingSpan span("IO&Vorn", host::kSpanInput);
  input::InputUpdate();
  host::UpdatePauseEvent();
}

void FrameCollectPhase() {
  host::TimingSpan span("Garbage Collector", host::kSpanCollector);
  script::GCRunCollection(-1);
}

}  // namespace

void StepAndDraw() {
  if (rollback::FrameReplaced()) {
    rollback::RollbackFrame();  // the rollback frame runs the pieces below in its own order
    return;
  }
  FrameBeginPhase();
  (void)world::ServeQueuedGameLoad();
  FrameInputPhase();
  if (host::GetGameOptions().freeze_when_inactive && !host::GetWindowState().focus) return;
  GameUpdate();
  net::LocalLinkProcess();
  if (RoomChangePending()) return;
  GameDraw();
  if (!RoomChangePending()) FrameCollectPhase();
}

// The step's phases in their order. After each deferred phase the deferred instance changes
// are applied and the step ends when a room change is pending.
void GameUpdate() {
  host::TimingSpan span("Update", host::kSpanUpdate);
  const ProfiledStep profiled;
  const bool any_timeline = AdvanceInstances();
  layer::UpdateViewCameras();
  if (!Deferred(sequence::SequenceBeginStepOverrides)) return;
  if (!Deferred(Profiled<vm::InternalBlock::kHandleStep, [] { world::StepEvents(kStepBegin); }>)) return;
  if (!Deferred(net::NetworkPoll)) return;
  if (any_timeline && !Deferred(world::TimelineStep)) return;
  if (!Deferred([] { world::TimeSourcesTick(host::GetFrameClock().Delta()); })) return;
  if (!Deferred(Profiled<vm::InternalBlock::kHandleAlarm, world::AlarmEvents>)) return;
  if (!Deferred(input::KeyboardEventsPhase)) return;
  if (!Deferred(input::UpdateLegacyJoysticks)) return;
  if (!Deferred(Profiled<vm::InternalBlock::kHandleMouse, input::MouseEventsPhase>)) return;
  layer::StepLayerEffects(nullptr);
  if (!Deferred(sequence::StepSequences)) return;
  if (!Deferred(sequence::SequenceStepOverrides)) return;
  if (!Deferred(Profiled<vm::InternalBlock::kHandleStep, [] { world::StepEvents(kStepNormal); }>)) return;
  if (!Deferred(sequence::SequenceSpriteMessages)) return;
  if (!Deferred(Profiled<vm::InternalBlock::kHandleInstanceMovement, Motion>)) return;
  if (!Deferred(Profiled<vm::InternalBlock::kHandleOther, world::OutsideAndBoundaryEvents>)) return;
  if (!Deferred(AsyncEvents)) return;
  if (!Deferred(Profiled<vm::InternalBlock::kHandleCollision, CollisionEvents>)) return;
  if (!Deferred(sequence::SequenceEndStepOverrides)) return;
  if (!Deferred(Profiled<vm::InternalBlock::kHandleStep, [] { world::StepEvents(kStepEnd); }>)) return;
  Profiled<vm::InternalBlock::kParticleSystemUpdateAll, layer::ParticleSystemsUpdateAll>();
  (void)world::FinishStep();
}

void GameDraw() {
  FrameModule& module = Module();
  if (RoomChangePending()) return;
  {
    host::TimingSpan span("Draw", host::kSpanDraw);
    if (graphics::Graphics* graphics = graphics::Graphics::Get()) graphics->texture_loads.Update();
    sprite::Sprite_UpdateLoads();
    if (world::CRoom* room = world::CurrentRoom()) room->RemoveDeletedInstances(false);
    if (module.run.drawing_enabled) {
      Profiled<vm::InternalBlock::kDrawRoom, layer::RenderRoom>();
      ProcessDeferredInstanceChanges();
    }
  }
  graphics::VideoPlayerUpdate(host::GetFrameClock().Delta());
  ProcessDeferredInstanceChanges();
  ++host::GetFrameCounts().frames_drawn;
}

void ProcessDeferredInstanceChanges() {
  (void)world::ApplyDeferredInstanceChanges();
  audio::Audio_SubTick();
}

namespace {

// A -global value: a number when the whole text reads as one, else the text itself.
void InitGlobalValue(script::RValue* p_value, const std::string& p_text) {
  char* end = nullptr;
  const double number = p_text.empty() ? 0 : std::strtod(p_text.c_str(), &end);
  if (!p_text.empty() && end == p_text.c_str() + p_text.size())
    script::RValueSetReal(p_value, number);
  else
    script::RValueSetStringCopy(p_value, p_text.c_str());
}

// The built-in of that name called with p_arguments into r_result; false when there is none.
bool CallNamedBuiltin(const char* p_name, std::span<script::RValue*> p_arguments, script::RValue& r_result) {
  int32_t index = -1;
  if (!script::FindFunctionIndexByName(p_name, &index)) return false;
  script::CallBuiltinByIndex(nullptr, nullptr, r_result, int32_t(p_arguments.size()), index,
                             p_arguments.data());
  return true;
}

// NAME.MEMBER=VALUE: the member of the struct that the global NAME holds takes the value (through
// variable_struct_set); a global that holds no struct is reported and left as it is.
void SetGlobalMember(const std::string& p_global, const std::string& p_member, script::RValue* p_value) {
  script::ScopedRValue global_name, holder, is_struct, member_name, result;
  script::RValueSetStringCopy(global_name.Get(), p_global.c_str());
  script::RValue* get_arguments[] = {global_name.Get()};
  if (!CallNamedBuiltin("variable_global_get", get_arguments, *holder.Get())) return;
  script::RValue* test_arguments[] = {holder.Get()};
  if (!CallNamedBuiltin("is_struct", test_arguments, *is_struct.Get()) ||
      !script::RValueToBool(*is_struct.Get())) {
    platform::DebugConsole().Output("-global: the global \"%s\" holds no struct\n", p_global.c_str());
    return;
  }
  script::RValueSetStringCopy(member_name.Get(), p_member.c_str());
  script::RValue* set_arguments[] = {holder.Get(), member_name.Get(), p_value};
  (void)CallNamedBuiltin("variable_struct_set", set_arguments, *result.Get());
}

// The testing aid `-global NAME=VALUE`: as -room sends the game to its room, after the game's own
// start-up has set its globals, each named global takes its value, in command-line order (through
// variable_global_set, as a script would set it); NAME.MEMBER sets a member of a global struct.
void SetFirstRoomGlobals() {
  std::vector<std::pair<std::string, std::string>>& globals = host::GetHostOptions().first_room_globals;
  for (const auto& [name, text] : globals) {
    script::ScopedRValue name_value, value, result;
    InitGlobalValue(value.Get(), text);
    if (const size_t dot = name.find('.'); dot != std::string::npos) {
      SetGlobalMember(name.substr(0, dot), name.substr(dot + 1), value.Get());
      continue;
    }
    script::RValueSetStringCopy(name_value.Get(), name.c_str());
    script::RValue* arguments[] = {name_value.Get(), value.Get()};
    if (!CallNamedBuiltin("variable_global_set", arguments, *result.Get())) break;
  }
  globals.clear();
}

// The testing aid `-room NAME`: the game's start-up runs its own way until its first frame that
// asks for no room change; then, once, the game goes to NAME instead of staying. A name that names
// no room is reported and the game stays where it is.
void SendToTheNamedRoom(int32_t& r_change) {
  std::string& name = host::GetHostOptions().first_room;
  if (name.empty() || r_change != script::kNoRoomChange) return;
  SetFirstRoomGlobals();
  const int32_t found = world::RoomFind(name.c_str());
  if (found < 0) platform::DebugConsole().Output("-room: no room is named \"%s\"\n", name.c_str());
  name.clear();
  if (found >= 0) r_change = found;
}

}  // namespace

bool ProcessPendingRoomChange() {
  int32_t& change = script::GetRunState().pending_room_change;
  SendToTheNamedRoom(change);
  switch (change) {
    case script::kRoomChangeEndGame:
    case script::kRoomChangeEndGameError:
      host::SetGameRunning(false);
      return true;
    case script::kRoomChangeLoadGame:
      change = script::kNoRoomChange;
      input::ClearIOState();
      (void)world::GameLoadNamedFile();
      return false;
    case script::kNoRoomChange:
      // The debugger's restart was replaced (a served game_load put the saved game's change in
      // its place): its hold on game_end and on the breakpoints ends.
      if (script::GetRunState().game_end_held) vm::BreakpointsResume();
      return false;
    case script::kRoomChangeRestart:
      EndGame();
      input::PostGamepadDiscoveredEvents();  // the new game learns of the pads already connected
      StartGame(true);
      vm::BreakpointsResume();
      return false;
    default:
      (void)world::SwitchRoom(change);
      vm::BreakpointsResume();
      return false;
  }
}

// --- A rollback game's frame pieces ----------------------------------------------------------------

void RollbackRunnerFrame::BeginFrameTiming() {
  FrameBeginPhase();
}
void RollbackRunnerFrame::UpdateIO() {
  FrameInputPhase();
}
void RollbackRunnerFrame::GameUpdate() {
  app::GameUpdate();
}
void RollbackRunnerFrame::GameDraw() {
  app::GameDraw();
}
void RollbackRunnerFrame::CollectGarbageStep() {
  if (!RoomChangePending()) FrameCollectPhase();
}
bool RollbackRunnerFrame::ProcessPendingRoomChange() {
  return app::ProcessPendingRoomChange();
}
double RollbackRunnerFrame::TargetFrameRate() {
  return host::GetFrameClock().GetFPS();
}

}  // namespace app
