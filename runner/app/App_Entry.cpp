// The entry and the restart loop.
//
// Process preparation: the exit code starts at 0, the calling thread becomes the main thread, and
// SIGTERM and SIGINT become quit requests (Quit_Signals.h) until the process ends. Files of the
// working directory are left where they are: names holding '@' are not moved into folders.
//
// One cycle: the default game file (data.win beside the executable), the command line (the
// process's arguments the first time, the relaunch's tokens afterwards; `--help` prints the
// usage text and ends the process with 0 before anything starts), the fatal-signal
// handler when minidumps are asked for, the game file made absolute, InitRunner, the scheduler
// period, StartRunner, the main loop (skipped when headless unless -frames asks for frames), the
// game's end when it stopped running, ShutdownRunner, and the relaunch decision (none after a
// quit signal). A -drawwatched run tells the device before each frame whether a screenshot
// follows it, and stops, ending the process with kExitInexactDrawing, after a frame that read back
// drawing the device left out.
//
// Owners made for the whole run: the runner's own state (App_State.h), then in it, in this order,
// the data subsystem's (its paths and sandbox roots outlive a relaunch), the audio subsystem's
// (the library's state, in which each cycle makes and destroys the engine), the input
// subsystem's (the devices' state, the services installed in it, the pads and the input file) and
// the host's (the command line, the run state and the exit code, the loaded game, the clocks, the
// window and the services). They are freed in the reverse order, at the end of the run or on the
// uncaught-error exit. Each cycle makes the world in InitRunner and destroys it in ShutdownRunner;
// what the run's owners hold of a cycle is reset after it (ResetRunGlobals).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runner/app/App.h"
#include "runner/app/App_Audio.h"
#include "runner/app/App_Frame.h"
#include "runner/app/App_Renderer.h"
#include "runner/app/App_Startup.h"
#include "runner/app/App_State.h"
#include "runner/audio/Audio.h"
#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World.h"

