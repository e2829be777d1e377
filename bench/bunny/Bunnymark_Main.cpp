// The bunnymark: the real runner loop on a wad-built game of one 32 x 32 sprite whose object's
// compiled Step event moves the instance and bounces it off the edges of a 1280 x 720 room.
//
// Run without arguments it runs itself twice:
//   find   on llvmpipe under SDL's offscreen driver, a controller adds bunnies while the median
//          frame of each measured stretch stays within 16.7 ms, and prints the count it held;
//   cpu N  on the headless device (no GL driver at all), N bunnies, and prints the runner's own
//          processor time per bunny and frame (the step, the draw into the batch, the frame).
// The room speed is 1000, so frames follow one another without waiting: a frame's time is its
// work.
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
#include "game/tsl/Tsl.h"
#include "runner/app/App.h"
#include "runner/world/World.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Sprites.h"
#include "tools/wad/Wad_Textures.h"

namespace {

using tsl::Value;

constexpr int32_t kRoomWidth = 1280;
constexpr int32_t kRoomHeight = 720;
constexpr int32_t kBunnySide = 32;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr int32_t kBunnyObject = 0;
constexpr int32_t kStartCount = 250;
constexpr int32_t kMeasuredFrames = 12;  // a stretch: frames measured at one count
constexpr int32_t kSettleFrames = 3;     // frames skipped after adding bunnies
constexpr int32_t kCpuWarmFrames = 30;
constexpr int32_t kCpuFrames = 200;

constinit tsl::Variable v_vx{"vx"};
constinit tsl::Variable v_vy{"vy"};
script::LinkName* g_variables[] = {v_vx.Link(), v_vy.Link(), nullptr};
script::LinkName* g_functions[] = {nullptr};

// Step of o_bunny: x += vx; y += vy; vy += gravity; bounce off the walls and the floor.
void tsl_Object_o_bunny_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_bunny_Step_0);
  auto* bunny = static_cast<world::CInstance*>(p_self);
  double vx = Value(self[v_vx]).Real();
  double vy = Value(self[v_vy]).Real() + 0.5;
  float x = bunny->x + float(vx);
  float y = bunny->y + float(vy);
  if (x > kRoomWidth - kBunnySide || x < 0) {
    vx = -vx;
    x = std::clamp(x, 0.0f, float(kRoomWidth - kBunnySide));
    self[v_vx] = vx;
  }
  if (y > kRoomHeight - kBunnySide) {
    vy *= -0.85;
    y = float(kRoomHeight - kBunnySide);
  } else if (y < 0) {
    vy = 0;
    y = 0;
  }
  self[v_vy] = vy;
  bunny->x = x;
  bunny->y = y;
}

struct Controller {
  bool cpu_mode = false;
  int32_t target = 0;  // bunnies of the cpu mode
  int32_t count = 0;
  int32_t held = 0;
  int32_t frame = 0;
  uint32_t seed = 12345;
  std::chrono::steady_clock::time_point last{};
  std::vector<double> frame_ms;
  timespec cpu_start{};
};
Controller g_controller;

float Random(float p_range) {
  g_controller.seed = g_controller.seed * 1664525u + 1013904223u;
  return float(g_controller.seed >> 8) / float(1u << 24) * p_range;
}

void AddBunnies(int32_t p_count) {
  world::CRoom* room = world::CurrentRoom();
  for (int32_t i = 0; i < p_count && room; ++i) {
    world::CInstance* bunny = room->CreateInstance(Random(kRoomWidth - kBunnySide), Random(kRoomHeight / 2.0f),
                                                   kBunnyObject);
    if (!bunny) return;
    tsl::VariableRef(bunny, v_vx.Slot()) = Value(Random(10.0f) - 5.0f);
    tsl::VariableRef(bunny, v_vy.Slot()) = Value(Random(10.0f) - 5.0f);
    ++g_controller.count;
  }
}

void EndGame() {
  script::GetRunState().pending_room_change = script::kRoomChangeEndGame;
}

double ThreadSeconds(const timespec& p_from) {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec - p_from.tv_sec) + double(now.tv_nsec - p_from.tv_nsec) * 1e-9;
}

