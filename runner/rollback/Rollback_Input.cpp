// Rollback input definitions, packing and decoding.
#include "runner/rollback/Rollback_Input.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "runner/input/Input.h"
#include "runner/script/Script_Host.h"

namespace rollback {

using script::RValue;

namespace {

// BitsFor turns this into 14 bits, enough for 0 to 16383. The width decides where every later
// entry of a block starts, so all sides of a session need the same number here.
constexpr int32_t kWindowCoordinateRange = 16000;  // window coordinates travel in the bits this needs

// The bits needed for values up to p_largest, found by halving.
constexpr int32_t BitsFor(int32_t p_largest) {
  int32_t bits = 0;
  // Each halving drops one binary digit, so the count is the position of the highest set bit: 250
  // gives 8 and 500 gives 9. Zero or a negative number gives 0 bits.
  for (int32_t value = p_largest; value > 0; value /= 2) ++bits;
  return bits;
}

bool IsAxis(int32_t p_code) {
  return p_code >= kCodeFirstAxis && p_code <= kCodeLastAxis;
}
bool IsTrigger(int32_t p_code) {
  return p_code == kCodeTriggerLeft || p_code == kCodeTriggerRight;
}
bool IsGamepadButton(int32_t p_code) {
  // The trigger codes 32775 and 32776 lie inside the gamepad range 32769 to 32784 but carry a
  // value instead of a single bit, so they are taken out here.
  return p_code >= kCodeFirstGamepad && p_code <= kCodeLastGamepadButton && !IsTrigger(p_code);
}
bool IsMouseButton(int32_t p_code) {
  return p_code >= 1 && p_code <= 5;
}

// Gamepad 0, when any gamepad slot exists.
input::CGamepad* FirstPad() {
  return input::GamepadCount() > 0 ? input::GamepadAt(0) : nullptr;
}

const input::MouseDeviceState& Mouse() {
  return input::GetInputState().devices[0];
}

// The packed value of one entry, read from the devices.
uint32_t ReadDevice(int32_t p_code) {
  // The three gamepad groups share one look-up of the pad. Their tests exclude one another, so the
  // order among them does not matter.
  if (IsTrigger(p_code) || IsAxis(p_code) || IsGamepadButton(p_code)) {
    input::CGamepad* pad = FirstPad();
    if (pad == nullptr) return 0;
    if (IsTrigger(p_code))
      return PackedTrigger(pad->ButtonValue(input::TranslateGamepadButtonCode(0, p_code)));
    if (IsAxis(p_code)) return PackedAxis(pad->GetAxisValue(input::TranslateGamepadAxisCode(0, p_code)));
    return pad->ButtonDown(input::TranslateGamepadButtonCode(0, p_code)) ? 1 : 0;
  }
  float x = 0, y = 0;
  switch (p_code) {
    case kCodeMouseRoomX:
      input::WindowPointToRoom(float(Mouse().x), 0, &x, &y);
      // A room position can be negative: -5 travels as 0xFFFFFFFB. The entry is 32 bits wide, so
      // nothing is cut, and InputStruct casts it back to a signed number.
      return uint32_t(script::TruncateToInt32(x));
    case kCodeMouseRoomY:
      input::WindowPointToRoom(0, float(Mouse().y), &x, &y);
      return uint32_t(script::TruncateToInt32(y));
    case kCodeMouseWindowX:
      return uint32_t(Mouse().x);
    case kCodeMouseWindowY:
      return uint32_t(Mouse().y);
    case kCodeWheelUp:
      return input::MouseWheelWentUp(0) ? 1 : 0;
    case kCodeWheelDown:
      return input::MouseWheelWentDown(0) ? 1 : 0;
    default:
      // Codes 1 to 5 must be caught before the keyboard call, which takes whatever code is left.
      if (IsMouseButton(p_code)) return input::MouseButtonIsDown(p_code, 0) ? 1 : 0;
      return input::KeyIsDown(p_code) ? 1 : 0;
  }
}

// A member written only when this read has not written it yet or wrote 0: the first non-zero
// value of several entries with one label wins.
void SetCombined(script::VVObjectBase* p_struct, std::map<std::string, double>& r_written,
                 const std::string& p_name, double p_value) {
  const auto found = r_written.find(p_name);
  // With the label "up" on codes 38 and 87 and only 87 held, the entry for 38 writes 0 and the one
  // for 87 then replaces it with 1. With only 38 held, the 1 stays and the later 0 is skipped.
  if (found != r_written.end() && found->second != 0) return;
  r_written[p_name] = p_value;
  p_struct->SetMemberReal(p_name.c_str(), p_value);
}

// Writes straight to the struct without SetCombined, so a later mock entry with the same label
// replaces an earlier one even when its value is false.
void SetHeldPressedReleased(script::VVObjectBase* p_struct, const std::string& p_label, bool p_held,
                            bool p_pressed, bool p_released) {
  p_struct->SetMemberBool(p_label.c_str(), p_held);
  p_struct->SetMemberBool((p_label + "_pressed").c_str(), p_pressed);
  p_struct->SetMemberBool((p_label + "_released").c_str(), p_released);
}

// The mock entry's members, read from the devices directly.
void SetMockMembers(script::VVObjectBase* p_struct, const InputEntry& p_entry) {
  const int32_t code = p_entry.code;
  input::CGamepad* pad = FirstPad();
  float x = 0, y = 0;
  if (IsMouseButton(code)) {
    SetHeldPressedReleased(p_struct, p_entry.label, input::MouseButtonIsDown(code, 0),
                           input::MouseButtonWasPressed(code, 0), input::MouseButtonWasReleased(code, 0));
  } else if (IsGamepadButton(code)) {
    // Without a pad, the members that InputStruct has already written for this label stay as they
    // are.
    if (pad == nullptr) return;
    const int32_t button = input::TranslateGamepadButtonCode(0, code);
    SetHeldPressedReleased(p_struct, p_entry.label, pad->ButtonDown(button), pad->ButtonPressed(button),
                           pad->ButtonReleased(button));
  } else if (IsTrigger(code)) {
    if (pad)
      p_struct->SetMemberReal(p_entry.label.c_str(),
                              pad->ButtonValue(input::TranslateGamepadButtonCode(0, code)));
  } else if (IsAxis(code)) {
    if (pad)
      p_struct->SetMemberReal(p_entry.label.c_str(),
                              pad->GetAxisValue(input::TranslateGamepadAxisCode(0, code)));
  } else if (code == kCodeMouseRoomX || code == kCodeMouseRoomY) {
    input::WindowPointToRoom(float(Mouse().x), float(Mouse().y), &x, &y);
    // Truncated because the packed room position is a whole number too, so both ways of reading
    // give the script the same kind of value.
    p_struct->SetMemberReal(p_entry.label.c_str(), std::trunc(code == kCodeMouseRoomX ? x : y));
  } else if (code == kCodeMouseWindowX || code == kCodeMouseWindowY) {
    p_struct->SetMemberReal(p_entry.label.c_str(), code == kCodeMouseWindowX ? Mouse().x : Mouse().y);
  } else {
    SetHeldPressedReleased(p_struct, p_entry.label, input::KeyIsDown(code), input::KeyWasPressed(code),
                           input::KeyWasReleased(code));
  }
}

// The variables of a struct or instance in the order of its map.
std::vector<std::pair<int32_t, RValue*>> MapOrder(script::VVObjectBase* p_struct) {
  std::vector<std::pair<int32_t, RValue*>> entries;
  const script::VariableMap* map = p_struct->Variables();
  int32_t slot = 0;
  RValue* cell = nullptr;
  // A null map gives an empty list, and unset variables are left out. The pairs point at the
  // struct's own cells, so they are good only while its variables stay unchanged.
  for (uint32_t at = 0; map && at < map->Size(); ++at)
    if (map->EntryAt(at, &slot, &cell) && cell && !script::IsUnset(*cell)) entries.emplace_back(slot, cell);
  return entries;
}

void Resize(std::vector<uint8_t>& r_block, size_t p_size) {
  // A block that already has the right size keeps its contents, so SizeBuffers can run again
  // without losing input. A new size zeroes the whole block, since bits packed for another layout
  // mean nothing in this one.
  if (r_block.size() != p_size) r_block.assign(p_size, 0);
}

}  // namespace

// GatherLocal and InputStruct both add up these widths to find an entry's position, and Define
// sizes the block from them, so a change here moves every later entry for writer and reader alike.
// A trigger takes 8 bits, an axis 9 and a window coordinate 14.
int32_t InputWidth(int32_t p_code) {
  if (IsTrigger(p_code)) return BitsFor(kTriggerScale);
  if (IsAxis(p_code)) return BitsFor(kAxisScale);
  if (p_code == kCodeMouseRoomX || p_code == kCodeMouseRoomY) return 32;
  if (p_code == kCodeMouseWindowX || p_code == kCodeMouseWindowY) return BitsFor(kWindowCoordinateRange);
  return 1;
}

// A value outside the range packs as the range's end; a NaN as the value at rest, 0.
uint32_t PackedTrigger(float p_value) {
  const double value = std::isnan(p_value) ? 0.0 : std::clamp(double(p_value), 0.0, 1.0);
  // 0.5 packs as 125. The clamp keeps the result within 0 to 250, which fits the 8 bits of a
  // trigger.
  return uint32_t(script::TruncateToInt32(value * kTriggerScale));
}
uint32_t PackedAxis(float p_value) {
  const double value = std::isnan(p_value) ? 0.0 : std::clamp(double(p_value), -1.0, 1.0);
  // Shifts -1 to 1 up to 0 to 2 and scales by 250: -1 packs as 0, 0 as 250, 0.5 as 375 and 1 as
  // 500. The centre falls on a whole step, so it reads back as exactly 0.
  return uint32_t(script::TruncateToInt32((value + 1.0) * kAxisScale * 0.5));
}
double TriggerFromPacked(uint32_t p_value) {
  return double(p_value) / kTriggerScale;
}
double AxisFromPacked(uint32_t p_value) {
  // 375 / 500 * 2 - 1 gives 0.5 back. Steps are 0.004 apart, and a value between two steps comes
  // back as the lower one because packing truncates.
  return double(p_value) / kAxisScale * 2.0 - 1.0;
}

// Clears bits as well as setting them, so the target need not be zeroed first, and neighbouring
// bits are left alone. Value 5 in 3 bits at position 6 sets bit 6, clears bit 7 and sets bit 8,
// which is bit 0 of byte 1.
void WriteBits(std::span<uint8_t> r_block, int32_t p_position, int32_t p_width, uint32_t p_value) {
  for (int32_t i = 0; i < p_width; ++i) {
    const int32_t bit = p_position + i;
    const size_t byte = size_t(bit / 8);
    // A value that runs over the end is cut there; its bits before the end have already been
    // written.
    if (byte >= r_block.size()) return;
    const uint8_t mask = uint8_t(1u << (bit % 8));
    if ((p_value >> (p_width - 1 - i)) & 1u)
      r_block[byte] |= mask;
    else
      r_block[byte] &= uint8_t(~mask);
  }
}

// Mirrors WriteBits: the first bit read ends up highest, so bits 1, 0, 1 build 1, then 2, then 5.
// Positions past the end of the block count as 0.
uint32_t ReadBits(std::span<const uint8_t> p_block, int32_t p_position, int32_t p_width) {
  uint32_t value = 0;
  for (int32_t i = 0; i < p_width; ++i) {
    const int32_t bit = p_position + i;
    const size_t byte = size_t(bit / 8);
    const uint32_t set = byte < p_block.size() ? (p_block[byte] >> (bit % 8)) & 1u : 0u;
    value = (value << 1) | set;
  }
  return value;
}

// A null struct or one without variables leaves the current definition alone. The player blocks
// are not resized here, so SizeBuffers has to run before Distribute or InputStruct works with the
// new layout.
void RollbackInputs::Define(script::VVObjectBase* p_struct) {
  if (p_struct == nullptr) return;
  if (p_struct->Variables() == nullptr) {
    script::ReportRuntimeError("Empty input definition.");
    return;
  }
  // The old entries are set aside rather than dropped because push may have to put them back.
  std::vector<InputEntry> previous = std::move(m_entries);
  m_entries.clear();
  std::set<int32_t> seen;
  int32_t total = 0;
  const auto push = [&](const std::string& p_label, int32_t p_code) {
    // The set spans the whole definition, so a code is refused the second time even under another
    // label.
    if (!seen.insert(p_code).second) {
      script::ReportRuntimeError("Input definition contains constant %d twice which is not allowed.", p_code);
      return false;
    }
    // A session carries a player's input whole only up to its fixed size: a larger definition
    // is refused, and the one before stays.
    if (total + InputWidth(p_code) > kMostInputBits) {
      script::ReportRuntimeError("Input definition needs more than the %d bits a player's input holds.",
                                 kMostInputBits);
      // m_input_size is written only at the end of Define, so it still matches the entries put
      // back here.
      m_entries = std::move(previous);
      return false;
    }
    total += InputWidth(p_code);
    platform::DebugConsole().Output("Pushing '%s' with keycode '%d' to input definition, size %d bits.\n",
                                    p_label.c_str(), p_code, total);
    m_entries.push_back({p_label, p_code});
    return true;
  };
  for (const auto& [slot, cell] : MapOrder(p_struct)) {
    const char* name = script::VariableNameFromSlot(slot);
    const std::string label = name ? name : "";
    if (script::IsNumberKind(*cell)) {
      if (!push(label, script::RValueToInt32(*cell))) return;
      continue;
    }
    if (!script::IsKind(*cell, script::ValueKind::Array) || cell->pArray == nullptr) {
      script::ReportRuntimeError("Input definition with label %s is not a real value or array of reals.",
                                 label.c_str());
      return;
    }
    // Each element becomes an entry of its own under the shared label; InputStruct merges them
    // again through SetCombined.
    for (int32_t i = 0; i < cell->pArray->m_length; ++i) {
      RValue& element = cell->pArray->m_elements[i];
      if (!script::IsNumberKind(element)) {
        script::ReportRuntimeError("Input definition with label %s is not a real value or array of reals.",
                                   label.c_str());
        return;
      }
      if (!push(label, script::RValueToInt32(element))) return;
    }
  }
  // Sorting makes bit positions depend on the codes alone and not on the order of the struct's
  // map. GatherLocal and InputStruct both walk the entries in this order.
  std::stable_sort(m_entries.begin(), m_entries.end(),
                   [](const auto& a, const auto& b) { return a.code < b.code; });
  // Rounds up to whole bytes: three keys and one axis take 3 + 9 = 12 bits, which need 2 bytes.
  m_input_size = (total + 7) / 8;
}

void RollbackInputs::DefineMock(int32_t p_player, script::VVObjectBase* p_struct) {
  if (p_struct == nullptr) return;
  if (p_struct->Variables() == nullptr) {
    script::ReportRuntimeError("Empty mock input definition for player_id %d.", p_player);
    return;
  }
  std::vector<InputEntry> mock;
  for (const auto& [slot, cell] : MapOrder(p_struct)) {
    const char* name = script::VariableNameFromSlot(slot);
    if (!script::IsNumberKind(*cell)) script::ReportRuntimeError("Mock definition contains non-real value.");
    const int32_t code = script::TruncateToInt32(script::RValueToReal(*cell));
    platform::DebugConsole().Output(
        "Pushing '%s' with keycode '%d' to mock input definition for player_id %d.\n", name ? name : "", code,
        p_player);
    mock.push_back({name ? name : "", code});
  }
  // Replaces the player's earlier mock as a whole. Mock entries take no room in the packed blocks,
  // as InputStruct reads them from the devices, so neither the bit limit nor the duplicate test of
  // Define applies.
  m_mocks[p_player] = std::move(mock);
}

void RollbackInputs::InstallDefault() {
  if (!m_entries.empty()) return;
  m_entries = {{"w", 87}, {"a", 65},     {"s", 83},  {"d", 68},    {"z", 90},    {"x", 88},
               {"c", 67}, {"space", 32}, {"up", 38}, {"left", 37}, {"down", 40}, {"right", 39}};
  std::stable_sort(m_entries.begin(), m_entries.end(),
                   [](const auto& a, const auto& b) { return a.code < b.code; });
  // Every default is a key of one bit, so the number of entries is the number of bits: 12 give 2
  // bytes. A wider default would need the sum of InputWidth, as in Define.
  m_input_size = (int32_t(m_entries.size()) + 7) / 8;
}

// Takes the block size from m_input_size, so the definition has to be in place first.
void RollbackInputs::SizeBuffers(int32_t p_players) {
  m_players = std::max(p_players, 0);
  const size_t size = size_t(m_input_size);
  Resize(m_local, size);
  m_current.resize(size_t(m_players));
  m_previous.resize(size_t(m_players));
  for (auto& block : m_current) Resize(block, size);
  for (auto& block : m_previous) Resize(block, size);
  // These two hold the players one after another: with 2 bytes of input and 3 players they are 6
  // bytes long, and player 2 starts at byte 4.
  Resize(m_synchronized, size * size_t(m_players));
  Resize(m_last_frame, size * size_t(m_players));
}

std::span<const uint8_t> RollbackInputs::GatherLocal() {
  Resize(m_local, size_t(m_input_size));
  // The loop writes only the bits that entries cover; clearing first keeps the padding after the
  // last entry at 0.
  std::fill(m_local.begin(), m_local.end(), 0);
  int32_t position = 0;
  for (const InputEntry& entry : m_entries) {
    const int32_t width = InputWidth(entry.code);
    WriteBits(m_local, position, width, ReadDevice(entry.code));
    position += width;
  }
  return m_local;
}

// Meant to run once per simulated frame. A second run on the same input would copy it into the
// previous blocks as well, and the pressed and released members would be lost.
void RollbackInputs::Distribute() {
  const size_t size = size_t(m_input_size);
  for (size_t p = 0; p < size_t(m_players); ++p) {
    std::copy_n(m_last_frame.begin() + long(p * size), size, m_previous[p].begin());
    std::copy_n(m_synchronized.begin() + long(p * size), size, m_current[p].begin());
  }
  // Comes last because the loop still needs the older block. What is current now becomes the
  // previous input of the next call.
  m_last_frame = m_synchronized;
}

void RollbackInputs::InputStruct(int32_t p_player, bool p_with_mock, RValue& r_result) {
  script::CreateStructValue(&r_result);
  if (p_player < 0 || p_player >= m_players) {
    script::ReportRuntimeError("Input player_id %d is out of range.", p_player);
    return;
  }
  script::VVObjectBase* members = r_result.pObj;
  std::map<std::string, double> written;
  const std::vector<uint8_t>& current = m_current[size_t(p_player)];
  const std::vector<uint8_t>& previous = m_previous[size_t(p_player)];
  int32_t position = 0;
  for (const InputEntry& entry : m_entries) {
    const int32_t width = InputWidth(entry.code);
    if (width == 1) {
      // Comparing two frames gives the edges: 0 then 1 is pressed, 1 then 0 is released, and 1
      // then 1 leaves both false.
      const bool c = ReadBits(current, position, 1) != 0;
      const bool p = ReadBits(previous, position, 1) != 0;
      SetCombined(members, written, entry.label, c);
      SetCombined(members, written, entry.label + "_pressed", c && !p);
      SetCombined(members, written, entry.label + "_released", p && !c);
    } else {
      const uint32_t packed = ReadBits(current, position, width);
      double value = double(packed);
      // Restores the sign of a room position: 0xFFFFFFFB becomes -5 instead of 4294967291.
      if (entry.code >= kCodeMouseRoomX && entry.code <= kCodeMouseWindowY) value = double(int32_t(packed));
      if (IsTrigger(entry.code)) value = TriggerFromPacked(packed);
      if (IsAxis(entry.code)) value = AxisFromPacked(packed);
      SetCombined(members, written, entry.label, value);
    }
    position += width;
  }
  if (!p_with_mock) return;
  const auto mock = m_mocks.find(p_player);
  if (mock == m_mocks.end()) return;
  // Mock members are written last so that they replace the synchronized members of the same label.
  for (const InputEntry& entry : mock->second) SetMockMembers(members, entry);
}

// With m_players at 0, InputStruct reports any player as out of range until SizeBuffers makes the
// blocks again.
void RollbackInputs::ClearPlayers() {
  m_mocks.clear();
  m_current.clear();
  m_previous.clear();
  // The blocks of all players go too: a next game's first frame would otherwise take this game's
  // last inputs as its previous ones (a key held at the end reads as released, or not pressed).
  m_synchronized.clear();
  m_last_frame.clear();
  m_local.clear();
  m_players = 0;
}

}  // namespace rollback
