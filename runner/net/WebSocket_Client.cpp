// The WebSocket client's state machine: TCP connect, TLS, the upgrade request and its answer,
// then frames both ways.
#include "runner/net/WebSocket_Client.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runner/net/Net_State.h"
#include "runner/net/Socket_Address.h"
#include "runner/net/Socket_Types.h"
#include "runner/net/Tls_Stream.h"
#include "runner/platform/Platform.h"

namespace net {

namespace {

constexpr size_t kReadChunk = 16 * 1024;
constexpr size_t kMaxSubprotocol = 511;
constexpr int32_t kSwitchingProtocols = 101;
constexpr uint8_t kNormalClosure[] = {0x03, 0xE8};  // status 1000

// Text that may go into a request line or a header: printable, no spaces or line breaks.
bool IsHeaderSafe(const std::string& p_text, bool p_spaces_allowed) {
  // Bytes from 128 up pass, so UTF-8 text is accepted. A line break must not pass: it would end
  // the request line or header early and turn the rest of the text into a header of its own.
  return std::all_of(p_text.begin(), p_text.end(), [&](char p_char) {
    const auto byte = static_cast<unsigned char>(p_char);
    return byte > 32 && byte != 127 ? true : (p_spaces_allowed && byte == ' ');
  });
}

std::string Lower(std::string_view p_text) {
  std::string lower(p_text);
  // The cast matters, as tolower is undefined for the negative values a plain char can have.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The value of header p_name (compared without case) in a header block, or none.
std::optional<std::string> HeaderValue(std::string_view p_block, const char* p_name) {
  const std::string wanted = Lower(p_name);
  // Starting at the first line break skips the status line. From "Upgrade: websocket\r" the \r is
  // cut, the part before the colon is compared, and "websocket" is returned without the blanks
  // around it. The first header of that name wins.
  size_t at = p_block.find('\n');
  while (at != std::string_view::npos && at + 1 < p_block.size()) {
    const size_t start = at + 1;
    const size_t end = p_block.find('\n', start);
    std::string_view line =
        p_block.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && Lower(line.substr(0, colon)) == wanted) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      return std::string(value);
    }
    at = end;
  }
  return std::nullopt;
}

// Gives the index just past the blank line, where a body or the first frame begins: in
// "A\r\n\r\nB" the break is found at 1 and the result is 5. It is npos while the header block is
// incomplete.
size_t AnswerHeaderEnd(std::string_view p_text) {
  const size_t end = p_text.find("\r\n\r\n");
  return end == std::string_view::npos ? end : end + 4;
}

}  // namespace

WebSocketClient::WebSocketClient(int32_t p_socket_id, const WebSocketUrl& p_url,
                                 const std::string& p_subprotocol)
    : m_socket_id(p_socket_id), m_url(p_url) {
  // Does not wait for the TCP connection to complete. The constructor reports no failure itself;
  // PollState shows it through the phase.
  Start(p_subprotocol);
}

WebSocketClient::~WebSocketClient() {
  // A close frame is due on an open connection that neither side has closed yet. It gets a single
  // Flush, and what the socket does not take at once is lost.
  if (m_phase == Phase::Open && !m_closed_by_peer && !m_close_sent) {
    AppendWebSocketFrame(m_outgoing, WebSocketOpcode::Close, kNormalClosure, sizeof(kNormalClosure), true);
    m_close_sent = true;
    Flush();
  }
  // The TLS session has to end before the handle is closed, because its close notice is still
  // written to that handle.
  if (m_tls) m_tls->Shutdown();
  m_tls.reset();
  if (m_handle >= 0) close(m_handle);
}

