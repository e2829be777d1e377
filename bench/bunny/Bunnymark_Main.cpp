// The bunnymark: the real runner loop on a wad-built game of one 32 x 32 sprite whose object's
// compiled Step event moves the instance and bounces it off the edges of a 1280 x 720 room.
//
// Run without arguments it runs itself three times:
//   find   on llvmpipe under SDL's offscreen driver, the count held at 60 frames a second, by the
//          search that bench/love_window/bunny.lua runs in LÖVE (see Search), printing each stretch;
//   empty  on llvmpipe, the median frame of the room without bunnies (clear, application surface
//          to the window, GUI pass, present);
//   frame N  on llvmpipe, the median frame with N bunnies, measured as the empty frame is (to
//          profile a count near the limit), and the main thread's and the whole process's
//          processor time a frame over the measured stretches (LÖVE's peer prints the same);
//   cpu N  on the headless device (no GL driver at all) under the virtual clock, N bunnies, and
//          prints the runner's own processor time per bunny and frame (the step, the draw into
//          the batch, the frame), waits excluded.
//   short  CI's short run: "frame" and "cpu" with a few bunnies over a few frames each (a word
//          "short" after the frame and cpu modes shortens them so); fails unless both print
//          their figure.
// The room speed is far above the frame rate, so frames follow one another without waiting: a
// frame's time is its work. bench/bunny/versus_love runs this beside LÖVE in the same run.
//
// The window: the runner fits a new window inside its display (SDL's offscreen display is
// 1024 x 768), so the controller's first step asks for the room's size as a game would
// (window_set_size, and surface_resize of the application surface), and no mode measures before
// the display reset has given the frame that size; "bunnymark frame W x H" says what it has.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Scratch_Home.h"
#include "bench/bunny/Bunny_Scene.h"
#include "game/tsl/Tsl.h"
#include "runner/app/App.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World_Host.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Sprites.h"
#include "tools/wad/Wad_Textures.h"

namespace {

using namespace bench::bunny;
using tsl::Value;

constexpr int32_t kBunnyObject = 0;
// Far above any frame rate reached: the frame period (10 us) never leaves a wait.
constexpr int32_t kRoomSpeed = 100000;
constexpr int32_t kCpuBunnies = 10000;
constexpr int32_t kCpuWarmFrames = kWarmFrames;  // the fixed-count measures warm up alike
constexpr int32_t kCpuFrames = 200;

// Frames the controller waits for the display reset that gives the frame the room's size (the
// reset comes 10 frames after the request).
constexpr int32_t kMostWindowFrames = 60;

constinit tsl::Variable v_vx{"vx"};
constinit tsl::Variable v_vy{"vy"};
constinit tsl::Variable v_application_surface{"application_surface"};
script::LinkName* g_variables[] = {v_vx.Link(), v_vy.Link(), v_application_surface.Link(), nullptr};
constinit tsl::Function f_instance_destroy{"instance_destroy"};
constinit tsl::Function f_window_set_size{"window_set_size"};
constinit tsl::Function f_surface_resize{"surface_resize"};
script::LinkName* g_functions[] = {f_instance_destroy.Link(), f_window_set_size.Link(),
                                   f_surface_resize.Link(), nullptr};

// Step of o_bunny: x += vx; y += vy; vy += gravity; bounce off the walls and the floor.
void tsl_Object_o_bunny_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_bunny_Step_0);
  auto* bunny = static_cast<world::CInstance*>(p_self);
  double vx = Value(self[v_vx]).Real();
  double vy = Value(self[v_vy]).Real() + kGravity;
  float x = bunny->x + float(vx);
  float y = bunny->y + float(vy);
  if (x > kRoomWidth - kBunnySide || x < 0) {
    vx = -vx;
    x = std::clamp(x, 0.0f, float(kRoomWidth - kBunnySide));
    self[v_vx] = vx;
  }
  if (y > kRoomHeight - kBunnySide) {
    vy *= kFloorBounce;
    y = float(kRoomHeight - kBunnySide);
  } else if (y < 0) {
    vy = 0;
    y = 0;
  }
  self[v_vy] = vy;
  bunny->x = x;
  bunny->y = y;
}

