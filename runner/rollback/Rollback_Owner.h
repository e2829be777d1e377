#pragma once
// The rollback subsystem's parts: the one record of configuration and run-time state of the
// rollback layer, the session that wraps the current backend, the players' information and
// preferences, the inputs, the diagnostics and the listener through which the core calls back.
//
// Invariants: a session exists only between rollback_create_game and the reset that follows the
// game's end; while it does, the runner's frame is replaced. The configuration is locked from the
// creation to the reset.
//
// Threads: main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runner/net/Rollback_Backend.h"
#include "runner/net/Rollback_Core.h"
#include "runner/rollback/Rollback.h"
#include "runner/rollback/Rollback_Input.h"
#include "runner/rollback/Rollback_Snapshot.h"
#include "runner/rollback/Rollback_State.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"

namespace rollback {

// Session kinds.
enum class SessionMode : int32_t { SinglePlayer = 0, SyncTest = 1, Online = 2, None = 3 };

inline constexpr int32_t kStartEventSubtype = 77;    // Other event: the rollback game starts
inline constexpr int32_t kSessionEventSubtype = 78;  // Other event: a session event
inline constexpr size_t kMaxPrefsBytes = net::kSessionPayloadBytes;
inline constexpr const char kGameName[] = "tessarine";
inline constexpr const char kDefaultApiHost[] = "rollback.invalid";  // no rollback web service exists

struct PlayerInfo {
  std::string name;
  std::string avatar_url;
  int32_t avatar_sprite = -1;
  std::string status;
  bool guest = false;
  std::string user_id;
};

// The session handle: the current backend or none (every operation then answers NoSession).
// A game created while a backend's operation runs (a script called from its frame or its event)
// replaces that backend; the replaced one is kept until the next frame begins, so the operation
// still running in it ends on live memory.
class RollbackSession {
 public:
  void Install(std::unique_ptr<net::Backend> p_backend) {
    if (m_backend) m_replaced.push_back(std::move(m_backend));
    m_backend = std::move(p_backend);
  }
  void Release() {
    m_backend.reset();
    m_replaced.clear();
  }
  // At the start of a frame, when no backend operation runs: the replaced backends go.
  void FreeReplaced() { m_replaced.clear(); }
  [[nodiscard]] bool Exists() const { return m_backend != nullptr; }
  [[nodiscard]] net::Backend* Backend() { return m_backend.get(); }
  [[nodiscard]] int32_t ConfirmedFrame() { return m_backend ? m_backend->ConfirmedFrame() : -1; }

 private:
  std::unique_ptr<net::Backend> m_backend;
  std::vector<std::unique_ptr<net::Backend>> m_replaced;
};

struct RollbackState {
  RollbackSession session;
  SessionMode mode = SessionMode::None;
  int32_t num_players = 0;
  int32_t local_player_id = -1;
  bool config_locked = false;
  bool session_active = false;
  bool seed_locked = false;
  bool game_info_received = false;
  bool game_running = false;
  bool game_ended = false;
  bool late_join = false;
  bool first_start_sent = false;
  bool first_frame = true;
  int32_t player_object = -1;
  std::string player_layer_name;
  int32_t input_frame_delay = -1;
  int32_t extra_network_latency = 0;
  int32_t random_seed = 0;
  bool display_events = true;
  bool random_input = true;
  bool manual_start = false;
  bool late_join_allowed = false;
  bool use_player_prefs = false;
  PlayerPrefsBlob local_prefs;
  std::map<int32_t, PlayerPrefsBlob> player_prefs;
  std::map<int32_t, PlayerInfo> player_info;
  std::map<int32_t, int32_t> player_instances;
  int64_t current_frame = 0;
  int64_t event_id = 0;
  script::RValue event_param{};  // a struct value; no object before the first event
  world::RandomState simulation_random{};
  int64_t wait_until = 0;
  std::string api_host = kDefaultApiHost;
  bool frame_replaced = false;
};

// The listener the backends and the frame store call. The states it saves and loads are the
// frame store's snapshots, in their in-memory form (Rollback_Snapshot.h); what it logs and
// compares is their blob.
class TSSessionListener final : public net::SessionListener {
 public:
  bool SaveState(std::vector<uint8_t>& r_state, std::vector<uint8_t>& r_aux) override;
  bool SaveStateChecked(std::vector<uint8_t>& r_state, std::vector<uint8_t>& r_aux,
                        net::SaveCheck& r_check) override;
  bool SaveStateBeforeLoad(std::vector<uint8_t>& r_state, std::vector<uint8_t>& r_aux,
                           const net::SnapshotBlocks& p_next) override;
  bool CompressState(std::span<const uint8_t> p_state, std::vector<uint8_t>& r_out) override;
  bool LoadState(std::span<const uint8_t> p_state, std::span<const uint8_t> p_aux,
                 const net::SnapshotBlocks* p_current) override;
  bool DecompressState(std::span<const uint8_t> p_state, std::vector<uint8_t>& r_out) override;
  bool LogState(std::string_view p_name, std::span<const uint8_t> p_state) override;
  bool CompareStates(std::span<const uint8_t> p_first, std::span<const uint8_t> p_second) override;
  bool SimulateFrame() override;
  bool OnEvent(const net::SessionEvent& p_event) override;
  bool ReadyToStart() override;

