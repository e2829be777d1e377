// Rollback games' costs, each beside its peer in the same run:
// - BM_RollbackSnapshot: capturing, checksumming and restoring 500 managed instances with 20
//   variables each in the sync test's in-memory form, beside BM_LuaDeepCopy: Lua 5.4 copying a
//   table of 500 tables (the instances' built-in fields and the same 20 variables) deeply and
//   writing the copy back. Goal: no slower. BM_RollbackBlobSnapshot: the same through the saved
//   blob's form.
// - BM_RollbackCaptureOnly, BM_RollbackChecksumOnly, BM_RollbackRestoreOnly: the in-memory
//   snapshot's three parts alone (no peer: they say where a sync-test frame's time goes); the
//   restore also told that the room is in the state restored (/1).
// - BM_SyncTestFrame: one rollback frame of a sync test over the same 500 instances (the update,
//   the snapshot, the re-run from the snapshot before and the comparison), beside BM_PlainFrame:
//   the same game's update alone, as the runner's frame runs it. Goal: at most 2.5 times. Each
//   runs two games: Trivial (every instance moves one pixel, the snapshot is the whole frame) and
//   Swim (a rollback game's divers with a Step event of steering, drag, dashes and rock
//   collisions, through the world's step phases). Both swim frames also run 100 and 300 frames
//   exactly (/iterations:N): under callgrind the second run less the first is frames 100 to 299,
//   the same frames in every build, as a time-chosen count of iterations is not.
#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/Bench_World.h"
#include "runner/builtins/Builtins.h"
#include "runner/host/Host.h"
#include "runner/net/Rollback_Core.h"
#include "runner/rollback/Rollback.h"
#include "runner/rollback/Rollback_Instances.h"
#include "runner/rollback/Rollback_Owner.h"
#include "runner/rollback/Rollback_Snapshot.h"
#include "runner/script/Script_Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtins.h"
#include "tools/wad/Wad_Assets.h"

