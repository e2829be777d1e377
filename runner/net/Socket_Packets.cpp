// vvSocket's packet half: the packet reader that cuts a stream or a datagram into packets, the
// three writers (stream, datagram, WebSocket), and the receive paths of stream and datagram
// sockets that hand each packet to its server or post it as a data event.
#include <poll.h>

#include <cstdio>
#include <cstring>

#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/net/Net_State.h"
#include "runner/net/Packet_Frame.h"
#include "runner/net/Rely_Datagram.h"
#include "runner/net/Socket_Class.h"
#include "runner/net/Socket_Registry.h"
#include "runner/net/Socket_Server.h"
#include "runner/net/WebSocket_Client.h"
#include "runner/platform/Platform.h"

namespace net {

namespace {

constexpr int32_t kMessageBinary = 1;
constexpr int32_t kMessageText = 2;
// Negative, so PostNetworkDataEvent leaves the message_type key out of the event.
constexpr int32_t kNoMessageType = -1;
constexpr size_t kDumpWidth = 16;

bool NetworkDebug() {
  return host::GetHostOptions().network_debug;
}

bool IsAlphanumeric(uint8_t p_byte) {
  return (p_byte >= '0' && p_byte <= '9') || (p_byte >= 'A' && p_byte <= 'Z') ||
         (p_byte >= 'a' && p_byte <= 'z');
}

// The payload with the packet header in front, for the framed writers.
std::vector<uint8_t> Framed(const void* p_data, uint32_t p_size) {
  std::vector<uint8_t> packet(size_t(p_size) + kPacketHeaderSize);
  WritePacketHeader(packet.data(), p_size);
  // An empty payload may come with a null pointer, so the copy is skipped and the packet is the
  // header alone.
  if (p_size) std::memcpy(packet.data() + kPacketHeaderSize, p_data, p_size);
  return packet;
}

}  // namespace

// Each row holds the offset in hex, up to 16 bytes in hex, a tab and the same bytes as text, with
// a dot for whatever is not a letter or digit. For 18 bytes the rows start at 00000000 and
// 00000010, the second with two bytes and no padding.
std::string DumpHex(const uint8_t* p_bytes, size_t p_count) {
  std::string text;
  char piece[16];
  for (size_t line = 0; line < p_count; line += kDumpWidth) {
    const size_t end = std::min(p_count, line + kDumpWidth);
    std::snprintf(piece, sizeof(piece), "%08x :: ", unsigned(line));
    text += piece;
    for (size_t i = line; i < end; ++i) {
      std::snprintf(piece, sizeof(piece), " %02x", p_bytes[i]);
      text += piece;
    }
    text += "\t";
    for (size_t i = line; i < end; ++i) {
      text += ' ';
      text += IsAlphanumeric(p_bytes[i]) ? char(p_bytes[i]) : '.';
    }
    text += "\n";
  }
  return text;
}

// The array reference fixes the buffer's size at compile time. The third word states the message's
// own length, as it does in the reply that ProcessTSKHandshake checks.
void WriteHandshakeAnswer(uint8_t (&r_bytes)[kHandshakeAnswerSize]) {
  WriteWordLE(r_bytes, kHandshakeAnswerWord1);
  WriteWordLE(r_bytes + 4, kHandshakeAnswerWord2);
  WriteWordLE(r_bytes + 8, kHandshakeAnswerSize);
  WriteWordLE(r_bytes + 12, 0);
}

void WriteHandshakeReply(uint8_t (&r_bytes)[kHandshakeReplySize]) {
  WriteWordLE(r_bytes, kHandshakeReplyWord1);
  WriteWordLE(r_bytes + 4, kHandshakeReplyWord2);
  WriteWordLE(r_bytes + 8, kHandshakeReplySize);
}

// Only raises the flag and logs the first reason given. The handle stays open here, because the
// read loops above this call are still working on its buffers: they stop at the flag, and
// NetworkPoll closes the client's handle afterwards.
void vvSocket::Refuse(const char* p_reason) {
  if (m_refused) return;
  m_refused = true;
  if (p_reason) NetLog().Output("Socket(%d): %s - closing the connection\n", id, p_reason);
}

// --- The packet reader -----------------------------------------------------------------------------

bool vvSocket::UnpackTSK(const uint8_t*& r_cursor, const uint8_t*& r_end, const uint8_t*& out_packet,
                         uint32_t& out_length) {
  // Yields at most one packet per call, so stream callers loop until it returns false. The packet
  // points into the caller's bytes or into partial and must be used before the next call, which
  // may overwrite it.
  if (m_refused) return false;
  size_t available = size_t(r_end - r_cursor);
  // Bytes kept from an earlier read go in front of the new ones. With 5 kept and 20 arriving,
  // partial holds 25, and the caller's cursor and end are moved onto it so that its loop carries
  // on there. partial only grows, so partial_length, not its size, says how much is valid.
  if (partial_length > 0) {
    // Only the packet's length, already checked against the cap, is ever kept.
    if (partial.size() < partial_length + available) partial.resize(partial_length + available);
    if (available) std::memcpy(partial.data() + partial_length, r_cursor, available);
    available += partial_length;
    // The kept bytes now belong to the cursor range. Without this reset the next call would put
    // them in front a second time.
    partial_length = 0;
    r_cursor = partial.data();
    r_end = r_cursor + available;
  }
  auto yield = [&](const uint8_t* p_packet, size_t p_length, size_t p_consumed) {
    out_packet = p_packet;
    out_length = uint32_t(p_length);
    r_cursor += p_consumed;
    return true;
  };
  auto keep = [&] {
    if (available == 0) return false;
    // If the cursor already points into partial, the remainder cannot exceed its size, so this
    // resize does not move the bytes about to be copied.
    if (partial.size() < available) partial.resize(available);
    // Source and target overlap when the remainder of a joined read slides to the front of
    // partial, hence memmove.
    std::memmove(partial.data(), r_cursor, available);
    partial_length = available;
    r_cursor = r_end;
    return false;
  };
  if (server) {
    // The upgrade request has no packet header, so whatever has arrived is passed on whole.
    if (server_state == ServerSideState::AwaitingUpgrade)
      return available > 0 && yield(r_cursor, available, available);
    if (server_state == ServerSideState::AwaitingAnswer) {
      // Consumes only the answer. Packets that came in the same read stay behind the cursor for
      // the next call, which sees the server state as it is by then.
      if (available >= kHandshakeAnswerSize)
        return yield(r_cursor, kHandshakeAnswerSize, kHandshakeAnswerSize);
      return keep();
    }
  }
  // A raw stream has no packet boundaries: one read gives one packet, however the sender split its
  // writes.
  if (raw && IsStreamKind(kind)) return available > 0 && yield(r_cursor, available, available);
  if (available >= kPacketHeaderSize) {
    const uint32_t magic = ReadWordLE(r_cursor);
    const uint32_t header = ReadWordLE(r_cursor + 4);
    const uint32_t size = ReadWordLE(r_cursor + 8);
    const bool stream = IsStreamKind(kind);
    if (magic == kPacketMagic && header == kPacketHeaderSize) {
      // The cap is judged from the header alone, before the payload is awaited, so keep() never
      // collects towards a length over the limit.
      if (stream && size > uint64_t(kMaxMessageBytes)) {
        char reason[96];
        std::snprintf(reason, sizeof(reason), "packet of %u bytes is over the limit", size);
        Refuse(reason);
        return false;
      }
      // size counts the payload only and is widened before the header is added, since a 32-bit sum
      // could wrap for a size near 4294967295. With a size of 5, the packet is yielded once the
      // header and 5 more bytes are there, and out_packet starts after the header.
      if (available >= size_t(size) + kPacketHeaderSize)
        return yield(r_cursor + kPacketHeaderSize, size, size_t(size) + kPacketHeaderSize);
    } else if (magic == kDebugPacketMagic && header == kDebugPacketHeaderWord) {
      // Here size covers the whole packet, header included, and the packet is handed on with its
      // header, unlike the framed kind above.
      if (stream && (size > uint64_t(kMaxMessageBytes) || size < kPacketHeaderSize)) {
        Refuse("malformed debugger packet");
        return false;
      }
      // A size below the header's own words would yield without moving on: on a datagram such a
      // header is no packet, and the datagram is delivered whole below.
      if (size >= kPacketHeaderSize && available >= size) return yield(r_cursor, size, size);
    } else if (stream) {
      NetLog().Output(
          "WARNING: Discarding malformed data on socket %d - are you mixing raw/non-raw network APIs?\n", id);
      // A stream offers no place to resume from, so all bytes at hand are dropped. The connection
      // stays up, and reading starts again with whatever comes next.
      r_cursor = r_end;
      return false;
    }
  }
  // A datagram is complete in itself, so it is never kept for joining. One without a known header,
  // or whose header promises more than arrived, is delivered whole.
  if (IsDatagramKind(kind)) return available > 0 && yield(r_cursor, available, available);
  // The header or the payload is still incomplete, so the bytes wait in partial for the next read.
  return keep();
}

// --- Writers ---------------------------------------------------------------------------------------

int64_t vvSocket::SendPacket(const void* p_data, uint32_t p_size) {
  if (NetworkDebug())
    NetLog().Output("WRI : %s", DumpHex(static_cast<const uint8_t*>(p_data), p_size).c_str());
  // Header and payload go out from one buffer in one SendBytes call, and the count passed includes
  // the header. send_buffer may be longer than total from earlier use, so its size must not be
  // used as the length.
  const size_t total = size_t(p_size) + kPacketHeaderSize;
  if (send_buffer.size() < total) send_buffer.resize(total);
  WritePacketHeader(send_buffer.data(), p_size);
  if (p_size) std::memcpy(send_buffer.data() + kPacketHeaderSize, p_data, p_size);
  return SendBytes(send_buffer.data(), total);
}

int64_t vvSocket::SendDatagram(const char* p_host, int32_t p_port, const void* p_data, uint32_t p_size,
                               bool p_framed) {
  const size_t total = size_t(p_size) + (p_framed ? kPacketHeaderSize : 0);
  if (send_buffer.size() < total) send_buffer.resize(total);
  uint8_t* payload = send_buffer.data();
  if (p_framed) {
    WritePacketHeader(send_buffer.data(), p_size);
    payload += kPacketHeaderSize;
  }
  if (p_size) std::memcpy(payload, p_data, p_size);
  const int32_t result = SendTo(p_host, p_port, send_buffer.data(), total);
  // Success reports the bytes on the wire: a framed payload of 10 returns 10 plus the header size.
  // SendWebSocket differs and returns the payload size alone.
  return result < 0 ? result : int64_t(total);
}

// Serves both ends: a client hands the bytes to its WebSocketClient, while a socket accepted by a
// server builds the frame here. With neither there is nobody to send to, and the result is -1.
int64_t vvSocket::SendWebSocket(const void* p_data, uint32_t p_size, bool p_framed, bool p_text) {
  if (!server && !websocket) return -1;
  std::vector<uint8_t> framed;
  const auto* bytes = static_cast<const uint8_t*>(p_data);
  size_t length = p_size;
  if (p_framed) {
    framed = Framed(p_data, p_size);
    bytes = framed.data();
    length = framed.size();
  }
  if (websocket) return websocket->Send(bytes, length, p_text) ? int64_t(p_size) : -1;
  // capacity goes in as the room available and comes back as the frame's length, or as the length
  // needed when the buffer is too small. That is why a failed first try is followed by one resize
  // and a second encode.
  size_t capacity = send_buffer.size();
  if (!EncodeWebSocketFrame(send_buffer.data(), &capacity, bytes, length, false, p_text)) {
    send_buffer.resize(capacity);
    (void)EncodeWebSocketFrame(send_buffer.data(), &capacity, bytes, length, false, p_text);
  }
  // A short write counts as failure, since part of a frame is of no use to the peer.
  return SendBytes(send_buffer.data(), capacity) == int64_t(capacity) ? int64_t(p_size) : -1;
}

// --- Receive paths ---------------------------------------------------------------------------------

void vvSocket::DispatchPacket(vvServer* p_server, const uint8_t* p_packet, uint32_t p_size,
                              int32_t p_message_type) {
  // A server gets the packet first because it may belong to the handshake; without one it goes
  // straight to the script as an event.
  if (p_server)
    p_server->ProcessData(*this, p_packet, p_size, p_message_type);
  else
    PostDataEvent(p_size, p_packet, p_message_type);
}

void vvSocket::PostDataEvent(uint32_t p_size, const uint8_t* p_data, int32_t p_message_type) {
  // A null pointer means that the data stands at the start of receive_buffer.
  const uint8_t* bytes = p_data ? p_data : receive_buffer.data();
  if (NetworkDebug()) NetLog().Output("RCV : %s", DumpHex(bytes, p_size).c_str());
  // The bytes are copied into a buffer of their own, because the packet lies in memory that the
  // next read reuses while the event is handled later.
  const int32_t buffer = data::CreateBuffer(int32_t(p_size), int32_t(data::BufferKind::Fixed), 1);
  if (data::IBuffer* target = data::FindBufferByIndex(buffer)) {
    if (p_size) std::memcpy(target->Data(), bytes, p_size);
    target->SetUsedSize(int32_t(p_size));
  }
  PostNetworkDataEvent(id, buffer, p_size, p_message_type);
}

void vvSocket::ReadWebSocketMessages() {
  const uint8_t* message = nullptr;
  size_t size = 0;
  bool text = false;
  while (!m_refused && websocket && websocket->Receive(&message, &size, &text)) {
    const uint8_t* cursor = message;
    const uint8_t* end = message + size;
    const uint8_t* packet = nullptr;
    uint32_t length = 0;
    // Asked once per message, so a client's message gives at most one event. The server path below
    // loops instead.
    if (UnpackTSK(cursor, end, packet, length))
      DispatchPacket(nullptr, packet, length, text ? kMessageText : kMessageBinary);
    else
      NetLog().Output("Got a WebSocket message, but UnpackTSK() didn't like it, dropping!\n");
  }
}

void vvSocket::ReadWebSocketFrames(vvServer* p_server, const uint8_t* p_bytes, size_t p_count) {
  // A read may end in the middle of a frame. frames collects the bytes across calls, and Next
  // gives None until a piece is complete.
  if (!frames.Append(p_bytes, p_count)) {
    Refuse("WebSocket data over the limit");
    return;
  }
  for (WebSocketPiece piece = frames.Next(); !m_refused && piece.event != WebSocketEvent::None;
       piece = frames.Next()) {
    switch (piece.event) {
      case WebSocketEvent::Message: {
        const uint8_t* message = piece.data;
        const uint8_t* message_end = piece.data + piece.size;
        const uint8_t* packet = nullptr;
        uint32_t length = 0;
        // One message may carry several framed packets; two packets sent in one frame reach the
        // server as two calls.
        while (!m_refused && UnpackTSK(message, message_end, packet, length))
          DispatchPacket(p_server, packet, length, piece.text ? kMessageText : kMessageBinary);
        break;
      }
      case WebSocketEvent::Ping: {
        std::vector<uint8_t> pong;
        // The pong returns the ping's own payload, as the protocol requires.
        AppendWebSocketFrame(pong, WebSocketOpcode::Pong, piece.data, piece.size, false);
        (void)SendBytes(pong.data(), pong.size());
        break;
      }
      case WebSocketEvent::Close: {
        if (piece.close_code >= 0)
          NetLog().Output("Socket(%d): Connection closed, error code %d.\n", id, piece.close_code);
        else
          NetLog().Output("Socket(%d): Connection closed, no error.\n", id);
        // The close is answered with the peer's own status, and the connection ends.
        std::vector<uint8_t> reply;
        // The status takes the first two bytes of the payload; a reason text after it is not sent
        // back, and a close without a status is answered with an empty one.
        AppendWebSocketFrame(reply, WebSocketOpcode::Close, piece.data, piece.size >= 2 ? 2 : 0, false);
        (void)SendBytes(reply.data(), reply.size());
        // Marks the end and leaves at once, so frames that follow the close in the same data are
        // not handled.
        peer_closed = true;
        return;
      }
      case WebSocketEvent::Error:
        if (piece.error == "unknown opcode")
          NetLog().Output("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", id,
                          piece.first_byte & 0x0F, piece.first_byte, int(piece.size));
        Refuse(piece.error.c_str());
        return;
      default:
        break;
    }
  }
}

// Returns false when there was nothing to read or the read failed. A WebSocket client returns true
// whenever its client object exists, even if no message was waiting.
bool vvSocket::ReadStream(vvServer* p_server) {
  if (IsWebSocketKind(kind) && !server) {
    if (!websocket) return false;
    ReadWebSocketMessages();
    return true;
  }
  const int32_t available = BytesAvailable();
  // An empty receive_buffer marks a socket that is not to be read, the same test that NetworkPoll
  // makes.
  if (available <= 0 || receive_buffer.empty()) return false;
  // The slack saves a resize when the next read is only slightly larger.
  if (receive_buffer.size() < size_t(available)) receive_buffer.resize(size_t(available) + kStreamGrowBytes);
  const int64_t got = Receive(receive_buffer.data(), size_t(available));
  if (got <= 0) return false;
  const uint8_t* cursor = receive_buffer.data();
  const uint8_t* end = cursor + got;
  if (kind == eSocketType_ws && server) {
    // Until the upgrade is done the bytes are an HTTP request, which the frame reader could not
    // parse.
    if (server_state == ServerSideState::AwaitingUpgrade)
      p_server->UpgradeWebSocket(*this, cursor, uint32_t(got));
    else
      ReadWebSocketFrames(p_server, cursor, size_t(got));
    return true;
  }
  const uint8_t* packet = nullptr;
  uint32_t length = 0;
  while (!m_refused && UnpackTSK(cursor, end, packet, length)) {
    DispatchPacket(p_server, packet, length, kNoMessageType);
    // Handling a packet may close this connection; whatever is left of the read is then dropped
    // instead of being dispatched for it.
    if (server_state == ServerSideState::Closed) break;
  }
  return true;
}

void vvSocket::ReadDatagrams() {
  for (;;) {
    pollfd polled{handle, POLLIN, 0};
    if (handle < 0 || poll(&polled, 1, 0) <= 0 || !(polled.revents & POLLIN)) return;
    // A datagram longer than the buffer would be cut and its tail lost, so there is room for at
    // least kMaxDatagramBytes whatever BytesAvailable says.
    const int32_t available = std::max(BytesAvailable(), kMaxDatagramBytes);
    if (receive_buffer.size() < size_t(available))
      receive_buffer.resize(size_t(available) + kDatagramGrowBytes);
    std::string sender;
    int32_t sender_port = 0;
    const int64_t got = ReceiveFrom(receive_buffer.data(), receive_buffer.size(), &sender, &sender_port);
    if (got <= 0) return;
    // Must be set before the event is posted: PostNetworkDataEvent takes the sender's ip and port
    // from these two fields.
    address_text = sender;
    port = sender_port;
    const uint8_t* cursor = receive_buffer.data();
    const uint8_t* end = cursor + got;
    if (reliable) {
      std::optional<size_t> start = RelyUnpack(id, receive_buffer.data(), size_t(got), sender, sender_port);
      // No offset means that this datagram holds nothing to deliver now, so the loop goes on to
      // the next one. Otherwise the offset skips the reliable layer's own header.
      if (!start) continue;
      cursor += *start;
    }
    const uint8_t* packet = nullptr;
    uint32_t length = 0;
    if (UnpackTSK(cursor, end, packet, length))
      PostDataEvent(length, packet, kNoMessageType);
    else
      NetLog().Output("Got a UDP packet, but UnpackTSK() didn't like it, dropping!\n");
  }
}

}  // namespace net
