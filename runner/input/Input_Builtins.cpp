// The interaction built-ins (keyboard, mouse, virtual keys and dialogs) and the input state's
// built-in variables.
#include <cmath>
#include <cstdlib>
#include <string>

#include "runner/input/Input.h"
#include "runner/input/Input_Dialogs.h"
#include "runner/input/Input_Main.h"
#include "runner/input/Input_State.h"
#include "runner/platform/Input_Source.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace input {

using script::RValue;

namespace {

constexpr int32_t kKeyNumLock = 144;
// The range an "any key" direct check polls. Codes below 8 are left out of that scan, though a
// script can still ask for one of them by itself.
constexpr int32_t kFirstDirectKey = 8;
constexpr int32_t kLastDirectKey = 254;
constexpr int32_t kDialogLogLevel = 1;  // the message log's level of dialog and error lines

// The signature shared by the built-in routines; the two object parameters are unnamed because no
// routine here uses them. A routine that does not write r_result leaves it as the caller prepared
// it.
#define INPUT_BUILTIN(name) \
  void name(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_argc, RValue* p_args)

// The text form of argument p_index.
std::string TextOf(const RValue* p_args, int32_t p_index) {
  script::TextTriple text(64);
  text.AppendValue(p_args[p_index]);
  return text.Text();
}

void SetText(RValue& r_result, const std::string& p_text) {
  script::RValueSetStringCopy(&r_result, p_text.c_str());
}

// The none / any / one-key scheme of the key checks over one flag array.
bool CheckKey(int32_t p_key, bool (*p_flag)(int32_t)) {
  // "None" is the negation of "any", so one scan answers both, and it stops at the first flag
  // found. With only key 65 held, code 1 answers true, 0 false, 65 true and -3 false. p_flag
  // selects the held, pressed or released array.
  if (p_key == kKeyNone || p_key == kKeyAny) {
    bool any = false;
    for (int32_t key = 0; key < kKeyCount && !any; ++key) any = p_flag(key);
    return p_key == kKeyAny ? any : !any;
  }
  // Codes 0 and 1 carry the special meanings, so a single key is looked up only above kKeyAny.
  return p_key > kKeyAny && p_key < kKeyCount && p_flag(p_key);
}

// The same scheme over the five buttons of a device.
bool CheckButton(int32_t p_button, int32_t p_device, bool (*p_flag)(int32_t, int32_t)) {
  // The flag readers answer false for an invalid device, so on such a device "any" is false and
  // "none" is true.
  if (p_button == kMouseButtonNone || p_button == kMouseButtonAny) {
    bool any = false;
    for (int32_t button = 1; button <= kMouseButtons; ++button) any = any || p_flag(button, p_device);
    return p_button == kMouseButtonAny ? any : !any;
  }
  return p_button >= 1 && p_button <= kMouseButtons && p_flag(p_button, p_device);
}

bool KeyCheckDirect(int32_t p_key) {
  // Asks the system for the key's state now, not the flags the other checks read. There is no
  // "none" form here: 0 is passed on like an ordinary code.
  if (p_key != kKeyAny) return SystemKeyDown(p_key);
  for (int32_t key = kFirstDirectKey; key <= kLastDirectKey; ++key)
    if (SystemKeyDown(key)) return true;
  return false;
}

bool NumLockOn() {
  return platform::SystemNumLockOn();
}

// --- Keyboard -------------------------------------------------------------------------------------------

INPUT_BUILTIN(KeyboardCheck) {
  script::RValueSetBool(&r_result, KeyboardCheckKey(script::ArgumentToInt32(p_args, 0)));
}
INPUT_BUILTIN(KeyboardCheckPressed) {
  script::RValueSetBool(&r_result, CheckKey(script::ArgumentToInt32(p_args, 0), KeyWasPressed));
}
INPUT_BUILTIN(KeyboardCheckReleased) {
  script::RValueSetBool(&r_result, CheckKey(script::ArgumentToInt32(p_args, 0), KeyWasReleased));
}
INPUT_BUILTIN(KeyboardCheckDirect) {
  script::RValueSetBool(&r_result, KeyCheckDirect(script::ArgumentToInt32(p_args, 0)));
}
INPUT_BUILTIN(KeyboardGetNumlock) {
  script::RValueSetBool(&r_result, NumLockOn());
}
INPUT_BUILTIN(KeyboardSetNumlock) {
  // Num Lock is a toggle, so it can only be flipped, not set. Without this comparison, asking for
  // the state it already has would switch it to the opposite one.
  if (script::ArgumentToBool(p_args, 0) == NumLockOn()) return;
  SynthesizeKeyDown(kKeyNumLock);
  SynthesizeKeyUp(kKeyNumLock);
}
INPUT_BUILTIN(KeyboardKeyPress) {
  SynthesizeKeyDown(script::ArgumentToInt32(p_args, 0));
}
INPUT_BUILTIN(KeyboardKeyRelease) {
  SynthesizeKeyUp(script::ArgumentToInt32(p_args, 0));
}
INPUT_BUILTIN(KeyboardSetMap) {
  KeyboardMapSet(script::ArgumentToInt32(p_args, 0), script::ArgumentToInt32(p_args, 1));
}
INPUT_BUILTIN(KeyboardGetMap) {
  script::RValueSetReal(&r_result, KeyboardMapGet(script::ArgumentToInt32(p_args, 0)));
}
INPUT_BUILTIN(KeyboardUnsetMap) {
  KeyboardMapReset();
}
INPUT_BUILTIN(KeyboardClear) {
  // Waiting window messages are handled before the clear. In the other order, a key message still
  // in the queue would set the flags again right after they were emptied. IoClear and MouseClear
  // keep the same order.
  detail::ProcessMessages();
  ClearKey(script::ArgumentToInt32(p_args, 0));
}
INPUT_BUILTIN(IoClear) {
  detail::ProcessMessages();
  ClearIOState();
}
INPUT_BUILTIN(KeyboardVirtualShow) {
  // Only a flag that KeyboardVirtualStatus reads back; the arguments are not used.
  detail::Module().virtual_keyboard_shown = true;
}
INPUT_BUILTIN(KeyboardVirtualHide) {
  detail::Module().virtual_keyboard_shown = false;
}
INPUT_BUILTIN(KeyboardVirtualStatus) {
  script::RValueSetBool(&r_result, detail::Module().virtual_keyboard_shown);
}
INPUT_BUILTIN(KeyboardVirtualHeight) {
  // The height is reported as 0 even while the shown flag is set.
  script::RValueSetReal(&r_result, 0);
}
INPUT_BUILTIN(BrowserInputCapture) {}

// --- Mouse ----------------------------------------------------------------------------------------------

INPUT_BUILTIN(MouseCheckButton) {
  script::RValueSetBool(&r_result, DeviceMouseCheckButton(script::ArgumentToInt32(p_args, 0), 0));
}
INPUT_BUILTIN(MouseCheckButtonPressed) {
  script::RValueSetBool(&r_result, DeviceMouseCheckButtonPressed(script::ArgumentToInt32(p_args, 0), 0));
}
INPUT_BUILTIN(MouseCheckButtonReleased) {
  script::RValueSetBool(&r_result, DeviceMouseCheckButtonReleased(script::ArgumentToInt32(p_args, 0), 0));
}
INPUT_BUILTIN(DeviceMouseCheck) {
  // Scripts pass the device first and the button second, while the C++ functions take the button
  // first, hence the swapped indexes in this and the next two built-ins.
  script::RValueSetBool(&r_result, DeviceMouseCheckButton(script::ArgumentToInt32(p_args, 1),
                                                          script::ArgumentToInt32(p_args, 0)));
}
INPUT_BUILTIN(DeviceMouseCheckPressed) {
  script::RValueSetBool(&r_result, DeviceMouseCheckButtonPressed(script::ArgumentToInt32(p_args, 1),
                                                                 script::ArgumentToInt32(p_args, 0)));
}
INPUT_BUILTIN(DeviceMouseCheckReleased) {
  script::RValueSetBool(&r_result, DeviceMouseCheckButtonReleased(script::ArgumentToInt32(p_args, 1),
                                                                  script::ArgumentToInt32(p_args, 0)));
}
INPUT_BUILTIN(MouseWheelUp) {
  script::RValueSetBool(&r_result, MouseWheelWentUp(0));
}
INPUT_BUILTIN(MouseWheelDown) {
  script::RValueSetBool(&r_result, MouseWheelWentDown(0));
}
INPUT_BUILTIN(MouseClear) {
  detail::ProcessMessages();
  const int32_t button = script::ArgumentToInt32(p_args, 0);
  // -1 stands for every button and is handled here because ClearMouseButton ignores numbers
  // outside its range. Unlike io_clear, this leaves mouse_button, mouse_lastbutton and the wheel
  // flags alone.
  if (button != -1) {
    ClearMouseButton(button, 0);
    return;
  }
  for (int32_t b = 1; b <= kMouseButtons; ++b) ClearMouseButton(b, 0);
}
INPUT_BUILTIN(DeviceMouseDbclickEnable) {
  // A call without an argument changes nothing; the count is tested before p_args is read.
  if (p_argc > 0) detail::Module().double_click_enabled = script::ArgumentToBool(p_args, 0);
}

// --- Virtual keys ---------------------------------------------------------------------------------------

// The record a script handle names; reports "Illegal virtual key handle" for any other value.
VirtualKey* ArgumentToVirtualKey(const RValue* p_args, int32_t p_index) {
  // Handles are the table index plus one, so 0 never names a key: it becomes index -1, for which
  // GetVirtualKey returns null.
  VirtualKey* key = GetVirtualKey(script::ArgumentToInt32(p_args, p_index) - 1);
  // The in-use bit has to be tested as well, because GetVirtualKey also returns records that were
  // deleted or never filled.
  if (!key || !(key->flags & kVirtualKeyInUse)) {
    script::ReportRuntimeError("Illegal virtual key handle");
    return nullptr;
  }
  return key;
}

INPUT_BUILTIN(VirtualKeyAdd) {
  // Set before the allocation, so a full table returns -1 without a separate failure path.
  script::RValueSetReal(&r_result, -1);
  VirtualKey* key = VirtualKeyAlloc();
  if (!key) return;
  key->x = script::ArgumentToInt32(p_args, 0);
  key->y = script::ArgumentToInt32(p_args, 1);
  key->width = script::ArgumentToInt32(p_args, 2);
  key->height = script::ArgumentToInt32(p_args, 3);
  key->key = script::ArgumentToInt32(p_args, 4);
  // The edges wrap as 32-bit integers, whatever the script gives.
  key->right = int32_t(uint32_t(key->x) + uint32_t(key->width));
  // Done unsigned because signed overflow is undefined in C++: y = 2147483647 with height 1 gives
  // -2147483648.
  key->bottom = int32_t(uint32_t(key->y) + uint32_t(key->height));
  key->button = 0;
  // Setting the flags is what claims the record, since VirtualKeyAlloc only finds it. A new key
  // therefore starts hidden, until virtual_key_show sets the shown bit.
  key->flags = kVirtualKeyInUse;
  script::RValueSetReal(&r_result, key->index + 1);
}
INPUT_BUILTIN(VirtualKeyDelete) {
  // The freed slot can be handed out again by the next virtual_key_add, and an old handle kept by
  // the script then names the new key.
  if (VirtualKey* key = ArgumentToVirtualKey(p_args, 0)) VirtualKeyFree(key->index);
}
INPUT_BUILTIN(VirtualKeyShow) {
  if (VirtualKey* key = ArgumentToVirtualKey(p_args, 0)) key->flags |= kVirtualKeyShown;
}
INPUT_BUILTIN(VirtualKeyHide) {
  // Clears the shown bit alone. The in-use bit has to survive, or hiding a key would also free its
  // record.
  if (VirtualKey* key = ArgumentToVirtualKey(p_args, 0)) key->flags &= int16_t(~kVirtualKeyShown);
}

// --- Dialogs --------------------------------------------------------------------------------------------

// A debugger is told of a blocking message or question before it opens.
void LogModalDialog() {
  if (InputRunnerService().Get().DebuggerConnected())
    platform::DebugMessageLogAdd(kDialogLogLevel, "Show modal dialog");
}

INPUT_BUILTIN(ShowMessage) {
  // Logged first because the next call blocks until the dialog is answered; a line written
  // afterwards would reach the debugger too late to explain the pause.
  LogModalDialog();
  MessageModal(TextOf(p_args, 0));
  ClearIOState();
}
INPUT_BUILTIN(ShowQuestion) {
  LogModalDialog();
  script::RValueSetBool(&r_result, QuestionModal(DialogCaption(), TextOf(p_args, 0)));
  ClearIOState();
}
INPUT_BUILTIN(ShowMessageAsync) {
  // Returns at once with the request's number. The input is cleared now, when the request is made,
  // not when the answer arrives.
  script::RValueSetReal(&r_result, DialogRequestMessage(DialogCaption(), TextOf(p_args, 0)));
  ClearIOState();
}
INPUT_BUILTIN(ShowQuestionAsync) {
  script::RValueSetReal(&r_result, DialogRequestQuestion(DialogCaption(), TextOf(p_args, 0)));
  ClearIOState();
}
INPUT_BUILTIN(ShowError) {
  const std::string text = TextOf(p_args, 0);
  // The text is passed as an argument of "%s", not as the format, so a percent sign in the
  // script's message is printed as it stands. The second argument of show_error is not read.
  script::ReportRuntimeError("%s", text.c_str());
  platform::DebugMessageLogAdd(kDialogLogLevel, "Show error");
}
INPUT_BUILTIN(ShowInfo) {
  // Writes a console line in place of a dialog, but clears the input as the blocking dialogs do.
  platform::DebugConsole().Output("show_info(str) not supported\n");
  ClearIOState();
}
INPUT_BUILTIN(LoadInfo) {
  platform::DebugConsole().Output("load_info(str) not supported\n");
  script::RValueSetReal(&r_result, 0);
}
INPUT_BUILTIN(GetInteger) {
  std::string answer;
  // The answer goes through strtod and is not rounded: "3.7" gives 3.7, "12abc" gives 12, and text
  // that does not start with a number gives 0. A cancelled dialog leaves r_result untouched.
  if (InputQueryModal(DialogCaption(), TextOf(p_args, 0), TextOf(p_args, 1), &answer))
    script::RValueSetReal(&r_result, std::strtod(answer.c_str(), nullptr));
  ClearIOState();
}
INPUT_BUILTIN(GetString) {
  std::string answer;
  // A cancelled dialog gives empty text, whatever the query may have left in `answer`.
  if (!InputQueryModal(DialogCaption(), TextOf(p_args, 0), TextOf(p_args, 1), &answer)) answer.clear();
  SetText(r_result, answer);
  ClearIOState();
}
INPUT_BUILTIN(GetStringAsync) {
  // Unlike the asynchronous message and question, this request and the login request leave the
  // input state as it is.
  script::RValueSetReal(&r_result, DialogRequestInput(DialogCaption(), TextOf(p_args, 0), TextOf(p_args, 1)));
}
INPUT_BUILTIN(GetLoginAsync) {
  script::RValueSetReal(&r_result, DialogRequestLogin(TextOf(p_args, 0), TextOf(p_args, 1)));
}

void FileDialogResult(RValue& r_result, const std::optional<std::string>& p_path) {
  // A cancelled file dialog reaches the script as empty text. All four file built-ins end here, so
  // each of them also clears the input.
  SetText(r_result, p_path.value_or(std::string()));
  ClearIOState();
}
INPUT_BUILTIN(GetOpenFilename) {
  // The short forms pass an empty directory and title; the _ext forms take both from the script.
  FileDialogResult(r_result, OpenFileDialog(script::ArgumentToString(p_args, 0),
                                            script::ArgumentToString(p_args, 1), "", ""));
}
INPUT_BUILTIN(GetSaveFilename) {
  FileDialogResult(r_result, SaveFileDialog(script::ArgumentToString(p_args, 0),
                                            script::ArgumentToString(p_args, 1), "", ""));
}
INPUT_BUILTIN(GetOpenFilenameExt) {
  FileDialogResult(r_result,
                   OpenFileDialog(script::ArgumentToString(p_args, 0), script::ArgumentToString(p_args, 1),
                                  script::ArgumentToString(p_args, 2), script::ArgumentToString(p_args, 3)));
}
INPUT_BUILTIN(GetSaveFilenameExt) {
  FileDialogResult(r_result,
                   SaveFileDialog(script::ArgumentToString(p_args, 0), script::ArgumentToString(p_args, 1),
                                  script::ArgumentToString(p_args, 2), script::ArgumentToString(p_args, 3)));
}

// One script-visible name with its declared argument count and the routine that serves it.
struct InteractionRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

// get_integer_async and get_string_async share one routine, so both request a plain text input. A
// routine may use fewer arguments than its row declares, as keyboard_virtual_show does.
constexpr InteractionRow kInteraction[] = {
    {"show_message", 1, ShowMessage},
    {"show_question", 1, ShowQuestion},
    {"show_message_async", 1, ShowMessageAsync},
    {"show_question_async", 1, ShowQuestionAsync},
    {"show_error", 2, ShowError},
    {"show_info", 0, ShowInfo},
    {"load_info", 1, LoadInfo},
    {"get_integer", 2, GetInteger},
    {"get_integer_async", 2, GetStringAsync},
    {"get_string", 2, GetString},
    {"get_string_async", 2, GetStringAsync},
    {"get_login_async", 2, GetLoginAsync},
    {"get_open_filename", 2, GetOpenFilename},
    {"get_save_filename", 2, GetSaveFilename},
    {"get_open_filename_ext", 4, GetOpenFilenameExt},
    {"get_save_filename_ext", 4, GetSaveFilenameExt},
    {"keyboard_get_numlock", 0, KeyboardGetNumlock},
    {"keyboard_set_numlock", 1, KeyboardSetNumlock},
    {"keyboard_key_press", 1, KeyboardKeyPress},
    {"keyboard_key_release", 1, KeyboardKeyRelease},
    {"keyboard_set_map", 2, KeyboardSetMap},
    {"keyboard_get_map", 1, KeyboardGetMap},
    {"keyboard_unset_map", 0, KeyboardUnsetMap},
    {"keyboard_check", 1, KeyboardCheck},
    {"keyboard_check_pressed", 1, KeyboardCheckPressed},
    {"keyboard_check_released", 1, KeyboardCheckReleased},
    {"keyboard_check_direct", 1, KeyboardCheckDirect},
    {"mouse_check_button", 1, MouseCheckButton},
    {"mouse_check_button_pressed", 1, MouseCheckButtonPressed},
    {"mouse_check_button_released", 1, MouseCheckButtonReleased},
    {"mouse_wheel_up", 0, MouseWheelUp},
    {"mouse_wheel_down", 0, MouseWheelDown},
    {"keyboard_virtual_show", 4, KeyboardVirtualShow},
    {"keyboard_virtual_hide", 0, KeyboardVirtualHide},
    {"keyboard_virtual_status", 0, KeyboardVirtualStatus},
    {"keyboard_virtual_height", 0, KeyboardVirtualHeight},
    {"keyboard_clear", 1, KeyboardClear},
    {"mouse_clear", 1, MouseClear},
    {"io_clear", 0, IoClear},
    {"device_mouse_dbclick_enable", 0, DeviceMouseDbclickEnable},
    {"browser_input_capture", 1, BrowserInputCapture},
};

// The device built-ins of the input state that the host's group lists.
constexpr InteractionRow kDevice[] = {
    {"device_mouse_check_button", 2, DeviceMouseCheck},
    {"device_mouse_check_button_pressed", 2, DeviceMouseCheckPressed},
    {"device_mouse_check_button_released", 2, DeviceMouseCheckReleased},
    {"virtual_key_add", 5, VirtualKeyAdd},
    {"virtual_key_delete", 1, VirtualKeyDelete},
    {"virtual_key_show", 1, VirtualKeyShow},
    {"virtual_key_hide", 1, VirtualKeyHide},
};

// --- Built-in variables ---------------------------------------------------------------------------------

double ValueNumber(const RValue* p_value) {
  return script::RValueAsReal(*p_value);
}
// A key or button code assigned to a variable: the value rounded to the nearest integer, ties
// to even.
uint32_t RoundedCode(const RValue* p_value) {
  // nearbyint follows the current rounding mode, by default ties to even: 2.5 becomes 2 and 3.5
  // becomes 4. A negative value wraps to a large unsigned one (-1 becomes 4294967295), which the
  // setters with a range check then ignore.
  return uint32_t(script::TruncateToInt32(std::nearbyint(ValueNumber(p_value))));
}

bool GetKeyboardKeyVariable(script::VVObjectBase*, int32_t, RValue* r_out) {
  script::RValueSetReal(r_out, GetKeyboardKey());
  return true;
}
bool SetKeyboardKeyVariable(script::VVObjectBase*, int32_t, const RValue* p_value) {
  // SetKeyboardKey drops a code outside the key table, yet the assignment still reports success,
  // so the script sees no error and the old value stays.
  SetKeyboardKey(RoundedCode(p_value));
  return true;
}
bool GetKeyboardLastKeyVariable(script::VVObjectBase*, int32_t, RValue* r_out) {
  script::RValueSetReal(r_out, GetKeyboardLastKey());
  return true;
}
bool SetKeyboardLastKeyVariable(script::VVObjectBase*, int32_t, const RValue* p_value) {
  // No range check follows here: the rounded code is stored whatever it is.
  SetKeyboardLastKey(RoundedCode(p_value));
  return true;
}
// keyboard_lastchar reads as a one-character text.
bool GetKeyboardLastCharVariable(script::VVObjectBase*, int32_t, RValue* r_out) {
  const uint32_t code = GetKeyboardLastChar();
  std::string text;
  // Zero means no character yet and reads as empty text. Values past 0x10FFFF, which sign
  // extension in SetKeyboardLastChar can produce, have no UTF-8 form and read as empty too.
  if (code != 0 && code <= 0x10FFFF) detail::AppendUtf8(text, code);
  script::RValueSetStringCopy(r_out, text.c_str());
  return true;
}
// The text of a value assigned to a text variable; null for a value of another kind.
const char* AssignedText(const RValue* p_value) {
  // Null and "" are kept apart on purpose: null says the value is not text, "" that it is text
  // without content.
  if (!script::IsKind(*p_value, script::ValueKind::String)) return nullptr;
  return p_value->pString ? p_value->pString->Text() : "";
}
// The first byte of the text becomes the last character; a value without text, or an empty
// text, changes nothing.
bool SetKeyboardLastCharVariable(script::VVObjectBase*, int32_t, const RValue* p_value) {
  const char* text = AssignedText(p_value);
  // Works on bytes, not characters: for a character that UTF-8 encodes as C3 A9 only C3 is passed
  // on.
  if (text && text[0] != '\0') SetKeyboardLastChar(int8_t(text[0]));
  return true;
}
bool GetKeyboardStringVariable(script::VVObjectBase*, int32_t, RValue* r_out) {
  script::RValueSetStringCopy(r_out, GetKeyboardString().c_str());
  return true;
}
// A value without text empties the typed text.
bool SetKeyboardStringVariable(script::VVObjectBase*, int32_t, const RValue* p_value) {
  const char* text = AssignedText(p_value);
  // Assigning a number does not store its digits; it empties the typed text, just as assigning ""
  // does.
  SetKeyboardString(text ? text : "");
  return true;
}
// Device 0's mouse in room coordinates, as the mouse events see it, truncated.
void MouseRoomPosition(float* out_x, float* out_y) {
  // Converted from the window position at every read, so the result follows the present mapping
  // from window to room even when the mouse has not moved.
  const MouseDeviceState& mouse = GetInputState().devices[0];
  detail::WindowToRoom(-1, float(mouse.x), float(mouse.y), out_x, out_y);
}
bool GetMouseRoomX(script::VVObjectBase*, int32_t, RValue* r_out) {
  float x = 0, y = 0;
  MouseRoomPosition(&x, &y);
  // trunc rounds towards zero, not down: a room position of -3.7 reads as -3.
  script::RValueSetReal(r_out, std::trunc(x));
  return true;
}
bool GetMouseRoomY(script::VVObjectBase*, int32_t, RValue* r_out) {
  float x = 0, y = 0;
  MouseRoomPosition(&x, &y);
  script::RValueSetReal(r_out, std::trunc(y));
  return true;
}
bool GetMouseButtonVariable(script::VVObjectBase*, int32_t, RValue* r_out) {
  script::RValueSetReal(r_out, GetMouseButton(0));
  return true;
}
bool SetMouseButtonVariable(script::VVObjectBase*, int32_t, const RValue* p_value) {
  // Only 1 to 5 take effect. Assigning 0 or -1 leaves the old value, because SetMouseButton
  // ignores it.
  SetMouseButton(RoundedCode(p_value), 0);
  return true;
}
bool GetMouseLastButtonVariable(script::VVObjectBase*, int32_t, RValue* r_out) {
  script::RValueSetReal(r_out, GetMouseLastButton(0));
  return true;
}
bool SetMouseLastButtonVariable(script::VVObjectBase*, int32_t, const RValue* p_value) {
  SetMouseLastButton(RoundedCode(p_value), 0);
  return true;
}

}  // namespace

