// The rollback subsystem's owner and the helpers its parts share: event structs and events, player
// information, the command line's key=value arguments, and the session's switches in the world.
#include "runner/rollback/Rollback_Owner.h"

#include <cstring>

#include "runner/builtins/Builtins.h"
#include "runner/host/Host.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/World.h"

namespace rollback {

using script::RValue;

namespace {

constexpr int32_t kAvatarSize = 64;  // the placeholder avatar: a filled circle on 64 x 64 pixels

// An event parameter the state no longer holds: out of the object container, then released.
void DropEventParam(RValue& r_param) {
  if (script::IsKind(r_param, script::ValueKind::Object)) script::RemoveFromObjectContainer(r_param.pObj);
  script::RValueFree(&r_param);
  script::RValueInitUndefined(&r_param);
}

}  // namespace

RollbackParts::RollbackParts() {
  script::RValueInitUndefined(&state.event_param);
}

RollbackParts::~RollbackParts() {
  DropEventParam(state.event_param);
}

RollbackSystem::RollbackSystem() = default;

RollbackSystem::RollbackSystem(net::RollbackDiagnostics& r_diagnostics) {
  m_state->diagnostics = &r_diagnostics;
}

RollbackSystem::~RollbackSystem() {
  RollbackState& state = m_state->state;
  state.session.Release();
  if (state.session_active) {
    host::GetHostState().rollback = host::RollbackFrames{};
    script::GetRollbackChecks() = script::RollbackChecks{};
  }
}

RollbackParts& Parts() {
  return RollbackSystem::State();
}

RollbackState& State() {
  return Parts().state;
}

RunnerFrameSlot& RunnerFrameService() {
  return Parts().runner_frame;
}

net::AssertionBoxSlot& AssertionBoxService() {
  return Parts().diagnostics->Box();
}

bool FrameReplaced() {
  return RollbackSystem::Exists() && State().frame_replaced;
}

void NewEventStruct(RValue& r_value) {
  script::CreateStructValue(&r_value);
}

void RaiseEvent(int64_t p_id, RValue& r_param, int32_t p_subtype) {
  RollbackState& state = State();
  state.event_id = p_id;
  ReleaseEventParam();
  state.event_param = r_param;  // the state takes the struct
  script::RValueInitUndefined(&r_param);
  // No script may hold it: the object container keeps it from the collector while the state does.
  if (script::IsKind(state.event_param, script::ValueKind::Object))
    script::AddToObjectContainer(state.event_param.pObj);
  world::PerformEventAllInstances(world::EventKind::Other, p_subtype);
}

void ReleaseEventParam() {
  DropEventParam(State().event_param);
}

bool CallBuiltin(const char* p_name, std::span<RValue> p_args, RValue& r_result) {
  script::RValueInitUndefined(&r_result);
  int32_t index = -1;
  if (!script::FindFunctionIndexByName(p_name, &index)) return false;
  const script::BuiltinFunction* entry = script::BuiltinFunctionAt(index);
  if (entry == nullptr || entry->function == nullptr) return false;
  script::CurrentBuiltinScope current(entry);
  entry->function(r_result, nullptr, nullptr, int(p_args.size()), p_args.data());
  return true;
}

namespace {

RValue Number(double p_value) {
  RValue value;
  RValueInitReal(&value, p_value);
  return value;
}

// A new 64 x 64 sprite of a filled circle of radius 32 in the current draw colour, through the
// drawing built-ins; -1 when the runner draws nothing (no graphics).
int32_t MakeAvatarSprite() {
  RValue surface;
  RValue size[2] = {Number(kAvatarSize), Number(kAvatarSize)};
  if (!CallBuiltin("surface_create", size, surface)) return -1;
  RValue ignored;
  RValue target[1] = {surface};
  (void)CallBuiltin("surface_set_target", target, ignored);
  const double half = kAvatarSize / 2.0;
  RValue circle[4] = {Number(half), Number(half), Number(half), Number(0)};
  (void)CallBuiltin("draw_circle", circle, ignored);
  (void)CallBuiltin("surface_reset_target", {}, ignored);
  // surface, x, y, width, height, remove background, smooth, x origin, y origin
  RValue from[9] = {surface,   Number(0), Number(0), Number(kAvatarSize), Number(kAvatarSize), Number(0),
                    Number(0), Number(0), Number(0)};
  RValue sprite;
  (void)CallBuiltin("sprite_create_from_surface", from, sprite);
  RValue freed[1] = {surface};
  (void)CallBuiltin("surface_free", freed, ignored);
  return script::IsNumberKind(sprite) || script::IsKind(sprite, script::ValueKind::Ref) ? sprite.v32 : -1;
}

}  // namespace

void AddPlayerInfo(int32_t p_player, bool p_guest) {
  PlayerInfo& info = State().player_info[p_player];
  info.name = "player " + std::to_string(p_player);
  info.avatar_url.clear();
  info.user_id.clear();
  info.status = "JOINED";
  info.guest = p_guest;
  info.avatar_sprite = MakeAvatarSprite();
}

void GetPlayerInfoStruct(int32_t p_player, RValue& r_result) {
  script::CreateStructValue(&r_result);
  RollbackState& state = State();
  if (p_player < 0 || p_player >= state.num_players) {
    script::ReportRuntimeError("Info player_id %d is out of range.", p_player);
    return;
  }
  script::VVObjectBase* members = r_result.pObj;
  const auto found = state.player_info.find(p_player);
  if (found != state.player_info.end()) {
    const PlayerInfo& info = found->second;
    members->SetMemberString("player_name", info.name.c_str());
    members->SetMemberString("player_avatar_url", info.avatar_url.c_str());
    members->SetMemberReal("player_avatar_sprite", info.avatar_sprite);
    members->SetMemberString("player_type", info.guest ? "Guest" : "User");
    members->SetMemberString("player_user_id", info.user_id.c_str());
    return;
  }
  if (state.num_players == 1 || state.mode == SessionMode::SyncTest) {
    members->SetMemberString("player_name", ("local player " + std::to_string(p_player)).c_str());
    members->SetMemberString("player_avatar_url", "");
    members->SetMemberReal("player_avatar_sprite", -1);
    members->SetMemberString("player_type", "Guest");
    members->SetMemberString("player_user_id", "");
    return;
  }
  script::ReportRuntimeError("Failed to get user info for player_id %d.", p_player);
}

std::string GetCommandLineValue(const char* p_key) {
  const std::vector<std::string>& arguments = host::ParameterList();
  const size_t key = std::strlen(p_key);
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const size_t equals = argument.find('=');
    if (argument.compare(0, key, p_key) == 0 && equals != std::string::npos)
      return argument.substr(equals + 1);
  }
  return {};
}

void SetPlayerStatus(int32_t p_player, const char* p_status) {
  const auto found = State().player_info.find(p_player);
  if (found != State().player_info.end()) found->second.status = p_status;
}

void SetSessionActive(bool p_active) {
  State().session_active = p_active;
  host::GetHostState().rollback.session_active = p_active;
  script::GetRollbackChecks().enabled = p_active;
  world::GetSpatialIndexSwitches().rollback_running = p_active;
  if (p_active)
    world::SpatialIndexEnterRollbackMode();
  else
    world::SpatialIndexLeaveRollbackMode();
}

void DisplayEvent(const char* /*p_text*/) {
  // The on-screen event display has no behaviour of its own in this runner.
}

}  // namespace rollback
