#pragma once
// Rollback inputs: the labelled inputs a game declares, packed each frame into a small block of
// bits, exchanged through the session and decoded into a struct per player.
//
// An entry is a label and a code: a keyboard key, a mouse button (1-5), a gamepad button or axis
// (32769-32788), the mouse in the room (40960, 40961) or in the window (40962, 40963), or the wheel
// (40964, 40965). Entries are kept sorted by code (stable); each takes a fixed width of bits in
// that order, and a block is (total width + 7) / 8 bytes. Bit n of a block is bit n mod 8 of byte
// n / 8; a wider value is written most significant bit first and cut to its width.
//
// Buffers: the local block (this frame's own input), the synchronized block (every player's input
// of the frame being simulated, as the session gives it), the last-frame block (part of the state)
// and per player the current and previous blocks that reads decode.
//
// Threads: the game thread only.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "runner/net/Rollback_Core.h"
#include "runner/script/Script.h"

namespace rollback {

struct InputEntry {
  std::string label;
  int32_t code = 0;
};

// Codes of the inputs wider than one bit, and of the mouse and wheel.
inline constexpr int32_t kCodeTriggerLeft = 32775;
inline constexpr int32_t kCodeTriggerRight = 32776;
inline constexpr int32_t kCodeFirstGamepad = 32769;
inline constexpr int32_t kCodeLastGamepadButton = 32784;
inline constexpr int32_t kCodeFirstAxis = 32785;
inline constexpr int32_t kCodeLastAxis = 32788;
inline constexpr int32_t kCodeMouseRoomX = 40960;
inline constexpr int32_t kCodeMouseRoomY = 40961;
inline constexpr int32_t kCodeMouseWindowX = 40962;
inline constexpr int32_t kCodeMouseWindowY = 40963;
inline constexpr int32_t kCodeWheelUp = 40964;
inline constexpr int32_t kCodeWheelDown = 40965;
inline constexpr int32_t kTriggerScale = 250;  // a trigger value 0-1 travels as 0-250
inline constexpr int32_t kAxisScale = 500;     // an axis value -1-1 travels as 0-500
// The most bits a definition may take: what a session carries of one player's input.
inline constexpr int32_t kMostInputBits = int32_t(net::kGameInputMaxBytes) * 8;

// The bits a code takes, and what its input packs to and reads back as.
[[nodiscard]] int32_t InputWidth(int32_t p_code);
[[nodiscard]] uint32_t PackedTrigger(float p_value);
[[nodiscard]] uint32_t PackedAxis(float p_value);
[[nodiscard]] double TriggerFromPacked(uint32_t p_value);
[[nodiscard]] double AxisFromPacked(uint32_t p_value);
// Bit packing at bit position p_position, most significant bit first.
void WriteBits(std::span<uint8_t> r_block, int32_t p_position, int32_t p_width, uint32_t p_value);
[[nodiscard]] uint32_t ReadBits(std::span<const uint8_t> p_block, int32_t p_position, int32_t p_width);

class RollbackInputs {
 public:
  // Rebuilds the definition from a struct's variables ("Empty input definition.", the "not a real"
  // and "twice" errors are raised as runtime errors; the definition stops where an error stopped it).
  // A definition over kMostInputBits is refused with an error, the one before kept.
  void Define(script::VVObjectBase* p_struct);
  void DefineMock(int32_t p_player, script::VVObjectBase* p_struct);
  // The twelve default entries, only when nothing is defined.
  void InstallDefault();
  [[nodiscard]] bool Empty() const { return m_entries.empty(); }
  [[nodiscard]] int32_t InputSize() const { return m_input_size; }
  [[nodiscard]] const std::vector<InputEntry>& Entries() const { return m_entries; }

  // The buffers for p_players players; blocks whose size changes are made again, zeroed.
  void SizeBuffers(int32_t p_players);
  [[nodiscard]] int32_t PlayerCount() const { return m_players; }
  // Reads this frame's local input from the devices into the local block.
  std::span<const uint8_t> GatherLocal();
  [[nodiscard]] std::span<uint8_t> Synchronized() { return m_synchronized; }
  [[nodiscard]] std::span<uint8_t> LastFrame() { return m_last_frame; }
  // After the session's inputs arrived: previous = last frame, current = synchronized.
  void Distribute();
  // Player p_player's input as a struct in r_result (an empty struct and the range error for a
  // player out of range); with p_with_mock, the player's mock entries read from the devices.
  void InputStruct(int32_t p_player, bool p_with_mock, script::RValue& r_result);
  // Mock inputs and every block of the players (the synchronized and last-frame blocks too) go;
  // the definition stays.
  void ClearPlayers();

 private:
  std::vector<InputEntry> m_entries;
  int32_t m_input_size = 0;
  std::map<int32_t, std::vector<InputEntry>> m_mocks;
  int32_t m_players = 0;
  std::vector<uint8_t> m_local;
  std::vector<uint8_t> m_synchronized;
  std::vector<uint8_t> m_last_frame;
  std::vector<std::vector<uint8_t>> m_current;
  std::vector<std::vector<uint8_t>> m_previous;
};

}  // namespace rollback
