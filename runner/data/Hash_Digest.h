#pragma once
// The runner's checksums and digests, one home for all three:
// - CRC-32: reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF and no final complement
//   (the common CRC-32 with every bit inverted; an empty input gives 0xFFFFFFFF). Map keys,
//   network packets and buffer checksums depend on this form. The table itself lives with the
//   script runtime's hash functions, which hash string values with it.
// - MD5 and SHA-1: the standard digests, computed by OpenSSL's libcrypto. A context lives for
//   one computation: updates, then one finish.
//
// Threads: any; a context belongs to one caller.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runner/script/Script.h"

namespace data {

using script::Crc32Bytes;
using script::Crc32CString;
// Continues a running value over more bytes (long runs: buffer checksums). zlib's crc32 does
// the work; it complements before and after, which the two complements here undo.
[[nodiscard]] uint32_t Crc32Update(uint32_t p_crc, const void* p_bytes, size_t p_length);
// The table is built at compile time; kept for callers that ask for it before first use.
inline void Crc32InitTable() {}

class Md5Context {
 public:
  Md5Context();
  ~Md5Context();
  Md5Context(const Md5Context&) = delete;
  Md5Context& operator=(const Md5Context&) = delete;

  void Update(const void* p_bytes, size_t p_length);
  // Pads and finishes; the 16 digest bytes are in `digest` afterwards.
  void Final();
  unsigned char digest[16] = {};

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

class Sha1Context {
 public:
  Sha1Context();
  ~Sha1Context();
  Sha1Context(const Sha1Context&) = delete;
  Sha1Context& operator=(const Sha1Context&) = delete;

  // An update after the finish corrupts the context.
  void Update(const void* p_bytes, size_t p_length);
  // 1 when the digest is ready (`state` holds H0..H4), 0 when the context is corrupted.
  [[nodiscard]] int32_t Finish();
  uint32_t state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

 private:
  struct State;
  std::unique_ptr<State> m_state;
  bool m_computed = false;
  bool m_corrupted = false;
};

// Lower-case hexadecimal texts of the digests (32 and 40 digits) into p_out (33 / 41 bytes).
void FormatMd5(const Md5Context& p_context, char* p_out);
void FormatSha1(const Sha1Context& p_context, char* p_out);

}  // namespace data