namespace {

constexpr int kInstances = 500;
constexpr int kVariables = 20;
constexpr int kRocks = 60;          // the swim game's solid, unmanaged obstacles
constexpr float kRoomWidth = 1280;  // the swim game's room
constexpr float kRoomHeight = 720;
constexpr int32_t kDiverSide = 16;  // the divers' and rocks' box sprites
constexpr int32_t kRockSide = 48;

// The swim game's variable names: what a diver of a rollback game keeps between frames (every
// fifth a text, as in the trivial game).
enum SwimVariable {
  kHspeed,
  kVspeed,
  kTargetX,
  kTargetY,
  kName,
  kTimer,
  kEnergy,
  kScore,
  kBumps,
  kState,
  kDashTimer,
  kFacing,
  kAccel,
  kTopSpeed,
  kLabel,
  kDrag,
  kBob,
  kTeam,
  kTrail,
  kSkin
};
constexpr const char* kSwimNames[kVariables] = {
    "hsp",        "vsp",    "target_x", "target_y",  "name",  "timer", "energy", "score", "bumps", "state",
    "dash_timer", "facing", "accel",    "top_speed", "label", "drag",  "bob",    "team",  "trail", "skin"};

// The game each scene runs: Trivial moves every instance one pixel; Swim runs a Step event of a
// rollback game on every diver (steering to a target drawn from the world's random generator,
// drag, dashes, collisions with rocks by place_meeting, facing, counters) through the world's
// step phases.
enum class Game { Trivial, Swim };

int32_t g_rock_object = -1;
int32_t g_place_meeting = -1;  // the built-in's index
int32_t g_slots[kVariables];

double& Number(world::CInstance* p_self, SwimVariable p_variable) {
  return p_self->FindVariable(g_slots[p_variable])->val;
}

// place_meeting(x, y, o_rock) called as compiled game code calls a built-in.
bool PlaceMeeting(world::CInstance* p_self, double p_x, double p_y) {
  script::RValue arguments[3];
  script::RValueInitReal(&arguments[0], p_x);
  script::RValueInitReal(&arguments[1], p_y);
  script::RValueInitReal(&arguments[2], g_rock_object);
  script::RValue* pointers[3] = {&arguments[0], &arguments[1], &arguments[2]};
  script::RValue result;
  script::RValueInitReal(&result, 0);
  script::CallBuiltinByIndex(p_self, p_self, result, 3, g_place_meeting, pointers);
  return script::RValueToBool(result);
}

void SwimStep(script::VVObjectBase* p_self, script::VVObjectBase*) {
  auto* self = static_cast<world::CInstance*>(p_self);
  double& timer = Number(self, kTimer);
  if (--timer <= 0) {
    Number(self, kTargetX) = world::RandomReal(kRoomWidth);
    Number(self, kTargetY) = world::RandomReal(kRoomHeight);
    timer = 30 + world::RandomInt(90);
  }
  double& hsp = Number(self, kHspeed);
  double& vsp = Number(self, kVspeed);
  const double dx = Number(self, kTargetX) - self->x;
  const double dy = Number(self, kTargetY) - self->y;
  const double distance = std::sqrt(dx * dx + dy * dy);
  const double accel = Number(self, kAccel);
  if (distance > 1) {
    hsp += accel * dx / distance;
    vsp += accel * dy / distance;
  }
  double& dash = Number(self, kDashTimer);
  double& energy = Number(self, kEnergy);
  if (dash > 0) {
    --dash;
  } else if (energy >= 100 && distance > 200) {
    dash = 12;
    energy = 0;
    hsp *= 2;
    vsp *= 2;
  }
  energy = std::min(100.0, energy + 0.5);
  const double drag = Number(self, kDrag);
  hsp *= drag;
  vsp *= drag;
  const double top = Number(self, kTopSpeed) * (dash > 0 ? 2 : 1);
  const double speed = std::sqrt(hsp * hsp + vsp * vsp);
  if (speed > top) {
    hsp *= top / speed;
    vsp *= top / speed;
  }
  if (PlaceMeeting(self, self->x + hsp, self->y)) {
    hsp = -hsp * 0.5;
    Number(self, kBumps) += 1;
  }
  if (PlaceMeeting(self, self->x, self->y + vsp)) {
    vsp = -vsp * 0.5;
    Number(self, kBumps) += 1;
  }
  const float x = std::clamp(float(self->x + hsp), 0.0f, kRoomWidth - kDiverSide);
  const float y = std::clamp(float(self->y + vsp), 0.0f, kRoomHeight - kDiverSide);
  self->SetPosition(x, y);
  if (std::abs(hsp) > 0.1) Number(self, kFacing) = hsp > 0 ? 1 : -1;
  self->image_angle = float(std::atan2(-vsp, std::abs(hsp)) * 180 / 3.141592653589793);
  double& bob = Number(self, kBob);
  bob = std::fmod(bob + 4, 360);
  Number(self, kScore) += distance < 16 ? 10 : 0;
  Number(self, kTrail) = speed;
}

script::CallSite g_sites[1] = {{"swim_step", nullptr, SwimStep, nullptr}};
script::CompiledCodeLinkRecord g_link{};

// The world with 500 managed instances of 20 variables each (numbers, and every fifth a text).
class RollbackScene {
 public:
  explicit RollbackScene(Game p_game) : m_game(p_game) {
    m_host.emplace();
    m_builtins.emplace();
    m_rollback.emplace();
    for (int v = 0; v < kVariables; ++v) {
      const std::string name = p_game == Game::Swim ? kSwimNames[v] : "var" + std::to_string(v);
      m_slots.push_back(script::VariableSlotFromName(name.c_str()));
      g_slots[v] = m_slots.back();
    }
    int32_t diver = -1;
    if (p_game == Game::Swim) MakeSwimObjects(diver);
    world::RandomSetSeed(7);
    for (int i = 0; i < kInstances; ++i) {
      const float x =
          p_game == Game::Swim ? float(world::RandomReal(kRoomWidth - kDiverSide)) : float(i % 40) * 16;
      const float y =
          p_game == Game::Swim ? float(world::RandomReal(kRoomHeight - kDiverSide)) : float(i / 40) * 16;
      world::CInstance* instance = m_world.Add(diver, x, y);
      instance->flags |= world::kInstanceManaged;
      for (int v = 0; v < kVariables; ++v) {
        script::RValue* cell = instance->GetOrCreateVariable(m_slots[size_t(v)]);
        if (v % 5 == 4)
          script::RValueInitStringCopy(cell, "coral reef");
        else
          RValueInitReal(cell, InitialValue(v, i));
      }
    }
  }
  ~RollbackScene() {
    m_rollback.reset();
    m_builtins.reset();
  }
  // The game's update: the trivial game moves and counts; the swim game runs the world's step
  // phases as the runner's update does, its divers' Step events among them.
  void Update() {
    if (m_game == Game::Trivial) {
      for (world::CInstance* instance : m_world.instances) {
        instance->x += 1;
        script::RValue* first = instance->FindVariable(m_slots[0]);
        first->val += 1;
      }
      return;
    }
    (void)world::StepInstanceImages();
    world::StepEvents(kStepBegin);
    (void)world::ApplyDeferredInstanceChanges();
    world::AlarmEvents();
    world::StepEvents(kStepNormal);
    (void)world::ApplyDeferredInstanceChanges();
    world::MoveInstances();
    world::OutsideAndBoundaryEvents();
    world::HandleCollisionEvents();
    world::StepEvents(kStepEnd);
    (void)world::FinishStep();
  }
  bench::WorldScene m_world;
  std::vector<int32_t> m_slots;