enum class Mode { Find, Empty, Frame, Cpu };

struct Controller {
  Mode mode = Mode::Find;
  bool window_asked = false;  // the room's size was asked of the window
  bool window_ready = false;  // the frame has it (or the wait for it ended): the modes measure
  int32_t window_frames = 0;  // frames since it was asked
  int32_t target = 0;         // bunnies of the frame and cpu modes
  int32_t frame = 0;
  int32_t untimed = kWarmFrames;  // frames of the next stretch drawn and not timed
  BunnyRandom random;
  Search search;
  std::vector<world::CInstance*> bunnies;  // newest last; only the controller destroys them
  std::chrono::steady_clock::time_point last{};
  std::vector<double> frame_ms;
  std::vector<double> empty_medians;
  timespec cpu_start{};
  timespec process_start{};  // the frame mode's whole process, beside cpu_start's main thread
  int32_t cpu_frames = -1;   // frames the frame mode's clocks have run; -1 before they start
  bool short_run = false;    // a few frames for CI's short run
};
Controller g_controller;

constexpr int32_t kEmptyStretches = 5;
constexpr int32_t kEmptyFrames = 60;
constexpr int32_t kShortBunnies = 100;
constexpr int32_t kShortFrames = 5;  // the frames of each measure in the short run

int32_t EmptyStretches() {
  return g_controller.short_run ? 1 : kEmptyStretches;
}
int32_t EmptyFrames() {
  return g_controller.short_run ? kShortFrames : kEmptyFrames;
}
int32_t CpuWarmFrames() {
  return g_controller.short_run ? 1 : kCpuWarmFrames;
}
int32_t CpuFrames() {
  return g_controller.short_run ? kShortFrames : kCpuFrames;
}

float Random(float p_range) {
  return g_controller.random.Next(p_range);
}

// Adds or destroys bunnies (the newest first) until p_count live.
void SetCount(int32_t p_count) {
  std::vector<world::CInstance*>& bunnies = g_controller.bunnies;
  if (int32_t(bunnies.size()) != p_count) g_controller.untimed = kWarmFrames;
  world::CRoom* room = world::CurrentRoom();
  while (int32_t(bunnies.size()) < p_count && room) {
    world::CInstance* bunny =
        room->CreateInstance(Random(kRoomWidth - kBunnySide), Random(kRoomHeight / 2.0f), kBunnyObject);
    if (!bunny) return;
    tsl::VariableRef(bunny, v_vx.Slot()) = Value(Random(10.0f) - 5.0f);
    tsl::VariableRef(bunny, v_vy.Slot()) = Value(Random(10.0f) - 5.0f);
    bunnies.push_back(bunny);
  }
  while (int32_t(bunnies.size()) > p_count) {
    (void)f_instance_destroy(Value(double(bunnies.back()->id)));
    bunnies.pop_back();
  }
}

void EndGame() {
  script::GetRunState().pending_room_change = script::kRoomChangeEndGame;
}

double ClockSeconds(clockid_t p_clock, const timespec& p_from) {
  timespec now{};
  clock_gettime(p_clock, &now);
  return double(now.tv_sec - p_from.tv_sec) + double(now.tv_nsec - p_from.tv_nsec) * 1e-9;
}

double ThreadSeconds(const timespec& p_from) {
  return ClockSeconds(CLOCK_THREAD_CPUTIME_ID, p_from);
}

// The frame mode's processor time: the clocks start at the first measured frame's step, and each
// step after it ends one frame.
void CountFrameCpu() {
  Controller& c = g_controller;
  if (c.mode != Mode::Frame) return;
  if (c.cpu_frames >= 0) {
    ++c.cpu_frames;
  } else if (c.frame > c.untimed + 1) {
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c.cpu_start);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c.process_start);
    c.cpu_frames = 0;
  }
}