// One measured stretch at the current count: keep it and add more while its median frame fits
// the budget; otherwise report the count held last.
void FindStep() {
  Controller& c = g_controller;
  const auto now = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - c.last).count();
  c.last = now;
  if (c.frame++ == 0) {
    AddBunnies(kStartCount);
    return;
  }
  if (c.frame <= kSettleFrames) return;
  c.frame_ms.push_back(ms);
  if (int32_t(c.frame_ms.size()) < kMeasuredFrames) return;
  std::nth_element(c.frame_ms.begin(), c.frame_ms.begin() + kMeasuredFrames / 2, c.frame_ms.end());
  const double median = c.frame_ms[kMeasuredFrames / 2];
  c.frame_ms.clear();
  c.frame = 1;
  std::printf("bunnymark stretch %d bunnies median %.2f ms\n", c.count, median);
  if (median > kFrameBudgetMs || c.count >= 200000) {
    std::printf("bunnymark held %d\n", c.held);
    std::fflush(stdout);
    EndGame();
    return;
  }
  c.held = c.count;
  AddBunnies(median < kFrameBudgetMs * 0.7 ? 250 : 100);
}

void CpuStep() {
  Controller& c = g_controller;
  if (c.frame == 0) AddBunnies(c.target);
  if (c.frame == kCpuWarmFrames) clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c.cpu_start);
  if (c.frame == kCpuWarmFrames + kCpuFrames) {
    const double seconds = ThreadSeconds(c.cpu_start);
    std::printf("bunnymark cpu %d bunnies %.1f us a frame %.4f us a bunny\n", c.count, seconds / kCpuFrames * 1e6,
                seconds / kCpuFrames / c.count * 1e6);
    std::fflush(stdout);
    EndGame();
  }
  ++c.frame;
}

// Step of o_counter, the controller.
void tsl_Object_o_counter_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_counter_Step_0);
  if (g_controller.cpu_mode)
    CpuStep();
  else
    FindStep();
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

// A white-bellied brown bunny's silhouette: a body disc and two ears.
uint32_t BunnyPixel(int32_t p_x, int32_t p_y) {
  const auto inside = [&](float p_cx, float p_cy, float p_rx, float p_ry) {
    const float dx = (float(p_x) + 0.5f - p_cx) / p_rx;
    const float dy = (float(p_y) + 0.5f - p_cy) / p_ry;
    return dx * dx + dy * dy <= 1.0f;
  };
  if (inside(16, 21, 11, 10)) return inside(16, 24, 6, 5) ? 0xFFF0F0F0u : 0xFF3060A0u;
  if (inside(11, 8, 3, 8) || inside(21, 8, 3, 8)) return 0xFF3060A0u;
  return 0;
}

wad::WadFile BunnyGame() {
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = "Bunnymark";
  general.display_name = "Bunnymark";
  general.window_width = kRoomWidth;
  general.window_height = kRoomHeight;
  general.game_speed = 1000;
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
  std::optional<wad::TexturePageDesc> page = wad::TexturePageFromPixels(pixels, kBunnySide, kBunnySide, &error);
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
  room.speed = 1000;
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

// Runs this program with p_arguments and returns the bunnymark lines it printed.
std::vector<std::string> RunSelf(const std::vector<std::string>& p_arguments) {
  std::error_code error;
  std::string command = std::filesystem::read_symlink("/proc/self/exe", error).string();  // this program
  for (const std::string& argument : p_arguments) command += " " + argument;  // our own fixed words
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  char line[512];
  while (std::fgets(line, sizeof line, pipe))
    if (std::string(line).rfind("bunnymark ", 0) == 0) {
      lines.emplace_back(line);
      std::fputs(line, stdout);
    }
  pclose(pipe);
  return lines;
}

int RunGame(bool p_cpu_mode, int32_t p_target) {
  g_controller.cpu_mode = p_cpu_mode;
  g_controller.target = p_target;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("bunnymark-" + std::to_string(getpid()));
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
  setenv("RUNNER_WINDOW", p_cpu_mode ? "null" : "sdl", 1);
  std::vector<std::string> words = {"bunnymark", "-game", path, "-output", (folder / "log.txt").string()};
  if (p_cpu_mode) words.insert(words.end(), {"-headless", "-frames", "100000"});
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
  if (argc >= 2 && std::string(argv[1]) == "find") return RunGame(false, 0);
  if (argc >= 3 && std::string(argv[1]) == "cpu") return RunGame(true, std::atoi(argv[2]));
  int32_t held = 0;
  for (const std::string& line : RunSelf({"find"}))
    if (std::sscanf(line.c_str(), "bunnymark held %d", &held) == 1) break;
  RunSelf({"cpu", std::to_string(std::max(held, 1000))});
  return held > 0 ? 0 : 1;
}
