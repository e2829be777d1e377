#pragma once
// The rollback sessions' backends and the frame store they keep.
//
// Sync keeps a ring of the last 22 simulated frames' snapshots; the entry of frame f is f mod 22,
// so the frame number alone picks it and the ring always holds the most recent frames. A backend
// drives one session: SinglePlayerBackend has one local player and never rolls back;
// SyncTestBackend re-runs every frame from the snapshot before it with the same inputs and
// compares the checksums, reporting any difference with both states and their comparison (the
// re-run's save is compared with the first run's bytes as it is written, and bytes found alike
// there are not read again). No online backend exists; the interface answers its operations as
// the base class does.
//
// The per-frame order a driver follows: Poll; SubmitLocalInput; then, for each simulated frame,
// ReadFrameInputs (the frame is skipped unless it gives Ok), the game's frame, SyncOnFrame when a
// room change is due, ConfirmedFrame, EndFrame. The sync test's EndFrame runs the frame again
// through the listener's SimulateFrame, which follows the same order re-entrantly.
//
// Threads: the game thread only.

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "runner/net/Rollback_Core.h"

namespace net {

inline constexpr int32_t kSnapshotRingSize = 22;

// One entry of the ring. Its checksum is computed when first asked for: a sync test whose re-run
// gives the first run's bytes again needs neither run's checksum (equal bytes checksum equal).
struct FrameSnapshot {
  std::vector<uint8_t> state;
  std::vector<uint8_t> aux;  // the instances the state holds: a count, then their ids
  int32_t frame = -1;        // -1: empty

  [[nodiscard]] uint32_t Checksum() const {
    if (!m_checksum_known) {
      m_checksum = SnapshotChecksum(state);
      m_checksum_known = true;
    }
    return m_checksum;
  }
  // The state's bytes changed: the checksum is computed again when next asked for.
  void StateChanged() { m_checksum_known = false; }

 private:
  mutable uint32_t m_checksum = 0;
  mutable bool m_checksum_known = false;
};

class Sync {
 public:
  explicit Sync(RollbackDiagnostics& r_diagnostics) : m_diagnostics(r_diagnostics) {}

  // Binds the listener and starts at frame 0.
  void Configure(SessionListener& r_listener);
  // One frame on: the frame count grows by one and the new state is saved.
  void StepFrame();
  // Saves the current state as the current frame.
  void SaveSnapshot();
  // Restores the state of p_frame, which the ring must still hold (else the assertion ends the
  // process), and makes it the current frame. p_current: the state the game is in, when the
  // caller knows it (see SessionListener::LoadState).
  void LoadSnapshot(int32_t p_frame, const SnapshotBlocks* p_current = nullptr);
  [[nodiscard]] const FrameSnapshot& LatestSnapshot() const { return m_snapshots[SlotOf(m_last_saved)]; }
  [[nodiscard]] const FrameSnapshot& SnapshotAt(int32_t p_frame) const {
    return m_snapshots[SlotOf(p_frame)];
  }
  [[nodiscard]] int32_t FrameCount() const { return m_frame_count; }
  // The bytes of p_frame's entry and r_bytes change places (its frame stays): a caller borrows a
  // state without copying it, and gives it back unless the entry is saved again.
  void ExchangeState(int32_t p_frame, std::vector<uint8_t>& r_bytes) {
    FrameSnapshot& entry = m_snapshots[SlotOf(p_frame)];
    entry.state.swap(r_bytes);
    entry.StateChanged();
  }
  // The snapshots saved so far.
  [[nodiscard]] uint64_t Saves() const { return m_saves; }
  // The next save is compared with p_expected as it is written (SessionListener::SaveStateChecked);
  // p_expected stays as it is until then. LastSaveMatched: the last save was checked and alike.
  void CheckNextSave(std::span<const uint8_t> p_expected) {
    m_check = SaveCheck{p_expected};
    m_checking = true;
  }
  void StopChecking() { m_checking = false; }
  // The next save is followed by the load of p_frame told the state saved
  // (SessionListener::SaveStateBeforeLoad), unless the ring no longer holds p_frame.
  void LoadAfterNextSave(int32_t p_frame) { m_next_load = p_frame; }
  [[nodiscard]] bool LastSaveMatched() const { return m_last_matched; }

 private:
  [[nodiscard]] static size_t SlotOf(int32_t p_frame) {
    const int32_t slot = p_frame % kSnapshotRingSize;
    return static_cast<size_t>(slot < 0 ? slot + kSnapshotRingSize : slot);
  }

