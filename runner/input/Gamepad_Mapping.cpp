// The mapping line parser, the mapping database and the value of a standard input.
#include "runner/input/Gamepad_Mapping.h"

#include <strings.h>

#include <cstdlib>

#include "runner/data/Data.h"
#include "runner/input/Input_Parts.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace input {

namespace {

// Turns text lines describing controllers into mappings, keeps them in one list in the input
// state, and computes a standard button or axis value from a device's raw inputs through them.
// Text from the built-in set, a file or the environment is split into lines, then into a GUID, a
// name and "key:value" fields, and each finished mapping is appended to the list. Lookups by GUID
// start at the newest entry, so the order of loading decides which duplicate wins. When values are
// read, a mapping entry first yields a position in 0..1, which is then stretched to the range of
// the requested key.
constexpr std::string_view kKeyNames[kMappingKeyCount] = {"a",
                                                          "b",
                                                          "x",
                                                          "y",
                                                          "leftshoulder",
                                                          "rightshoulder",
                                                          "lefttrigger",
                                                          "righttrigger",
                                                          "guide",
                                                          "start",
                                                          "leftstick",
                                                          "rightstick",
                                                          "dpup",
                                                          "dpdown",
                                                          "dpleft",
                                                          "dpright",
                                                          "leftx",
                                                          "+leftx",
                                                          "-leftx",
                                                          "lefty",
                                                          "+lefty",
                                                          "-lefty",
                                                          "rightx",
                                                          "+rightx",
                                                          "-rightx",
                                                          "righty",
                                                          "+righty",
                                                          "-righty",
                                                          "back",
                                                          "misc1",
                                                          "misc2",
                                                          "misc3",
                                                          "misc4",
                                                          "paddle1",
                                                          "paddle2",
                                                          "paddle3",
                                                          "paddle4",
                                                          "touchpad",
                                                          "misc5",
                                                          "misc6"};
// The names are looked up by MappingKey value, so the table must keep the enum's order. These two
// checks catch a shift before `back` or before the last name, but not two names swapped between
// them, so edit the table and the enum together.
static_assert(kKeyNames[int32_t(MappingKey::Back)] == "back" &&
              kKeyNames[int32_t(MappingKey::Misc6)] == "misc6");

// Newest last; the lookups walk it backwards so that a later addition wins.
std::vector<std::unique_ptr<GamepadMapping>>& Database() {
  // The list owns its mappings through unique_ptr, so growing it moves only the pointers and a
  // GamepadMapping already handed out keeps its address.
  return InputSystem::State().mappings;
}

// Compares without regard to case. The sizes are compared first because strncasecmp is bounded by
// p_a's length alone, and a string_view need not end in a zero byte.
bool SameText(std::string_view p_a, std::string_view p_b) {
  return p_a.size() == p_b.size() && strncasecmp(p_a.data(), p_b.data(), p_a.size()) == 0;
}

// The sign is part of the name, so "+leftx" and "leftx" are different keys with entries of their
// own. An unknown key gives -1, which ParseFields skips without a message.
int32_t FindKey(std::string_view p_key) {
  for (int32_t code = 0; code < kMappingKeyCount; ++code)
    if (SameText(kKeyNames[code], p_key)) return code;
  return -1;
}

// The decimal number at the start of p_text, as atoi reads it (0 when there is none).
int32_t LeadingNumber(std::string_view p_text) {
  // 64 bits leave room for one more digit after the largest accepted value, so the limit check can
  // follow the multiplication without overflow.
  int64_t value = 0;
  for (char c : p_text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Larger numbers stick at INT32_MAX; as an index that fails the bounds checks made when values
    // are read.
    if (value > INT32_MAX) return INT32_MAX;
  }
  return int32_t(value);
}

// Any text not matched here ends up as Windows, and "Windows" itself is recognised only through
// that fallthrough.
MappingPlatform PlatformOf(std::string_view p_value) {
  if (SameText(p_value, "mac os x")) return MappingPlatform::MacOsX;
  if (SameText(p_value, "linux")) return MappingPlatform::Linux;
  if (SameText(p_value, "android")) return MappingPlatform::Android;
  return MappingPlatform::Windows;
}

// Reads one value such as "b2", "+a3" or "h0.4" into its entry. p_value must not be empty, since
// its first character is read at once; ParseFields checks this. If a key occurs twice in a line,
// the later value overwrites the earlier one.
void ParseValue(GamepadMappingEntry& r_entry, std::string_view p_value) {
  std::string_view value = p_value;
  r_entry.flags = value[0] == '-' ? kMappingNegativeHalf : value[0] == '+' ? kMappingPositiveHalf : 0;
  // The sign is cut off so that the kind letter is first again: "+a3" becomes "a3" with the
  // positive-half flag. A lone "+" leaves nothing, which the zero character below sends to the
  // error case.
  if (r_entry.flags != 0) value.remove_prefix(1);
  const char kind = value.empty() ? '\0' : value[0];
  switch (kind) {
    case 'a':
      r_entry.kind = MappingInputKind::Axis;
      r_entry.index = LeadingNumber(value.substr(1));
      // Only a one-digit axis number is followed by its '~'.
      if (value.size() > 2 && value[2] == '~') r_entry.flags |= kMappingInverted;
      break;
    case 'b':
      r_entry.kind = MappingInputKind::Button;
      r_entry.index = LeadingNumber(value.substr(1));
      break;
    case 'h':
      r_entry.kind = MappingInputKind::Hat;
      r_entry.index = LeadingNumber(value.substr(1));
      // The mask is read from the fourth character, after the letter, a one-digit hat number and
      // the dot: "h0.4" gives hat 0 and mask 4. A value too short to hold a mask gets 0, which
      // matches no direction.
      r_entry.hat_mask = value.size() > 3 ? LeadingNumber(value.substr(3)) : 0;
      break;
    default:
      platform::DebugConsole().OutputError("Unable to parse gamepad mapping value - %s\n",
                                           std::string(p_value).c_str());
      break;
  }
}

// Fills entries from the "key:value" fields; a field without a colon ends the list.
void ParseFields(GamepadMapping& r_mapping, std::string_view p_fields) {
  while (true) {
    const size_t comma = p_fields.find(',');
    const std::string_view field = p_fields.substr(0, comma);
    const size_t colon = field.find(':');
    // The usual comma at the end of a line leaves an empty last field, which has no colon and so
    // ends the loop here.
    if (colon == std::string_view::npos) return;
    const std::string_view key = field.substr(0, colon);
    const std::string_view value = field.substr(colon + 1);
    if (SameText(key, "platform")) {
      // The platform belongs to the whole mapping and has no entry in the key table, so it is
      // handled before the key lookup.
      r_mapping.platform = PlatformOf(value);
    } else if (!value.empty()) {
      const int32_t code = FindKey(key);
      if (code >= 0) ParseValue(r_mapping.entries[code], value);
    }
    if (comma == std::string_view::npos) return;
    p_fields.remove_prefix(comma + 1);
  }
}

// The position of a mapping input in 0..1, or none.
std::optional<float> EntryPosition(const GamepadMappingEntry& p_entry, std::span<const float> p_axes,
                                   std::span<const float> p_buttons, std::span<const int32_t> p_hats) {
  // Returning none and returning 0 differ for the caller: none makes it try its next candidate
  // entry, while 0 is a reading and ends the search.
  switch (p_entry.kind) {
    case MappingInputKind::None:
      return std::nullopt;
    case MappingInputKind::Axis: {
      // The index comes from mapping text and may exceed what the device has, so it is checked
      // against the span before use.
      if (p_entry.index < 0 || size_t(p_entry.index) >= p_axes.size()) return 0.0f;
      const float v = p_axes[p_entry.index];
      // A positive half answers only while the axis is at or above 0, where its value already is
      // the position. Below 0 it returns none, which lets another entry for the same stick answer.
      if (p_entry.flags & kMappingPositiveHalf) return v < 0 ? std::nullopt : std::optional<float>(v);
      if (p_entry.flags & kMappingNegativeHalf) return v > 0 ? std::nullopt : std::optional<float>(v + 1.0f);
      // A whole axis is moved from -1..1 to 0..1: -1 gives 0, rest at 0 gives 0.5 and 1 gives 1.
      return (v + 1.0f) / 2.0f;
    }
    case MappingInputKind::Button:
      return p_entry.index >= 0 && size_t(p_entry.index) < p_buttons.size() ? p_buttons[p_entry.index] : 0.0f;
    case MappingInputKind::Hat:
      // A hat holds its directions as bits, so one shared bit is enough. With mask 4, a hat value
      // of 6 (4 and 2 together) reads 1, and a value of 2 reads 0.
      return p_entry.index >= 0 && size_t(p_entry.index) < p_hats.size() &&
                     (p_hats[p_entry.index] & p_entry.hat_mask)
                 ? 1.0f
                 : 0.0f;
  }
  // Reached only with a kind outside the enumerators, as each case above returns.
  platform::DebugConsole().Output("Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n",
                                  int32_t(p_entry.kind));
  return std::nullopt;
}

void MarkMapped(const GamepadMapping& p_mapping, MappingInputKind p_kind, std::span<uint8_t> r_flags) {
  // The flags are cleared first, so a reused buffer carries nothing over from an earlier mapping.
  std::fill(r_flags.begin(), r_flags.end(), 0);
  for (const GamepadMappingEntry& entry : p_mapping.entries)
    if (entry.kind == p_kind && entry.index >= 0 && size_t(entry.index) < r_flags.size())
      r_flags[entry.index] = 1;
}

// A small built-in set, Windows lines only; the file and the environment add to it.
constexpr std::string_view kBuiltinMappings =
    "# Windows\n"
    "03000000300f00000a01000000000000,3 In 1 Conversion Box,a:b2,b:b1,back:b9,dpdown:h0.4,dpleft:h0.8,"
    "dpright:h0.2,dpup:h0.1,leftshoulder:b6,leftstick:b10,lefttrigger:b4,leftx:a0,lefty:a1,rightshoulder:b7,"
    "rightstick:b11,righttrigger:b5,rightx:a3,righty:a2,start:b8,x:b3,y:b0,platform:Windows,\n";

}  // namespace

