#pragma once
// The runner's virtual-key codes and mouse-button numbers: the numbering the window backends
// report keys and buttons in, and the `keyboard_*` and `mouse_*` built-ins take. One named
// constant per key the backends translate, so that the backends' tables and whatever names a
// key elsewhere read the same numbers.
//
// Ranges: the letters A-Z are kKeyA + 0..25 (the codes of the upper-case letters), the digit
// keys kKeyDigit0 + 0..9, the keypad digits kKeyNumpad0 + 0..9, the function keys kKeyF1 +
// 0..15.
//
// Threads: constants only.

#include <cstdint>

namespace platform {

inline constexpr int32_t kKeyBackspace = 8;
inline constexpr int32_t kKeyTab = 9;
inline constexpr int32_t kKeyEnter = 13;
inline constexpr int32_t kKeyShift = 16;
inline constexpr int32_t kKeyControl = 17;
inline constexpr int32_t kKeyAlt = 18;
inline constexpr int32_t kKeyPause = 19;
inline constexpr int32_t kKeyCapsLock = 20;
inline constexpr int32_t kKeyEscape = 27;
inline constexpr int32_t kKeySpace = 32;
inline constexpr int32_t kKeyPageUp = 33;
inline constexpr int32_t kKeyPageDown = 34;
inline constexpr int32_t kKeyEnd = 35;
inline constexpr int32_t kKeyHome = 36;
inline constexpr int32_t kKeyLeft = 37;
inline constexpr int32_t kKeyUp = 38;
inline constexpr int32_t kKeyRight = 39;
inline constexpr int32_t kKeyDown = 40;
inline constexpr int32_t kKeyPrintScreen = 44;
inline constexpr int32_t kKeyInsert = 45;
inline constexpr int32_t kKeyDelete = 46;
inline constexpr int32_t kKeyDigit0 = 48;
inline constexpr int32_t kKeyA = 65;
inline constexpr int32_t kKeyLeftSystem = 91;
inline constexpr int32_t kKeyRightSystem = 92;
inline constexpr int32_t kKeyApplication = 93;
inline constexpr int32_t kKeyNumpad0 = 96;
inline constexpr int32_t kKeyMultiply = 106;
inline constexpr int32_t kKeyAdd = 107;
inline constexpr int32_t kKeySubtract = 109;
inline constexpr int32_t kKeyDecimal = 110;
inline constexpr int32_t kKeyDivide = 111;
inline constexpr int32_t kKeyF1 = 112;
inline constexpr int32_t kKeyF4 = kKeyF1 + 3;
inline constexpr int32_t kKeyNumLock = 144;
inline constexpr int32_t kKeyScrollLock = 145;
inline constexpr int32_t kKeyLeftShift = 0xA0;
inline constexpr int32_t kKeyRightShift = 0xA1;
inline constexpr int32_t kKeyLeftControl = 0xA2;
inline constexpr int32_t kKeyRightControl = 0xA3;
inline constexpr int32_t kKeyLeftAlt = 0xA4;
inline constexpr int32_t kKeyRightAlt = 0xA5;
// The punctuation keys of a US layout, by position.
inline constexpr int32_t kKeySemicolon = 186;
inline constexpr int32_t kKeyEquals = 187;
inline constexpr int32_t kKeyComma = 188;
inline constexpr int32_t kKeyMinus = 189;
inline constexpr int32_t kKeyPeriod = 190;
inline constexpr int32_t kKeySlash = 191;
inline constexpr int32_t kKeyGrave = 192;
inline constexpr int32_t kKeyLeftBracket = 219;
inline constexpr int32_t kKeyBackslash = 220;
inline constexpr int32_t kKeyRightBracket = 221;
inline constexpr int32_t kKeyApostrophe = 222;
inline constexpr int32_t kKeyNonUsBackslash = 226;

// Mouse buttons.
inline constexpr int32_t kMouseLeft = 1;
inline constexpr int32_t kMouseRight = 2;
inline constexpr int32_t kMouseMiddle = 3;
inline constexpr int32_t kMouseSide1 = 4;
inline constexpr int32_t kMouseSide2 = 5;

}  // namespace platform
