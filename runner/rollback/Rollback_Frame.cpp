// The rollback frame that replaces the runner's while a game exists: the session's poll, the local
// input, the simulation step, the draw with the presentation's own random generator, the
// managed-object lock around the phases that may not change the simulation, the start event, the
// player objects, and the reset once the game has ended.
#include "runner/builtins/Builtins.h"
#include "runner/host/Host.h"
#include "runner/rollback/Rollback_Instances.h"
#include "runner/rollback/Rollback_Owner.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World.h"

namespace rollback {

using script::RValue;

namespace {

constexpr const char kLockBeforeStart[] = "Managed object can't be changed before the game has started";
constexpr const char kLockDraw[] = "Managed object can't be changed during the draw event";
// Used when no layer name has been set for the players.
constexpr const char kDefaultPlayerLayer[] = "Instances";

RunnerFrame& Runner() {
  return Parts().runner_frame.Get();
}

// The lock is recorded in the rollback state and in the builtins; changing it only through here
// keeps the two in step.
void SetSeedLocked(bool p_locked) {
  State().seed_locked = p_locked;
  builtins::SetSeedReadOnly(p_locked);
}

// The managed-object lock for one scope.
class ManagedLock {
 public:
  // The depth is counted and the earlier reason kept, so locks can nest: an inner one takes the
  // depth from 1 to 2 and shows its own reason, and its end restores depth 1 and the outer reason.
  explicit ManagedLock(const char* p_reason) : m_previous(script::GetRollbackChecks().reason) {
    script::RollbackChecks& lock = script::GetRollbackChecks();
    ++lock.read_only_depth;
    lock.reason = p_reason;
  }
  ~ManagedLock() {
    script::RollbackChecks& lock = script::GetRollbackChecks();
    --lock.read_only_depth;
    lock.reason = m_previous;
  }
  // A copy would lower the depth a second time when destroyed.
  ManagedLock(const ManagedLock&) = delete;
  ManagedLock& operator=(const ManagedLock&) = delete;