// A code outside the table gives an empty view. The names are literals, so the returned view never
// expires.
std::string_view MappingKeyName(int32_t p_code) {
  return p_code >= 0 && p_code < kMappingKeyCount ? kKeyNames[p_code] : std::string_view();
}

// Writes the mapping in the form ParseGamepadMapping reads: GUID, name, platform, then the entries
// that are set, in key order rather than the order of the source line. Each field ends in a comma,
// the last one included.
std::string GamepadMapping::ToText() const {
  std::string text = guid + "," + name + ",platform:";
  switch (platform) {
    case MappingPlatform::MacOsX:
      text += "Mac OS X";
      break;
    case MappingPlatform::Android:
      text += "android";
      break;
    case MappingPlatform::Linux:
      text += "linux";
      break;
    case MappingPlatform::Windows:
      text += "Windows";
      break;
  }
  text += ",";
  for (int32_t code = 0; code < kMappingKeyCount; ++code) {
    const GamepadMappingEntry& entry = entries[code];
    if (entry.kind == MappingInputKind::None) continue;
    text += kKeyNames[code];
    text += ":";
    switch (entry.kind) {
      case MappingInputKind::Axis: {
        // The '~' is written only for an entry without a half sign.
        const int32_t sign = entry.flags & (kMappingPositiveHalf | kMappingNegativeHalf);
        if (entry.flags & kMappingPositiveHalf)
          text += "+";
        else if (entry.flags & kMappingNegativeHalf)
          text += "-";
        text += "a" + std::to_string(entry.index);
        if ((entry.flags & kMappingInverted) && sign == 0) text += "~";
        break;
      }
      case MappingInputKind::Button:
        text += "b" + std::to_string(entry.index);
        break;
      case MappingInputKind::Hat:
        text += "h" + std::to_string(entry.index) + "." + std::to_string(entry.hat_mask);
        break;
      case MappingInputKind::None:
        break;
    }
    text += ",";
  }
  return text;
}