 private:
  static constexpr int32_t kStepNormal = 0;
  static constexpr int32_t kStepBegin = 1;
  static constexpr int32_t kStepEnd = 2;

  double InitialValue(int p_variable, int p_instance) const {
    if (m_game == Game::Trivial) return p_instance * 0.5 + p_variable;
    switch (p_variable) {
      case kTimer:
        return 1 + p_instance % 30;
      case kAccel:
        return 0.3;
      case kTopSpeed:
        return 3;
      case kDrag:
        return 0.96;
      case kEnergy:
        return p_instance % 100;
      case kTeam:
        return p_instance % 4;
      default:
        return 0;
    }
  }

  // A one-frame p_side x p_side sprite that collides by its bounding box.
  static int32_t BoxSprite(int32_t p_side, const char* p_name) {
    auto sprite = std::make_unique<sprite::CSprite>();
    sprite->width = sprite->height = p_side;
    sprite->bbox_right = sprite->bbox_bottom = p_side - 1;
    sprite->frame_count = 1;
    sprite->collision_kind = sprite::CollisionKind::BoundingBox;
    return sprite::SpriteAdd(std::move(sprite), p_name);
  }

  // The divers' object (0) with its Step event, and the rocks (1: solid, unmanaged, fixed).
  void MakeSwimObjects(int32_t& r_diver) {
    g_link.code_count = 1;
    g_link.call_sites = g_sites;
    script::SetLinkRecord(&g_link);
    wad::ObjectDesc diver;
    diver.name = "o_diver";
    diver.sprite = BoxSprite(kDiverSide, "spr_diver");
    diver.managed = true;
    diver.events = {{world::EventKind::Step, 0, 0}};
    wad::ObjectDesc rock;
    rock.name = "o_rock";
    rock.sprite = BoxSprite(kRockSide, "spr_rock");
    rock.solid = true;
    if (!m_world.LoadObjects({diver, rock})) std::abort();
    if (!script::FindFunctionIndexByName("place_meeting", &g_place_meeting)) {
      world::RegisterGameFunctions();  // the world's built-ins, as the runner's start-up registers them
      if (!script::FindFunctionIndexByName("place_meeting", &g_place_meeting)) std::abort();
    }
    r_diver = 0;
    g_rock_object = 1;
    m_world.room.width = int32_t(kRoomWidth);
    m_world.room.height = int32_t(kRoomHeight);
    for (int i = 0; i < kRocks; ++i) {
      const double x = world::RandomReal(kRoomWidth - kRockSide);
      m_world.Add(g_rock_object, float(x), float(world::RandomReal(kRoomHeight - kRockSide)));
    }
  }

