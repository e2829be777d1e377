// The frame store and the single-player and sync-test backends.
#include "runner/net/Rollback_Backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace net {

namespace {

// The source the frame store's assertions name.
constexpr char kSyncSource[] = "multiplayer/lib/sync";

// ORs p_bytes into the start of r_input, cut to the record's size.
void OrInto(GameInput& r_input, std::span<const uint8_t> p_bytes) {
  const size_t count = std::min(p_bytes.size(), kGameInputMaxBytes);
  for (size_t i = 0; i < count; ++i) r_input.bits[i] |= p_bytes[i];
}

}  // namespace

// --- The frame store -------------------------------------------------------------------------------

void Sync::Configure(SessionListener& r_listener) {
  m_listener = &r_listener;
  m_frame_count = 0;
}

void Sync::StepFrame() {
  ++m_frame_count;
  SaveSnapshot();
}

void Sync::SaveSnapshot() {
  FrameSnapshot& entry = m_snapshots[SlotOf(m_frame_count)];
  entry.frame = m_frame_count;
  // The listener writes over the slot's earlier bytes, reusing their memory.
  const bool checking = m_checking;
  m_checking = false;
  m_last_matched = false;
  // The load that follows, of an entry the ring holds (not the one saved over).
  const int32_t next_load = std::exchange(m_next_load, -1);
  const FrameSnapshot* next = nullptr;
  if (next_load >= 0 && SlotOf(next_load) != SlotOf(m_frame_count)) {
    const FrameSnapshot& held = m_snapshots[SlotOf(next_load)];
    if (held.frame == next_load && !held.state.empty()) next = &held;
  }
  bool saved = false;
  if (m_listener != nullptr && checking)
    saved = m_listener->SaveStateChecked(entry.state, entry.aux, m_check);
  else if (m_listener != nullptr && next != nullptr)
    saved = m_listener->SaveStateBeforeLoad(entry.state, entry.aux, SnapshotBlocks{next->state, next->aux});
  else if (m_listener != nullptr)
    saved = m_listener->SaveState(entry.state, entry.aux);
  if (!saved) {
    entry.state.clear();  // a state that could not be made has no bytes; its load then asserts
    entry.aux.clear();
  }
  m_last_matched = saved && checking && m_check.same;
  entry.StateChanged();
  if (m_diagnostics.LogEnabled())
    m_diagnostics.Log("=== Saved frame info %d (size: %d  checksum: %08x).\n", entry.frame,
                      static_cast<int>(entry.state.size()), entry.Checksum());
  m_last_saved = m_frame_count;
  ++m_saves;
}

void Sync::LoadSnapshot(int32_t p_frame, const SnapshotBlocks* p_current) {
  const FrameSnapshot& state = m_snapshots[SlotOf(p_frame)];
  m_diagnostics.Assert(state.frame == p_frame, "state->frame == frame", kSyncSource, __LINE__);
  if (m_diagnostics.LogEnabled())
    m_diagnostics.Log("=== Loading frame info %d (size: %d  checksum: %08x).\n", state.frame,
                      static_cast<int>(state.state.size()), state.Checksum());
  m_diagnostics.Assert(!state.state.empty(), "state->state && state->state_size", kSyncSource, __LINE__);
  if (m_listener != nullptr) (void)m_listener->LoadState(state.state, state.aux, p_current);
  m_frame_count = p_frame;
  m_last_saved = p_frame;
}

// --- What both local backends share -------------------------------------------------------------

RollbackResult LocalBackend::Poll() {
  if (m_running || ((m_manual_start || m_use_player_prefs) && !m_started)) return RollbackResult::Ok;
  SessionEvent event;
  event.code = kEventRunning;
  m_listener.OnEvent(event);
  m_running = true;
  return RollbackResult::Ok;
}

RollbackResult LocalBackend::StartRollbackGame() {
  if (m_use_player_prefs && !m_prefs_set) return RollbackResult::BadRequest;
  m_started = true;
  return RollbackResult::Ok;
}

RollbackResult LocalBackend::SendChat(std::string_view p_text, int32_t p_receiver) {
  SessionEvent event;
  event.code = kEventChat;
  event.player = 0;
  event.value = p_receiver;
  const size_t length = std::min(p_text.size(), kChatMaxChars);
  std::memcpy(event.payload, p_text.data(), length);
  event.payload[length] = 0;
  m_listener.OnEvent(event);
  return RollbackResult::Ok;
}

