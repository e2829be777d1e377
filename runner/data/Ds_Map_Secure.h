#pragma once
// Secure map files: a map saved as an 80-character header bound to this machine and this game,
// followed by the base64 of the map's JSON text and its NUL. The header is no cipher (anyone may
// decode the body); it only makes a file copied from another machine, or written by another
// game, fail to load.
//
// The header: two SHA-1 digests, of the identity text with a three-digit number put in at a
// position the identity picks, and of that number, their five words each interleaved as
// "%08x" groups (A0 B0 A1 B1 ...). The identity text is the machine's device id (installed by
// start-up; "NOT SUPPORTED" without one), a line break and the game's project name. The two
// numbers that mix the position's character into the three-digit number are a setting
// (options.ini, [DEFAULT] SecureMapKey=even,odd) with built-in defaults.
//
// Threads: main thread only (the built-ins); the key and identity source are set at start-up.

#include <cstdint>
#include <string>
#include <string_view>

namespace data {

inline constexpr size_t kSecureMapHeaderLength = 80;

// The machine's device id, as a text (the start-up sets the machine's; until then "NOT SUPPORTED").
void SetDeviceIdentity(std::string p_device_id);
void SetSecureMapKey(uint32_t p_even, uint32_t p_odd);
// The two numbers' defaults back (tests and the end of a run); the device id stays.
void ResetSecureMapKey();

// The 80-character header for an identity text.
[[nodiscard]] std::string BuildSecureMapHeader(std::string_view p_identity);
// The header of this machine and game.
[[nodiscard]] std::string SecureMapHeader();
// The whole saved form of a JSON text: header, then base64 of the text and its NUL.
[[nodiscard]] std::string EncodeSecureMap(const std::string& p_json);
// The index of a new map tree from saved bytes, or -1 when the header is not this machine's and
// game's or the body is not a JSON object.
[[nodiscard]] int32_t DecodeSecureMap(std::string_view p_bytes);

}  // namespace data