  RollbackDiagnostics& m_diagnostics;
  SessionListener* m_listener = nullptr;
  std::array<FrameSnapshot, kSnapshotRingSize> m_snapshots;
  int32_t m_frame_count = 0;
  int32_t m_last_saved = -1;
  uint64_t m_saves = 0;
  SaveCheck m_check;
  bool m_checking = false;
  bool m_last_matched = false;
  int32_t m_next_load = -1;
};

// A session's backend. The base answers Ok for Poll and EndFrame, Unsupported for the operations a
// backend may leave out, and -1 for ConfirmedFrame.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual RollbackResult Poll() { return RollbackResult::Ok; }
  virtual RollbackResult RegisterPlayer(const RollbackPlayer& p_player, int32_t& r_handle) = 0;
  // ORs the bytes into the player's input of the frame being collected.
  virtual RollbackResult SubmitLocalInput(int32_t p_handle, std::span<const uint8_t> p_bytes) = 0;
  // Every player's input of the frame about to be simulated, player i at i x the input size.
  virtual RollbackResult ReadFrameInputs(std::span<uint8_t> r_bytes, int32_t& r_disconnect_flags) = 0;
  virtual RollbackResult EndFrame() { return RollbackResult::Ok; }
  virtual RollbackResult SetInputDelay(int32_t) { return RollbackResult::Unsupported; }
  virtual RollbackResult SetRandomInput(bool) { return RollbackResult::Unsupported; }
  virtual RollbackResult SyncOnFrame(int32_t) { return RollbackResult::Unsupported; }
  virtual RollbackResult StartRollbackGame() { return RollbackResult::Unsupported; }
  virtual RollbackResult SendChat(std::string_view, int32_t) { return RollbackResult::Unsupported; }
  virtual RollbackResult SetPlayerPrefs(std::span<const uint8_t>, int32_t) {
    return RollbackResult::Unsupported;
  }
  virtual RollbackResult SetLocalPlayerPrefs(std::span<const uint8_t>) { return RollbackResult::Unsupported; }
  virtual RollbackResult SetExtraLatency(int32_t) { return RollbackResult::Unsupported; }
  [[nodiscard]] virtual int32_t ConfirmedFrame() { return -1; }
};

// What both local backends share: the start (Poll, StartRollbackGame), chat and preferences.
class LocalBackend : public Backend {
 public:
  LocalBackend(SessionListener& r_listener, bool p_manual_start, bool p_use_player_prefs)
      : m_listener(r_listener), m_manual_start(p_manual_start), m_use_player_prefs(p_use_player_prefs) {}

  RollbackResult Poll() override;
  RollbackResult StartRollbackGame() override;
  RollbackResult SendChat(std::string_view p_text, int32_t p_receiver) override;
  RollbackResult SetLocalPlayerPrefs(std::span<const uint8_t> p_bytes) override;
  [[nodiscard]] bool Running() const { return m_running; }

 protected:
  // The checks of a preferences change, then the event for p_player.
  RollbackResult SendPlayerPrefs(std::span<const uint8_t> p_bytes, int32_t p_player);

  SessionListener& m_listener;
  bool m_running = false;

 private:
  bool m_manual_start;
  bool m_use_player_prefs;
  bool m_prefs_set = false;
  bool m_started = false;
};

class SinglePlayerBackend final : public LocalBackend {
 public:
  using LocalBackend::LocalBackend;

  RollbackResult RegisterPlayer(const RollbackPlayer& p_player, int32_t& r_handle) override;
  RollbackResult SubmitLocalInput(int32_t p_handle, std::span<const uint8_t> p_bytes) override;
  RollbackResult ReadFrameInputs(std::span<uint8_t> r_bytes, int32_t& r_disconnect_flags) override;
  RollbackResult EndFrame() override;
  RollbackResult SyncOnFrame(int32_t) override { return RollbackResult::Ok; }
  [[nodiscard]] int32_t ConfirmedFrame() override { return m_frame; }

 private:
  int32_t m_frame = -1;
  GameInput m_input;
};

class SyncTestBackend final : public LocalBackend {
 public:
  // p_game_name is not used. p_input_size is the bytes of one player's input.
  SyncTestBackend(SessionListener& r_listener, RollbackDiagnostics& r_diagnostics,
                  std::string_view p_game_name, int32_t p_player_count, int32_t p_input_size,
                  bool p_manual_start, bool p_use_player_prefs);

  RollbackResult RegisterPlayer(const RollbackPlayer& p_player, int32_t& r_handle) override;
  RollbackResult SubmitLocalInput(int32_t p_handle, std::span<const uint8_t> p_bytes) override;
  RollbackResult ReadFrameInputs(std::span<uint8_t> r_bytes, int32_t& r_disconnect_flags) override;
  RollbackResult EndFrame() override;
  RollbackResult SetRandomInput(bool p_enable) override;
  RollbackResult SyncOnFrame(int32_t) override;
  RollbackResult SetPlayerPrefs(std::span<const uint8_t> p_bytes, int32_t p_player) override;
  [[nodiscard]] int32_t ConfirmedFrame() override;

  [[nodiscard]] const Sync& FrameStore() const { return m_sync; }
  // The frames whose re-run differed from the first run, in order (for reports and tests).
  [[nodiscard]] const std::vector<int32_t>& MismatchedFrames() const { return m_mismatched; }

 private:
  void Verify(int32_t p_frame);

  RollbackDiagnostics& m_diagnostics;
  Sync m_sync;
  int32_t m_player_count;
  int32_t m_input_size;
  int32_t m_last_verified = 0;
  int32_t m_sync_on_frame_mark = -1;
  bool m_rolling_back = false;
  bool m_random_input = true;
  std::vector<GameInput> m_current;
  std::vector<GameInput> m_last;
  int32_t m_saved_frame = 0;
  std::vector<uint8_t> m_saved_state;  // the first run's bytes, borrowed from the ring for the check
  std::vector<GameInput> m_saved_inputs;
  std::minstd_rand m_random;  // the other players' random inputs, apart from the game's generator
  std::vector<int32_t> m_mismatched;
};

}  // namespace net
