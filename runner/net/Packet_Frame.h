#pragma once
// The framed packet and the connection handshake that both ends of a framed connection speak.
//
// Packet: three little-endian 32-bit words (magic 0xDEADC0DE, header size 12, payload size N)
// and the N payload bytes. Debugger packets share a stream with script packets: magic
// 0xBE11C0DE, 44, and the total size with the header.
//
// Handshake of a framed stream connection: the server greets with the 18 bytes of
// kHandshakeGreeting; the client answers with 16 bytes (the two answer words, 16, a word the
// server does not read); the server replies with 12 bytes (the two reply words, 12). A server
// that refuses a client sends the 6 bytes "TS:BYE" and closes. The four words below are fixed
// once here: every runner that is to talk to another holds the same four.
//
// Threads: constants and pure functions.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace net {

inline constexpr uint32_t kPacketMagic = 0xDEADC0DEu;
inline constexpr uint32_t kPacketHeaderSize = 12;
inline constexpr uint32_t kDebugPacketMagic = 0xBE11C0DEu;
inline constexpr uint32_t kDebugPacketHeaderWord = 44;

inline constexpr char kHandshakeGreeting[] = "TS:Sculpt-Connect";  // sent with its zero byte
inline constexpr size_t kHandshakeGreetingSize = sizeof(kHandshakeGreeting);
static_assert(kHandshakeGreetingSize == 18);
inline constexpr uint32_t kHandshakeAnswerWord1 = 0x4B535431u;
inline constexpr uint32_t kHandshakeAnswerWord2 = 0x7E1CA5E7u;
inline constexpr uint32_t kHandshakeAnswerSize = 16;
inline constexpr uint32_t kHandshakeReplyWord1 = 0x4B535432u;
inline constexpr uint32_t kHandshakeReplyWord2 = 0x3D9B0F71u;
inline constexpr uint32_t kHandshakeReplySize = 12;
inline constexpr char kHandshakeRefusal[] = "TS:BYE";  // sent without its zero byte
inline constexpr size_t kHandshakeRefusalSize = sizeof(kHandshakeRefusal) - 1;

// Little-endian words at p_bytes.
[[nodiscard]] inline uint32_t ReadWordLE(const uint8_t* p_bytes) {
  return uint32_t(p_bytes[0]) | uint32_t(p_bytes[1]) << 8 | uint32_t(p_bytes[2]) << 16 |
         uint32_t(p_bytes[3]) << 24;
}
inline void WriteWordLE(uint8_t* r_bytes, uint32_t p_word) {
  r_bytes[0] = uint8_t(p_word);
  r_bytes[1] = uint8_t(p_word >> 8);
  r_bytes[2] = uint8_t(p_word >> 16);
  r_bytes[3] = uint8_t(p_word >> 24);
}

// Writes the 12-byte header of a packet of p_payload bytes.
inline void WritePacketHeader(uint8_t* r_bytes, uint32_t p_payload) {
  WriteWordLE(r_bytes, kPacketMagic);
  WriteWordLE(r_bytes + 4, kPacketHeaderSize);
  WriteWordLE(r_bytes + 8, p_payload);
}

// The handshake's answer and reply messages.
void WriteHandshakeAnswer(uint8_t (&r_bytes)[kHandshakeAnswerSize]);
void WriteHandshakeReply(uint8_t (&r_bytes)[kHandshakeReplySize]);

// The hex dump of -networkdebug: lines of up to 16 bytes, "%08x :: ", " %02x" a byte, a tab, and
// " %c" a byte with everything but ASCII letters and digits shown as '.'.
[[nodiscard]] std::string DumpHex(const uint8_t* p_bytes, size_t p_count);

}  // namespace net