RollbackResult LocalBackend::SendPlayerPrefs(std::span<const uint8_t> p_bytes, int32_t p_player) {
  if (!m_use_player_prefs || m_running) return RollbackResult::BadRequest;
  if (p_bytes.size() > kSessionPayloadBytes) return RollbackResult::TooLarge;
  SessionEvent event;
  event.code = kEventPlayerPrefs;
  event.player = p_player;
  event.value = static_cast<int32_t>(p_bytes.size());
  if (!p_bytes.empty()) std::memcpy(event.payload, p_bytes.data(), p_bytes.size());
  m_listener.OnEvent(event);
  m_prefs_set = true;
  return RollbackResult::Ok;
}

RollbackResult LocalBackend::SetLocalPlayerPrefs(std::span<const uint8_t> p_bytes) {
  return SendPlayerPrefs(p_bytes, 0);
}

// --- Single player -----------------------------------------------------------------------------------

RollbackResult SinglePlayerBackend::RegisterPlayer(const RollbackPlayer& p_player, int32_t& r_handle) {
  if (p_player.number != 1) return RollbackResult::BadPlayer;
  r_handle = 0;
  return RollbackResult::Ok;
}

RollbackResult SinglePlayerBackend::SubmitLocalInput(int32_t p_handle, std::span<const uint8_t> p_bytes) {
  if (!m_running) return RollbackResult::NotRunning;
  if (p_handle != 0) return RollbackResult::BadPlayer;
  OrInto(m_input, p_bytes);
  return RollbackResult::Ok;
}

RollbackResult SinglePlayerBackend::ReadFrameInputs(std::span<uint8_t> r_bytes, int32_t& r_disconnect_flags) {
  const size_t count = std::min(r_bytes.size(), kGameInputMaxBytes);
  std::memcpy(r_bytes.data(), m_input.bits, count);
  r_disconnect_flags = 0;
  return RollbackResult::Ok;
}

RollbackResult SinglePlayerBackend::EndFrame() {
  ++m_frame;
  m_input = GameInput{};
  return RollbackResult::Ok;
}

// --- Sync test -----------------------------------------------------------------------------------------

SyncTestBackend::SyncTestBackend(SessionListener& r_listener, RollbackDiagnostics& r_diagnostics,
                                 std::string_view /*p_game_name*/, int32_t p_player_count,
                                 int32_t p_input_size, bool p_manual_start, bool p_use_player_prefs)
    : LocalBackend(r_listener, p_manual_start, p_use_player_prefs),
      m_diagnostics(r_diagnostics),
      m_sync(r_diagnostics),
      m_player_count(std::clamp(p_player_count, 1, kRollbackMaxPlayers)),
      m_input_size(std::clamp(p_input_size, 0, static_cast<int32_t>(kGameInputMaxBytes))),
      m_current(static_cast<size_t>(m_player_count)),
      m_last(static_cast<size_t>(m_player_count)),
      m_saved_inputs(static_cast<size_t>(m_player_count)) {
  m_sync.Configure(r_listener);
}

RollbackResult SyncTestBackend::RegisterPlayer(const RollbackPlayer& p_player, int32_t& r_handle) {
  if (p_player.number < 1 || p_player.number > m_player_count) return RollbackResult::BadPlayer;
  r_handle = p_player.number - 1;
  return RollbackResult::Ok;
}

RollbackResult SyncTestBackend::SubmitLocalInput(int32_t p_handle, std::span<const uint8_t> p_bytes) {
  if (!m_running) return RollbackResult::NotRunning;
  if (p_handle < 0 || p_handle >= m_player_count) return RollbackResult::BadPlayer;
  OrInto(m_current[static_cast<size_t>(p_handle)], p_bytes);
  return RollbackResult::Ok;
}

RollbackResult SyncTestBackend::ReadFrameInputs(std::span<uint8_t> r_bytes, int32_t& r_disconnect_flags) {
  if (m_rolling_back) {
    m_last = m_saved_inputs;
  } else {
    if (m_sync.FrameCount() == 0) m_sync.SaveSnapshot();
    if (m_random_input && m_player_count > 1) {
      for (size_t player = 1; player < m_current.size(); ++player)
        for (int32_t i = 0; i < m_input_size; ++i)
          m_current[player].bits[i] = static_cast<uint8_t>(m_random());
    }
    m_last = m_current;
  }
  const size_t size = static_cast<size_t>(m_input_size);
  for (size_t player = 0; player < m_last.size(); ++player) {
    const size_t at = player * size;
    if (at >= r_bytes.size()) break;
    std::memcpy(r_bytes.data() + at, m_last[player].bits, std::min(size, r_bytes.size() - at));
  }
  r_disconnect_flags = 0;
  return RollbackResult::Ok;
}

