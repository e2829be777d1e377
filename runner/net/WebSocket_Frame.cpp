// The WebSocket frame writer, the frame decoder and the address parser.
#include "runner/net/WebSocket_Frame.h"

#include <sys/random.h>

#include <cstring>
#include <optional>

#include "runner/data/Data.h"
#include "runner/net/Socket_Types.h"

namespace net {

namespace {

// The frame's first byte holds the final-fragment bit and the opcode, its second the mask bit and
// a 7-bit length, so the two 0x80 constants belong to different bytes.
constexpr uint8_t kFinBit = 0x80;
constexpr uint8_t kMaskBit = 0x80;
constexpr uint8_t kOpcodeMask = 0x0F;
constexpr uint8_t kControlBit = 0x08;
// These two values of the 7-bit length are markers, not sizes: the real length follows in 2 or 8
// bytes, which is why 125 is the longest payload the short form can state.
constexpr uint8_t kLength16 = 126;
constexpr uint8_t kLength64 = 127;
constexpr size_t kShortLimit = 125;
constexpr size_t kMediumLimit = 65535;
constexpr size_t kMaskKeySize = 4;
constexpr int32_t kLargestPort = 65535;
constexpr char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr size_t kSha1Bytes = 20;
constexpr size_t kKeyBytes = 16;

// Four bytes of the system's random source (a masking key must not be predictable).
void RandomBytes(uint8_t* r_bytes, size_t p_count) {
  size_t filled = 0;
  // getrandom may give fewer bytes than asked, or -1 when a signal interrupts it, so the loop asks
  // again for the rest and returns only once the buffer is full.
  while (filled < p_count) {
    const ssize_t got = getrandom(r_bytes + filled, p_count - filled, 0);
    if (got > 0) filled += size_t(got);
  }
}

void RandomKey(uint8_t (&r_key)[kMaskKeySize]) {
  RandomBytes(r_key, kMaskKeySize);
}

// A frame's header as far as p_held bytes show it: its size with the masking key, and the
// payload's declared length; none while the header has not all arrived.
struct FrameHead {
  size_t header = 0;
  uint64_t length = 0;
};

// The length is returned as the peer declared it, up to 64 bits, so callers must hold it against
// their cap before narrowing it or adding to it. For example, second byte 0xFE followed by 0x01
// 0x00 gives length 256 and header 8: 2 bytes, 2 of length and 4 of masking key.
std::optional<FrameHead> ReadFrameHead(const uint8_t* p_frame, size_t p_held) {
  if (p_held < 2) return std::nullopt;
  FrameHead head{2, uint64_t(p_frame[1] & 0x7F)};
  if (head.length == kLength16) {
    if (p_held < 4) return std::nullopt;
    head.length = uint64_t(p_frame[2]) << 8 | p_frame[3];
    head.header = 4;
  } else if (head.length == kLength64) {
    if (p_held < 10) return std::nullopt;
    head.length = 0;
    for (int i = 0; i < 8; ++i) head.length = head.length << 8 | p_frame[2 + i];
    head.header = 10;
  }
  if (p_frame[1] & kMaskBit) head.header += kMaskKeySize;
  return head;
}

std::string Base64Text(const uint8_t* p_bytes, size_t p_count) {
  // The buffer is one byte longer than the encoded text, and the resize below drops that byte so
  // no NUL ends up inside a header value.
  std::string text(data::Base64EncodedLength(p_count) + 1, '\0');
  (void)data::Base64Encode(p_bytes, p_count, text.data(), text.size());
  text.resize(text.size() - 1);
  return text;
}

// Writes the header without the masking key, which WritePayload adds, and returns 2, 4 or 10. The
// branches must match WebSocketFrameSize, because callers size the buffer from it. A masked
// payload of 300 bytes gives 0xFE 0x01 0x2C after the first byte.
size_t WriteHeader(uint8_t* r_out, uint8_t p_first, size_t p_length, bool p_mask) {
  size_t at = 0;
  r_out[at++] = p_first;
  const uint8_t mask = p_mask ? kMaskBit : 0;
  if (p_length <= kShortLimit) {
    r_out[at++] = uint8_t(mask | p_length);
  } else if (p_length <= kMediumLimit) {
    r_out[at++] = uint8_t(mask | kLength16);
    r_out[at++] = uint8_t(p_length >> 8);
    r_out[at++] = uint8_t(p_length);
  } else {
    r_out[at++] = uint8_t(mask | kLength64);
    // The length is widened first because shifting a 32-bit size_t by 56 would be undefined.
    for (int shift = 56; shift >= 0; shift -= 8) r_out[at++] = uint8_t(uint64_t(p_length) >> shift);
  }
  return at;
}

// r_out points just past the header. When masking, the payload is copied behind the room for the
// key and XORed there, so the caller's bytes stay unchanged; an empty masked payload still gets
// its 4 key bytes.
void WritePayload(uint8_t* r_out, const uint8_t* p_payload, size_t p_length, bool p_mask) {
  // The length test keeps a null payload of size 0 away from memcpy, which does not allow null
  // even for no bytes.
  if (p_length) std::memcpy(r_out + (p_mask ? kMaskKeySize : 0), p_payload, p_length);
  if (!p_mask) return;
  uint8_t key[kMaskKeySize];
  RandomKey(key);
  std::memcpy(r_out, key, kMaskKeySize);
  for (size_t i = 0; i < p_length; ++i) r_out[kMaskKeySize + i] ^= key[i % kMaskKeySize];
}

bool IsDigit(char p_char) {
  return p_char >= '0' && p_char <= '9';
}

}  // namespace

std::string WebSocketAcceptValue(const std::string& p_key) {
  data::Sha1Context sha1;
  const std::string joined = p_key + kAcceptGuid;
  sha1.Update(joined.data(), joined.size());
  (void)sha1.Finish();
  uint8_t digest[kSha1Bytes];
  // The digest is the five state words, high byte first, so 0x01234567 becomes 01 23 45 67
  // whatever the machine's byte order. The words are final only after Finish.
  for (size_t word = 0; word < 5; ++word)
    for (size_t byte = 0; byte < 4; ++byte)
      digest[word * 4 + byte] = uint8_t(sha1.state[word] >> (24 - 8 * byte));
  return Base64Text(digest, sizeof(digest));
}

std::string NewWebSocketKey() {
  uint8_t key[kKeyBytes];
  RandomBytes(key, sizeof(key));
  return Base64Text(key, sizeof(key));
}

std::optional<WebSocketUrl> ParseWebSocketUrl(const std::string& p_text, int32_t p_default_scheme,
                                              std::string* out_error) {
  auto invalid = [&]() -> std::optional<WebSocketUrl> {
    if (out_error) *out_error = "Invalid WebSocket URL '" + p_text + "'";
    return std::nullopt;
  };
  WebSocketUrl url;
  url.scheme = p_default_scheme;
  size_t at = 0;
  const size_t separator = p_text.size() >= 3 ? p_text.find("://") : std::string::npos;
  if (separator != std::string::npos) {
    const std::string scheme = p_text.substr(0, separator);
    if (scheme == "ws")
      url.scheme = 0;
    else if (scheme == "wss")
      url.scheme = 1;
    else
      return invalid();
    // The separator's index is that of its colon, so this starts at the first slash and skips the
    // whole run of them.
    at = separator + 1;
    while (at < p_text.size() && p_text[at] == '/') ++at;
    if (at >= p_text.size()) return invalid();
  }
  // A query or fragment straight after the host (no path) is refused below.
  const size_t host_end = p_text.find_first_of(":/?#", at);
  url.host = p_text.substr(at, host_end == std::string::npos ? std::string::npos : host_end - at);
  if (url.host.empty()) return invalid();
  at = host_end == std::string::npos ? p_text.size() : host_end;
  // The default port depends on the scheme, so it is set once the scheme is settled and before an
  // explicit port can replace it.
  url.port = url.scheme == 1 ? kWebSocketSecurePort : kWebSocketPlainPort;
  if (at < p_text.size() && p_text[at] == ':') {
    ++at;
    if (at >= p_text.size() || !IsDigit(p_text[at])) return invalid();
    int64_t port = 0;
    while (at < p_text.size() && IsDigit(p_text[at])) {
      port = port * 10 + (p_text[at++] - '0');
      // Checking after each digit keeps the number at 655359 or less, so a long run of digits
      // cannot overflow it; 65536 is refused at its last digit.
      if (port > kLargestPort) return invalid();
    }
    url.port = int32_t(port);
  }
  if (at == p_text.size()) {
    url.path = "/";
  } else if (p_text[at] == '/') {
    url.path = p_text.substr(at);
  } else {
    return invalid();
  }
  return url;
}

// Payloads of 125, 126 and 65536 bytes take headers of 2, 4 and 10; a masked one of 126 makes 4 +
// 4 + 126 = 134.
size_t WebSocketFrameSize(size_t p_length, bool p_mask) {
  const size_t header = p_length <= kShortLimit ? 2 : p_length <= kMediumLimit ? 4 : 10;
  return header + (p_mask ? kMaskKeySize : 0) + p_length;
}

bool EncodeWebSocketFrame(uint8_t* r_out, size_t* io_capacity, const uint8_t* p_payload, size_t p_length,
                          bool p_mask, bool p_text) {
  const size_t size = WebSocketFrameSize(p_length, p_mask);
  // The room must be compared before the next line overwrites it with the needed size, which the
  // caller gets even on failure.
  const bool fits = *io_capacity >= size;
  *io_capacity = size;
  if (!fits) return false;
  const auto opcode = uint8_t(p_text ? WebSocketOpcode::Text : WebSocketOpcode::Binary);
  const size_t header = WriteHeader(r_out, uint8_t(kFinBit | opcode), p_length, p_mask);
  WritePayload(r_out + header, p_payload, p_length, p_mask);
  return true;
}

void AppendWebSocketFrame(std::vector<uint8_t>& r_out, WebSocketOpcode p_opcode, const uint8_t* p_payload,
                          size_t p_length, bool p_mask) {
  const size_t start = r_out.size();
  // Growing the vector may move its bytes, so the frame is located by offset, and p_payload must
  // not point into r_out.
  r_out.resize(start + WebSocketFrameSize(p_length, p_mask));
  const size_t header =
      WriteHeader(r_out.data() + start, uint8_t(kFinBit | uint8_t(p_opcode)), p_length, p_mask);
  WritePayload(r_out.data() + start + header, p_payload, p_length, p_mask);
}

// --- The decoder -----------------------------------------------------------------------------------

bool WebSocketDecoder::Append(const uint8_t* p_bytes, size_t p_count) {
  // Taken bytes are erased only once they make up at least half the buffer, so the bytes moved
  // never outnumber those dropped: with 100 of 150 taken, 50 move. This, like the insert below,
  // can invalidate a payload pointer Next gave out.
  if (m_start > 0 && m_start * 2 >= m_pending.size()) {
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(m_start));
    m_start = 0;
  }
  const size_t before = m_pending.size();
  m_pending.insert(m_pending.end(), p_bytes, p_bytes + p_count);
  // Whole frames are taken by the next calls of Next; the one frame still arriving after them
  // holds at most a header (14 bytes) and the cap.
  if (UnfinishedBytes() > m_cap + 14) {
    // Only the bytes just appended are dropped; those held before the call stay.
    m_pending.resize(before);
    return false;
  }
  return true;
}