// Only the first two commas are needed for a line to be accepted; fewer give null. "abc,Pad,a:b0,"
// becomes GUID "abc", name "Pad" and the fields "a:b0,". A name therefore cannot contain a comma,
// and the GUID text is stored unchecked.
std::unique_ptr<GamepadMapping> ParseGamepadMapping(std::string_view p_line) {
  const size_t first = p_line.find(',');
  if (first == std::string_view::npos) return nullptr;
  const size_t second = p_line.find(',', first + 1);
  if (second == std::string_view::npos) return nullptr;
  auto mapping = std::make_unique<GamepadMapping>();
  mapping->guid = std::string(p_line.substr(0, first));
  mapping->name = std::string(p_line.substr(first + 1, second - first - 1));
  ParseFields(*mapping, p_line.substr(second + 1));
  return mapping;
}

// Takes ownership; p_mapping must not be null, as it is dereferenced at once. An older mapping
// with the same GUID stays in the list and is merely hidden from FindGamepadMapping.
void AddGamepadMapping(std::unique_ptr<GamepadMapping> p_mapping) {
  p_mapping->in_database = true;
  Database().push_back(std::move(p_mapping));
}

// Adds every line that parses and returns how many did; a bad line is logged and does not stop the
// rest.
int32_t ParseGamepadMappings(std::string_view p_text) {
  int32_t added = 0;
  while (!p_text.empty()) {
    const size_t end = p_text.find_first_of("\r\n");
    const std::string_view line = p_text.substr(0, end);
    // Without a line ending `end` is npos, which remove_prefix must not be given, so the whole
    // remaining text is dropped instead.
    p_text.remove_prefix(end == std::string_view::npos ? p_text.size() : end);
    // A whole run of line endings is skipped at once, which covers "\r\n" pairs and blank lines
    // alike.
    const size_t next = p_text.find_first_not_of("\r\n");
    p_text.remove_prefix(next == std::string_view::npos ? p_text.size() : next);
    // An empty line can still appear when the text itself begins with a line ending. A '#' marks a
    // comment only as the very first character.
    if (line.empty() || line[0] == '#') continue;
    if (std::unique_ptr<GamepadMapping> mapping = ParseGamepadMapping(line)) {
      AddGamepadMapping(std::move(mapping));
      ++added;
    } else {
      platform::DebugConsole().OutputError("Unable to parse mapping string - %s\n",
                                           std::string(line).c_str());
    }
  }
  return added;
}

