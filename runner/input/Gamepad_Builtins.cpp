// The gamepad built-ins over the slot table and the mapping database.
#include <string>

#include "runner/input/Gamepad_Class.h"
#include "runner/input/Gamepad_Drivers.h"
#include "runner/input/Gamepad_Mapping.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace input {

using script::RValue;

namespace {

// Gives scripts their gamepad functions as thin routines over the pads in the slot table. The
// macro gives the routines one signature, so the table at the end can pair them with script names
// and argument counts, and registration is a single walk over that table. A routine that works on
// a pad looks it up by the slot in argument 0 and falls back to a default when there is none.
// Button and axis queries first translate the script's code for that slot, because the same
// standard code has different indices on the two kinds of pad.
#define GAMEPAD_BUILTIN(name) \
  void name(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_argc, RValue* p_args)

// The pad of the device argument; null for an index outside the table (or an empty slot).
CGamepad* PadArgument(const RValue* p_args, int32_t* out_slot = nullptr) {
  const int32_t slot = script::ArgumentToInt32(p_args, 0);
  // The slot is handed out even when no pad is found; callers need the number itself for code
  // translation and log texts.
  if (out_slot) *out_slot = slot;
  return GamepadAt(slot);
}

// The built-ins that read or drive a pad warn once when standard pads cannot be read.
void WarnUnlessSupported() {
  // May run on every query: GamepadSupportWarning keeps the flag that limits the message to one.
  if (!IsXInputLoaded()) GamepadSupportWarning();
}

GAMEPAD_BUILTIN(IsSupported) {
  script::RValueSetBool(&r_result, IsXInputLoaded());
}
GAMEPAD_BUILTIN(GetDeviceCount) {
  script::RValueSetReal(&r_result, GamepadCount());
}
GAMEPAD_BUILTIN(IsConnected) {
  CGamepad* pad = PadArgument(p_args);
  script::RValueSetBool(&r_result, pad && pad->IsConnected());
}
GAMEPAD_BUILTIN(GetDescription) {
  CGamepad* pad = PadArgument(p_args);
  script::RValueSetStringCopy(&r_result, pad ? pad->Description().c_str() : "");
}
GAMEPAD_BUILTIN(GetButtonThreshold) {
  CGamepad* pad = PadArgument(p_args);
  script::RValueSetReal(&r_result, pad ? pad->ButtonThreshold() : 0.0);
}
GAMEPAD_BUILTIN(SetButtonThreshold) {
  // The result is set before the pad lookup, so the early return below still leaves a defined 0.
  script::RValueSetReal(&r_result, 0);
  CGamepad* pad = PadArgument(p_args);
  if (!pad) return;
  const float threshold = script::ArgumentToFloat(p_args, 1);
  // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
  // The ends 0 and 1 are accepted; a rejected value leaves the old threshold in place.
  if (!(threshold >= 0.0f && threshold <= 1.0f))
    script::ReportRuntimeError("Button threshold is outside the accepted range");
  else
    pad->SetButtonThreshold(threshold);
}
GAMEPAD_BUILTIN(GetAxisDeadzone) {
  CGamepad* pad = PadArgument(p_args);
  script::RValueSetReal(&r_result, pad ? pad->AxisDeadzone() : 0.0);
}
GAMEPAD_BUILTIN(SetAxisDeadzone) {
  script::RValueSetReal(&r_result, 0);
  CGamepad* pad = PadArgument(p_args);
  if (!pad) return;
  const float deadzone = script::ArgumentToFloat(p_args, 1);
  // The same negated test as for the threshold, so NaN is refused. A dead zone of exactly 1 is let
  // through, and CGamepad::GetAxisValue has a branch for it.
  if (!(deadzone >= 0.0f && deadzone <= 1.0f))
    script::ReportRuntimeError("Axis dead zone is outside the accepted range");
  else
    pad->SetAxisDeadzone(deadzone);
}
GAMEPAD_BUILTIN(ButtonCount) {
  CGamepad* pad = PadArgument(p_args);
  // Two cases give 0: no pad in the slot, and a pad that is there but disconnected, for which
  // ButtonCount itself answers 0.
  script::RValueSetReal(&r_result, pad ? pad->ButtonCount() : 0);
}
GAMEPAD_BUILTIN(AxisCount) {
  CGamepad* pad = PadArgument(p_args);
  script::RValueSetReal(&r_result, pad ? pad->AxisCount() : 0);
}
GAMEPAD_BUILTIN(HatCount) {
  CGamepad* pad = PadArgument(p_args);
  script::RValueSetReal(&r_result, pad ? pad->HatCount() : 0);
}

// The button query of the built-in: default 0 for a bad index.
template <auto Query>
void ButtonQuery(RValue& r_result, RValue* p_args) {
  WarnUnlessSupported();
  int32_t slot = 0;
  CGamepad* pad = PadArgument(p_args, &slot);
  // One body serves the four button queries: Query is a pointer to a CGamepad member, and the cast
  // turns its bool or float into the number a script gets. For slot 0 and code 32769, the
  // translation gives index 12 before the pad is asked. Argument 1 is read only when there is a
  // pad.
  const double value =
      pad ? double((pad->*Query)(TranslateGamepadButtonCode(slot, script::ArgumentToInt32(p_args, 1)))) : 0.0;
  script::RValueSetReal(&r_result, value);
}
GAMEPAD_BUILTIN(ButtonCheck) {
  ButtonQuery<&CGamepad::ButtonDown>(r_result, p_args);
}
GAMEPAD_BUILTIN(ButtonCheckPressed) {
  ButtonQuery<&CGamepad::ButtonPressed>(r_result, p_args);
}
GAMEPAD_BUILTIN(ButtonCheckReleased) {
  ButtonQuery<&CGamepad::ButtonReleased>(r_result, p_args);
}
GAMEPAD_BUILTIN(ButtonValue) {
  ButtonQuery<&CGamepad::ButtonValue>(r_result, p_args);
}

GAMEPAD_BUILTIN(AxisValue) {
  WarnUnlessSupported();
  int32_t slot = 0;
  CGamepad* pad = PadArgument(p_args, &slot);
  // The translated code may carry kCodeNegate, which GetAxisValue takes off again; it must not be
  // used as a plain axis index.
  script::RValueSetReal(
      &r_result,
      pad ? pad->GetAxisValue(TranslateGamepadAxisCode(slot, script::ArgumentToInt32(p_args, 1))) : 0);
}
GAMEPAD_BUILTIN(HatValue) {
  WarnUnlessSupported();
  CGamepad* pad = PadArgument(p_args);
  // Hats have no standard codes, so the argument goes in untranslated; HatValue answers 0 for an
  // index out of range.
  script::RValueSetReal(&r_result, pad ? pad->HatValue(script::ArgumentToInt32(p_args, 1)) : 0);
}

GAMEPAD_BUILTIN(GetGuid) {
  CGamepad* pad = PadArgument(p_args);
  // Three outcomes: no pad in the slot, a pad that was never given a GUID ("none"), and the GUID
  // text. Only PollRawDevices' pads are given one by the drivers; the standard pads stay at
  // "none".
  const char* text = !pad ? "device index out of range" : pad->GetGUID() ? pad->GetGUID()->c_str() : "none";
  script::RValueSetStringCopy(&r_result, text);
}
GAMEPAD_BUILTIN(GetMapping) {
  CGamepad* pad = PadArgument(p_args);
  if (!pad) return script::RValueSetStringCopy(&r_result, "device index out of range");
  // The optional owns the text, so it has to live until the result has taken its copy.
  const std::optional<std::string> text = pad->GetMappingText();
  script::RValueSetStringCopy(&r_result, text ? text->c_str() : "no mapping");
}
GAMEPAD_BUILTIN(TestMapping) {
  const std::string line = script::ArgumentToString(p_args, 1);
  // The line replaces the pad's mapping even when it does not parse; the pad is then left with no
  // mapping at all.
  if (CGamepad* pad = PadArgument(p_args)) pad->SetTestMapping(line);
}
GAMEPAD_BUILTIN(RemoveMapping) {
  if (CGamepad* pad = PadArgument(p_args)) pad->RemoveMapping();
}
GAMEPAD_BUILTIN(AddMappingFromString) {
  const char* line = script::ArgumentToString(p_args, 0);
  // A parsed mapping passes into the database's ownership. Pads look their mapping up when SetGUID
  // runs, so this call does not itself assign it to a pad.
  if (std::unique_ptr<GamepadMapping> mapping = ParseGamepadMapping(line))
    AddGamepadMapping(std::move(mapping));
  else
    platform::DebugConsole().OutputError("Unable to parse mapping string - %s\n", line);
}
GAMEPAD_BUILTIN(AddMappingFromFile) {
  script::RValueSetReal(&r_result, LoadGamepadMappingsFromFile(script::ArgumentToString(p_args, 0)));
}
GAMEPAD_BUILTIN(GetHardwareMappings) {
  std::string text;
  // One mapping to a line, each ended by a newline; an empty database gives an empty string.
  for (const GamepadMapping* mapping : GamepadMappings()) text += mapping->ToText() + "\n";
  script::RValueSetStringCopy(&r_result, text.c_str());
}
GAMEPAD_BUILTIN(SetVibration) {
  WarnUnlessSupported();
  script::RValueSetReal(&r_result, 0);
  CGamepad* pad = PadArgument(p_args);
  // Both strengths are converted before the pad is tested, so the arguments are read for a bad
  // slot as well. The pad clamps them to 0..1 and only records them; PollStandardPad sends them on
  // to a standard pad's motors.
  const float left = script::ArgumentToFloat(p_args, 1);
  const float right = script::ArgumentToFloat(p_args, 2);
  if (pad) pad->SetVibration(left, right);
}
GAMEPAD_BUILTIN(SetColour) {
  WarnUnlessSupported();
  script::RValueSetReal(&r_result, 0);
  (void)script::ArgumentToInt32(p_args, 0);
  (void)script::ArgumentToUInt32(p_args, 1);  // pads here have no light to colour
}
// Pads carry no options on this platform: setting and getting always fail.
GAMEPAD_BUILTIN(SetOption) {
  WarnUnlessSupported();
  script::RValueSetBool(&r_result, false);
  int32_t slot = 0;
  if (!PadArgument(p_args, &slot)) return;
  // The kind is tested before the conversion, so a name that is not a string is logged as empty.
  const char* name =
      script::IsKind(p_args[1], script::ValueKind::String) ? script::ArgumentToString(p_args, 1) : "";
  platform::DebugConsole().OutputError("Failed to set option '%s' for gamepad %d.\n", name, slot);
}
GAMEPAD_BUILTIN(GetOption) {
  WarnUnlessSupported();
  // Set first, so both the early return and the normal end give undefined.
  script::RValueSetUndefined(&r_result);
  int32_t slot = 0;
  if (!PadArgument(p_args, &slot)) return;
  const char* name =
      script::IsKind(p_args[1], script::ValueKind::String) ? script::ArgumentToString(p_args, 1) : "";
  platform::DebugConsole().OutputError("Could not get option '%s' for gamepad %d.\n", name, slot);
}
GAMEPAD_BUILTIN(Enumerate) {}

#undef GAMEPAD_BUILTIN

struct GamepadRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

// The routines index p_args without looking at p_argc, so a row's count has to cover the highest
// index its routine reads: SetVibration reads p_args[2] and has 3. Two spellings of the colour
// function share one routine.
constexpr GamepadRow kGamepadBuiltins[] = {
    {"gamepad_is_supported", 0, IsSupported},
    {"gamepad_get_device_count", 0, GetDeviceCount},
    {"gamepad_is_connected", 1, IsConnected},
    {"gamepad_get_description", 1, GetDescription},
    {"gamepad_get_button_threshold", 1, GetButtonThreshold},
    {"gamepad_set_button_threshold", 2, SetButtonThreshold},
    {"gamepad_get_axis_deadzone", 1, GetAxisDeadzone},
    {"gamepad_set_axis_deadzone", 2, SetAxisDeadzone},
    {"gamepad_button_count", 1, ButtonCount},
    {"gamepad_button_check", 2, ButtonCheck},
    {"gamepad_button_check_pressed", 2, ButtonCheckPressed},
    {"gamepad_button_check_released", 2, ButtonCheckReleased},
    {"gamepad_button_value", 2, ButtonValue},
    {"gamepad_axis_count", 1, AxisCount},
    {"gamepad_axis_value", 2, AxisValue},
    {"gamepad_hat_count", 1, HatCount},
    {"gamepad_hat_value", 2, HatValue},
    {"gamepad_get_guid", 1, GetGuid},
    {"gamepad_get_mapping", 1, GetMapping},
    {"gamepad_test_mapping", 2, TestMapping},
    {"gamepad_remove_mapping", 1, RemoveMapping},
    {"gamepad_add_hardware_mapping_from_string", 1, AddMappingFromString},
    {"gamepad_add_hardware_mapping_from_file", 1, AddMappingFromFile},
    {"gamepad_get_hardware_mappings", 0, GetHardwareMappings},
    {"gamepad_set_vibration", 3, SetVibration},
    {"gamepad_set_colour", 2, SetColour},
    {"gamepad_set_color", 2, SetColour},
    {"gamepad_set_option", 3, SetOption},
    {"gamepad_get_option", 2, GetOption},
    {"gamepad_enumerate", 0, Enumerate},
};

}  // namespace

void RegisterGamepadBuiltins() {
  for (const GamepadRow& row : kGamepadBuiltins)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
  LoadGamepadMappingDatabase();
}

}  // namespace input