  Game m_game;
  std::optional<host::HostSystem> m_host;
  std::optional<builtins::BuiltinsSystem> m_builtins;
  std::optional<rollback::RollbackSystem> m_rollback;
};

// Capture, checksum and restore of the snapshot's in-memory form, as the sync test's ring holds
// it (the layouts and orders kept between calls, as the session's listener keeps them).
void BM_RollbackSnapshot(benchmark::State& state) {
  RollbackScene scene(Game::Trivial);
  rollback::SnapshotLayouts layouts;
  std::vector<uint8_t> bytes, list;
  uint32_t checksum = 0;
  for (auto _ : state) {
    rollback::StateWriter writer(std::move(bytes));
    if (!rollback::CaptureSnapshotInstances(layouts, scene.m_world.room, writer, list, nullptr)) std::abort();
    bytes = std::move(writer.Bytes());
    checksum ^= net::SnapshotChecksum(bytes);
    platform::ByteReader reader(bytes.data(), bytes.size());
    if (!rollback::RestoreSnapshotInstances(layouts, scene.m_world.room, reader, list, 0, 0, nullptr))
      std::abort();
  }
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_RollbackSnapshot)->Unit(benchmark::kMicrosecond);

// The same through the saved blob's form (names and all, its restore staged).
void BM_RollbackBlobSnapshot(benchmark::State& state) {
  RollbackScene scene(Game::Trivial);
  uint32_t checksum = 0;
  for (auto _ : state) {
    rollback::StateWriter writer;
    std::vector<uint8_t> list;
    int32_t count = 0;
    if (!rollback::CaptureManagedInstances(scene.m_world.room, writer, list, count, nullptr)) std::abort();
    checksum ^= net::SnapshotChecksum(writer.Bytes());
    platform::ByteReader reader(writer.Bytes().data(), writer.Size());
    if (!rollback::RestoreManagedInstances(scene.m_world.room, reader, list, 0, 0, false, nullptr))
      std::abort();
  }
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_RollbackBlobSnapshot)->Unit(benchmark::kMicrosecond);

// The snapshot's parts alone, as a sync-test frame runs them: a capture written over the previous
// one's bytes, the checksum of the state, and a restore of it.
void BM_RollbackCaptureOnly(benchmark::State& state) {
  RollbackScene scene(Game::Trivial);
  rollback::SnapshotLayouts layouts;
  std::vector<uint8_t> bytes, list;
  for (auto _ : state) {
    rollback::StateWriter writer(std::move(bytes));
    if (!rollback::CaptureSnapshotInstances(layouts, scene.m_world.room, writer, list, nullptr)) std::abort();
    bytes = std::move(writer.Bytes());
  }
  state.counters["bytes"] = double(bytes.size());
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_RollbackCaptureOnly)->Unit(benchmark::kMicrosecond);

// A captured state of the trivial scene, with its instance list.
struct CapturedScene {
  RollbackScene scene{Game::Trivial};
  rollback::SnapshotLayouts layouts;
  rollback::StateWriter writer;
  std::vector<uint8_t> list;
  CapturedScene() {
    if (!rollback::CaptureSnapshotInstances(layouts, scene.m_world.room, writer, list, nullptr)) std::abort();
  }
};

void BM_RollbackChecksumOnly(benchmark::State& state) {
  CapturedScene captured;
  uint32_t checksum = 0;
  for (auto _ : state) checksum ^= net::SnapshotChecksum(captured.writer.Bytes());
  benchmark::DoNotOptimize(checksum);
  state.SetBytesProcessed(state.iterations() * int64_t(captured.writer.Size()));
}
BENCHMARK(BM_RollbackChecksumOnly)->Unit(benchmark::kMicrosecond);

// With the argument 1 the restore is told that the room is in the state restored (as a sync test
// tells it the state just captured): every record is alike in both, the case of idle instances.
void BM_RollbackRestoreOnly(benchmark::State& state) {
  CapturedScene captured;
  const std::vector<uint8_t>& bytes = captured.writer.Bytes();
  const rollback::CurrentSnapshot current{bytes, captured.list};
  for (auto _ : state) {
    platform::ByteReader reader(bytes.data(), bytes.size());
    if (!rollback::RestoreSnapshotInstances(captured.layouts, captured.scene.m_world.room, reader,
                                            captured.list, 0, 0, nullptr,
                                            state.range(0) != 0 ? &current : nullptr))
      std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_RollbackRestoreOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The Lua peer: a table of 500 instance tables with the 39 built-in fields of an instance record
// and the 20 variables, copied deeply and written back each iteration.
constexpr const char kLuaScene[] = R"(
local fields = {}
for f = 1, 39 do fields[f] = "field" .. f end
instances = {}
for i = 0, 499 do
  local t = {}
  for f = 1, 39 do t[fields[f]] = i + f end
  for v = 0, 19 do t["var" .. v] = (v % 5 == 4) and "coral reef" or (i * 0.5 + v) end
  instances[i + 1] = t
end
local function deep_copy(value)
  if type(value) ~= "table" then return value end
  local copy = {}
  for k, v in pairs(value) do copy[k] = deep_copy(v) end
  return copy
end
function snapshot_and_restore()
  local saved = deep_copy(instances)
  for i, t in ipairs(saved) do
    local live = instances[i]
    for k, v in pairs(t) do live[k] = v end
  end
end
)";

void BM_LuaDeepCopy(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  if (luaL_dostring(lua, kLuaScene) != LUA_OK) std::abort();
  for (auto _ : state) {
    lua_getglobal(lua, "snapshot_and_restore");
    if (lua_pcall(lua, 0, 0, 0) != LUA_OK) std::abort();
  }
  lua_close(lua);
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_LuaDeepCopy)->Unit(benchmark::kMicrosecond);

// The runner's frame pieces of the benchmark's game: its update only.
class BenchFrame final : public rollback::RunnerFrame {
 public:
  explicit BenchFrame(RollbackScene& r_scene) : m_scene(r_scene) {}
  void BeginFrameTiming() override {}
  void UpdateIO() override {}
  void GameUpdate() override { m_scene.Update(); }
  void GameDraw() override {}
  void CollectGarbageStep() override {}
  bool ProcessPendingRoomChange() override { return false; }
  double TargetFrameRate() override { return 60; }

 private:
  RollbackScene& m_scene;
};

template <Game kGame>
void BM_PlainFrame(benchmark::State& state) {
  RollbackScene scene(kGame);
  BenchFrame frame(scene);
  for (auto _ : state) frame.GameUpdate();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainFrame<Game::Trivial>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFrame<Game::Swim>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFrame<Game::Swim>)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFrame<Game::Swim>)->Iterations(300)->Unit(benchmark::kMicrosecond);

template <Game kGame>
void BM_SyncTestFrame(benchmark::State& state) {
  RollbackScene scene(kGame);
  BenchFrame frame(scene);
  rollback::RunnerFrameService().Install(frame);
  rollback::RollbackParts& parts = rollback::Parts();
  rollback::RollbackState& game = parts.state;
  game.num_players = 1;
  game.local_player_id = 0;
  game.mode = rollback::SessionMode::SyncTest;
  parts.inputs.InstallDefault();
  game.session.Install(std::make_unique<net::SyncTestBackend>(parts.listener, *parts.diagnostics, "tessarine",
                                                              1, parts.inputs.InputSize(), false, false));
  game.frame_replaced = true;
  game.first_frame = false;  // no player objects: the benchmark's instances are the game
  for (auto _ : state) rollback::RollbackFrame();
  game.session.Release();
  rollback::RunnerFrameService().Remove();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SyncTestFrame<Game::Trivial>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncTestFrame<Game::Swim>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncTestFrame<Game::Swim>)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncTestFrame<Game::Swim>)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