namespace app {

namespace {

constexpr int32_t kFinestSchedulerPeriodMs = 1;

// An uncaught script error ends the process from inside a frame. The audio engine's mixer and
// device stop first, so that no mixing thread runs on; then, on the main thread, the run ends as a
// normal one does: the cycle's shut-down (which saves what the game keeps, such as the high
// scores, and frees the world, the renderer and the window) and the owners in the reverse order of
// their making. The frame below is never returned to. A second error raised while this runs ends
// the process at once; an error before the world exists (early in InitRunner) skips the cycle's
// shut-down, which frees the world's parts. Every way out removes the run's temporary folder.
[[noreturn]] void EndAfterUncaughtError(int32_t p_exit_code) {
  StopAudio();
  DestroyAudio();
  if (script::IsMainThread() && !Runner::State().ending_after_error) {
    Runner::State().ending_after_error = true;
    if (world::World::Exists()) ShutdownRunner();
    host::SetSchedulerResolution(0);
    host::RemoveFatalSignalHandler();
    host::RemoveQuitSignalHandlers();
    RemoveProcessServices();
    Runner::Destroy();
  }
  // Off the main thread, or on a second error, the owners stay: the run's temporary folder goes.
  if (data::DataSystem::Exists()) data::DeleteTempDirectory();
  std::fflush(stdout);
  std::exit(p_exit_code);
}

bool FrameLimitReached() {
  const int64_t limit = host::GetHostOptions().frame_limit;
  return limit >= 0 && host::GetFrameCounts().frames_run >= limit;
}

// The state dump, and with -screenshot the window's frame, asked for after the frame just run
// (-statedumpat), so that one run is watched at several moments.
void WriteStateDumpAtFrame() {
  const host::HostOptions& options = host::GetHostOptions();
  const int64_t frame = host::GetFrameCounts().frames_run;
  if (std::find(options.state_dump_frames.begin(), options.state_dump_frames.end(), frame) ==
      options.state_dump_frames.end())
    return;
  if (!options.state_dump_file.empty()) (void)WriteStateDump(StateDumpPathAt(options.state_dump_file, frame));
  if (!options.screenshot_file.empty()) SaveScreenshot(StateDumpPathAt(options.screenshot_file, frame));
}

// Whether a screenshot is taken after frame p_frame: the frame limit's last, or a dump's frame.
bool ScreenshotAfter(int64_t p_frame) {
  const host::HostOptions& options = host::GetHostOptions();
  if (options.screenshot_file.empty()) return false;
  return p_frame == options.frame_limit ||
         std::find(options.state_dump_frames.begin(), options.state_dump_frames.end(), p_frame) !=
             options.state_dump_frames.end();
}

// Under -drawwatched, false (said on standard error) once something read back drawing the device
// left out.
bool DrawnExactly(bool p_draw_watched) {
  if (!p_draw_watched || !LeftOutDrawingReadBack()) return true;
  std::fprintf(stderr, "Skipped drawing was read back at frame %lld: this run is not exact\n",
               static_cast<long long>(host::GetFrameCounts().frames_run));
  return false;
}

// Runs frames until the game stops; false when a -drawwatched run stopped as it was not exact.
bool MainLoop() {
  host::HostState& host_state = host::GetHostState();
  const bool draw_watched = host::GetHostOptions().draw_watched && RendererDraws();
  while (host_state.running) {
    if (FrameLimitReached()) {
      platform::ReleaseConsole().Output("Frame limit reached after %lld frames; the clock reads %lld us\n",
                                        static_cast<long long>(host::GetFrameCounts().frames_run),
                                        static_cast<long long>(host::GetTimeMicroseconds()));
      if (const std::string& path = host::GetHostOptions().screenshot_file; !path.empty())
        SaveScreenshot(path);
      host::SetGameRunning(false);
      return DrawnExactly(draw_watched);
    }
    input::CopyTouchTableToSnapshot();
    if (draw_watched) BeginWatchedFrame(ScreenshotAfter(host::GetFrameCounts().frames_run + 1));
    RunFrame();
    WriteStateDumpAtFrame();
    if (!DrawnExactly(draw_watched)) {
      host::SetGameRunning(false);
      return false;
    }
    host::ProcessMessages();
  }
  return true;
}

// After a run: with -exit naming a game, the next cycle runs that game with a command line of
// just -game and its path. The tokens are kept as tokens, so no quoting can change them.
void PrepareRelaunch() {
  host::HostOptions& options = host::GetHostOptions();
  if (options.exit_game.empty()) return;
  host::HostState& host_state = host::GetHostState();
  script::GetErrorState().fatal_shown = false;
  host_state.next_command_line = {"-game", options.exit_game};
  host_state.restart = true;
  options.exit_game.clear();
  data::ResetSaveAreaPrefix();
}

// After a cycle: what the run keeps beside the cycle's owners starts again from its defaults (the
// frame's bookkeeping and drawing switch, the frames run, drawn and counted), and the objects the
// shut-down freed outside the collector go with a last full collection. The cycle's captions and
// the saved game's file name went with the world.
void ResetRunGlobals() {
  GetFrameRunState() = {};
  host::GetFrameCounts() = {};
  script::DeleteRecycledObjects();
  script::GCCollectAll();
}

// One cycle of the restart loop; false when the process is to end at once with the exit code.
bool RunCycle(const std::vector<std::string>& p_command_line) {
  host::HostState& host_state = host::GetHostState();
  host_state.restart = false;
  host::HostOptions& options = host::GetHostOptions();
  options.game_file = host::FindGameFile("");
  if (!host::ParseCommandTokens(p_command_line)) {
    std::fprintf(stderr, "%s\n--help lists the options.\n", host::CommandLineRefusal().c_str());
    host_state.exit_code = 1;
    return false;
  }
  if (options.help) {
    const std::string_view usage = host::UsageText();
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    host_state.exit_code = 0;
    return false;
  }
  if (host::MinidumpsWanted()) host::InstallFatalSignalHandler();
  if (!options.game_file.empty()) options.game_file = host::FindGameFile(options.game_file);
  host::ApplyCommandLineOptions();
  if (!host::InheritRelaunchHandOver()) {
    host_state.exit_code = 1;
    return false;
  }
  if (!InitRunner()) return false;
  host::SetSchedulerResolution(kFinestSchedulerPeriodMs);
  if (StartRunner() == StartOutcome::Exit) {
    ShutdownRunner();
    return false;
  }
  host::SignalRelaunchTakenOver();
  host::BringWindowToFront();
  const bool exact = (options.headless && options.frame_limit < 0) || MainLoop();
  if (!options.state_dump_file.empty()) (void)WriteStateDump(options.state_dump_file);
  if (!host_state.running) EndGame();
  ShutdownRunner();
  if (!exact) {
    host_state.exit_code = host::kExitInexactDrawing;
    return false;
  }
  PrepareRelaunch();
  ResetRunGlobals();
  return true;
}

}  // namespace

void RunnerErrorOutlet::EndProcess(int32_t p_exit_code) {
  EndAfterUncaughtError(p_exit_code);
}

int RunnerMain(int p_argc, char** p_argv, const CompiledGame& p_game) {
  Runner::Create();
  detail::ProcessOwners& owners = Runner::State().owners;
  owners.console.emplace();
  owners.script.emplace();
  script::SetMainThread();
  owners.data.emplace();
  owners.audio.emplace();
  owners.input.emplace();
  owners.host.emplace();
  InstallProcessServices();
  host::InstallQuitSignalHandlers();
  host::HostState& host_state = host::GetHostState();
  host_state.exit_code = 0;
  SetCompiledGame(p_game);
  std::vector<std::string> command_line(p_argv, p_argv + p_argc);
  do {
    if (!RunCycle(command_line)) break;
    command_line = host_state.next_command_line;
  } while (host_state.restart && !host::QuitSignalled());  // a signal's quit ends the process
  host::SetSchedulerResolution(0);
  host::RemoveFatalSignalHandler();
  host::RemoveQuitSignalHandlers();
  RemoveProcessServices();
  const int exit_code = host_state.exit_code;
  Runner::Destroy();
  return exit_code;
}

}  // namespace app
