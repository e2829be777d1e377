/*
 * Converts bytes to Base64 text and back, in buffers the caller supplies. One alphabet string
 * serves both directions: the encoder indexes it by six-bit value, and the decoder uses a
 * 256-entry table built from it at compile time. The encoder checks the whole output size before
 * it encodes, while the decoder writes what fits and drops the rest. Decoding ends at the first
 * character outside the alphabet, so padding, line breaks and the terminating NUL all stop it.
 */
#include "runner/data/Base64.h"

#include <array>
#include <climits>
#include <cstring>

#include "runner/script/Script.h"

namespace data {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  std::array<uint8_t, 256> table{};
  for (auto& entry : table) entry = kNotInAlphabet;
  for (uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr std::array<uint8_t, 256> kDecodeTable = MakeDecodeTable();

// The cast keeps bytes from 0x80 up as indexes 128 to 255 where char is signed.
uint8_t SextetOf(char p_character) {
  return kDecodeTable[static_cast<unsigned char>(p_character)];
}
bool InAlphabet(char p_character) {
  return SextetOf(p_character) != kNotInAlphabet;
}

int ClampToInt(size_t p_value) {
  return p_value > INT_MAX ? INT_MAX : static_cast<int>(p_value);
}

}  // namespace

bool Base64Encode(const void* p_source, size_t p_count, char* p_destination, size_t p_destination_size) {
  size_t encoded = Base64EncodedLength(p_count);
  if (p_destination_size < encoded + 1) {
    script::ReportRuntimeError(
        "base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, "
        "buffer size %d\n",
        ClampToInt(encoded), ClampToInt(p_destination_size));
    if (p_destination && p_destination_size > 0) p_destination[0] = '\0';
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(p_source);
  char* out = p_destination;
  size_t at = 0;
  for (; at + 3 <= p_count; at += 3) {
    uint32_t group = (uint32_t(bytes[at]) << 16) | (uint32_t(bytes[at + 1]) << 8) | bytes[at + 2];
    *out++ = kAlphabet[(group >> 18) & 63];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = kAlphabet[(group >> 6) & 63];
    *out++ = kAlphabet[group & 63];
  }
  size_t left = p_count - at;
  // One byte left gives two characters and two pads, as "M" to "TQ=="; two bytes give three and
  // one pad, as "Ma" to "TWE=".
  if (left > 0) {
    uint32_t group = uint32_t(bytes[at]) << 16;
    if (left == 2) group |= uint32_t(bytes[at + 1]) << 8;
    *out++ = kAlphabet[(group >> 18) & 63];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    *out++ = '=';
  }
  *out = '\0';
  return true;
}

size_t Base64Decode(const char* p_text, size_t p_destination_size, void* p_destination, bool p_terminate) {
  auto* out = static_cast<uint8_t*>(p_destination);
  size_t room = p_destination_size;
  if (p_terminate && room > 0) --room;  // the NUL's place
  size_t written = 0;
  auto put = [&](uint8_t p_byte) {
    if (written < room) out[written++] = p_byte;
  };

  const char* at = p_text ? p_text : "";
  for (;;) {
    uint32_t group = 0;
    int taken = 0;
    while (taken < 4 && InAlphabet(at[taken])) {
      group = (group << 6) | SextetOf(at[taken]);
      ++taken;
    }
    if (taken == 4) {
      put(static_cast<uint8_t>(group >> 16));
      put(static_cast<uint8_t>(group >> 8));
      put(static_cast<uint8_t>(group));
      at += 4;
      continue;
    }
    // A partial group of k characters, completed with zero bits, gives k - 1 bytes.
    group <<= 6 * (4 - taken);
    // "TQ==" takes two characters, 19 and 16, which shift up to 0x4D0000 and give the one byte
    // 0x4D. A lone character holds only six bits and gives nothing.
    if (taken >= 2) put(static_cast<uint8_t>(group >> 16));
    if (taken == 3) put(static_cast<uint8_t>(group >> 8));
    break;
  }
  if (p_terminate && p_destination_size > 0) out[written] = '\0';
  return written;
}

size_t Base64DecodedLength(const char* p_text) {
  if (!p_text || !p_text[0]) return 0;
  size_t length = std::strlen(p_text);
  size_t rounded = (length + 3) / 4 * 4;
  // Each group before the last counts as three bytes without being looked at; the last adds one
  // for each alphabet character after its first. "TWFuTQ==" has length 8, so 3 for the first group
  // and 1 for the Q make 4.
  size_t total = 3 * (rounded - 4) / 4;
  // Counting starts at the second character of the last group of four.
  for (const char* at = p_text + rounded - 3; *at && InAlphabet(*at); ++at) ++total;
  return total;
}

}  // namespace data