 private:
  // A save, compared with p_check's bytes when given (*out_same: alike, to the last byte), and
  // beginning the load of p_next when given.
  bool Save(std::vector<uint8_t>& r_state, std::vector<uint8_t>& r_aux, WrittenCheck* p_check, bool* out_same,
            const CurrentSnapshot* p_next);

  SnapshotLayouts m_layouts;  // the layouts and orders of each save and load, kept for the next
};

struct RollbackParts {
  RollbackParts();
  ~RollbackParts();
  RollbackState state;
  RollbackInputs inputs;
  net::RollbackDiagnostics own_diagnostics;                  // when the owner was lent none
  net::RollbackDiagnostics* diagnostics = &own_diagnostics;  // the log and the assertion's box
  TSSessionListener listener;
  RunnerFrameSlot runner_frame;
};

[[nodiscard]] RollbackParts& Parts();
[[nodiscard]] RollbackState& State();

// --- Between the parts (Rollback_Frame.cpp, Rollback_Listener.cpp, Rollback_Builtins.cpp) -----
// A new plain struct, the parameter of session and start events.
void NewEventStruct(script::RValue& r_value);
// Sets eventId and eventParam and runs the Other event p_subtype on every instance. The state
// keeps the parameter alive until the next event or ReleaseEventParam.
void RaiseEvent(int64_t p_id, script::RValue& r_param, int32_t p_subtype);
void ReleaseEventParam();
void AddPlayerInfo(int32_t p_player, bool p_guest);
// The player's information struct (the range error and an empty struct outside the players).
void GetPlayerInfoStruct(int32_t p_player, script::RValue& r_result);
// The text after the first "=" of the first runner argument that begins with p_key and holds "=".
[[nodiscard]] std::string GetCommandLineValue(const char* p_key);
// One simulation frame; false when it was skipped.
bool StepRollbackFrame();
// The layer player objects are made on (playerLayerName, or "Instances"). With no player object
// defined nothing is made there and no layer is needed (r_layer null); otherwise a room without it
// raises the error and gives false.
bool FindPlayerLayer(world::CLayer*& r_layer);
void CreatePlayerObjects();
void CreatePlayerObject(world::CLayer* p_layer, int32_t p_player);
void CheckPersistentReferences();
void SetPlayerStatus(int32_t p_player, const char* p_status);
// Managed instances out of (true) or back in (false) the spatial index, with the runner's switch.
void SetSessionActive(bool p_active);
// The frame's text for the on-screen event display (which has no behaviour of its own here).
void DisplayEvent(const char* p_text);
// Calls built-in p_name with p_args into r_result; false (r_result undefined) when no such
// built-in is registered.
bool CallBuiltin(const char* p_name, std::span<script::RValue> p_args, script::RValue& r_result);

}  // namespace rollback
