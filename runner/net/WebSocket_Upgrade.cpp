// The WebSocket server's upgrade: an accepted client's HTTP request is read whole (its header
// block up to kMaxHeaderBytes), its Upgrade, Connection and Sec-WebSocket-Key headers checked, and
// the 101 answer sent with the accept value RFC 6455 fixes.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "runner/net/Net_State.h"
#include "runner/net/Packet_Frame.h"
#include "runner/net/Socket_Registry.h"
#include "runner/net/Socket_Server.h"
#include "runner/platform/Platform.h"

namespace net {

namespace {

// The end of the request's header block (after its blank line), or npos while it is incomplete.
size_t RequestHeaderEnd(std::string_view p_request) {
  const size_t crlf = p_request.find("\r\n\r\n");
  const size_t lf = p_request.find("\n\n");
  if (crlf != std::string_view::npos && (lf == std::string_view::npos || crlf + 2 <= lf)) return crlf + 4;
  return lf == std::string_view::npos ? lf : lf + 2;
}

struct UpgradeHeaders {
  bool upgrade = false;
  bool connection = false;
  bool have_key = false;
  std::string key;
  const char* failure = nullptr;
};

// Reads the header lines: a line ends at CR, LF or both; the first colon ends the name and the
// value starts two characters after it; names compare exactly.
UpgradeHeaders ReadHeaders(std::string_view p_block) {
  UpgradeHeaders headers;
  size_t at = 0;
  while (at < p_block.size() && !headers.failure) {
    size_t end = p_block.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = p_block.size();
    const std::string_view line = p_block.substr(at, end - at);
    at = end;
    if (at < p_block.size() && p_block[at] == '\r') ++at;
    if (at < p_block.size() && p_block[at] == '\n') ++at;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string_view();
    if (name == "Upgrade") {
      headers.upgrade = value.substr(0, 9) == "websocket";
      if (!headers.upgrade) headers.failure = "'Upgrade' is not 'websocket'";
    } else if (name == "Connection") {
      headers.connection = value.find("Upgrade") != std::string_view::npos;
      if (!headers.connection) headers.failure = "'Connection' does not contain 'Upgrade'";
    } else if (name == "Sec-WebSocket-Key") {
      headers.have_key = true;
      headers.key = std::string(value);
    }
  }
  if (headers.failure) return headers;
  if (!headers.have_key)
    headers.failure = "'Sec-WebSocket-Key' was not sent";
  else if (!headers.connection)
    headers.failure = "'Connection' was not sent";
  else if (!headers.upgrade)
    headers.failure = "'Upgrade' was not sent";
  return headers;
}

void LogRequestBytes(const std::vector<uint8_t>& p_request) {
  std::string text = "Request data:";
  char piece[8];
  for (uint8_t byte : p_request) {
    std::snprintf(piece, sizeof(piece), byte > 31 ? " %c" : " %02x", byte);
    text += piece;
  }
  NetLog().Output("%s\n", text.c_str());
}

}  // namespace

void vvServer::UpgradeWebSocket(vvSocket& p_client, const uint8_t* p_data, uint32_t p_size) {
  std::vector<uint8_t>& request = p_client.upgrade_request;
  request.insert(request.end(), p_data, p_data + p_size);
  auto fail = [&](const char* p_why) {
    NetLog().OutputError("Socket(%d): WS handshake failed (%s).\n", p_client.id, p_why);
    p_client.Refuse(nullptr);
  };
  const size_t checked = std::min<size_t>(request.size(), 3);
  if (std::memcmp(request.data(), "GET", checked) != 0) {
    fail("first packet isn't a HTTP request");
    LogRequestBytes(request);
    return;
  }
  const std::string_view text(reinterpret_cast<const char*>(request.data()), request.size());
  const size_t block_end = RequestHeaderEnd(text);
  if (block_end == std::string_view::npos) {
    if (request.size() > size_t(kMaxHeaderBytes)) fail("request headers over the limit");
    return;  // the rest of the request is still to come
  }
  if (block_end > size_t(kMaxHeaderBytes)) return fail("request headers over the limit");
  const UpgradeHeaders headers = ReadHeaders(text.substr(0, block_end));
  if (headers.failure) return fail(headers.failure);
  const std::string answer =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: " +
      WebSocketAcceptValue(headers.key) + "\r\n\r\n";
  (void)p_client.SendBytes(answer.data(), answer.size());
  NetLog().Output("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", p_client.id);
  const std::vector<uint8_t> following(request.begin() + std::ptrdiff_t(block_end), request.end());
  request.clear();
  request.shrink_to_fit();
  if (m_raw) {
    p_client.server_state = ServerSideState::Connected;
    PostServerConnectionEvent(m_id, p_client.id, p_client.port, p_client.other_port,
                              p_client.address_text.c_str(), true);
  } else {
    p_client.server_state = ServerSideState::AwaitingAnswer;
    (void)p_client.SendWebSocket(kHandshakeGreeting, kHandshakeGreetingSize, false, false);
  }
  if (!following.empty()) p_client.ReadWebSocketFrames(this, following.data(), following.size());
}

}  // namespace net
