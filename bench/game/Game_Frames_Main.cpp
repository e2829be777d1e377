// The game's frames: the demo's hub and its first dive, each run by the real runner with the
// compiled game for kFrames frames once the room has settled, drawn (1280 x 720 on llvmpipe) and
// headless, each run in a process of its own. Prints for each run the median and 99th percentile
// frame, the medians of the process's processor time a frame (all its threads: on llvmpipe the
// rasterisers' work, which the machine's load does not change) and of the main thread's, and the
// process's peak resident memory:
//   gamebench ROOM MODE N frames p50 X ms p99 Y ms cpu C ms main M ms peak Z MB
// A frame is the time from one Begin Step of the game's input manager (o_input, which every room
// keeps and which runs once a frame) to the next: the step, the draw and the present. A drawn
// frame is its wall time; a headless frame is the process's processor time. Both run under the
// virtual clock, so the frame rate's waits take no time and frames follow one another.
//   runner_game_bench                 the four runs (drawn needs a display of 1280 x 720 or more:
//                                     bench/game/drawn runs it under Xvfb)
//   runner_game_bench run ROOM MODE N [FILE]
//                                     one run: ROOM hub or dive, MODE drawn or headless; with FILE
//                                     it also writes there each measured frame's line, to find
//                                     the slow ones: "FRAME WALL CPU MAIN" (ms, FRAME counted
//                                     from the room's first frame)
//   runner_game_bench runs            the four runs' arguments, a line each ("run ROOM MODE N"),
//                                     as the program makes them
//   runner_game_bench short           CI's short run: each room headless and drawn for a few
//                                     frames, each writing its frames' file; fails unless every
//                                     run printed its figures and a line for each frame
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/Scratch_Home.h"
#include "game/Name_Table.h"
#include "runner/app/App.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World.h"

