// vvSocket's client connections: ConnectWrap (synchronous and asynchronous connects over TCP and
// WebSocket), the client side of the handshake, and the per-frame progress of pending connects.
//
// Synchronous waits are measured on the monotonic clock, since the runner's clock stands still
// under the virtual clock while nothing sleeps; the frame's progress of pending connects reads the
// runner's clock, as every other per-frame timer does.
#include <poll.h>

#include <cstring>

#include "runner/host/Host.h"
#include "runner/net/Net_State.h"
#include "runner/net/Packet_Frame.h"
#include "runner/net/Socket_Class.h"
#include "runner/net/Socket_Registry.h"
#include "runner/net/WebSocket_Client.h"
#include "runner/platform/Platform.h"

namespace net {

namespace {

// Longest wait handed to WaitForOpen in one pass. PollServers runs between passes, so a server
// living in this same process can still accept and answer the client that is blocking here.
constexpr int32_t kOpenWaitMs = 50;
constexpr int32_t kHandshakeWaitMs = 5;

int32_t ConnectTimeoutMs() {
  return NetSystem::State().connect_timeout_ms;
}

// Both times must come from the same clock. The division drops part milliseconds and the
// comparison is strict: with a limit of 4000 ms, 4,000,999 us elapsed counts as 4000 and is still
// in time, while 4,001,000 us is past.
bool PastTimeout(int64_t p_start_us, int64_t p_now_us) {
  return (p_now_us - p_start_us) / kMicrosecondsPerMillisecond > ConnectTimeoutMs();
}

// Whether the peer has closed its side of the stream (nothing more will arrive).
bool PeerHasClosed(int p_handle) {
  // A zero timeout makes this a pure query. A negative handle counts as closed, and POLLHUP and
  // POLLERR are reported by poll without being asked for.
  pollfd polled{p_handle, POLLIN | POLLRDHUP, 0};
  return p_handle < 0 || (poll(&polled, 1, 0) > 0 && (polled.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0);
}

}  // namespace

// Returns 0 on success and a negative value on failure. With async_connect set, 0 only means that
// the attempt has started: the outcome comes later from UpdateConnecting as a connect result
// event.
int32_t vvSocket::ConnectWrap(const char* p_host, int32_t p_port, bool p_handshake) {
  if (IsWebSocketKind(kind)) {
    std::optional<WebSocketUrl> parsed = ParseWebSocketUrl(p_host, kind == eSocketType_wss ? 1 : 0);
    if (!parsed) {
      NetLog().OutputError("Unable to parse WebSocket URL '%s'\n", p_host);
      return -1;
    }
    if (kind == eSocketType_wss && parsed->scheme == 0) {
      NetLog().Output("Socket type is eSocketType_wss, but URL (%s) is insecure - upgrading to wss://\n",
                      p_host);
      parsed->scheme = 1;
      // Only the plain default port is moved. A URL that names another port, such as 8080, keeps
      // it through the upgrade.
      if (parsed->port == kWebSocketPlainPort) parsed->port = kWebSocketSecurePort;
    }
    // A nonzero argument wins over the URL's port. It is applied after the upgrade, so a port the
    // caller gave is not remapped.
    if (p_port != 0) parsed->port = p_port;
    url = std::make_unique<WebSocketUrl>(*parsed);
    address_text = parsed->host;
    port = parsed->port;
  }
  handshake_requested = p_handshake;
  // Read by UpdateConnecting against the runner's clock. The blocking loop below keeps its own
  // start_us and must not be measured from this field.
  connect_start_us = host::GetTimeMicroseconds();
  if (IsWebSocketKind(kind)) {
    StartWebSocketClient();
  } else if (const int32_t result = Connect(p_host, p_port); result != 0) {
    NetLog().OutputError("Socket ConnectWrap failed error:%d\n", result);
    // Positive error codes become -1, so callers can take a negative result as failure in each
    // case.
    return result > 0 ? -1 : result;
  }
  if (NetSystem::State().async_connect) {
    NetLog().Output("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                    p_handshake ? 1 : 0, id);
    return 0;
  }
  const int64_t start_us = platform::NowMicroseconds();
  if (IsWebSocketKind(kind)) {
    NetLog().Output("Socket(%d): Waiting for synchronous connection to %s to complete...\n", id, p_host);
    WebSocketState state = WebSocketState::Connecting;
    while (state == WebSocketState::Connecting && !PastTimeout(start_us, platform::NowMicroseconds())) {
      state = websocket->WaitForOpen(kOpenWaitMs);
      PollServers();
    }
    // Cleared whether the open worked or not. Left set, it would make UpdateConnecting post a
    // result event for a connect whose outcome this call already returned.
    websocket_connect_pending = false;
    // Covers a reported failure and also a state still at Connecting when the time ran out.
    if (state != WebSocketState::Open) {
      DestroyWebSocketClient();
      return -1;
    }
  }
  if (p_handshake) {
    handshake_step = HandshakeStep::NotStarted;
    // This first call only stamps the start time and moves to AwaitGreeting, returning 1, so the
    // loop below does the actual reading. Each call here must pass the monotonic clock, because
    // the step timeouts subtract that stamp.
    int32_t progress = ProcessTSKHandshake(platform::NowMicroseconds());
    while (progress == 1) {
      if (websocket)
        websocket->WaitReadable(kHandshakeWaitMs);
      else
        WaitReadable(kHandshakeWaitMs);
      PollServers();
      progress = ProcessTSKHandshake(platform::NowMicroseconds());
    }
    if (progress == 0) {
      DestroyWebSocketClient();
      handshake_pending = false;
      Close();
      return -1;
    }
  }
  NetLog().Output("Socket(%d): Synchronous connection completed\n", id);
  return 0;
}

// Returns 2 when exactly p_size bytes were read, 1 when they are not there yet and 0 when they
// cannot come. On a plain stream nothing is consumed until the whole amount is waiting, so the
// caller can simply ask again.
int32_t vvSocket::ReadExact(void* r_buffer, uint32_t p_size) {
  if (websocket) {
    const uint8_t* message = nullptr;
    size_t size = 0;
    bool text = false;
    if (!websocket->Receive(&message, &size, &text)) return websocket->IsClosed() ? 0 : 1;
    // A handshake step must fill one WebSocket message exactly. Messages are not joined or split,
    // so a different size is a failure.
    if (size != p_size) return 0;
    std::memcpy(r_buffer, message, p_size);
    return 2;
  }
  // The amount is tested before the closed state, so a peer that sent its last bytes and then
  // closed still has them read.
  if (BytesAvailable() < int32_t(p_size)) return PeerHasClosed(handle) ? 0 : 1;
  return Receive(r_buffer, p_size) == int64_t(p_size) ? 2 : 0;
}

// Advances the handshake by at most one step and never waits. Returns 0 for failed, 1 for still
// running and 2 for done. Finishing leaves the step at AwaitReply, so the caller must stop calling
// after 0 or 2, and must set NotStarted before a new run.
int32_t vvSocket::ProcessTSKHandshake(int64_t p_now_us) {
  switch (handshake_step) {
    case HandshakeStep::NotStarted:
      handshake_start_us = p_now_us;
      if (!handshake_requested) {
        NetLog().Output("ProcessTSKHandshake shouldn't happen %d\n", id);
        return 2;
      }
      NetLog().Output("Starting TSK handshake for socket(%d) at t=%lld\n", id,
                      static_cast<long long>(p_now_us));
      handshake_step = HandshakeStep::AwaitGreeting;
      return 1;
    case HandshakeStep::AwaitGreeting: {
      uint8_t greeting[kHandshakeGreetingSize];
      const int32_t read = ReadExact(greeting, sizeof(greeting));
      if (read == 1) {
        if (!PastTimeout(handshake_start_us, p_now_us)) return 1;
        NetLog().Output("Socket(%d): Handshake step 1 timed out (start=%lld, now=%lld).\n", id,
                        static_cast<long long>(handshake_start_us), static_cast<long long>(p_now_us));
        return 0;
      }
      if (read == 0 || std::memcmp(greeting, kHandshakeGreeting, sizeof(greeting)) != 0) {
        NetLog().OutputError("Socket(%d): Handshake step 1 failed (format mismatch).\n", id);
        return 0;
      }
      uint8_t answer[kHandshakeAnswerSize];
      WriteHandshakeAnswer(answer);
      if (websocket)
        (void)websocket->Send(answer, sizeof(answer), false);
      else
        (void)SendBytes(answer, sizeof(answer));
      NetLog().Output("Socket(%d): Handshake step 1 completed.\n", id);
      // Restarting the clock gives the reply its own full timeout instead of what the greeting
      // left over.
      handshake_start_us = p_now_us;
      handshake_step = HandshakeStep::AwaitReply;
      return 1;
    }
    case HandshakeStep::AwaitReply: {
      uint8_t reply[kHandshakeReplySize];
      const int32_t read = ReadExact(reply, sizeof(reply));
      if (read == 1) {
        if (!PastTimeout(handshake_start_us, p_now_us)) return 1;
        NetLog().Output("Socket(%d): Handshake step 2 timed out (start=%lld, now=%lld).\n", id,
                        static_cast<long long>(handshake_start_us), static_cast<long long>(p_now_us));
        return 0;
      }
      if (read == 2 && ReadWordLE(reply) == kHandshakeReplyWord1 &&
          ReadWordLE(reply + 4) == kHandshakeReplyWord2 && ReadWordLE(reply + 8) == kHandshakeReplySize) {
        NetLog().Output("ProcessTSKHandshakeData2 returning true %d\n", id);
        NetLog().Output("Socket(%d): Handshake completed.\n", id);
        return 2;
      }
      if (read == 2)
        NetLog().OutputError("ProcessTSKHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n",
                             int32_t(ReadWordLE(reply)), int32_t(ReadWordLE(reply + 4)),
                             int32_t(ReadWordLE(reply + 8)));
      NetLog().OutputError("Socket(%d): Handshake step 2 failed (format mismatch).\n", id);
      return 0;
    }
  }
  return 1;
}

void vvSocket::UpdateConnecting() {
  const int64_t now = host::GetTimeMicroseconds();
  // Without a handshake, success is reported at once. With one, the event is held back until the
  // handshake ends, so a script is not told of a connection that may yet be refused.
  auto connected = [&] {
    if (handshake_requested) {
      handshake_step = HandshakeStep::NotStarted;
      (void)ProcessTSKHandshake(now);
      handshake_pending = true;
    } else {
      PostConnectResultEvent(id, true);
    }
  };
  // PollConnect gives 0 while pending, 1 once connected and a negative value on failure. Each
  // pending flag is cleared with its outcome, which keeps the result event from repeating next
  // frame.
  if (connect_pending) {
    const int32_t result = PollConnect();
    if (result == 0 && PastTimeout(connect_start_us, now)) {
      NetLog().Output("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", id,
                      static_cast<long long>(connect_start_us), static_cast<long long>(now));
    }
    if (result < 0 || (result == 0 && PastTimeout(connect_start_us, now))) {
      connect_pending = false;
      Close();
      PostConnectResultEvent(id, false);
    } else if (result == 1) {
      connect_pending = false;
      connected();
    }
  }
  if (websocket_connect_pending && websocket) {
    const WebSocketState state = websocket->PollState();
    if (state == WebSocketState::Connecting && PastTimeout(connect_start_us, now)) {
      NetLog().Output("Socket(%d): WebSocket connection timed out (start=%lld, now=%lld)\n", id,
                      static_cast<long long>(connect_start_us), static_cast<long long>(now));
    }
    if (state == WebSocketState::Failed ||
        (state == WebSocketState::Connecting && PastTimeout(connect_start_us, now))) {
      DestroyWebSocketClient();
      websocket_connect_pending = false;
      PostConnectResultEvent(id, false);
    } else if (state == WebSocketState::Open) {
      websocket_connect_pending = false;
      connected();
    }
  }
  // Tested last on purpose: a connect that completed above has just set this flag, so its greeting
  // can be read in the same frame.
  if (handshake_pending) {
    const int32_t progress = ProcessTSKHandshake(now);
    if (progress == 0) {
      // Serves both transports; for a plain TCP socket there is no client and this does nothing.
      DestroyWebSocketClient();
      Close();
      handshake_pending = false;
      PostConnectResultEvent(id, false);
    } else if (progress == 2) {
      handshake_pending = false;
      PostConnectResultEvent(id, true);
    }
  }
}

// Needs url to be filled, as ConnectWrap does before calling, since it is dereferenced here.
void vvSocket::StartWebSocketClient() {
  websocket = std::make_unique<WebSocketClient>(id, *url, subprotocol);
  websocket_connect_pending = true;
}

// Leaves websocket_connect_pending alone; callers clear it where it may still be set.
void vvSocket::DestroyWebSocketClient() {
  websocket.reset();
}

}  // namespace net
