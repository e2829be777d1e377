/*
 * Continues a CRC-32 through zlib and computes MD5 and SHA-1 through libcrypto, then prints the
 * digests as hexadecimal. A context sets up its computation when constructed, takes bytes in
 * updates and leaves the result in a public array that the formatters read, so finishing comes
 * before formatting. The SHA-1 context also tracks whether it is finished or corrupted.
 */
#include "runner/data/Hash_Digest.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>

namespace data {

uint32_t Crc32Update(uint32_t p_crc, const void* p_bytes, size_t p_length) {
  const auto* bytes = static_cast<const Bytef*>(p_bytes);
  // A fresh running value of 0xFFFFFFFF becomes 0 here, which is zlib's own starting value.
  uLong crc = ~p_crc;
  // zlib takes at most a uInt of bytes per call.
  for (size_t done = 0; done < p_length;) {
    // Pieces are at most 1 GiB: 2.5 GiB goes through as 1, 1 and 0.5.
    auto piece = uInt(p_length - done > 0x40000000u ? 0x40000000u : p_length - done);
    crc = crc32(crc, bytes + done, piece);
    done += piece;
  }
  return ~uint32_t(crc);
}

// One libcrypto digest computation.
struct Md5Context::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};
struct Sha1Context::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

Md5Context::Md5Context() : m_state(std::make_unique<State>()) {
  if (m_state->context) EVP_DigestInit_ex(m_state->context, EVP_md5(), nullptr);
}
Md5Context::~Md5Context() = default;

void Md5Context::Update(const void* p_bytes, size_t p_length) {
  if (m_state->context && p_length) EVP_DigestUpdate(m_state->context, p_bytes, p_length);
}

void Md5Context::Final() {
  unsigned int length = 0;
  if (m_state->context) EVP_DigestFinal_ex(m_state->context, digest, &length);
}

Sha1Context::Sha1Context() : m_state(std::make_unique<State>()) {
  if (!m_state->context || !EVP_DigestInit_ex(m_state->context, EVP_sha1(), nullptr)) m_corrupted = true;
}
Sha1Context::~Sha1Context() = default;

void Sha1Context::Update(const void* p_bytes, size_t p_length) {
  // An empty update returns before the state check, so it does no harm even after the finish.
  if (p_length == 0) return;
  if (m_computed || m_corrupted) {
    m_corrupted = true;
    return;
  }
  if (!EVP_DigestUpdate(m_state->context, p_bytes, p_length)) m_corrupted = true;
}

int32_t Sha1Context::Finish() {
  if (m_corrupted) return 0;
  // A repeated finish reports the digest already in `state`; libcrypto must not finalize the same
  // computation twice.
  if (m_computed) return 1;
  unsigned char bytes[20];
  unsigned int length = 0;
  if (!EVP_DigestFinal_ex(m_state->context, bytes, &length) || length != 20) {
    m_corrupted = true;
    return 0;
  }
  // Words are read high byte first: 67 45 23 01 becomes 0x67452301.
  for (int i = 0; i < 5; ++i)
    state[i] = uint32_t(bytes[4 * i]) << 24 | uint32_t(bytes[4 * i + 1]) << 16 |
               uint32_t(bytes[4 * i + 2]) << 8 | bytes[4 * i + 3];
  m_computed = true;
  return 1;
}

void FormatMd5(const Md5Context& p_context, char* p_out) {
  // Size 3 leaves room for two digits and a NUL, which the next byte's digits overwrite; the last
  // NUL lands at index 32.
  for (int i = 0; i < 16; ++i) std::snprintf(p_out + 2 * i, 3, "%02x", p_context.digest[i]);
}

void FormatSha1(const Sha1Context& p_context, char* p_out) {
  for (int i = 0; i < 5; ++i) std::snprintf(p_out + 8 * i, 9, "%08x", p_context.state[i]);
}

}  // namespace data