namespace {

constexpr int32_t kFrames = 600;
constexpr int32_t kShortFrames = 5;
constexpr int32_t kSettleFrames = 30;      // frames in the room before the measure starts
constexpr int32_t kMostStartFrames = 900;  // frames the game may take to reach the room
constexpr double kPercentile99 = 0.99;

struct RoomRun {
  const char* key;                   // the word naming it on the command line
  const char* room;                  // the room -room sends the game to
  std::vector<std::string> globals;  // -global NAME=VALUE words the room needs
};
// The dive is the first depth of the first biome, as a new game's first dive is.
const RoomRun kRooms[] = {{"hub", "rm_main_island", {}},
                          {"dive", "rm_shallows_01", {"ocean_biome=0", "ocean_depth=0"}}};

// What one run measures, filled by the frame hook.
struct Meter {
  std::string room;
  bool headless = false;
  int32_t wanted = kFrames;
  int32_t settled = 0;          // frames seen in the room
  std::vector<double> cpu_ms;   // the process's processor time a frame
  std::vector<double> main_ms;  // the main thread's
  std::vector<double> wall_ms;  // the wall time a frame, in either mode
  std::chrono::steady_clock::time_point last_wall{};
  double last_cpu_ms = 0;
  double last_main_ms = 0;
};
Meter g_meter;

// A run's frame times: the processor's headless, the wall's drawn.
const std::vector<double>& Frames(const Meter& p_meter) {
  return p_meter.headless ? p_meter.cpu_ms : p_meter.wall_ms;
}

double CpuMs(clockid_t p_clock) {
  timespec now{};
  clock_gettime(p_clock, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// The event that marks each frame, and the game's own code for it, which the meter calls on.
constexpr const char* kFrameEvent = "tsl_Object_o_input_Step_1";
script::CompiledEventFunction g_frame_event = nullptr;

// In place of the input manager's Begin Step: notes the time since the previous frame while the
// game is in the room, then runs the event. Ends the game once the frames are measured.
void MeasureFrame(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  Meter& meter = g_meter;
  const auto wall = std::chrono::steady_clock::now();
  const double cpu = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
  const double main_cpu = CpuMs(CLOCK_THREAD_CPUTIME_ID);  // the frame hook runs on the main thread
  const world::CRoom* room = world::CurrentRoom();
  if (room != nullptr && room->name == meter.room && ++meter.settled > kSettleFrames) {
    meter.cpu_ms.push_back(cpu - meter.last_cpu_ms);
    meter.main_ms.push_back(main_cpu - meter.last_main_ms);
    meter.wall_ms.push_back(std::chrono::duration<double, std::milli>(wall - meter.last_wall).count());
  }
  meter.last_wall = wall;
  meter.last_cpu_ms = cpu;
  meter.last_main_ms = main_cpu;
  if (int32_t(meter.wall_ms.size()) >= meter.wanted)
    script::GetRunState().pending_room_change = script::kRoomChangeEndGame;
  g_frame_event(p_self, p_other);
}

// The game's link record with the frame event's code replaced by the meter's.
void LinkGameAndMeter(script::CompiledCodeLinkRecord* r_record) {
  game::FillLinkRecord(r_record);
  for (int32_t i = 0; i < r_record->code_count; ++i) {
    script::CallSite& site = r_record->call_sites[i];
    if (site.name != nullptr && std::string_view(site.name) == kFrameEvent &&
        site.event_function != nullptr) {
      g_frame_event = site.event_function;
      site.event_function = &MeasureFrame;
    }
  }
}

double Percentile(std::vector<double> p_values, double p_fraction) {
  std::sort(p_values.begin(), p_values.end());
  const auto at = size_t(p_fraction * double(p_values.size() - 1) + 0.5);
  return p_values[std::min(at, p_values.size() - 1)];
}

// Each measured frame's line, for the file named after a run's frame count.
bool WriteFrames(const char* p_path, const Meter& p_meter) {
  FILE* file = std::fopen(p_path, "w");
  if (file == nullptr) {
    std::fprintf(stderr, "gamebench: cannot write %s\n", p_path);
    return false;
  }
  for (size_t i = 0; i < p_meter.wall_ms.size(); ++i)
    std::fprintf(file, "%zu %.3f %.3f %.3f\n", i + kSettleFrames + 1, p_meter.wall_ms[i], p_meter.cpu_ms[i],
                 p_meter.main_ms[i]);
  return std::fclose(file) == 0;
}

int RunOne(const RoomRun& p_room, bool p_headless, int32_t p_frames, const char* p_frames_file) {
  g_meter.room = p_room.room;
  g_meter.headless = p_headless;
  g_meter.wanted = p_frames;
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("gamebench-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("RUNNER_WINDOW", p_headless ? "null" : "sdl", 1);
  const std::string most = std::to_string(kMostStartFrames + kSettleFrames + p_frames);
  std::vector<std::string> words = {
      "runner",  "-game", RUNNER_DEMO_DATA, "-room",   p_room.room,        "-virtualclock", "-seed", "5",
      "-frames", most,    "-noaudio",       "-output", folder + "/log.txt"};
  for (const std::string& global : p_room.globals) words.insert(words.end(), {"-global", global});
  if (p_headless) words.push_back("-headless");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int code = app::RunnerMain(int(argv.size() - 1), argv.data(), app::CompiledGame{&LinkGameAndMeter});
  if (g_frame_event == nullptr) {
    std::fprintf(stderr, "gamebench: the game has no %s to time its frames by\n", kFrameEvent);
    return 1;
  }
  std::filesystem::remove_all(folder);
  if (int32_t(g_meter.wall_ms.size()) < p_frames) {
    std::fprintf(stderr, "gamebench: %s reached %zu measured frames of %d (exit code %d)\n", p_room.room,
                 g_meter.wall_ms.size(), p_frames, code);
    return 1;
  }
  if (p_frames_file != nullptr && !WriteFrames(p_frames_file, g_meter)) return 1;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("gamebench %s %s %d frames p50 %.3f ms p99 %.3f ms cpu %.3f ms main %.3f ms peak %.1f MB\n",
              p_room.key, p_headless ? "headless" : "drawn", p_frames, Percentile(Frames(g_meter), 0.5),
              Percentile(Frames(g_meter), kPercentile99), Percentile(g_meter.cpu_ms, 0.5),
              Percentile(g_meter.main_ms, 0.5), double(usage.ru_maxrss) / 1024.0);
  std::fflush(stdout);
  return code;
}

// The lines of a run's frames' file.
int32_t LineCount(const std::string& p_path) {
  FILE* file = std::fopen(p_path.c_str(), "r");
  if (file == nullptr) return -1;
  int32_t lines = 0;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) lines += c == '\n' ? 1 : 0;
  std::fclose(file);
  return lines;
}

// The runs of the whole benchmark, in their order: each room headless, then drawn.
struct PlannedRun {
  const RoomRun* room;
  const char* mode;
};
std::vector<PlannedRun> Plan() {
  std::vector<PlannedRun> plan;
  for (const RoomRun& room : kRooms)
    for (const char* mode : {"headless", "drawn"}) plan.push_back({&room, mode});
  return plan;
}

// The arguments of one planned run of p_frames frames: "run ROOM MODE FRAMES".
std::string RunWords(const PlannedRun& p_run, int32_t p_frames) {
  return std::string("run ") + p_run.room->key + " " + p_run.mode + " " + std::to_string(p_frames);
}

// Runs this program once for each planned run with p_frames frames, in a process each (so that
// each peak is its own); false when one failed or printed no figure (the run says why). With
// p_frames_folder, each run also writes its frames' file there, which a run that succeeded must
// fill with a line for each frame.
bool RunAll(int32_t p_frames, const std::string& p_frames_folder) {
  std::error_code error;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
  bool ok = true;
  for (const PlannedRun& run : Plan()) {
    std::string command = self + " " + RunWords(run, p_frames);
    const std::string frames_file = p_frames_folder + "/frames-" + run.room->key + "-" + run.mode + ".txt";
    if (!p_frames_folder.empty()) command += " " + frames_file;
    FILE* pipe = popen(command.c_str(), "r");  // our own paths and fixed words
    if (!pipe) return false;
    bool printed = false;
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
      if (std::string(line).rfind("gamebench ", 0) == 0) {
        std::fputs(line, stdout);
        std::fflush(stdout);
        printed = true;
      }
    const int status = pclose(pipe);
    if (!printed || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ok = false;
      continue;
    }
    if (p_frames_folder.empty()) continue;
    const int32_t lines = LineCount(frames_file);
    if (lines != p_frames) {
      std::fprintf(stderr, "gamebench: %s holds %d lines, not one a frame (%d)\n", frames_file.c_str(), lines,
                   p_frames);
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  bench::ScratchHome home;  // the game's saves and settings go there
  const std::string mode = argc >= 2 ? argv[1] : "";
  if (mode == "run" && (argc == 5 || argc == 6)) {
    const std::string key = argv[2];
    for (const RoomRun& room : kRooms)
      if (key == room.key)
        return RunOne(room, std::string(argv[3]) == "headless", std::atoi(argv[4]),
                      argc == 6 ? argv[5] : nullptr);
  } else if (mode == "runs" && argc == 2) {
    for (const PlannedRun& run : Plan()) std::printf("%s\n", RunWords(run, kFrames).c_str());
    return 0;
  } else if (mode == "short") {
    return RunAll(kShortFrames, home.Path()) ? 0 : 1;
  } else if (mode.empty()) {
    return RunAll(kFrames, "") ? 0 : 1;
  }
  std::fprintf(stderr,
               "usage: runner_game_bench [short | runs | run hub|dive drawn|headless FRAMES [FILE]]\n");
  return 2;
}
