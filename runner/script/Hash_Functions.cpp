/*
 * Computes MurmurHash3 and CRC-32 over raw bytes or text; the CRC functions share a table built at
 * compile time.
 */
#include "runner/script/Hash_Functions.h"

#include <cstring>

namespace script {

namespace {
constexpr uint32_t RotateLeft(uint32_t p_value, int p_bits) {
  // p_bits must be 1 to 31, since a shift by 32 is undefined.
  return (p_value << p_bits) | (p_value >> (32 - p_bits));
}

struct Crc32Table {
  uint32_t entries[256];
};

constexpr Crc32Table MakeCrc32Table() {
  Crc32Table table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    // For i = 128, seven plain shifts leave 1 and the eighth gives 0xEDB88320.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    table.entries[i] = crc;
  }
  return table;
}

constexpr Crc32Table kCrc32Table = MakeCrc32Table();
}  // namespace

uint32_t MurmurHash3(const void* p_bytes, size_t p_length, uint32_t p_seed) {
  constexpr uint32_t c1 = 0xcc9e2d51;
  constexpr uint32_t c2 = 0x1b873593;
  const auto* bytes = static_cast<const unsigned char*>(p_bytes);
  const size_t blocks = p_length / 4;
  uint32_t h = p_seed;

  for (size_t i = 0; i < blocks; ++i) {
    uint32_t k;
    // The copy permits unaligned input; the word takes the machine's byte order.
    std::memcpy(&k, bytes + i * 4, 4);
    k *= c1;
    k = RotateLeft(k, 15);
    k *= c2;
    h ^= k;
    h = RotateLeft(h, 13);
    h = h * 5 + 0xe6546b64;
  }

  const unsigned char* tail = bytes + blocks * 4;
  uint32_t k = 0;
  // Length 7 leaves three tail bytes, so all cases run; a multiple of 4 skips them.
  switch (p_length & 3) {
    case 3:
      k ^= uint32_t(tail[2]) << 16;
      [[fallthrough]];
    case 2:
      k ^= uint32_t(tail[1]) << 8;
      [[fallthrough]];
    case 1:
      k ^= tail[0];
      k *= c1;
      k = RotateLeft(k, 15);
      k *= c2;
      h ^= k;
  }

  // Zero tail bytes leave h unchanged, so the length tells such inputs apart.
  h ^= static_cast<uint32_t>(p_length);
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

uint32_t HashString(const char* p_text) {
  // p_text must not be null here, unlike in Crc32CString.
  return MurmurHash3(p_text, std::strlen(p_text));
}

uint32_t Crc32CString(const char* p_text) {
  uint32_t crc = 0xFFFFFFFFu;
  if (!p_text) return crc;
  for (const auto* byte = reinterpret_cast<const unsigned char*>(p_text); *byte; ++byte)
    crc = kCrc32Table.entries[(crc ^ *byte) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t Crc32Bytes(const void* p_bytes, size_t p_length) {
  const auto* bytes = static_cast<const unsigned char*>(p_bytes);
  uint32_t crc = 0xFFFFFFFFu;
  // Gives Crc32CString's result for the same bytes, but a zero byte does not end the walk.
  for (size_t i = 0; i < p_length; ++i) crc = kCrc32Table.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace script