RollbackResult SyncTestBackend::EndFrame() {
  // The frame saved next is before + 1; the frame of a room change and the next are not checked.
  const int32_t before = m_sync.FrameCount();
  const bool room_change = before == m_sync_on_frame_mark || before == m_sync_on_frame_mark + 1;
  const bool verify = !m_rolling_back && !room_change && m_last_verified <= before;
  if (verify) m_sync.LoadAfterNextSave(m_last_verified);  // Verify's load follows the save
  m_sync.StepFrame();
  for (GameInput& input : m_current) input = GameInput{};
  if (m_rolling_back) return RollbackResult::Ok;  // the re-run's own end

  const int32_t frame = m_sync.FrameCount();
  m_saved_frame = frame;
  m_saved_inputs = m_last;
  if (room_change) m_last_verified = frame;
  if (verify) Verify(frame);
  return RollbackResult::Ok;
}

void SyncTestBackend::Verify(int32_t p_frame) {
  // The first run's bytes are borrowed for the check: the re-run saves the frame again over the
  // entry (into the memory of the bytes borrowed before), which gets them back if it does not.
  m_sync.ExchangeState(m_saved_frame, m_saved_state);
  const uint64_t saves = m_sync.Saves();
  // The game is in the state just saved (or partly in the one loaded, which the save began to
  // load): the load may write only what differs from it.
  const SnapshotBlocks current{m_saved_state, m_sync.SnapshotAt(m_saved_frame).aux};
  m_sync.LoadSnapshot(m_last_verified, m_saved_state.empty() ? nullptr : &current);
  m_rolling_back = true;
  // The re-run's save is compared with the first run's bytes as it is written.
  m_sync.CheckNextSave(m_saved_state);
  (void)m_listener.SimulateFrame();
  m_sync.StopChecking();
  if (m_sync.FrameCount() != m_saved_frame) {
    std::fprintf(stderr, "Frame number %d does not match saved frame number %d\n", m_sync.FrameCount(),
                 m_saved_frame);
    m_diagnostics.StopForDeveloper();
  }
  // The checksums decide; equal bytes have equal checksums, so only differing bytes are summed.
  // Bytes the re-run's only save found alike as it wrote them are not compared again.
  const FrameSnapshot& rerun = m_sync.LatestSnapshot();
  const bool checked_alike =
      m_sync.LastSaveMatched() && m_sync.Saves() == saves + 1 && rerun.frame == m_saved_frame;
  const bool same_bytes = checked_alike || rerun.state == m_saved_state;
  const uint32_t saved_checksum = same_bytes ? 0 : SnapshotChecksum(m_saved_state);
  if (!same_bytes && rerun.Checksum() != saved_checksum) {
    m_mismatched.push_back(p_frame);
    m_listener.LogState("state-original.log", m_saved_state);
    m_listener.LogState("state-rollback.log", rerun.state);
    m_listener.CompareStates(m_saved_state, rerun.state);
    std::fprintf(stderr, "Checksum for frame %d does not match saved (%u != %u)\n", p_frame, rerun.Checksum(),
                 saved_checksum);
    m_diagnostics.StopForDeveloper();
  }
  if (m_sync.Saves() == saves || m_sync.LatestSnapshot().frame != m_saved_frame)
    m_sync.ExchangeState(m_saved_frame, m_saved_state);
  m_last_verified = p_frame;
  m_rolling_back = false;
}

RollbackResult SyncTestBackend::SetRandomInput(bool p_enable) {
  m_random_input = p_enable;
  return RollbackResult::Ok;
}

RollbackResult SyncTestBackend::SyncOnFrame(int32_t) {
  m_sync_on_frame_mark = m_sync.FrameCount();
  return RollbackResult::Ok;
}

RollbackResult SyncTestBackend::SetPlayerPrefs(std::span<const uint8_t> p_bytes, int32_t p_player) {
  if (p_player < 0 || p_player >= m_player_count) return RollbackResult::BadPlayer;
  return SendPlayerPrefs(p_bytes, p_player);
}

int32_t SyncTestBackend::ConfirmedFrame() {
  const int32_t frame = m_rolling_back ? m_sync.FrameCount() : m_sync.FrameCount() - 1;
  return std::max(frame, 0);
}

}  // namespace net
