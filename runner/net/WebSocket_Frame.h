#pragma once
// The WebSocket frame codec that both sides use (RFC 6455): the writer of one final frame, the
// decoder that cuts a byte stream into whole messages and control frames, and the parser of
// ws:// and wss:// addresses.
//
// Invariants: besides the whole frames of the last bytes appended, which Next hands out, the
// decoder never holds more than one frame header plus its cap (kMaxMessageBytes unless made with
// another) of frame payload, nor assembles a message over the cap: a frame or message over it, a
// 64-bit length with its top bit set, a control frame that is fragmented or over 125 bytes, or an
// unknown opcode ends the stream with an error, and the holder closes the connection. A message it hands out
// stays valid until its next call.
//
// Threads: one decoder serves one connection on one thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/net/Socket_Types.h"

namespace net {

enum class WebSocketOpcode : uint8_t {
  Continuation = 0,
  Text = 1,
  Binary = 2,
  Close = 8,
  Ping = 9,
  Pong = 10,
};

// The ports of ws:// and wss:// addresses that name none.
inline constexpr int32_t kWebSocketPlainPort = 80;
inline constexpr int32_t kWebSocketSecurePort = 443;

// A parsed address: scheme 0 ws, 1 wss; the path holds the query and is "/" when absent.
struct WebSocketUrl {
  int32_t scheme = 0;
  std::string host;
  int32_t port = 80;
  std::string path = "/";
};

// Parses p_text; none, with "Invalid WebSocket URL '<text>'" in out_error, when it is malformed.
[[nodiscard]] std::optional<WebSocketUrl> ParseWebSocketUrl(const std::string& p_text,
                                                            int32_t p_default_scheme,
                                                            std::string* out_error = nullptr);

// The Sec-WebSocket-Accept value of a Sec-WebSocket-Key: base64 of the SHA-1 of the key followed by
// the protocol's GUID.
[[nodiscard]] std::string WebSocketAcceptValue(const std::string& p_key);
// A new Sec-WebSocket-Key: base64 of 16 bytes of the system's random source.
[[nodiscard]] std::string NewWebSocketKey();

// The size of the frame of a p_length-byte payload: 2, 4 or 10 header bytes, 4 more when masked.
[[nodiscard]] size_t WebSocketFrameSize(size_t p_length, bool p_mask);
// Writes one final text or binary frame of the payload into r_out. io_capacity holds the room on
// entry and the frame's size on return; false, with nothing written, when the room is too small.
// A masked frame's key comes from the system's random source.
bool EncodeWebSocketFrame(uint8_t* r_out, size_t* io_capacity, const uint8_t* p_payload, size_t p_length,
                          bool p_mask, bool p_text);
// The same for any opcode (pongs and closes), appended to r_out.
void AppendWebSocketFrame(std::vector<uint8_t>& r_out, WebSocketOpcode p_opcode, const uint8_t* p_payload,
                          size_t p_length, bool p_mask);

// What the decoder found next.
enum class WebSocketEvent {
  None,     // no whole frame yet: more bytes are needed
  Message,  // a whole text or binary message
  Ping,     // a ping; its payload is to be answered with a pong
  Pong,
  Close,  // the peer closes; the status code when it sent one
  Error,  // the stream cannot be read on: the connection must close
};

struct WebSocketPiece {
  WebSocketEvent event = WebSocketEvent::None;
  const uint8_t* data = nullptr;  // message or control payload (null for Error)
  size_t size = 0;                // its size; for Error, the bytes that were left
  bool text = false;
  int32_t close_code = -1;  // -1: no status code
  std::string error;        // what was wrong, for Error
  uint8_t first_byte = 0;   // the frame's first byte (for the unknown-opcode line)
};

class WebSocketDecoder {
 public:
  WebSocketDecoder() = default;
  // A decoder whose cap of a frame's payload and of a message is p_cap bytes.
  explicit WebSocketDecoder(size_t p_cap) : m_cap(p_cap) {}

  // Appends received bytes; false (nothing kept) when the bytes held after the whole frames among
  // them would pass a header and the cap.
  bool Append(const uint8_t* p_bytes, size_t p_count);
  // The next message or control frame of the bytes appended so far.
  [[nodiscard]] WebSocketPiece Next();
  [[nodiscard]] size_t Buffered() const { return m_pending.size() - m_start; }
  void Clear();

 private:
  // The bytes held after the whole frames: of one frame still arriving.
  [[nodiscard]] size_t UnfinishedBytes() const;

  std::vector<uint8_t> m_pending;  // bytes of frames not yet taken, from m_start on
  size_t m_start = 0;
  std::vector<uint8_t> m_message;  // a fragmented message being assembled
  bool m_assembling = false;
  bool m_message_text = false;
  size_t m_cap = size_t(kMaxMessageBytes);
};

}  // namespace net