void WebSocketClient::Start(const std::string& p_subprotocol) {
  // These texts are pasted into the request as they are, so they are checked before anything is
  // built or connected.
  if (!IsHeaderSafe(m_url.host, false) || !IsHeaderSafe(m_url.path, false) ||
      !IsHeaderSafe(p_subprotocol, true) || p_subprotocol.size() > kMaxSubprotocol) {
    NetLog().OutputError("Socket(%d): Error add request headers (error code %u)\n", m_socket_id,
                         unsigned(EINVAL));
    return Fail();
  }
  std::string request = "GET " + m_url.path + " HTTP/1.1\r\nHost: " + m_url.host;
  // Host names the port when it is not the scheme's default: wss on port 8443 gives "Host:
  // name:8443".
  if (m_url.port != (m_url.scheme == 1 ? kWebSocketSecurePort : kWebSocketPlainPort))
    request += ":" + std::to_string(m_url.port);
  // Kept because AcceptAnswer compares the server's reply with a value derived from this key.
  m_key = NewWebSocketKey();
  request += "\r\nUser-Agent: Tessarine\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " +
             m_key + "\r\nSec-WebSocket-Version: 13\r\n";
  if (!p_subprotocol.empty()) request += "Sec-WebSocket-Protocol: " + p_subprotocol + "\r\n";
  request += "\r\n";
  // The request is queued before there is a socket. Advance sends it once TCP is up, and TLS too
  // when the scheme is 1.
  m_outgoing.assign(request.begin(), request.end());
  std::optional<SocketAddress> address = ResolveAddress(m_url.host.c_str(), uint16_t(m_url.port));
  // One IPv6 socket serves both families, since with IPV6_V6ONLY off it can also reach IPv4 peers
  // through mapped addresses. When the name has no address no socket is made, and the error logged
  // is EHOSTUNREACH.
  if (address) m_handle = socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_handle < 0) {
    NetLog().OutputError("Socket(%d): Error opening WebSocket connection (error code %u)\n", m_socket_id,
                         unsigned(address ? errno : EHOSTUNREACH));
    return Fail();
  }
  const int off = 0;
  (void)setsockopt(m_handle, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
  // EINPROGRESS is the normal answer of a non-blocking connect; FinishTcpConnect learns later how
  // it ended.
  if (connect(m_handle, reinterpret_cast<const sockaddr*>(address->storage), address->length) != 0 &&
      errno != EINPROGRESS) {
    NetLog().OutputError("Socket(%d): WebSocket connection failed (error code %u)\n", m_socket_id,
                         unsigned(errno));
    return Fail();
  }
}

// Nothing leaves the Failed phase again. The handle becomes -1 so that the destructor does not
// close a number the system may have given to another file by then.
void WebSocketClient::Fail() {
  m_phase = Phase::Failed;
  m_tls.reset();
  if (m_handle >= 0) close(m_handle);
  m_handle = -1;
}

// Moves the connection on as far as it can go without waiting. A connection lost after opening
// still reports Open, because LostConnection leaves the phase alone; Send and Receive check
// m_closed_by_peer for that.
WebSocketState WebSocketClient::PollState() {
  Advance();
  if (m_phase == Phase::Open) return WebSocketState::Open;
  return m_phase == Phase::Failed ? WebSocketState::Failed : WebSocketState::Connecting;
}

WebSocketState WebSocketClient::WaitForOpen(int32_t p_timeout_ms) {
  // A negative timeout waits without a limit, and 0 makes a single PollState and returns its
  // result.
  const int64_t deadline = platform::NowMicroseconds() + int64_t(p_timeout_ms) * 1000;
  for (;;) {
    const WebSocketState state = PollState();
    if (state != WebSocketState::Connecting) return state;
    const int64_t left_us = deadline - platform::NowMicroseconds();
    if (p_timeout_ms >= 0 && left_us <= 0) return state;
    // The wait is at least 1 ms: with 400 microseconds left the division gives 0, and poll would
    // return at once again and again. With 2500 left it waits 2 ms.
    pollfd polled{m_handle, WantedEvents(), 0};
    (void)poll(&polled, 1, p_timeout_ms < 0 ? -1 : int(std::max<int64_t>(1, left_us / 1000)));
  }
}

short WebSocketClient::WantedEvents() const {
  switch (m_phase) {
    case Phase::Connecting:
    case Phase::SendingRequest:
      return POLLOUT;
    case Phase::Tls:
      return POLLIN | POLLOUT;
    default:
      // Room to write is asked for just while queued bytes remain. An idle socket is nearly always
      // writable, so asking without need would end every wait immediately.
      return short(POLLIN | (m_outgoing_start < m_outgoing.size() ? POLLOUT : 0));
  }
}

void WebSocketClient::WaitReadable(int32_t p_ms) const {
  // Bytes that TLS has already decrypted have left the socket, so poll would not see them and
  // could wait although data is ready.
  if (m_handle < 0 || (m_tls && m_tls->HasPending())) return;
  pollfd polled{m_handle, POLLIN, 0};
  (void)poll(&polled, 1, p_ms);
}