// Steps from header to header without changing anything, and returns 0 when the bytes end exactly
// at a frame's end. A frame over the cap stops the walk, so it and all bytes after it count as
// unfinished.
size_t WebSocketDecoder::UnfinishedBytes() const {
  size_t at = m_start;
  while (at < m_pending.size()) {
    const size_t held = m_pending.size() - at;
    const std::optional<FrameHead> head = ReadFrameHead(m_pending.data() + at, held);
    // The order matters: the cap test lets the length be narrowed below, and the header test keeps
    // the subtraction from wrapping.
    if (!head || head->length > uint64_t(m_cap) || held < head->header || held - head->header < head->length)
      return held;
    at += head->header + size_t(head->length);
  }
  return 0;
}

// The text flag can stay as it is, since a text or binary frame sets it before it is read again.
void WebSocketDecoder::Clear() {
  m_pending.clear();
  m_start = 0;
  m_message.clear();
  m_assembling = false;
}

// Takes frames until one yields an event or the bytes run out. Fragments are gathered in m_message
// without returning, and a control frame between them is returned without disturbing that message.
// A message in a single frame is handed out straight from m_pending, uncopied.
WebSocketPiece WebSocketDecoder::Next() {
  WebSocketPiece piece;
  for (;;) {
    const uint8_t* frame = m_pending.data() + m_start;
    const size_t held = Buffered();
    if (held < 2) return piece;
    piece.first_byte = frame[0];
    const bool fin = (frame[0] & kFinBit) != 0;
    const auto opcode = WebSocketOpcode(frame[0] & kOpcodeMask);
    const bool masked = (frame[1] & kMaskBit) != 0;
    const std::optional<FrameHead> head = ReadFrameHead(frame, held);
    if (!head) return piece;
    const uint64_t length = head->length;
    const size_t header = head->header;
    // Tested before waiting for the payload, so an oversized frame fails on its header alone.
    // m_start has not moved, so calling again gives the same error.
    if (length > uint64_t(m_cap)) {
      piece.event = WebSocketEvent::Error;
      piece.error = "frame of " + std::to_string(length) + " bytes is over the limit";
      return piece;
    }
    // Close, ping and pong are whole frames of at most 125 bytes (RFC 6455 5.5): a longer or
    // fragmented one is refused at its header, before its payload is waited for or echoed.
    if ((uint8_t(opcode) & kControlBit) && (!fin || length > kShortLimit)) {
      piece.event = WebSocketEvent::Error;
      piece.error = "control frame fragmented or over 125 bytes";
      return piece;
    }
    // The header size includes the key, which is its last 4 bytes: a masked 5-byte payload has
    // header 6 and its key at 2.
    const size_t key_at = header - (masked ? kMaskKeySize : 0);
    // Unmasking works in place and a second XOR would undo it, so it waits for the whole frame,
    // and m_start then passes the frame at once.
    if (held < header || held - header < length) return piece;  // incomplete: the bytes stay
    uint8_t* payload = m_pending.data() + m_start + header;
    if (masked)
      for (size_t i = 0; i < length; ++i) payload[i] ^= frame[key_at + (i % kMaskKeySize)];
    m_start += header + size_t(length);
    piece.data = payload;
    piece.size = size_t(length);
    switch (opcode) {
      case WebSocketOpcode::Text:
      case WebSocketOpcode::Binary:
      case WebSocketOpcode::Continuation: {
        if (opcode != WebSocketOpcode::Continuation) {
          // Continuation frames carry no type, so the first frame's type is remembered for the
          // whole message.
          m_message_text = opcode == WebSocketOpcode::Text;
          m_message.clear();
          m_assembling = false;
          if (fin) {
            piece.event = WebSocketEvent::Message;
            piece.text = m_message_text;
            return piece;
          }
        } else if (!m_assembling) {
          piece.event = WebSocketEvent::Error;
          piece.error = "continuation frame without a message";
          return piece;
        }
        // Each fragment may fit the cap while their sum does not: with a cap of 100, 60 bytes held
        // and 50 more are refused before being copied.
        if (m_message.size() + length > uint64_t(m_cap)) {
          piece.event = WebSocketEvent::Error;
          piece.error = "message over the limit";
          return piece;
        }
        m_message.insert(m_message.end(), payload, payload + length);
        m_assembling = true;
        if (!fin) continue;
        piece.event = WebSocketEvent::Message;
        piece.text = m_message_text;
        // Until here data pointed at the last fragment only. m_message is not cleared, so the
        // pointer stays good until a later call changes it.
        piece.data = m_message.data();
        piece.size = m_message.size();
        m_assembling = false;
        return piece;
      }
      case WebSocketOpcode::Close:
        piece.event = WebSocketEvent::Close;
        // The code is sent high byte first: 0x03 0xE8 is 1000. A payload of 0 or 1 bytes leaves
        // -1, and data still begins with the two code bytes.
        if (length >= 2) piece.close_code = int32_t(payload[0]) << 8 | payload[1];
        return piece;
      case WebSocketOpcode::Ping:
        piece.event = WebSocketEvent::Ping;
        return piece;
      case WebSocketOpcode::Pong:
        piece.event = WebSocketEvent::Pong;
        return piece;
      default:
        piece.event = WebSocketEvent::Error;
        piece.error = "unknown opcode";
        piece.data = nullptr;
        // held was measured before m_start moved, so it counts this frame with its header and
        // everything after it.
        piece.size = held;  // the bytes that were left
        return piece;
    }
  }
}

}  // namespace net