void PrintFrameCpu() {
  const Controller& c = g_controller;
  const double frames = std::max(c.cpu_frames, 1);
  const double main_us = ThreadSeconds(c.cpu_start) / frames * 1e6;
  std::printf(
      "bunnymark frame cpu %zu bunnies main thread %.1f us a frame %.4f us a bunny"
      " process %.1f us a frame\n",
      c.bunnies.size(), main_us, main_us / double(std::max<size_t>(c.bunnies.size(), 1)),
      ClockSeconds(CLOCK_PROCESS_CPUTIME_ID, c.process_start) / frames * 1e6);
}

double Median(std::vector<double>& r_values) {
  std::nth_element(r_values.begin(), r_values.begin() + std::ptrdiff_t(r_values.size() / 2), r_values.end());
  return r_values[r_values.size() / 2];
}

// One stretch's median frame, once p_wanted frames past the untimed ones (the warm-up at a new
// count) were measured; -1 before.
double StretchMedian(int32_t p_wanted) {
  Controller& c = g_controller;
  const auto now = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - c.last).count();
  c.last = now;
  if (++c.frame <= c.untimed + 1) return -1;  // the first frame has no predecessor
  c.frame_ms.push_back(ms);
  if (int32_t(c.frame_ms.size()) < p_wanted) return -1;
  const double median = Median(c.frame_ms);
  c.frame_ms.clear();
  c.frame = 1;
  c.untimed = kSettleFrames;
  return median;
}

void FindStep() {
  Controller& c = g_controller;
  if (c.frame == 0) SetCount(c.search.probe);
  const double median = StretchMedian(kMeasuredFrames);
  if (median < 0) return;
  std::printf("bunnymark stretch %zu bunnies median %.2f ms\n", c.bunnies.size(), median);
  const int32_t held = c.search.Record(median <= kFrameBudgetMs);
  if (held >= 0) {
    std::printf("bunnymark held %d\n", held);
    std::fflush(stdout);
    EndGame();
    return;
  }
  SetCount(c.search.probe);
}

// The empty room's frame: the clear, the application surface drawn to the window, the GUI pass
// and the present, with no instance drawn.
// With the frame mode's bunnies, the same measure of a frame that draws them.
void EmptyStep() {
  Controller& c = g_controller;
  if (c.frame == 0) SetCount(c.target);
  const double median = StretchMedian(EmptyFrames());
  CountFrameCpu();
  if (median < 0) return;
  c.empty_medians.push_back(median);
  std::printf("bunnymark empty stretch median %.3f ms\n", median);
  if (int32_t(c.empty_medians.size()) < EmptyStretches()) return;
  if (c.mode == Mode::Frame) {
    std::printf("bunnymark frame %zu bunnies %.3f ms\n", c.bunnies.size(), Median(c.empty_medians));
    PrintFrameCpu();
  } else {
    std::printf("bunnymark empty frame %.3f ms\n", Median(c.empty_medians));
  }
  std::fflush(stdout);
  EndGame();
}

// The runner's own processor time per bunny and frame on the headless device. The run keeps the
// virtual clock, whose waits take no processor time, so the figure is the frame's work alone.
void CpuStep() {
  Controller& c = g_controller;
  if (c.frame == 0) SetCount(c.target);
  if (c.frame == CpuWarmFrames()) clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c.cpu_start);
  if (c.frame == CpuWarmFrames() + CpuFrames()) {
    const double seconds = ThreadSeconds(c.cpu_start);
    std::printf("bunnymark cpu %zu bunnies %.1f us a frame %.4f us a bunny\n", c.bunnies.size(),
                seconds / CpuFrames() * 1e6,
                seconds / CpuFrames() / double(std::max<size_t>(c.bunnies.size(), 1)) * 1e6);
    std::fflush(stdout);
    EndGame();
  }
  ++c.frame;
}

