#pragma once
// The rollback core's shared vocabulary: the result codes of every session operation, the session
// event record, the per-player input record, the listener through which the core calls back into
// the game (save, load, log and compare states, run a frame again, report events), and the
// diagnostics every part of the core shares (the log switched on by the environment, the assertion
// that ends the process, the pause for an attached debugger after a failed check).
//
// Invariants: the core never interprets state bytes; it stores, checksums and hands them back. The
// diagnostics read their two environment switches once for the life of their owner (the runner has
// one, so once a process).
//
// Threads: the game thread only.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/platform/Service_Slot.h"

namespace net {

// The result of every session operation.
enum class RollbackResult : int32_t {
  Ok = 0,
  NoSession = 1,    // no backend exists
  BadPlayer = 3,    // player number or handle out of range
  Unsupported = 5,  // the backend does not implement the operation
  NotRunning = 6,   // the session has not started running yet
  BadRequest = 11,  // not allowed in the current state
  TooLarge = 14,    // the data exceed their limit
};

// Bytes of one player's input bits, and the most players a session has.
inline constexpr size_t kGameInputMaxBytes = 30;
inline constexpr int32_t kRollbackMaxPlayers = 4;
// The largest event payload, which is also the largest preferences blob.
inline constexpr size_t kSessionPayloadBytes = 800;
// The longest chat text, without its terminating NUL.
inline constexpr size_t kChatMaxChars = 127;

// The session event codes the backends raise.
inline constexpr int32_t kEventRunning = 1003;
inline constexpr int32_t kEventChat = 1013;
inline constexpr int32_t kEventPlayerPrefs = 1014;

// One player's input for one frame; a player's bytes sit at the start.
struct GameInput {
  uint8_t bits[kGameInputMaxBytes] = {};
};

// The record a backend hands the listener.
struct SessionEvent {
  int32_t code = 0;
  int32_t player = 0;
  int32_t value = 0;
  uint8_t payload[kSessionPayloadBytes] = {};
};

// The record passed to RegisterPlayer.
struct RollbackPlayer {
  int32_t kind = 0;    // 0 the local player, 1 the others; no backend reads it
  int32_t number = 1;  // counted from 1
};

// A snapshot's two byte blocks: the state, and the list of the instances it holds (its "aux"
// block: a count, then the ids).
struct SnapshotBlocks {
  std::span<const uint8_t> state;
  std::span<const uint8_t> aux;
};

// The bytes a save is to be compared with (the sync test's first run, for its re-run), and
// whether the state saved equals them. `same` false is always a right answer: the caller then
// compares the bytes itself.
struct SaveCheck {
  std::span<const uint8_t> expected;
  bool same = false;
};

// What the core calls in the game.
class SessionListener {
 public:
  virtual ~SessionListener() = default;
  // Serialises the game into both blocks, replacing what they hold (an earlier snapshot's bytes,
  // whose memory may be reused); false when it could not, with both blocks left empty.
  virtual bool SaveState(std::vector<uint8_t>& r_state, std::vector<uint8_t>& r_aux) = 0;
  // SaveState, and r_check.same set when the state is byte for byte r_check.expected. A listener
  // compares while it writes, so that the state is not read again whole; this one does not.
  virtual bool SaveStateChecked(std::vector<uint8_t>& r_state, std::vector<uint8_t>& r_aux,
                                SaveCheck& r_check) {
    r_check.same = false;
    return SaveState(r_state, r_aux);
  }
  // SaveState, when the next call is LoadState of p_next (a state saved before) told the state
  // saved here as current. A listener may begin that load while it saves, leaving the game partly
  // in p_next until the load; this one does not.
  virtual bool SaveStateBeforeLoad(std::vector<uint8_t>& r_state, std::vector<uint8_t>& r_aux,
                                   const SnapshotBlocks& /*p_next*/) {
    return SaveState(r_state, r_aux);
  }
  virtual bool CompressState(std::span<const uint8_t> p_state, std::vector<uint8_t>& r_out) = 0;
  // Restores the game from a state; p_aux may be empty (no instance list). p_current, when not
  // null, is the state the game is in: the last one saved, with nothing run since. A listener may
  // then write only what differs.
  virtual bool LoadState(std::span<const uint8_t> p_state, std::span<const uint8_t> p_aux,
                         const SnapshotBlocks* p_current) = 0;
  virtual bool DecompressState(std::span<const uint8_t> p_state, std::vector<uint8_t>& r_out) = 0;
  // Writes a readable dump of a state under a name; false.
  virtual bool LogState(std::string_view p_name, std::span<const uint8_t> p_state) = 0;
  // Reports how two states differ, the first run's first; true.
  virtual bool CompareStates(std::span<const uint8_t> p_first, std::span<const uint8_t> p_second) = 0;
  // Runs one simulation frame again (the sync test's re-run); false when the frame was skipped.
  virtual bool SimulateFrame() = 0;
  virtual bool OnEvent(const SessionEvent& p_event) = 0;
  virtual bool ReadyToStart() = 0;
};

// Where the assertion's text is shown before the process ends. The neutral answer writes it to
// standard error (a headless runner); the runner installs a message box.
class AssertionBox {
 public:
  virtual ~AssertionBox() = default;
  virtual void Show(std::string_view p_caption, std::string_view p_text) = 0;
};

class StderrAssertionBox final : public AssertionBox {
 public:
  void Show(std::string_view p_caption, std::string_view p_text) override;
};

using AssertionBoxSlot = platform::ServiceSlot<AssertionBox, StderrAssertionBox>;

// The caption of the assertion's box.
inline constexpr const char kAssertionCaption[] = "LYNX Assertion Failed";
// The environment switches of the diagnostic log.
inline constexpr const char kLogSwitch[] = "lynx_log";
inline constexpr const char kLogFileSwitch[] = "lynx_log_file";
// The exit code of a failed assertion, once its box is dismissed: a failure, so that a script or a
// test harness that runs the game sees one.
inline constexpr int kAssertionExitCode = 1;

// The diagnostic log, the assertion and the pause for the developer.
class RollbackDiagnostics {
 public:
  RollbackDiagnostics() = default;
  ~RollbackDiagnostics();
  RollbackDiagnostics(const RollbackDiagnostics&) = delete;
  RollbackDiagnostics& operator=(const RollbackDiagnostics&) = delete;

