// Rollback games' costs, each beside its peer in the same run:
// - BM_RollbackSnapshot: capturing, checksumming and restoring 500 managed instances with 20
//   variables each, beside BM_LuaDeepCopy: Lua 5.4 copying a table of 500 tables (the instances'
//   built-in fields and the same 20 variables) deeply and writing the copy back. Goal: no slower.
// - BM_SyncTestFrame: one rollback frame of a sync test over the same 500 instances (the update,
//   the snapshot, the re-run from the snapshot before and the comparison), beside BM_PlainFrame:
//   the same game's update alone, as the runner's frame runs it. Goal: at most 2.5 times.
#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstdlib>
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
#include "runner/script/Script_Host.h"

namespace {

constexpr int kInstances = 500;
constexpr int kVariables = 20;

// The world with 500 managed instances of 20 variables each (numbers, and every fifth a text).
class RollbackScene {
 public:
  RollbackScene() {
    m_host.emplace();
    m_builtins.emplace();
    m_rollback.emplace();
    for (int v = 0; v < kVariables; ++v)
      m_slots.push_back(script::VariableSlotFromName(("var" + std::to_string(v)).c_str()));
    for (int i = 0; i < kInstances; ++i) {
      world::CInstance* instance = m_world.Add(-1, float(i % 40) * 16, float(i / 40) * 16);
      instance->flags |= world::kInstanceManaged;
      for (int v = 0; v < kVariables; ++v) {
        script::RValue* cell = instance->GetOrCreateVariable(m_slots[size_t(v)]);
        if (v % 5 == 4)
          script::RValueInitStringCopy(cell, "coral reef");
        else
          RValueInitReal(cell, i * 0.5 + v);
      }
    }
  }
  ~RollbackScene() {
    m_rollback.reset();
    m_builtins.reset();
  }
  // The game's update: every instance moves and counts.
  void Update() {
    for (world::CInstance* instance : m_world.instances) {
      instance->x += 1;
      script::RValue* first = instance->FindVariable(m_slots[0]);
      first->val += 1;
    }
  }
  bench::WorldScene m_world;
  std::vector<int32_t> m_slots;

 private:
  std::optional<host::HostSystem> m_host;
  std::optional<builtins::BuiltinsSystem> m_builtins;
  std::optional<rollback::RollbackSystem> m_rollback;
};

void BM_RollbackSnapshot(benchmark::State& state) {
  RollbackScene scene;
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
BENCHMARK(BM_RollbackSnapshot)->Unit(benchmark::kMicrosecond);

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

void BM_PlainFrame(benchmark::State& state) {
  RollbackScene scene;
  BenchFrame frame(scene);
  for (auto _ : state) frame.GameUpdate();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMicrosecond);

void BM_SyncTestFrame(benchmark::State& state) {
  RollbackScene scene;
  BenchFrame frame(scene);
  rollback::RunnerFrameService().Install(frame);
  rollback::RollbackParts& parts = rollback::Parts();
  rollback::RollbackState& game = parts.state;
  game.num_players = 1;
  game.local_player_id = 0;
  game.mode = rollback::SessionMode::SyncTest;
  parts.inputs.InstallDefault();
  game.session.Install(std::make_unique<net::SyncTestBackend>(parts.listener, parts.diagnostics, "tessarine",
                                                              1, parts.inputs.InputSize(), false, false));
  game.frame_replaced = true;
  game.first_frame = false;  // no player objects: the benchmark's instances are the game
  for (auto _ : state) rollback::RollbackFrame();
  game.session.Release();
  rollback::RunnerFrameService().Remove();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SyncTestFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