// The window at the room's size: asked for at the first step, then waited for until the frame
// has it (or kMostWindowFrames passed). True once the modes may measure.
bool WindowReady() {
  Controller& c = g_controller;
  if (c.window_ready) return true;
  if (!c.window_asked) {
    (void)f_window_set_size(Value(double(kRoomWidth)), Value(double(kRoomHeight)));
    (void)f_surface_resize(tsl::global[v_application_surface], Value(double(kRoomWidth)),
                           Value(double(kRoomHeight)));
    c.window_asked = true;
  }
  ++c.window_frames;
  graphics::Graphics* renderer = graphics::Graphics::Get();
  const int32_t width = renderer != nullptr ? renderer->display.FrameWidth() : 0;
  const int32_t height = renderer != nullptr ? renderer->display.FrameHeight() : 0;
  const bool sized = width == kRoomWidth && height == kRoomHeight && renderer->display.ResetCountdown() == 0;
  if (!sized && c.window_frames < kMostWindowFrames) return false;
  std::printf("bunnymark frame %d x %d\n", width, height);
  std::fflush(stdout);
  c.window_ready = true;
  return true;
}

// Step of o_counter, the controller.
void tsl_Object_o_counter_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_counter_Step_0);
  if (!WindowReady()) return;
  switch (g_controller.mode) {
    case Mode::Find:
      FindStep();
      break;
    case Mode::Empty:
    case Mode::Frame:
      EmptyStep();
      break;
    case Mode::Cpu:
      CpuStep();
      break;
  }
}

script::CallSite g_sites[2] = {
    {"tsl_Object_o_bunny_Step_0", nullptr, tsl_Object_o_bunny_Step_0, nullptr},
    {"tsl_Object_o_counter_Step_0", nullptr, tsl_Object_o_counter_Step_0, nullptr},
};

void FillLinkRecord(script::CompiledCodeLinkRecord* r_record) {
  *r_record = {};
  r_record->code_count = 2;
  r_record->variable_table = g_variables;
  r_record->function_table = g_functions;
  r_record->call_sites = g_sites;
}

wad::WadFile BunnyGame() {
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = "Bunnymark";
  general.display_name = "Bunnymark";
  general.window_width = kRoomWidth;
  general.window_height = kRoomHeight;
  general.game_speed = kRoomSpeed;
  general.room_order = {0};
  wad::AddGeneralSettings(writer, general);
  wad::AddOptions(writer, wad::OptionsDesc{});
  wad::AddCode(writer, {{"tsl_Object_o_bunny_Step_0", {}, std::nullopt},
                        {"tsl_Object_o_counter_Step_0", {}, std::nullopt}});
  wad::ObjectDesc bunny;
  bunny.name = "o_bunny";
  bunny.sprite = 0;
  bunny.events = {{world::EventKind::Step, 0, 0}};
  wad::ObjectDesc counter;
  counter.name = "o_counter";
  counter.visible = false;
  counter.events = {{world::EventKind::Step, 0, 1}};
  wad::AddObjects(writer, {bunny, counter});
  std::vector<uint32_t> pixels(kBunnySide * kBunnySide);
  for (int32_t y = 0; y < kBunnySide; ++y)
    for (int32_t x = 0; x < kBunnySide; ++x) pixels[size_t(y * kBunnySide + x)] = BunnyPixel(x, y);
  std::string error;
  std::optional<wad::TexturePageDesc> page =
      wad::TexturePageFromPixels(pixels, kBunnySide, kBunnySide, &error);
  if (!page) {
    wad::WadFile failed;
    failed.error = error;
    return failed;
  }
  wad::TexturePageEntryDesc entry = wad::WholePageEntry(*page, 0);
  entry.at = writer.NewLabel();
  wad::SpriteDesc sprite;
  sprite.name = "s_bunny";
  sprite.width = sprite.height = kBunnySide;
  sprite.bbox_right = sprite.bbox_bottom = kBunnySide - 1;
  sprite.frames = {entry.at};
  wad::AddSprites(writer, {sprite});
  wad::RoomDesc room;
  room.name = "rm_bunnies";
  room.width = kRoomWidth;
  room.height = kRoomHeight;
  room.speed = kRoomSpeed;
  // One view over the whole room that clears its background each frame, as the LÖVE peer and the
  // GL limit clear theirs.
  room.flags = wad::kRoomFlagViewsEnabled | wad::kRoomFlagClearViewBackground;
  wad::RoomViewDesc view;
  view.visible = true;
  view.view_width = view.port_width = kRoomWidth;
  view.view_height = view.port_height = kRoomHeight;
  room.views = {view};
  wad::RoomInstanceDesc instance;
  instance.object = 1;
  instance.id = 100001;
  room.instances = {instance};
  room.creation_order = {instance.id};
  wad::AddRooms(writer, {room});
  wad::AddTexturePages(writer, {*page});
  wad::AddTexturePageEntries(writer, {entry});
  writer.AddStringTable();
  return writer.Finish();
}