 private:
  const char* m_previous;
};

// The simulation's random generator saved, the presentation's installed (p_to_presentation), or
// the other way round; r_presentation holds the presentation's state while the simulation runs.
void SwapRandom(world::RandomState& r_presentation, bool p_to_presentation) {
  RollbackState& state = State();
  if (p_to_presentation) {
    // The running generator is saved before the other is installed; in the opposite order the
    // presentation's state would be stored as the simulation's and drawing would change the game's
    // random numbers.
    world::RandomGetState(&state.simulation_random);
    world::RandomSetState(r_presentation);
  } else {
    world::RandomGetState(&r_presentation);
    world::RandomSetState(state.simulation_random);
  }
}

bool RoomChangePending() {
  return script::GetRunState().pending_room_change != script::kNoRoomChange;
}

// Simulate raises this with p_first_start true once per game; after a room change it is raised
// with both flags false.
void StartEvent(bool p_first_start, bool p_late_join) {
  RollbackState& state = State();
  RValue param;
  NewEventStruct(param);
  param.pObj->SetMemberReal("num_players", state.num_players);
  param.pObj->SetMemberReal("player_id", state.local_player_id);
  param.pObj->SetMemberBool("first_start", p_first_start);
  param.pObj->SetMemberBool("late_join", p_late_join);
  RaiseEvent(0, param, kStartEventSubtype);
}

// Brings the state back to what the next game expects: first_frame is set so that its player
// objects get made, and player id -1 means no local player. The player object and its layer name
// are not touched here.
void Reset() {
  platform::DebugConsole().Output("Resetting the game state\n");
  RollbackParts& parts = Parts();
  RollbackState& state = parts.state;
  state.session.Release();
  state.first_frame = true;
  state.config_locked = state.first_start_sent = state.game_ended = false;
  state.game_info_received = state.game_running = state.late_join = false;
  state.num_players = 0;
  state.local_player_id = -1;
  state.random_seed = 0;
  state.mode = SessionMode::None;
  state.current_frame = 0;
  state.event_id = 0;
  ReleaseEventParam();
  state.use_player_prefs = false;
  state.local_prefs = PlayerPrefsBlob{};
  state.player_instances.clear();
  state.player_info.clear();
  state.player_prefs.clear();
  state.frame_replaced = false;
  host::RollbackFrames& frames = host::GetHostState().rollback;
  frames.sync_test = false;
  frames.frame = 0;
  frames.confirmed = -1;
  parts.inputs.ClearPlayers();
}

void Draw(world::RandomState& r_presentation) {
  // Drawing uses the presentation's generator, which may be reseeded without affecting the
  // simulation.
  SetSeedLocked(false);
  SwapRandom(r_presentation, true);
  {
    // The inner block ends the lock before the generators are exchanged again.
    ManagedLock lock(kLockDraw);
    Runner().GameDraw();
  }
  SwapRandom(r_presentation, false);
}

// Expects the simulation's generator to be installed. The last swap stores its state for the next
// frame and leaves the presentation's running, so RollbackFrame must reach this call on each path
// that installed the simulation's.
void Collect(world::RandomState& r_presentation) {
  SetSeedLocked(true);
  Runner().CollectGarbageStep();
  SetSeedLocked(false);
  SwapRandom(r_presentation, true);
}

// Steps 8 and 9 of the frame: the locked update before the game runs, or the simulation.
void Simulate() {
  RollbackParts& parts = Parts();
  RollbackState& state = parts.state;
  // Until the game runs, the update takes no synchronized inputs and does not advance the frame
  // counter.
  if (!state.game_running) {
    ManagedLock lock(kLockBeforeStart);
    Runner().GameUpdate();
    return;
  }
  if (!state.first_start_sent) {
    // Set before the event is raised, so that the event is not raised again even if a handler does
    // not return normally.
    state.first_start_sent = true;
    StartEvent(true, state.late_join);
    // first_frame is still set at this point, so the reference check and the player objects wait
    // for a later pass.
    if (RoomChangePending()) return;
  }
  if (state.first_frame) {
    state.first_frame = false;
    CheckPersistentReferences();
    if (!state.late_join) CreatePlayerObjects();
  }
  // Without a local player there is no input to submit, and the step runs on the others' inputs
  // alone.
  if (state.local_player_id == -1) {
    (void)StepRollbackFrame();
    return;
  }
  const std::span<const uint8_t> local = parts.inputs.GatherLocal();
  // If the backend does not accept the input, the simulation stands still for this frame; drawing
  // and collection still follow.
  if (state.session.Backend()->SubmitLocalInput(state.local_player_id, local) == net::RollbackResult::Ok)
    (void)StepRollbackFrame();
}

}  // namespace

void RollbackFrame() {
  RollbackState& state = State();
  state.session.FreeReplaced();
  // An end noticed during a step is handled here, at the start of the next frame, because the step
  // still uses the session's backend after its update returns.
  if (state.game_ended) {
    Reset();
    return;
  }
  if (!state.session.Exists()) return;
  world::RandomState presentation{};
  world::RandomGetState(&presentation);
  world::RandomSetState(state.simulation_random);
  SetSeedLocked(true);
  Runner().BeginFrameTiming();
  (void)state.session.Backend()->Poll();
  bool waiting = false;
  if (state.wait_until > 0) {
    // While waiting, the session is still polled and garbage collected, but nothing is simulated
    // or drawn. With wait_until at 5000000, time 4999999 waits; time 5000000 runs the frame and
    // clears the value, 0 meaning no wait.
    waiting = host::GetTimeMicroseconds() < state.wait_until;
    if (!waiting) state.wait_until = 0;
  }
  if (!waiting) {
    Runner().UpdateIO();
    Simulate();
    Draw(presentation);
  }
  Collect(presentation);
}

// Returns true only when the frame has been counted and EndFrame called. The inputs are
// distributed only after a successful read, so a failed read leaves the game as it was.
bool StepRollbackFrame() {
  RollbackParts& parts = Parts();
  RollbackState& state = parts.state;
  net::Backend* backend = state.session.Backend();
  if (backend == nullptr) return false;
  int32_t disconnected = 0;
  if (backend->ReadFrameInputs(parts.inputs.Synchronized(), disconnected) != net::RollbackResult::Ok)
    return false;
  parts.inputs.Distribute();
  Runner().GameUpdate();
  if (state.game_ended) return false;
  // The pointer taken at the start shows whether the session still has the same backend; the old
  // one must not be told of further frames.
  if (state.session.Backend() != backend) return false;  // the frame created a new game: this one is over
  // A reference, so clearing it below withdraws the request itself.
  int32_t& pending = script::GetRunState().pending_room_change;
  if (pending != script::kNoRoomChange) {
    // The room changes only if the backend agrees to synchronize. Otherwise the request is dropped
    // and the function leaves before the counter advances, so the frame number stays the same.
    if (backend->SyncOnFrame(1) != net::RollbackResult::Ok) {
      platform::DebugConsole().Output(
          "Failed sync_on_frame: %ld, skip changing rooms to %d and rerun the frame.\n",
          long(state.current_frame), pending);
      pending = script::kNoRoomChange;
      return false;
    }
    platform::DebugConsole().Output("Success sync_on_frame: %ld, change room to %d.\n",
                                    long(state.current_frame), pending);
  }
  // Advanced before the room change, so the new room's players and start event already see the
  // next number: after frame 41 the host is given 42.
  ++state.current_frame;
  host::RollbackFrames& frames = host::GetHostState().rollback;
  frames.frame = state.current_frame;
  frames.confirmed = state.session.ConfirmedFrame();
  if (pending != script::kNoRoomChange) {
    // A true result leaves without making players, raising the start event or calling EndFrame.
    if (Runner().ProcessPendingRoomChange()) return false;
    CheckPersistentReferences();
    CreatePlayerObjects();
    StartEvent(false, false);
  }
  (void)backend->EndFrame();
  return true;
}

// --- Player objects ---------------------------------------------------------------------------------

bool FindPlayerLayer(world::CLayer*& r_layer) {
  const RollbackState& state = State();
  r_layer = nullptr;
  // Success with a null layer: CreatePlayerObject tests for the same -1 and returns before it uses
  // the layer.
  if (state.player_object == -1) return true;  // nothing is made on it
  world::CRoom* room = world::CurrentRoom();
  const char* name = state.player_layer_name.empty() ? kDefaultPlayerLayer : state.player_layer_name.c_str();
  r_layer = room ? world::CRoom::FindLayerByName(room, name) : nullptr;
  if (r_layer != nullptr) return true;
  script::ReportRuntimeError(
      "Could not get the layer to create players. You should pass layer name to the rollback_define_player "
      "function or create Instances layer.");
  return false;
}

void CreatePlayerObjects() {
  RollbackState& state = State();
  platform::DebugConsole().Output("Creating %d player objects in room.\n",
                                  int32_t(state.player_instances.size()));
  world::CLayer* layer = nullptr;
  if (!FindPlayerLayer(layer)) return;
  // The ids are copied first, since CreatePlayerObject writes to player_instances and runs events
  // whose code may change the map during a walk over it.
  std::vector<int32_t> players;
  for (const auto& [player, instance] : state.player_instances) players.push_back(player);
  for (int32_t player : players) CreatePlayerObject(layer, player);
}

// The members are set before PreCreate and Create run, so the handlers can already read the
// player's id, info and preferences.
void CreatePlayerObject(world::CLayer* p_layer, int32_t p_player) {
  RollbackState& state = State();
  platform::TConsole& console = platform::DebugConsole();
  console.Output("Creating player object for player %d.\n", p_player);
  if (state.player_object == -1) {
    console.Output(
        "If player objects are created manually, make sure they are managed or multiplayer may not work "
        "correctly.\n");
    return;
  }
  if (!world::ObjectExists(state.player_object)) {
    console.Output("Could not find the provided player object: %d.\n", state.player_object);
    return;
  }
  world::CRoom* room = world::CurrentRoom();
  world::CInstance* instance = room->CreateUnplacedInstance(0, 0, state.player_object);
  instance->depth = float(p_layer->depth);
  world::CRoom::AddInstanceToLayer(room, p_layer, instance, 0);
  if (!(instance->flags & world::kInstanceManaged))
    script::ReportRuntimeError("Player objects must be managed when running multiplayer games.");
  state.player_instances[p_player] = instance->id;
  RValue info;
  GetPlayerInfoStruct(p_player, info);
  for (const char* member :
       {"player_name", "player_avatar_url", "player_avatar_sprite", "player_type", "player_user_id"})
    if (RValue* value = info.pObj->FindVariableByName(member)) instance->SetMemberRValue(member, value);
  script::RValueFree(&info);
  instance->SetMemberReal("player_id", p_player);
  instance->SetMemberBool("player_local", p_player == state.local_player_id);
  RValue prefs;
  script::RValueInitUndefined(&prefs);
  const auto found = state.player_prefs.find(p_player);
  if (found != state.player_prefs.end()) DeserializePlayerPrefs(found->second, prefs, nullptr);
  // Set even when the player has no stored preferences; the member is then undefined but present.
  instance->SetMemberRValue("player_prefs", &prefs);
  script::RValueFree(&prefs);
  (void)world::PerformEventSafe(instance, instance, world::EventKind::PreCreate, 0);
  instance->flags |= world::kInstanceCreateStarted;
  (void)world::PerformEventSafe(instance, instance, world::EventKind::Create, 0);
}

// Only persistent instances are checked, against the list of all managed ones in the current room.
// The results are not used, so a failed check does not stop the caller.
void CheckPersistentReferences() {
  world::CRoom* room = world::CurrentRoom();
  if (room == nullptr) return;
  const std::vector<world::CInstance*> managed = ManagedInstances(*room);
  ReferenceChecker checker(managed);
  for (world::CInstance* instance : managed)
    if (instance->flags & world::kInstancePersistent) (void)checker.CheckInstanceReferences(*instance);
}

}  // namespace rollback