// This and the three mouse checks below are the entry points for compiled code. The script
// built-ins go through them too, so both paths give the same answers for the none and any codes.
bool KeyboardCheckKey(int32_t p_key) {
  return CheckKey(p_key, KeyIsDown);
}
bool DeviceMouseCheckButton(int32_t p_button, int32_t p_device) {
  return CheckButton(p_button, p_device, MouseButtonIsDown);
}
bool DeviceMouseCheckButtonPressed(int32_t p_button, int32_t p_device) {
  return CheckButton(p_button, p_device, MouseButtonWasPressed);
}
bool DeviceMouseCheckButtonReleased(int32_t p_button, int32_t p_device) {
  return CheckButton(p_button, p_device, MouseButtonWasReleased);
}

void RegisterInteractionFunctions() {
  // Both tables are registered with the same call; a new built-in needs only a row in one of them.
  for (const InteractionRow& row : kInteraction)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
  for (const InteractionRow& row : kDevice)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

std::span<const script::BuiltinVariableRow> InputVariableRows() {
  // Static storage keeps the rows alive after the return; the span only points at them. mouse_x
  // and mouse_y have a null setter because they are computed from the device position and have no
  // stored value to assign.
  static constexpr script::BuiltinVariableRow kRows[] = {
      {"mouse_x", GetMouseRoomX, nullptr},
      {"mouse_y", GetMouseRoomY, nullptr},
      {"mouse_button", GetMouseButtonVariable, SetMouseButtonVariable},
      {"mouse_lastbutton", GetMouseLastButtonVariable, SetMouseLastButtonVariable},
      {"keyboard_key", GetKeyboardKeyVariable, SetKeyboardKeyVariable},
      {"keyboard_lastkey", GetKeyboardLastKeyVariable, SetKeyboardLastKeyVariable},
      {"keyboard_lastchar", GetKeyboardLastCharVariable, SetKeyboardLastCharVariable},
      {"keyboard_string", GetKeyboardStringVariable, SetKeyboardStringVariable},
  };
  return kRows;
}

void RegisterInputVariables() {
  script::RegisterBuiltinVariableRows(InputVariableRows());
}

void WindowPointToRoom(float p_x, float p_y, float* out_x, float* out_y) {
  detail::WindowToRoom(-1, p_x, p_y, out_x, out_y);
}

}  // namespace input