void WebSocketClient::Advance() {
  // Repeats while a step changes the phase, so one call can go from a finished connect through to
  // reading the answer. Starting from Failed makes a failed client skip the loop.
  for (Phase before = Phase::Failed; before != m_phase;) {
    before = m_phase;
    switch (m_phase) {
      case Phase::Connecting:
        FinishTcpConnect();
        break;
      case Phase::Tls:
        switch (m_tls->Handshake()) {
          case TlsStream::Progress::Done:
            m_phase = Phase::SendingRequest;
            break;
          case TlsStream::Progress::Failed:
            // Logged before Fail, which destroys the stream that owns the error text.
            NetLog().OutputError("Socket(%d): TLS with %s failed (%s)\n", m_socket_id, m_url.host.c_str(),
                                 m_tls->Error().c_str());
            Fail();
            break;
          default:
            break;
        }
        break;
      case Phase::SendingRequest:
        Flush();
        // Flush may have failed and changed the phase, and it empties the queue then too. Without
        // the phase test a failed client would move on to ReadingAnswer.
        if (m_phase == Phase::SendingRequest && m_outgoing_start == m_outgoing.size()) {
          m_outgoing.clear();
          m_outgoing_start = 0;
          m_phase = Phase::ReadingAnswer;
        }
        break;
      case Phase::ReadingAnswer:
        ReadAnswer();
        break;
      case Phase::ReadingRefusal:
        ReadRefusal();
        break;
      case Phase::Open:
        Flush();
        break;
      case Phase::Failed:
        break;
    }
  }
}

void WebSocketClient::FinishTcpConnect() {
  pollfd polled{m_handle, POLLOUT, 0};
  // The zero timeout makes this a mere look: while the connect is still under way the phase stays,
  // and a later Advance looks again.
  if (poll(&polled, 1, 0) <= 0) return;
  int error = 0;
  socklen_t size = sizeof(error);
  // A socket turns writable when the connect fails as well as when it succeeds; SO_ERROR tells the
  // two apart.
  if (getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    NetLog().OutputError("Socket(%d): WebSocket connection failed (error code %u)\n", m_socket_id,
                         unsigned(error));
    return Fail();
  }
  if (m_url.scheme != 1) {
    m_phase = Phase::SendingRequest;
    return;
  }
  std::string reason;
  m_tls = TlsStream::Client(m_handle, m_url.host, &reason);
  if (!m_tls) {
    NetLog().OutputError("Socket(%d): TLS with %s failed (%s)\n", m_socket_id, m_url.host.c_str(),
                         reason.c_str());
    return Fail();
  }
  m_phase = Phase::Tls;
}

// Gives the same results as TlsStream::Read: bytes read, 0 for nothing yet, -1 for the end or a
// failure. The 0 of recv means that the peer has closed, so it becomes -1. p_size must be above 0,
// or that 0 would be mistaken for a close.
int64_t WebSocketClient::RawRead(void* r_buffer, size_t p_size) {
  if (m_tls) return m_tls->Read(r_buffer, p_size);
  const ssize_t got = recv(m_handle, r_buffer, p_size, MSG_DONTWAIT);
  if (got > 0) return got;
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return -1;
}

