// The session listener: the game's state saved and loaded, compressed, logged and compared, one
// frame run again, and the session's events turned into log lines, state and rollback events.
#include <cstring>

#include "runner/builtins/Builtins.h"
#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/rollback/Rollback_Instances.h"
#include "runner/rollback/Rollback_Owner.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/World.h"

namespace rollback {

using script::RValue;

namespace {

constexpr size_t kStateHeaderBytes = 12;  // the frame (u64) and the room (s32)
constexpr size_t kLogBytesPerLine = 32;

platform::TConsole& Console() {
  return platform::DebugConsole();
}

// Both directions share one path: the bytes go into a temporary byte-aligned buffer, whose
// compress or decompress call hands back a new block. Gives false, with r_out left as it was, for
// empty input or when no bytes come out.
bool CopyThroughBuffer(std::span<const uint8_t> p_bytes, bool p_compress, std::vector<uint8_t>& r_out) {
  if (p_bytes.empty()) return false;
  data::Buffer_Standard buffer(int32_t(p_bytes.size()), data::BufferKind::Fixed, 1);
  (void)buffer.WriteBlock(p_bytes.data(), 1, int32_t(p_bytes.size()));
  // The used size is set explicitly to the whole input, so that the buffer's content is taken to
  // be exactly these bytes.
  buffer.SetUsedSize(int32_t(p_bytes.size()));
  int32_t length = 0;
  unsigned char* block =
      p_compress ? buffer.CompressRegion(0, int32_t(p_bytes.size()), &length) : buffer.Decompress(&length);
  const bool made = block != nullptr && length > 0;
  if (made) r_out.assign(block, block + length);
  // The block belongs to this function, so it is freed even when its length is 0; r_out holds its
  // own copy by then.
  if (block != nullptr) script::MemFree(block);
  return made;
}

// Walks the blob strictly in the order Save wrote it: frame, room, instances, inputs, random
// state. Nothing in it marks where a part begins, so each part must be read or skipped whole
// before the next.
void PrintStateSummary(std::span<const uint8_t> p_state) {
  platform::ByteReader reader(p_state.data(), p_state.size());
  const uint64_t frame = reader.U64();
  const int32_t room = reader.I32();
  Console().Output("** state summary **\n");
  Console().Output("current frame: %d, current room: %d\n", int32_t(frame), room);
  Console().Output("size: %d bytes\n\n", int32_t(p_state.size()));
  DetachedInstances instances;
  // Once the instance block breaks off, the place of the inputs is unknown, so the summary ends
  // here. The instances read so far are destroyed with the local holder.
  if (!instances.Read(reader, nullptr)) return;
  Console().Output("number of instances: %d\n", int32_t(instances.Instances().size()));
  for (const world::CInstance* instance : instances.Instances()) {
    const char* name = world::ObjectGetName(instance->object_index);
    Console().Output("- %s, x: %4f, y: %4f\n", name ? name : "<undefined>", double(instance->x),
                     double(instance->y));
  }
  Console().Output("\n");
  // The state does not record how many input bytes it holds; the size comes from the current input
  // buffer, so it fits a state saved with buffers of the same size.
  const size_t input_size = Parts().inputs.LastFrame().size();
  const uint8_t* input = reader.BytesAt(reader.Position(), input_size);
  Console().Output("\ninput data:\n");
  for (size_t i = 0; input && i < input_size; ++i) Console().Output("%02x ", input[i]);
  Console().Output("\n");
  (void)reader.Skip(input_size);
  world::RandomState random{};
  const uint8_t* bytes = reader.BytesAt(reader.Position(), sizeof random);
  if (bytes == nullptr) return;
  // Copied rather than cast, because the records before it have varying lengths and the bytes may
  // lie at any alignment.
  std::memcpy(&random, bytes, sizeof random);
  Console().Output("random state:\n");
  Console().Output("seed: %d\n", int32_t(random.seed));
  Console().Output("index: %d\n", random.index);
  Console().Output("state: ");
  for (uint32_t word : random.words) Console().Output("%04x ", word);
  Console().Output("\n");
}

// A 32-bit value at the start of an event's payload.
int32_t PayloadInt(const net::SessionEvent& p_event) {
  int32_t value = 0;
  std::memcpy(&value, p_event.payload, sizeof value);
  return value;
}

// A reason text of an event that starts p_skip bytes after the code and runs on through the
// following fields, NUL-terminated within the record.
std::string ReasonText(const net::SessionEvent& p_event, size_t p_skip) {
  const auto* bytes = reinterpret_cast<const char*>(&p_event.code) + sizeof p_event.code + p_skip;
  // The bound counts from the start of the record, so it holds only while code is its first
  // member. Text without a NUL stops at the record's end.
  const size_t room = sizeof(net::SessionEvent) - sizeof p_event.code - p_skip;
  size_t length = 0;
  while (length < room && bytes[length] != 0) ++length;
  return std::string(bytes, length);
}

// Changes the two flags only and leaves the session installed: an event can arrive while a backend
// operation is still running, and that operation needs its backend alive.
void EndGame(RollbackState& r_state) {
  r_state.game_ended = true;
  r_state.game_running = false;
}

// The event's parameter members by type, and what the event changes; false for an event that
// raises no script event (a time sync).
bool EventMembers(const net::SessionEvent& p_event, RValue& r_param) {
  RollbackState& state = State();
  // r_param must already hold the struct from NewEventStruct; the members are set directly on its
  // object.
  script::VVObjectBase* members = r_param.pObj;
  const int32_t player = p_event.player;
  switch (p_event.code) {
    case 1000:
      Console().Output("Connected to player %d.\n", player);
      members->SetMemberReal("player_id", player);
      // -1 means the player is known but has no instance yet. The entry alone makes ReadyToStart
      // wait for this player's avatar, and a disconnect finds nothing to destroy for it.
      state.player_instances[player] = -1;
      return true;
    case 1001: {
      const int32_t total = PayloadInt(p_event);
      // Logged for the first step only, and a total of 0 is kept out of the division. With a total
      // of 5 the line shows 20%.
      if (p_event.value == 1 && total != 0)
        Console().Output("Synchronizing with player %d, progress: %d%%\n", player, 100 / total);
      members->SetMemberReal("player_id", player);
      members->SetMemberReal("count", p_event.value);
      members->SetMemberReal("total", total);
      return true;
    }
    case 1002:
      Console().Output("Synchronized with player %d.\n", player);
      members->SetMemberReal("player_id", player);
      return true;
    case 1004: {
      Console().Output("Disconnected from player %u.\n", unsigned(player));
      members->SetMemberReal("player_id", player);
      const auto found = state.player_instances.find(player);
      if (found != state.player_instances.end()) {
        // Both -1 and an id whose instance is already gone end as null; then only the map entry is
        // removed.
        world::CInstance* instance = found->second == -1 ? nullptr : world::FindInstanceById(found->second);
        if (instance != nullptr && world::ManagedDestroyQueues(*instance))
          world::QueueManagedDestroy(instance, true);  // as instance_destroy does
        else if (instance != nullptr)
          world::DestroyWithEvents(instance);
        // With the entry gone, ReadyToStart no longer waits for this player.
        state.player_instances.erase(found);
      }
      SetPlayerStatus(player, "DISCONNECTED");
      return true;
    }
    case 1005:
      // In this event the player field carries a number of frames to wait, not a player. It is
      // turned into microseconds from now: 3 frames at 60 frames a second give 50000.
      state.wait_until = host::GetTimeMicroseconds() +
                         int64_t(double(player) * 1000000.0 / Parts().runner_frame.Get().TargetFrameRate());
      // Nothing for scripts here: false makes OnEvent free the unused struct instead of raising an
      // event.
      return false;
    case 1006:
      Console().Output("Connection to player %u interrupted, timeout: %d\n", unsigned(player), p_event.value);
      members->SetMemberReal("player_id", player);
      members->SetMemberReal("timeout", p_event.value);
      SetPlayerStatus(player, "INTERRUPTED");
      return true;
    case 1007:
      Console().Output("Connection to player %u resumed.\n", unsigned(player));
      members->SetMemberReal("player_id", player);
      SetPlayerStatus(player, "RESUMED");
      return true;
    case 1008:
      Console().Output("Game is full!\n");
      EndGame(state);
      // The game is over, yet true is returned so that scripts still get the event, with an empty
      // struct.
      return true;
    case 1009: {
      Console().Output("Server says you are player %d of total %d players.\n", player, p_event.value);
      members->SetMemberReal("player_id", player);
      members->SetMemberReal("num_players", p_event.value);
      (void)world::RandomSetSeed(uint32_t(state.random_seed));
      state.current_frame = 0;
      // A negative start frame means a game that begins at 0. Anything else, 0 included, is a late
      // join at that frame: 120 sets current_frame to 120, and the running event then skips the
      // fresh-start setup.
      const int32_t start = PayloadInt(p_event);
      if (start >= 0) {
        state.late_join = true;
        state.current_frame = start;
      }
      state.local_player_id = player;
      state.num_players = p_event.value;
      state.game_info_received = true;
      // Without a backend the settings simply stay in the state. Preferences are passed on only
      // when they are both switched on and valid.
      if (net::Backend* backend = state.session.Backend()) {
        (void)backend->SetInputDelay(state.input_frame_delay);
        (void)backend->SetExtraLatency(state.extra_network_latency);
        if (state.use_player_prefs && state.local_prefs.valid)
          (void)backend->SetLocalPlayerPrefs(state.local_prefs.data);
      }
      // Must follow the assignment of num_players above, from which the buffers get their size.
      Parts().inputs.SizeBuffers(state.num_players);
      return true;
    }
    case 1010:
      Console().Output("Client version unsupported\n");
      EndGame(state);
      return true;
    case 1011:
    case 1012: {
      // The text of 1011 begins one byte later than that of 1012.
      const std::string reason = ReasonText(p_event, p_event.code == 1011 ? 1 : 0);
      if (p_event.code == 1011) {
        Console().Output("Unsupported protocol version. Error: %s\n", reason.c_str());
      } else {
        Console().Output("The game has ended. Error: %s\n", reason.c_str());
        // Of the two codes only 1012 lifts the session's switches here, which also takes the
        // spatial index out of rollback mode.
        SetSessionActive(false);
      }
      DisplayEvent(reason.c_str());
      EndGame(state);
      return true;
    }
    case net::kEventChat: {
      // One char longer than the copy and zeroed, so a message that fills all kChatMaxChars still
      // ends in a NUL.
      char text[net::kChatMaxChars + 1] = {};
      std::memcpy(text, p_event.payload, net::kChatMaxChars);
      if (p_event.value == -1)
        Console().Output("Received chat message from player %d to everyone: \"%s\".\n", player, text);
      else
        Console().Output("Received chat message from player %d to %d: \"%s\".\n", player, p_event.value,
                         text);
      members->SetMemberString("message", text);
      members->SetMemberReal("from", player);
      members->SetMemberReal("to", p_event.value);
      if (state.display_events) DisplayEvent(text);
      return true;
    }
    case net::kEventPlayerPrefs: {
      Console().Output("Preferences set for player %d.\n", player);
      PlayerPrefsBlob blob;
      // The size arrives with the event, so it is held to 0..kMaxPrefsBytes, the payload's
      // capacity: -5 becomes 0, and a larger value is cut to the capacity.
      const size_t size = std::min(size_t(std::max(p_event.value, 0)), kMaxPrefsBytes);
      blob.data.assign(p_event.payload, p_event.payload + size);
      blob.valid = true;
      RValue prefs;
      DeserializePlayerPrefs(blob, prefs, nullptr);
      members->SetMemberRValue("preferences", &prefs);
      script::RValueFree(&prefs);
      members->SetMemberReal("player_id", player);
      // Moved last, after the deserializer has read the blob. Later preferences of the same player
      // replace the earlier ones.
      state.player_prefs[player] = std::move(blob);
      return true;
    }
    case 1015:
      Console().Output("Latency too high, not allowed to join game.\n");
      EndGame(state);
      return true;
    case 1016: {
      Console().Output("Player %d joined the game.\n", player);
      world::CLayer* layer = nullptr;
      // False means the room lacks the layer and the error has been raised; the join event still
      // goes to scripts. With no player object defined the result is true with a null layer.
      if (!FindPlayerLayer(layer)) return true;
      CreatePlayerObject(layer, player);
      return true;
    }
    // A code without a case of its own still reaches scripts, as its number and an empty struct.
    default:
      return true;
  }
}

}  // namespace

// The three public saves differ only in what they hand to Save, so their states share one layout.
bool TSSessionListener::SaveState(std::vector<uint8_t>& r_state, std::vector<uint8_t>& r_aux) {
  return Save(r_state, r_aux, nullptr, nullptr, nullptr);
}

bool TSSessionListener::SaveStateBeforeLoad(std::vector<uint8_t>& r_state, std::vector<uint8_t>& r_aux,
                                            const net::SnapshotBlocks& p_next) {
  // Holds views of the blocks to be loaded next, not copies; they must stay in place until Save
  // returns.
  const CurrentSnapshot next{p_next.state, p_next.aux};
  return Save(r_state, r_aux, nullptr, nullptr, &next);
}

bool TSSessionListener::SaveStateChecked(std::vector<uint8_t>& r_state, std::vector<uint8_t>& r_aux,
                                         net::SaveCheck& r_check) {
  WrittenCheck check(r_check.expected);
  // Cleared first, so a save that fails cannot leave an earlier "same" standing. The return value
  // tells only whether the state was saved.
  r_check.same = false;
  return Save(r_state, r_aux, &check, &r_check.same, nullptr);
}

// Writes frame (8 bytes), room (4 bytes), instances, last inputs and random state. LoadState and
// PrintStateSummary depend on this order, so a change here must be made there too.
bool TSSessionListener::Save(std::vector<uint8_t>& r_state, std::vector<uint8_t>& r_aux,
                             WrittenCheck* p_check, bool* out_same, const CurrentSnapshot* p_next) {
  RollbackParts& parts = Parts();
  StateWriter writer(std::move(r_state));  // written over the bytes of the slot's earlier state
  writer.U64(uint64_t(parts.state.current_frame));
  writer.I32(world::CurrentRoomIndex());
  world::CRoom* room = world::CurrentRoom();
  std::string error;
  if (room == nullptr ||
      !CaptureSnapshotInstances(m_layouts, *room, writer, r_aux, &error, p_check, p_next)) {
    // A value the state cannot hold is the game's runtime error, shown rather than thrown through
    // the session that asked for the state.
    if (!error.empty()) script::ThrowRuntimeError(error.c_str(), true, true);
    // The writer took over r_state's memory and r_aux may be partly filled; both are emptied so
    // that a failed save leaves no half snapshot.
    r_state.clear();
    r_aux.clear();
    return false;
  }
  const std::span<const uint8_t> inputs = parts.inputs.LastFrame();
  writer.Raw(inputs.data(), inputs.size());
  // Zeroed first because the whole struct is written as raw bytes and may be compared byte by
  // byte; a byte left unset would make equal states differ.
  world::RandomState random{};
  world::RandomGetState(&random);
  writer.Raw(&random, sizeof random);
  if (p_check != nullptr) {
    // Has to run before the bytes are moved out of the writer below.
    p_check->Check(writer);  // the rest, to the state's end
    *out_same = p_check->Same(writer);
  }
  r_state = std::move(writer.Bytes());
  return true;
}

// The steps that can fail come first: frame number, inputs and random state are written only after
// the instances are restored, so a failed load leaves those three as they were.
bool TSSessionListener::LoadState(std::span<const uint8_t> p_state, std::span<const uint8_t> p_aux,
                                  const net::SnapshotBlocks* p_current) {
  RollbackParts& parts = Parts();
  platform::ByteReader reader(p_state.data(), p_state.size());
  const uint64_t frame = reader.U64();
  const int32_t room_index = reader.I32();
  world::CRoom* room = world::CurrentRoom();
  if (reader.Failed() || room == nullptr) {
    Console().Output("Rollback: the state ends before its instances (malformed input?).\n");
    return false;
  }
  // Empty p_aux means there is no instance list, a state loaded whole; only then is the room
  // switched to the saved one.
  if (p_aux.empty() && room_index != world::CurrentRoomIndex()) {
    (void)world::SwitchRoom(room_index);
    // The pointer fetched above is for the room just left, so it is read again.
    room = world::CurrentRoom();
    if (room == nullptr) return false;
  }
  // What must remain behind the instances. The restore checks it before changing anything, which
  // is why the two copies below use BytesAt without testing for null.
  const size_t tail = parts.inputs.LastFrame().size() + sizeof(world::RandomState);
  std::string error;
  const CurrentSnapshot current{p_current ? p_current->state : std::span<const uint8_t>(),
                                p_current ? p_current->aux : std::span<const uint8_t>()};
  if (!RestoreSnapshotInstances(m_layouts, *room, reader, p_aux, int64_t(frame), tail, &error,
                                p_current != nullptr ? &current : nullptr)) {
    Console().Output("Rollback: %s\n", error.c_str());
    return false;
  }
  // Restored, but a reference of the state named an instance that is gone: it was left empty.
  if (!error.empty()) Console().Output("Rollback: %s\n", error.c_str());
  parts.state.current_frame = int64_t(frame);
  // The host keeps its own copy of the frame number; the two must change together.
  host::GetHostState().rollback.frame = int64_t(frame);
  std::span<uint8_t> inputs = parts.inputs.LastFrame();
  std::memcpy(inputs.data(), reader.BytesAt(reader.Position(), inputs.size()), inputs.size());
  (void)reader.Skip(inputs.size());
  world::RandomState random{};
  std::memcpy(&random, reader.BytesAt(reader.Position(), sizeof random), sizeof random);
  world::RandomSetState(random);
  return true;
}

bool TSSessionListener::CompressState(std::span<const uint8_t> p_state, std::vector<uint8_t>& r_out) {
  return CopyThroughBuffer(p_state, true, r_out);
}

bool TSSessionListener::DecompressState(std::span<const uint8_t> p_state, std::vector<uint8_t>& r_out) {
  return CopyThroughBuffer(p_state, false, r_out);
}

bool TSSessionListener::LogState(std::string_view /*p_name*/, std::span<const uint8_t> p_snapshot) {
  std::vector<uint8_t> blob;
  // A snapshot is kept in its in-memory form; the summary and the hex dump read the blob made from
  // it.
  if (!SnapshotToBlob(p_snapshot, blob)) Console().Output("Rollback: the state to log is malformed.\n");
  const std::span<const uint8_t> state = blob;
  Console().Output("--------------------------\n");
  PrintStateSummary(state);
  Console().Output("\n");
  std::string hex;
  // Two hex digits, a space and the NUL.
  char byte[4];
  for (size_t i = 0; i < state.size(); ++i) {
    std::snprintf(byte, sizeof byte, "%02x ", state[i]);
    hex += byte;
    // Breaks after bytes 31, 63 and so on: 40 bytes make one full line and one of 8.
    if ((i + 1) % kLogBytesPerLine == 0) hex += "\n";
  }
  Console().Output("%s\n--------------------------\n", hex.c_str());
  return false;
}

bool TSSessionListener::CompareStates(std::span<const uint8_t> p_first, std::span<const uint8_t> p_second) {
  std::vector<uint8_t> first;
  std::vector<uint8_t> second;
  if (!SnapshotToBlob(p_first, first) || !SnapshotToBlob(p_second, second))
    Console().Output("Rollback: a state to compare is malformed.\n");
  CompareSnapshots(first, second);
  // True says the report was made, not that the states are alike.
  return true;
}

bool TSSessionListener::SimulateFrame() {
  return StepRollbackFrame();
}

// Once the game runs the answer stays true. Before that, each player in player_instances needs an
// entry in player_info and a usable avatar sprite; with no players listed it is true at once.
bool TSSessionListener::ReadyToStart() {
  RollbackState& state = State();
  if (state.game_running) return true;
  for (const auto& [player, instance] : state.player_instances) {
    const auto info = state.player_info.find(player);
    if (info == state.player_info.end() || info->second.avatar_sprite < 0) return false;
    RValue result;
    RValue sprite[1];
    RValueInitReal(&sprite[0], info->second.avatar_sprite);
    if (!CallBuiltin("sprite_exists", sprite, result) || result.val == 0) return false;
    RValue width, height;
    (void)CallBuiltin("sprite_get_width", sprite, width);
    (void)CallBuiltin("sprite_get_height", sprite, height);
    // A 1 x 1 sprite counts as an avatar not there yet. Both sides must be 1, so the 64 x 64
    // placeholder from AddPlayerInfo passes.
    if (width.val == 1 && height.val == 1) return false;
  }
  return true;
}

// The running event is handled here and raises no session event; the other codes go through
// EventMembers, which decides whether scripts hear of them.
bool TSSessionListener::OnEvent(const net::SessionEvent& p_event) {
  RollbackState& state = State();
  if (p_event.code == net::kEventRunning) {
    Console().Output("Game is running! You are player %u.\n", unsigned(state.local_player_id));
    if (!state.late_join) {
      // In a sync test every player from 0 to num_players - 1 is local, so each gets an entry;
      // otherwise only the local player is added.
      state.player_instances[state.local_player_id] = -1;
      if (state.mode == SessionMode::SyncTest)
        for (int32_t p = 0; p < state.num_players; ++p) state.player_instances[p] = -1;
    }
    if (state.mode == SessionMode::SinglePlayer || state.mode == SessionMode::SyncTest)
      Parts().inputs.SizeBuffers(state.num_players);
    state.game_running = true;
    host::GetHostState().rollback.frame = state.current_frame;
    // A late joiner enters a game already under way at current_frame; the reseeding and animation
    // reset below belong to a start from the beginning.
    if (state.late_join) return true;
    (void)world::RandomSetSeed(uint32_t(state.random_seed));
    // Animations may have advanced before the start, so managed instances go back to their first
    // image and begin the game alike.
    if (world::CRoom* room = world::CurrentRoom())
      for (world::CInstance* instance : room->active.Order())
        if (IsManagedInstance(*instance)) instance->image_index = 0;
    return true;
  }
  RValue param;
  NewEventStruct(param);
  if (EventMembers(p_event, param)) {
    // RaiseEvent takes the struct over and leaves param undefined, so only the other branch has to
    // free it.
    RaiseEvent(p_event.code, param, kSessionEventSubtype);
  } else {
    script::RValueFree(&param);
  }
  return true;
}

}  // namespace rollback