// What a run of this program printed: its bunnymark lines, and whether it exited with status 0.
struct SelfRun {
  std::vector<std::string> lines;
  bool ok = false;

  // True when one of the lines starts with p_words.
  [[nodiscard]] bool Printed(const std::string& p_words) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& p_line) { return p_line.rfind(p_words, 0) == 0; });
  }
};

// Runs this program with p_arguments, printing its bunnymark lines as they come.
SelfRun RunSelf(const std::vector<std::string>& p_arguments) {
  std::error_code error;
  std::string command = std::filesystem::read_symlink("/proc/self/exe", error).string();  // this program
  for (const std::string& argument : p_arguments) command += " " + argument;  // our own fixed words
  SelfRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char line[512];
  while (std::fgets(line, sizeof line, pipe))
    if (std::string(line).rfind("bunnymark ", 0) == 0) {
      run.lines.emplace_back(line);
      std::fputs(line, stdout);
      std::fflush(stdout);
    }
  const int status = pclose(pipe);
  run.ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// CI's short run: a drawn frame measure (with its processor time) and a headless processor-time
// measure with a few bunnies, each of which must end well and print its figures.
int RunShort() {
  const std::string count = std::to_string(kShortBunnies);
  const SelfRun drawn = RunSelf({"frame", count, "short"});
  const SelfRun headless = RunSelf({"cpu", count, "short"});
  const bool ok = drawn.ok && drawn.Printed("bunnymark frame " + count + " bunnies") &&
                  drawn.Printed("bunnymark frame cpu " + count + " bunnies") && headless.ok &&
                  headless.Printed("bunnymark cpu ");
  if (!ok)
    std::fprintf(stderr, "bunnymark: the short run failed (drawn %d, headless %d)\n", drawn.ok, headless.ok);
  return ok ? 0 : 1;
}

int RunGame(Mode p_mode, int32_t p_target) {
  g_controller.mode = p_mode;
  g_controller.target = p_target;
  const bool headless = p_mode == Mode::Cpu;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bunnymark-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const wad::WadFile file = BunnyGame();
  const std::string path = (folder / "data.win").string();
  if (!file.Ok() || !wad::WriteFileBytes(path, file.bytes)) {
    std::fprintf(stderr, "bunnymark: the game file cannot be written: %s\n", file.error.c_str());
    return 1;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("RUNNER_WINDOW", headless ? "null" : "sdl", 1);
  std::vector<std::string> words = {"bunnymark", "-game", path, "-output", (folder / "log.txt").string()};
  if (headless) words.insert(words.end(), {"-headless", "-frames", "100000", "-virtualclock"});
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int code = app::RunnerMain(int(argv.size() - 1), argv.data(), app::CompiledGame{&FillLinkRecord});
  std::filesystem::remove_all(folder);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  bench::ScratchHome home;  // the game's save area goes there, not into the real home folder
  const std::string mode = argc >= 2 ? argv[1] : "";
  g_controller.short_run = argc >= 4 && std::string(argv[3]) == "short";
  if (mode == "find") return RunGame(Mode::Find, 0);
  if (mode == "empty") return RunGame(Mode::Empty, 0);
  if (mode == "frame" && argc >= 3) return RunGame(Mode::Frame, std::atoi(argv[2]));
  if (mode == "cpu" && argc >= 3) return RunGame(Mode::Cpu, std::atoi(argv[2]));
  if (mode == "short") return RunShort();
  int32_t held = 0;
  for (const std::string& line : RunSelf({"find"}).lines)
    if (std::sscanf(line.c_str(), "bunnymark held %d", &held) == 1) break;
  RunSelf({"empty"});
  RunSelf({"cpu", std::to_string(kCpuBunnies)});
  return held > 0 ? 0 : 1;
}