  // One line of the log: "<seconds>.<milliseconds> : " and the text, to the file log-<pid>.log
  // when both switches are on, else to standard output; nothing while "lynx_log" is off.
  void Log(const char* p_format, ...) __attribute__((format(printf, 2, 3)));
  // Whether the log is on (reads the switches on first use).
  [[nodiscard]] bool LogEnabled();
  // When p_condition is false: logs and shows "Assertion: <expression> @ <file>:<line> (pid:<pid>)"
  // and ends the process with kAssertionExitCode, the run's temporary folder removed.
  void Assert(bool p_condition, const char* p_expression, const char* p_file, int p_line);
  // After a failed check: a break into the debugger when one is attached (SIGTRAP), else a line on
  // the debug console. The game goes on either way.
  void StopForDeveloper();

  [[nodiscard]] AssertionBoxSlot& Box() { return m_box; }

 private:
  void ReadSwitches();

  AssertionBoxSlot m_box;
  bool m_switches_read = false;
  bool m_enabled = false;
  bool m_to_file = false;
  std::FILE* m_file = nullptr;
  int64_t m_base_ms = -1;  // the millisecond clock at the first line
};

// The boolean environment setting: true when the variable's leading decimal number is not 0, or
// its text is "true" in any case; false when absent or anything else.
[[nodiscard]] bool ReadEnvSwitch(const char* p_name);
// The same rule over a text.
[[nodiscard]] bool EnvSwitchValue(std::string_view p_text);
// Whether a debugger traces this process (TracerPid in /proc/self/status is not 0).
[[nodiscard]] bool TracerAttached();

// The snapshot checksum: a Fletcher-32 over signed little-endian 16-bit words, folded after every
// 360 words, with an odd last byte added unsigned. An empty buffer gives 0xFFFFFFFF.
[[nodiscard]] uint32_t SnapshotChecksum(std::span<const uint8_t> p_bytes);

}  // namespace net
