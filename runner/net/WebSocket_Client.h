#pragma once
// WebSocketClient: the client side of one ws:// or wss:// connection, a non-blocking state machine
// that the socket layer drives from the frame's network poll (and, for a synchronous connect,
// from WaitForOpen). It connects over TCP, runs TLS for wss (Tls_Stream.h), sends the HTTP upgrade
// request, checks the 101 answer and its Sec-WebSocket-Accept value, and then speaks frames
// through the shared codec (WebSocket_Frame.h): every frame it sends is masked with a key from
// the system's random source, as RFC 6455 requires of clients; pings are answered, a peer's close
// frame is answered and ends the connection. A refused upgrade logs its status and the lines of
// the server's answer.
//
// Invariants: Connecting only moves to Open or Failed, and Failed is final (its socket is closed
// when it is seen). Nothing read from the server is kept beyond kMaxHeaderBytes of answer headers
// or the codec's cap on frames and messages. The pointer Receive hands out stays valid until the
// next Receive.
//
// Threads: the main thread only; nothing runs in the background.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/net/WebSocket_Frame.h"

namespace net {

class TlsStream;

enum class WebSocketState : int32_t { Connecting = 0, Open = 1, Failed = 2 };

class WebSocketClient {
 public:
  // Starts connecting at once; a step that fails at once leaves the client Failed.
  WebSocketClient(int32_t p_socket_id, const WebSocketUrl& p_url, const std::string& p_subprotocol);
  // Sends a close frame when the connection is open, then closes it.
  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  // Advances the connection as far as it can go without waiting, and gives its state.
  [[nodiscard]] WebSocketState PollState();
  // The same, waiting at most p_timeout_ms (negative: no limit) for Open or Failed.
  [[nodiscard]] WebSocketState WaitForOpen(int32_t p_timeout_ms);
  // Queues one whole message and sends what the socket takes; false when not open or closed.
  bool Send(const uint8_t* p_data, size_t p_size, bool p_text);
  // One whole message, true; false when none has arrived (or the client is not open).
  bool Receive(const uint8_t** out_data, size_t* out_size, bool* out_text);
  // Whether the server closed the connection.
  [[nodiscard]] bool IsClosed() const { return m_closed_by_peer; }
  // Waits up to p_ms for bytes from the server (synchronous waits only).
  void WaitReadable(int32_t p_ms) const;

 private:
  enum class Phase { Connecting, Tls, SendingRequest, ReadingAnswer, ReadingRefusal, Open, Failed };

  void Start(const std::string& p_subprotocol);
  void Advance();
  void Fail();
  void FinishTcpConnect();
  void StartRequest();
  void ReadAnswer();
  void ReadRefusal();
  void AcceptAnswer(size_t p_header_end);
  // Reads what the socket holds into r_into (at most p_limit bytes kept): false when the stream
  // ended or failed.
  bool ReadInto(std::vector<uint8_t>& r_into, size_t p_limit);
  void Flush();
  [[nodiscard]] int64_t RawRead(void* r_buffer, size_t p_size);
  [[nodiscard]] int64_t RawWrite(const void* p_data, size_t p_size);
  void LostConnection();
  // Closes the connection after the closing handshake; the state stays Open (and closed).
  void EndConnection();
  [[nodiscard]] short WantedEvents() const;

  int32_t m_socket_id;
  WebSocketUrl m_url;
  int m_handle = -1;
  std::unique_ptr<TlsStream> m_tls;
  Phase m_phase = Phase::Connecting;
  std::string m_key;                // the request's Sec-WebSocket-Key
  std::vector<uint8_t> m_outgoing;  // bytes waiting to be written, from m_outgoing_start on
  size_t m_outgoing_start = 0;
  std::vector<uint8_t> m_answer;  // the upgrade answer so far, then a refused answer's body
  int64_t m_refusal_length = -1;  // the refused answer's Content-Length, -1 when it gave none
  WebSocketDecoder m_frames;
  bool m_closed_by_peer = false;
  bool m_close_sent = false;
};

}  // namespace net