// The save area is tried first, so a file there replaces the bundled one of the same name instead
// of adding to it. Returns the number of mappings added, 0 when no file could be read.
int32_t LoadGamepadMappingsFromFile(std::string_view p_name) {
  const std::string name(p_name);
  int32_t size = 0;
  unsigned char* bytes = nullptr;
  if (data::FileExistsInSaveArea(name.c_str()))
    bytes = data::ReadSaveAreaFile(name.c_str(), &size);
  else if (data::FileExistsInBundle(name.c_str()))
    bytes = data::ReadBundleFile(name.c_str(), &size);
  if (!bytes) return 0;
  const int32_t added =
      ParseGamepadMappings(std::string_view(reinterpret_cast<const char*>(bytes), size_t(size)));
  // The buffer can go now, because the mappings keep their GUID and name as string copies and
  // their entries as numbers.
  script::MemFree(bytes);
  return added;
}

// Gives 32 lowercase digits in byte order, high half first: a byte of 0x0A becomes "0a". Database
// GUIDs are compared with this text.
std::string GuidText(std::span<const uint8_t, 16> p_guid) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : p_guid) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

// Entries for other platforms are skipped even if their GUID matches. The result is null when
// nothing fits; otherwise the database still owns it, and it lasts until the mappings are cleared.
const GamepadMapping* FindGamepadMapping(std::span<const uint8_t, 16> p_guid) {
  const std::string digits = GuidText(p_guid);
  const auto& database = Database();
  for (auto it = database.rbegin(); it != database.rend(); ++it)
    if ((*it)->platform == kRunningMappingPlatform && SameText((*it)->guid, digits)) return it->get();
  return nullptr;
}

