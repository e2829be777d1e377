#pragma once
// Value conversions: a value as a bool, a 32-bit or 64-bit integer, a double, a pointer or a
// hash key; the readers of number texts they use; kind names; reference type tags and names.
//
// Every conversion is total. A kind the target cannot take is reported through
// ReportRuntimeError and, when the report returns, gives 0 (false, null) unless stated. A struct
// converts through its primitive value (number hint, Value_Hooks.h) and that value is converted.
//
// Doubles become integers only through TruncateToInt32 and TruncateToInt64, which give fixed
// answers for NaN, infinities and values outside the range: never a plain cast. Number texts
// are read without the C locale (the decimal point is always '.').
//
// Reference values carry a type tag in the upper 32 bits of their payload; the top byte of a
// tag is its category: 0x01 an asset (asset kind in the low byte), 0x02 a data structure,
// 0x04 a runtime object, 0x08 a runtime resource.
//
// Threads: the converters run on the main thread (they may call script code); the readers and
// truncations are pure.

#include <cstdint>

#include "runner/script/Value.h"

namespace script {

// The game options that decide how number and JSON texts are read.
struct ConversionSettings {
  bool strict_number_text = true;
  // json_parse accepts text after the value (the game's lenient-JSON option).
  bool json_trailing_text = false;
};
ConversionSettings& GetConversionSettings();

// --- Reference type tags ------------------------------------------------------------------------

inline constexpr uint32_t kRefCategoryAsset = 0x01;
inline constexpr uint32_t kRefTagInstance = 0x4000001;
inline constexpr uint32_t kRefTagScript = 0x1000005;

[[nodiscard]] inline uint32_t RefTag(const RValue& p_value) {
  return static_cast<uint32_t>(uint64_t(p_value.v64) >> 32);
}
[[nodiscard]] inline int32_t RefIndex(const RValue& p_value) {
  return p_value.v32;
}
[[nodiscard]] inline bool IsAssetTag(uint32_t p_tag) {
  return (p_tag >> 24) == kRefCategoryAsset;
}

// The tag's name ("ds_map", "sprite", ...), or "unknown".
[[nodiscard]] const char* RefTypeName(uint32_t p_tag);
// The tag whose name is exactly p_name, or -1.
[[nodiscard]] int64_t RefTypeFromName(const char* p_name);

// The kind's name for messages: "number", "string", ..., "method" for a method value, "struct"
// for other structs (one without an object included), "unknown" for unset and unknown kinds.
[[nodiscard]] const char* RValueKindName(const RValue& p_value);

// --- Truncation of doubles ---------------------------------------------------------------------

// Toward 0; NaN and values outside the int32 range give INT32_MIN.
[[nodiscard]] int32_t TruncateToInt32(double p_value);
// Toward 0; NaN gives 0, +inf INT64_MAX, -inf INT64_MIN, other values outside the range INT64_MIN.
[[nodiscard]] int64_t TruncateToInt64(double p_value);

// Round to nearest single precision; beyond the float range the nearest end or an infinity, as
// IEEE rounding gives.
[[nodiscard]] float NarrowToFloat(double p_value);

// --- Conversions -------------------------------------------------------------------------------

[[nodiscard]] bool RValueToBool(const RValue& p_value);
[[nodiscard]] int32_t RValueToInt32(const RValue& p_value);
[[nodiscard]] int64_t RValueToInt64(const RValue& p_value);
[[nodiscard]] double RValueToReal(const RValue& p_value);
[[nodiscard]] intptr_t RValueToPointer(const RValue& p_value);
// Hash keys: a string by the CRC-32 of its text, undefined 1, an int32 by its value, every other
// kind by its raw payload (a number by its bit pattern).
[[nodiscard]] int64_t RValueToHash(const RValue& p_value);
[[nodiscard]] uint32_t RValueHash32(const RValue& p_value);

// The read accessors compiled code inlines: a number's payload directly, else the conversion.
[[nodiscard]] inline double RValueAsReal(const RValue& p_value) {
  return p_value.kind == uint32_t(ValueKind::Real) ? p_value.val : RValueToReal(p_value);
}
[[nodiscard]] inline bool RValueAsBool(const RValue& p_value) {
  return RValueToBool(p_value);
}
[[nodiscard]] inline int32_t RValueAsInt32(const RValue& p_value) {
  return RValueToInt32(p_value);
}
[[nodiscard]] inline int64_t RValueAsInt64(const RValue& p_value) {
  return RValueToInt64(p_value);
}

// --- Number texts ------------------------------------------------------------------------------
// Each reader stores what it read into out_value even when it fails (0 when nothing was read):
// the converters hand that partial value on. Texts starting "0b" or "0x" are binary or
// hexadecimal; '_' separates groups of digits there and in decimal integers ("1_000").

// Binary, hexadecimal or decimal (C white space, sign, fraction, exponent, "inf", "nan"); the
// text form of a ref ("ref ds_map 12") reads as its index. With the strict option, trailing
// characters fail the read.
[[nodiscard]] bool ParseRealFromString(const char* p_text, double* out_value);
// As above for integers; decimal values beyond 64 bits saturate, a '-' negates.
[[nodiscard]] bool ParseInt64FromString(const char* p_text, int64_t* out_value);
// As the 64-bit reader, values clamped to the int32 range; trailing characters always fail.
[[nodiscard]] bool ParseInt32FromString(const char* p_text, int32_t* out_value);
// A text that reads as a real gives value > 0.5; else "true" or "false" in any case.
[[nodiscard]] bool ParseBoolFromString(const char* p_text, bool* out_value);
// Reads a decimal real at p_text as the C library's strtod does in the "C" locale, without its
// hexadecimal form. Returns the position after what was read, p_text when nothing was.
[[nodiscard]] const char* ScanDecimalReal(const char* p_text, double* out_value);

// The text as the C library's strtoull reads it in base 16 (white space, a sign, an optional
// "0x"); 0 when nothing is read; values beyond 64 bits saturate.
[[nodiscard]] uint64_t ParseHexUnsigned(const char* p_text);

// True when p_character is one of the first p_base characters of "0123456789abcdef" or of
// "0123456789ABCDEF" (p_base 1 to 16).
[[nodiscard]] bool IsDigitOfBase(int p_character, int p_base);
// Script white space: 9 to 13, 32, 160 and 8232; above 160 the code points of the Unicode
// categories Mc, Zs, Zl, Zp, Cc, Cf, Cs and Co, up to 0x10FFFF.
[[nodiscard]] bool IsScriptWhitespace(uint32_t p_code_point);

}  // namespace script
