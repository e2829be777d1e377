// The rollback_* built-ins and the six read-only rollback variables.
#include <string>

#include "runner/builtins/Builtins.h"
#include "runner/host/Host.h"
#include "runner/rollback/Rollback_Instances.h"
#include "runner/rollback/Rollback_Owner.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World.h"

namespace rollback {

using script::RValue;
using script::VVObjectBase;

namespace {

#define ROLLBACK_BUILTIN(p_name) \
  void p_name(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args)

// The lock message when the configuration is locked; true when it is.
bool Locked(const char* p_name) {
  if (!State().config_locked) return false;
  script::ReportRuntimeError("%s must be called before rollback_create_game and rollback_join_game.", p_name);
  return true;
}

bool Given(int p_argc, RValue* p_args, int p_index) {
  return p_argc > p_index && !script::IsUndefined(p_args[p_index]) && !script::IsUnset(p_args[p_index]);
}

// The struct or instance an argument names, or null.
VVObjectBase* StructArgument(RValue& p_value) {
  if (script::IsKind(p_value, script::ValueKind::Object)) return p_value.pObj;
  return script::RValueGetInstance(p_value);
}

// Step 1 of creating or joining: the session is active, the configuration and the seed locked.
void ActivateSession() {
  RollbackState& state = State();
  SetSessionActive(true);
  state.config_locked = true;
  state.seed_locked = true;
  builtins::SetSeedReadOnly(true);
}

// The player from the argument, or the calling self's player_id (the error when it has none).
int32_t PlayerArgument(VVObjectBase* p_self, int p_argc, RValue* p_args, const char* p_call) {
  if (Given(p_argc, p_args, 0)) return script::ArgumentToInt32(p_args, 0);
  RValue* player = p_self ? p_self->FindVariableByName("player_id") : nullptr;
  if (player == nullptr || script::IsUnset(*player)) {
    script::ReportRuntimeError("Could not find player_id on this instance, you need to pass it in to %s().",
                               p_call);
    return 0;
  }
  return script::TruncateToInt32(script::RValueToReal(*player));
}

ROLLBACK_BUILTIN(UseManualStart) {
  if (!Locked("rollback_use_manual_start")) State().manual_start = true;
}

ROLLBACK_BUILTIN(UseLateJoin) {
  if (!Locked("rollback_use_late_join")) State().late_join_allowed = true;
}

ROLLBACK_BUILTIN(Chat) {
  (void)script::ArgumentToString(p_args, 0);
  if (Given(p_argc, p_args, 1)) (void)script::ArgumentToInt32(p_args, 1);
}

ROLLBACK_BUILTIN(UsePlayerPrefs) {
  if (Locked("rollback_use_player_prefs")) return;
  RollbackState& state = State();
  state.use_player_prefs = true;
  if (!Given(p_argc, p_args, 0)) return;
  std::string error;
  PlayerPrefsBlob blob = SerializePlayerPrefs(p_args[0], &error);
  if (!blob.valid) {
    script::ReportRuntimeError("%s", error.c_str());
    return;
  }
  if (blob.data.size() > kMaxPrefsBytes) {
    script::ReportRuntimeError("rollback_use_player_prefs: the preferences take %d bytes, more than %d.",
                               int32_t(blob.data.size()), int32_t(kMaxPrefsBytes));
    return;
  }
  state.local_prefs = std::move(blob);
}

ROLLBACK_BUILTIN(SetPlayerPrefs) {
  RollbackState& state = State();
  if (!state.use_player_prefs) {
    script::ReportRuntimeError("rollback_use_player_prefs must be called before rollback_set_player_prefs.");
    return;
  }
  if (state.game_running) {
    script::ReportRuntimeError("rollback_set_player_prefs has to be called before rollback_start_game.");
    return;
  }
  std::string error;
  PlayerPrefsBlob blob = SerializePlayerPrefs(p_args[0], &error);
  if (!blob.valid) {
    script::ReportRuntimeError("%s", error.c_str());
    return;
  }
  if (!state.session.Exists()) {
    if (blob.data.size() > kMaxPrefsBytes) {
      script::ReportRuntimeError("rollback_set_player_prefs failed to set the preferences.");
      return;
    }
    state.local_prefs = std::move(blob);
    return;
  }
  if (state.session.Backend()->SetLocalPlayerPrefs(blob.data) != net::RollbackResult::Ok)
    script::ReportRuntimeError("rollback_set_player_prefs failed to set the preferences.");
}

ROLLBACK_BUILTIN(GetPlayerPrefs) {
  RollbackState& state = State();
  script::RValueInitUndefined(&r_result);
  if (!state.use_player_prefs)
    script::ReportRuntimeError("rollback_use_player_prefs must be called before rollback_get_player_prefs.");
  const int32_t player =
      Given(p_argc, p_args, 0) ? script::ArgumentToInt32(p_args, 0) : state.local_player_id;
  const auto found = state.player_prefs.find(player);
  if (found == state.player_prefs.end() || !found->second.valid) return;
  DeserializePlayerPrefs(found->second, r_result, nullptr);
}

ROLLBACK_BUILTIN(DefinePlayer) {
  RollbackState& state = State();
  const int32_t object = script::ArgumentToInt32(p_args, 0);
  if (state.config_locked && object != state.player_object) {
    (void)Locked("rollback_define_player");
    return;
  }
  if (p_argc > 1 && script::IsKind(p_args[1], script::ValueKind::String))
    state.player_layer_name = script::StringText(p_args[1]);
  state.player_object = object;
}

ROLLBACK_BUILTIN(DefineInput) {
  if (Locked("rollback_define_input")) return;
  Parts().inputs.Define(StructArgument(p_args[0]));
}

ROLLBACK_BUILTIN(DefineMockInput) {
  if (Locked("rollback_define_mock_input")) return;
  const int32_t player = script::TruncateToInt32(script::ArgumentToReal(p_args, 0));
  if (p_argc > 1) Parts().inputs.DefineMock(player, StructArgument(p_args[1]));
}

ROLLBACK_BUILTIN(DefineInputFrameDelay) {
  RollbackState& state = State();
  state.input_frame_delay = script::ArgumentToInt32(p_args, 0);
  if (state.session.Exists()) (void)state.session.Backend()->SetInputDelay(state.input_frame_delay);
}

ROLLBACK_BUILTIN(DefineExtraNetworkLatency) {
  RollbackState& state = State();
  state.extra_network_latency = script::ArgumentToInt32(p_args, 0);
  if (state.session.Exists()) (void)state.session.Backend()->SetExtraLatency(state.extra_network_latency);
}

// Registers every player with the backend (the preferences error when they cannot be set).
bool RegisterPlayers(net::Backend& r_backend, bool p_sync_test) {
  RollbackState& state = State();
  for (int32_t player = 0; player < (p_sync_test ? state.num_players : 1); ++player) {
    AddPlayerInfo(player, player != 0);
    int32_t handle = -1;
    (void)r_backend.RegisterPlayer({player == 0 ? 0 : 1, player + 1}, handle);
    if (!state.local_prefs.valid) continue;
    const net::RollbackResult set = p_sync_test ? r_backend.SetPlayerPrefs(state.local_prefs.data, player)
                                                : r_backend.SetLocalPlayerPrefs(state.local_prefs.data);
    if (set != net::RollbackResult::Ok) {
      script::ReportRuntimeError("rollback_create_game failed to set the default player preferences.");
      return false;
    }
  }
  return true;
}

ROLLBACK_BUILTIN(CreateGame) {
  RollbackParts& parts = Parts();
  RollbackState& state = parts.state;
  const int32_t players = script::ArgumentToInt32(p_args, 0);
  const bool sync_test = !Given(p_argc, p_args, 1) || script::ArgumentToBool(p_args, 1);
  if (players < 1 || players > net::kRollbackMaxPlayers) {
    script::ReportRuntimeError(
        "rollback_create_game, number of players set to %d but must be in the range 1 to 4.", players);
    return;
  }
  if (!sync_test && players > 1) {
    // No online backend exists: nothing is made, nothing is locked.
    script::ReportRuntimeError(
        "rollback_create_game: online multiplayer is not available in this runner; create a single-player "
        "game "
        "or a sync test.");
    return;
  }
  if (Given(p_argc, p_args, 2)) (void)script::ArgumentToString(p_args, 2);
  ActivateSession();
  world::RandomGetState(&state.simulation_random);  // the simulation starts from the generator as it is
  if (world::CInstance* self = world::AsInstance(p_self); self && !(self->flags & world::kInstanceManaged))
    platform::DebugConsole().Output(
        "Warning: Function rollback_create_game is called from an unmanaged instance.\n");
  const std::string api = GetCommandLineValue("api_env");
  if (!api.empty()) state.api_host = api;
  state.num_players = players;
  state.mode = sync_test ? SessionMode::SyncTest : SessionMode::SinglePlayer;
  parts.inputs.InstallDefault();
  const char* banner = sync_test ? "Starting in local synctest mode, all events will fire twice."
                                 : "Starting in single player mode.";
  platform::DebugConsole().Output("%s\n", banner);
  if (state.display_events) DisplayEvent(banner);
  if (sync_test) {
    state.session.Install(std::make_unique<net::SyncTestBackend>(parts.listener, *parts.diagnostics,
                                                                 kGameName, players, parts.inputs.InputSize(),
                                                                 state.manual_start, state.use_player_prefs));
    (void)state.session.Backend()->SetRandomInput(state.random_input);
  } else {
    state.session.Install(std::make_unique<net::SinglePlayerBackend>(parts.listener, state.manual_start,
                                                                     state.use_player_prefs));
  }
  state.frame_replaced = true;
  host::GetHostState().rollback.sync_test = sync_test;
  state.local_player_id = 0;
  (void)RegisterPlayers(*state.session.Backend(), sync_test);
}

ROLLBACK_BUILTIN(JoinGame) {
  script::RValueSetBool(&r_result, false);
  script::ReportRuntimeError(
      "rollback_join_game: online multiplayer is not available in this runner; there is no game to join.");
}

ROLLBACK_BUILTIN(StartGame) {
  RollbackState& state = State();
  if (state.session.Exists() && !state.game_running) (void)state.session.Backend()->StartRollbackGame();
}

ROLLBACK_BUILTIN(LeaveGame) {
  RollbackState& state = State();
  SetSessionActive(false);
  // With no game there is nothing to end: an end left pending would end the next game at once.
  if (!state.session.Exists()) return;
  state.game_ended = true;
  state.game_running = false;
}

ROLLBACK_BUILTIN(GetInput) {
  RollbackParts& parts = Parts();
  if (!parts.state.game_running) {
    script::CreateStructValue(&r_result);
    script::ReportRuntimeError(
        "Do not read player input before the game has started. Call to rollback_get_input().");
    return;
  }
  const int32_t player = PlayerArgument(p_self, p_argc, p_args, "rollback_get_input");
  parts.inputs.InputStruct(player, parts.state.mode == SessionMode::SyncTest, r_result);
}

ROLLBACK_BUILTIN(GetInfo) {
  if (!State().game_running) {
    script::CreateStructValue(&r_result);
    script::ReportRuntimeError(
        "Do not read player info before the game has started. Call to rollback_get_info().");
    return;
  }
  GetPlayerInfoStruct(PlayerArgument(p_self, p_argc, p_args, "rollback_get_info"), r_result);
}

ROLLBACK_BUILTIN(UseRandomInput) {
  RollbackState& state = State();
  state.random_input = script::ArgumentToBool(p_args, 0);
  if (state.session.Exists()) (void)state.session.Backend()->SetRandomInput(state.random_input);
}

ROLLBACK_BUILTIN(DisplayEvents) {
  State().display_events = !Given(p_argc, p_args, 0) || script::ArgumentToBool(p_args, 0);
}

ROLLBACK_BUILTIN(SyncOnFrame) {
  RollbackState& state = State();
  const bool synced =
      state.session.Exists() && state.session.Backend()->SyncOnFrame(0) == net::RollbackResult::Ok;
  script::RValueSetBool(&r_result, synced);
}

#undef ROLLBACK_BUILTIN

struct RollbackBuiltinRow {
  const char* name;
  int argc;
  script::BuiltinRoutine routine;
};

// The counts are the built-ins' records (the ledger's test holds them to the catalogue's), not a
// check: a call may pass fewer or more, and each routine reads only the arguments it was given
// (rollback_define_mock_input's struct is its second).
constexpr RollbackBuiltinRow kRows[] = {
    {"rollback_use_manual_start", 0, UseManualStart},
    {"rollback_use_late_join", 0, UseLateJoin},
    {"rollback_chat", 2, Chat},
    {"rollback_use_player_prefs", 1, UsePlayerPrefs},
    {"rollback_set_player_prefs", 1, SetPlayerPrefs},
    {"rollback_get_player_prefs", 1, GetPlayerPrefs},
    {"rollback_define_player", 1, DefinePlayer},
    {"rollback_define_input", 1, DefineInput},
    {"rollback_define_mock_input", 1, DefineMockInput},
    {"rollback_define_input_frame_delay", 1, DefineInputFrameDelay},
    {"rollback_define_extra_network_latency", 1, DefineExtraNetworkLatency},
    {"rollback_create_game", 1, CreateGame},
    {"rollback_join_game", 1, JoinGame},
    {"rollback_start_game", 1, StartGame},
    {"rollback_leave_game", 1, LeaveGame},
    {"rollback_get_input", 1, GetInput},
    {"rollback_get_info", 1, GetInfo},
    {"rollback_use_random_input", 1, UseRandomInput},
    {"rollback_display_events", 1, DisplayEvents},
    {"rollback_sync_on_frame", 1, SyncOnFrame},
};

// --- Variables ------------------------------------------------------------------------------------

bool CurrentFrame(VVObjectBase*, int32_t, RValue* r_out) {
  script::RValueSetInt64(r_out, State().current_frame);
  return true;
}
bool ConfirmedFrame(VVObjectBase*, int32_t, RValue* r_out) {
  script::RValueSetInt64(r_out, State().session.ConfirmedFrame());
  return true;
}
bool EventId(VVObjectBase*, int32_t, RValue* r_out) {
  script::RValueSetInt64(r_out, State().event_id);
  return true;
}
bool EventParam(VVObjectBase*, int32_t, RValue* r_out) {
  const RValue& param = State().event_param;
  script::RValueSetObject(r_out, script::IsKind(param, script::ValueKind::Object) ? param.pObj : nullptr);
  return true;
}
bool GameRunning(VVObjectBase*, int32_t, RValue* r_out) {
  script::RValueSetBool(r_out, State().game_running);
  return true;
}
bool ApiServer(VVObjectBase*, int32_t, RValue* r_out) {
  std::string host = State().api_host;
  const std::string api = GetCommandLineValue("api_env");
  if (!api.empty()) host = api;
  script::RValueSetStringCopy(r_out, ("https://" + host).c_str());
  return true;
}

constexpr script::BuiltinVariableRow kVariables[] = {
    {"rollback_current_frame", CurrentFrame, nullptr}, {"rollback_confirmed_frame", ConfirmedFrame, nullptr},
    {"rollback_event_id", EventId, nullptr},           {"rollback_event_param", EventParam, nullptr},
    {"rollback_game_running", GameRunning, nullptr},   {"rollback_api_server", ApiServer, nullptr},
};

}  // namespace

void RegisterRollbackBuiltins() {
  for (const RollbackBuiltinRow& row : kRows)
    script::RegisterBuiltinFunction(row.name, row.routine, row.argc);
}

void RegisterRollbackVariables() {
  script::RegisterBuiltinVariableRows(kVariables);
}

}  // namespace rollback