// Lists the newest first, in the order the lookup goes, but with all platforms and with duplicates
// that a newer entry hides. The pointers are borrowed from the database.
std::vector<const GamepadMapping*> GamepadMappings() {
  std::vector<const GamepadMapping*> mappings;
  const auto& database = Database();
  for (auto it = database.rbegin(); it != database.rend(); ++it) mappings.push_back(it->get());
  return mappings;
}

// Destroys the mappings themselves, so pointers obtained from FindGamepadMapping or
// GamepadMappings must not be used afterwards.
void ClearGamepadMappings() {
  Database().clear();
}

std::string_view BuiltinGamepadMappingText() {
  return kBuiltinMappings;
}

// The order sets the priority: the file overrides the built-in lines and the environment overrides
// both. Nothing is cleared first, so a second call appends the same mappings again.
void LoadGamepadMappingDatabase() {
  (void)ParseGamepadMappings(kBuiltinMappings);
  (void)LoadGamepadMappingsFromFile("gamecontrollerdb.txt");
  if (const char* line = std::getenv("SDL_GAMECONTROLLERCONFIG"))
    if (std::unique_ptr<GamepadMapping> mapping = ParseGamepadMapping(line))
      AddGamepadMapping(std::move(mapping));
}

// Tries the entries that can supply p_code and scales the first position found to the key's range.
// Buttons and triggers run 0..1 and whole sticks -1..1. A code out of range, or one for which no
// entry answers, reads 0.
float getMappedPadValueForMappingInput(const GamepadMapping& p_mapping, int32_t p_code,
                                       std::span<const float> p_axes, std::span<const float> p_buttons,
                                       std::span<const int32_t> p_hats) {
  if (p_code < 0 || p_code >= kMappingKeyCount) return 0.0f;
  int32_t candidates[3] = {p_code, -1, -1};
  // The steps of 1 and 2 below rely on the key order whole, plus, minus: after "leftx" come
  // "+leftx" and "-leftx". Other keys keep their single candidate.
  switch (MappingKey(p_code)) {
    case MappingKey::LeftX:
    case MappingKey::LeftY:
    case MappingKey::RightX:
    case MappingKey::RightY:
      // The two halves first, then the whole axis.
      candidates[0] = p_code + 1;
      candidates[1] = p_code + 2;
      candidates[2] = p_code;
      break;
    default:
      break;
  }
  for (int32_t code : candidates) {
    // -1 marks an unused place, and those come last, so the search can stop here.
    if (code < 0) break;
    float low = 0.0f, high = 1.0f;
    switch (MappingKey(code)) {
      case MappingKey::LeftX:
      case MappingKey::LeftY:
      case MappingKey::RightX:
      case MappingKey::RightY:
        low = -1.0f;
        break;
      case MappingKey::MinusLeftX:
      case MappingKey::MinusLeftY:
      case MappingKey::MinusRightX:
      case MappingKey::MinusRightY:
        low = -1.0f;
        high = 0.0f;
        break;
      default:
        break;
    }
    // With "leftx:a0" and the axis at 0.5, the position is 0.75 and the result -1 + 2 * 0.75 =
    // 0.5, the raw value again. With "lefttrigger:a2" the same axis value gives 0.75, as a trigger
    // rests at -1 on the raw axis and at 0 here.
    if (std::optional<float> d = EntryPosition(p_mapping.entries[code], p_axes, p_buttons, p_hats))
      return low + (high - low) * *d;
  }
  return 0.0f;
}

// The caller's span sets how many inputs are covered: mapped indexes beyond it are ignored, and
// places left at 0 are inputs the mapping does not use.
void MarkMappedAxes(const GamepadMapping& p_mapping, std::span<uint8_t> r_flags) {
  MarkMapped(p_mapping, MappingInputKind::Axis, r_flags);
}
void MarkMappedButtons(const GamepadMapping& p_mapping, std::span<uint8_t> r_flags) {
  MarkMapped(p_mapping, MappingInputKind::Button, r_flags);
}

}  // namespace input
