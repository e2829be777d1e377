#pragma once
// Gamepad mappings: which raw button, axis or hat of a controller is which standard control.
//
// A mapping is one text line: GUID text, name, then "key:value" fields ("a:b2", "leftx:a0",
// "dpup:h0.1", "+lefty:-a1", "righttrigger:a5~", "platform:Windows"). The database holds every
// mapping added at start-up or by scripts, newest first; a pad keeps a pointer to a database
// mapping (owned by the database, alive until the run ends) or owns a standalone one.
// Lookup by GUID finds only mappings of the running platform (Windows lines, code 0).
//
// Threads: main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace input {

enum class MappingInputKind : int32_t { None = 0, Axis = 1, Button = 2, Hat = 3 };

// Entry flags.
inline constexpr int32_t kMappingPositiveHalf = 1;  // '+'
inline constexpr int32_t kMappingNegativeHalf = 2;  // '-'
inline constexpr int32_t kMappingInverted = 4;      // '~'

struct GamepadMappingEntry {
  MappingInputKind kind = MappingInputKind::None;
  int32_t index = -1;
  int32_t hat_mask = -1;
  int32_t flags = 0;
};

// Key codes: positions in the key table.
enum class MappingKey : int32_t {
  A = 0,
  B,
  X,
  Y,
  LeftShoulder,
  RightShoulder,
  LeftTrigger,
  RightTrigger,
  Guide,
  Start,
  LeftStick,
  RightStick,
  DpUp,
  DpDown,
  DpLeft,
  DpRight,
  LeftX,
  PlusLeftX,
  MinusLeftX,
  LeftY,
  PlusLeftY,
  MinusLeftY,
  RightX,
  PlusRightX,
  MinusRightX,
  RightY,
  PlusRightY,
  MinusRightY,
  Back,
  Misc1,
  Misc2,
  Misc3,
  Misc4,
  Paddle1,
  Paddle2,
  Paddle3,
  Paddle4,
  Touchpad,
  Misc5,
  Misc6,
  End
};
inline constexpr int32_t kMappingKeyCount = int32_t(MappingKey::End);

enum class MappingPlatform : int32_t { Windows = 0, MacOsX = 1, Android = 4, Linux = 6 };
// The platform whose mappings the lookup finds.
inline constexpr MappingPlatform kRunningMappingPlatform = MappingPlatform::Windows;

struct GamepadMapping {
  std::string guid;  // any text; compared without regard to case
  std::string name;
  MappingPlatform platform = MappingPlatform::Windows;
  bool in_database = false;
  std::array<GamepadMappingEntry, kMappingKeyCount> entries{};

  // "guid,name,platform:...,key:value,...," with the entries in key-table order.
  [[nodiscard]] std::string ToText() const;
};

// The key table's name for a code ("" outside the table).
[[nodiscard]] std::string_view MappingKeyName(int32_t p_code);

// A standalone mapping of one line, or none when the line lacks its GUID and name fields.
// Values that do not parse are logged and leave their entry as it was.
[[nodiscard]] std::unique_ptr<GamepadMapping> ParseGamepadMapping(std::string_view p_line);

// Every line of p_text that parses joins the database at its head; '#' lines are comments;
// lines that do not parse are logged. The number added.
int32_t ParseGamepadMappings(std::string_view p_text);
// Adds one parsed mapping at the head of the database.
void AddGamepadMapping(std::unique_ptr<GamepadMapping> p_mapping);
// The mappings of a file, from the save area when it is there, else from its read path; a
// missing file adds nothing.
int32_t LoadGamepadMappingsFromFile(std::string_view p_name);
// The newest database mapping of the running platform for the 16 GUID bytes, or null.
[[nodiscard]] const GamepadMapping* FindGamepadMapping(std::span<const uint8_t, 16> p_guid);
// 32 lower-case hexadecimal digits.
[[nodiscard]] std::string GuidText(std::span<const uint8_t, 16> p_guid);
// Every database mapping, newest first.
[[nodiscard]] std::vector<const GamepadMapping*> GamepadMappings();
// Empties the database (start of a run, tests).
void ClearGamepadMappings();
// The start-up order: the built-in text, then "gamecontrollerdb.txt", then the environment
// variable "SDL_GAMECONTROLLERCONFIG" as one line; later additions win.
void LoadGamepadMappingDatabase();
// The built-in database text.
[[nodiscard]] std::string_view BuiltinGamepadMappingText();

// The value of a standard input from raw device state (buttons 0..1, axes -1..1, hat masks).
[[nodiscard]] float getMappedPadValueForMappingInput(const GamepadMapping& p_mapping, int32_t p_code,
                                                     std::span<const float> p_axes,
                                                     std::span<const float> p_buttons,
                                                     std::span<const int32_t> p_hats);
// Clears the flags, then sets flag i for every axis (button) entry whose index i is in range.
void MarkMappedAxes(const GamepadMapping& p_mapping, std::span<uint8_t> r_flags);
void MarkMappedButtons(const GamepadMapping& p_mapping, std::span<uint8_t> r_flags);

}  // namespace input