int64_t WebSocketClient::RawWrite(const void* p_data, size_t p_size) {
  if (m_tls) return m_tls->Write(p_data, p_size);
  const ssize_t sent = send(m_handle, p_data, p_size, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent >= 0) return sent;
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

// Reads until nothing more is there or r_into holds p_limit bytes. False means that the stream
// ended or failed, but bytes read before that stay in r_into, so callers look at them even then.
bool WebSocketClient::ReadInto(std::vector<uint8_t>& r_into, size_t p_limit) {
  uint8_t chunk[kReadChunk];
  while (r_into.size() < p_limit) {
    const int64_t got = RawRead(chunk, std::min(sizeof(chunk), p_limit - r_into.size()));
    if (got < 0) return false;
    if (got == 0) return true;
    r_into.insert(r_into.end(), chunk, chunk + got);
  }
  return true;
}

// Moves m_outgoing_start forward instead of erasing the front after each partial write: with 100
// bytes queued and 60 taken, the next write offers the 40 from index 60. The queue is cleared when
// all of it is sent.
void WebSocketClient::Flush() {
  while (m_handle >= 0 && m_outgoing_start < m_outgoing.size()) {
    const int64_t sent = RawWrite(m_outgoing.data() + m_outgoing_start, m_outgoing.size() - m_outgoing_start);
    if (sent == 0) return;
    if (sent < 0) {
      // After opening, a failed write is a lost connection and the phase stays Open; before that,
      // the client never opened and goes to Failed.
      if (m_phase == Phase::Open) {
        LostConnection();
      } else {
        NetLog().OutputError("Socket(%d): Error opening WebSocket connection (error code %u)\n", m_socket_id,
                             unsigned(errno));
        Fail();
      }
      m_outgoing.clear();
      m_outgoing_start = 0;
      return;
    }
    m_outgoing_start += size_t(sent);
  }
  if (m_outgoing_start == m_outgoing.size()) {
    m_outgoing.clear();
    m_outgoing_start = 0;
  }
}

void WebSocketClient::ReadAnswer() {
  // Reading one byte past the cap tells a block that is too long from one that merely fills it:
  // 16384 bytes without an end still wait for more, 16385 are refused.
  const bool open = ReadInto(m_answer, size_t(kMaxHeaderBytes) + 1);
  const std::string_view text(reinterpret_cast<const char*>(m_answer.data()), m_answer.size());
  const size_t header_end = AnswerHeaderEnd(text);
  if (header_end == std::string_view::npos) {
    if (!open || m_answer.size() > size_t(kMaxHeaderBytes)) {
      NetLog().OutputError("Socket(%d): Bad response (error code %u)\n", m_socket_id,
                           unsigned(open ? EMSGSIZE : ECONNRESET));
      Fail();
    }
    return;
  }
  int status = 0;
  // Copied because sscanf needs a terminated string, which the view is not. In "HTTP/1.1 101
  // Switching Protocols" the %*s skips 1.1 and %d reads 101.
  const std::string status_line(text.substr(0, text.find('\r')));
  if (text.rfind("HTTP/", 0) != 0 || std::sscanf(status_line.c_str(), "HTTP/%*s %d", &status) != 1) {
    NetLog().OutputError("Socket(%d): Error getting response status code (error code %u)\n", m_socket_id,
                         unsigned(EPROTO));
    return Fail();
  }
  if (status == kSwitchingProtocols) return AcceptAnswer(header_end);
  NetLog().Output("Socket(%d): Bad HTTP response code from server (%u)\n", m_socket_id, unsigned(status));
  // Has to be read before the erase below, which moves the bytes that text looks at.
  if (std::optional<std::string> length = HeaderValue(text.substr(0, header_end), "Content-Length"))
    m_refusal_length = std::strtoll(length->c_str(), nullptr, 10);
  // What is left is the start of the refusal's body, which ReadRefusal adds to.
  m_answer.erase(m_answer.begin(), m_answer.begin() + std::ptrdiff_t(header_end));
  m_phase = Phase::ReadingRefusal;
  if (!open) ReadRefusal();
}

void WebSocketClient::ReadRefusal() {
  const bool open = ReadInto(m_answer, size_t(kMaxHeaderBytes));
  const bool whole = m_refusal_length >= 0 && int64_t(m_answer.size()) >= m_refusal_length;
  // Waits until the body has its declared length, the peer ends the stream or the cap is reached.
  // With 20 bytes declared and 12 here, it returns and tries again at the next Advance. A negative
  // length never counts as whole.
  if (open && !whole && m_answer.size() < size_t(kMaxHeaderBytes)) return;
  const std::string body(m_answer.begin(), m_answer.end());
  // The body often says why the server refused, so it is logged line by line before the client
  // fails.
  for (size_t at = 0; at < body.size();) {
    size_t end = body.find('\n', at);
    if (end == std::string::npos) end = body.size();
    NetLog().Output("Socket(%d): %s\n", m_socket_id, body.substr(at, end - at).c_str());
    at = end + 1;
  }
  Fail();
}

void WebSocketClient::AcceptAnswer(size_t p_header_end) {
  const std::string_view block(reinterpret_cast<const char*>(m_answer.data()), p_header_end);
  const std::optional<std::string> upgrade = HeaderValue(block, "Upgrade");
  const std::optional<std::string> connection = HeaderValue(block, "Connection");
  const std::optional<std::string> accept = HeaderValue(block, "Sec-WebSocket-Accept");
  // Connection may be a list such as "keep-alive, Upgrade", so it is searched rather than compared
  // whole. The accept value is base64, in which case matters, so it is compared exactly.
  if (!upgrade || Lower(*upgrade) != "websocket" || !connection ||
      Lower(*connection).find("upgrade") == std::string::npos || !accept ||
      *accept != WebSocketAcceptValue(m_key)) {
    NetLog().OutputError("Socket(%d): WebSocket upgrade failed (error code %u)\n", m_socket_id,
                         unsigned(EPROTO));
    return Fail();
  }
  NetLog().Output("Socket(%d): WebSocket connection established\n", m_socket_id);
  // The server may send frames right behind its answer, in the same read. Those bytes go to the
  // frame reader before m_answer is cleared; without them it would start in the middle of the
  // stream.
  const bool appended = m_frames.Append(m_answer.data() + p_header_end, m_answer.size() - p_header_end);
  m_answer.clear();
  m_answer.shrink_to_fit();
  m_phase = Phase::Open;
  if (!appended) LostConnection();
}

// Closes the socket as Fail does but leaves the phase Open. The handle of -1 is what stops Flush
// from writing afterwards.
void WebSocketClient::EndConnection() {
  if (m_tls) m_tls->Shutdown();
  m_tls.reset();
  if (m_handle >= 0) close(m_handle);
  m_handle = -1;
}

void WebSocketClient::LostConnection() {
  // Several paths can notice the same loss, and this test keeps the log to one line. The handle is
  // left open here; EndConnection or the destructor closes it.
  if (m_closed_by_peer) return;
  NetLog().Output("Socket(%d) - Lost connection to %s\n", m_socket_id, m_url.host.c_str());
  m_closed_by_peer = true;
}

// True means that the frame was queued, not that it arrived: what the socket does not take now
// goes out with a later Flush. While the client is still connecting it returns false and queues
// nothing.
bool WebSocketClient::Send(const uint8_t* p_data, size_t p_size, bool p_text) {
  if (m_closed_by_peer) {
    NetLog().Output("Attempted to send packet on closed WebSocket\n");
    return false;
  }
  if (PollState() != WebSocketState::Open) return false;
  AppendWebSocketFrame(m_outgoing, p_text ? WebSocketOpcode::Text : WebSocketOpcode::Binary, p_data, p_size,
                       true);
  Flush();
  return true;
}

bool WebSocketClient::Receive(const uint8_t** out_data, size_t* out_size, bool* out_text) {
  if (PollState() != WebSocketState::Open || m_closed_by_peer) return false;
  // Frames already held are used up first, and the socket is read at most once per call. Each call
  // gives out one message at most, so a caller repeats until false to get them all.
  for (bool read = false;; read = true) {
    const WebSocketPiece piece = m_frames.Next();
    switch (piece.event) {
      case WebSocketEvent::Message:
        *out_data = piece.data;
        *out_size = piece.size;
        *out_text = piece.text;
        return true;
      case WebSocketEvent::Ping:
        // A pong carries the ping's own payload back, as the protocol demands.
        AppendWebSocketFrame(m_outgoing, WebSocketOpcode::Pong, piece.data, piece.size, true);
        Flush();
        continue;
      case WebSocketEvent::Pong:
        continue;
      case WebSocketEvent::Close:
        // The peer's close is answered with its own status before the connection ends.
        if (!m_close_sent) {
          // The status is the first two bytes of the payload, so 03 E8 followed by a reason is
          // answered with 03 E8 alone, and a payload shorter than two bytes with an empty close.
          AppendWebSocketFrame(m_outgoing, WebSocketOpcode::Close, piece.data, piece.size >= 2 ? 2 : 0, true);
          m_close_sent = true;
          Flush();
        }
        LostConnection();
        EndConnection();
        return false;
      case WebSocketEvent::Error:
        NetLog().Output("Socket(%d): %s - closing the connection\n", m_socket_id, piece.error.c_str());
        LostConnection();
        return false;
      case WebSocketEvent::None:
        break;
    }
    // After the one read, a frame that is still incomplete ends the call; its bytes stay in
    // m_frames for the next one.
    if (read || m_closed_by_peer) return false;
    std::vector<uint8_t> received;
    const bool open = ReadInto(received, size_t(kMaxMessageBytes));
    if (!received.empty() && !m_frames.Append(received.data(), received.size())) {
      NetLog().Output("Socket(%d): WebSocket data over the limit - closing the connection\n", m_socket_id);
      LostConnection();
      return false;
    }
    // Bytes that came before the end are parsed first. A later call then reads nothing, meets the
    // end again and marks the connection lost.
    if (!open && received.empty()) {
      LostConnection();
      return false;
    }
  }
}

}  // namespace net
