// The NetworkManager: the local link's connection, its ping, and the messages it reads.
#include "runner/net/Local_Link.h"

#include <cstring>

#include "runner/host/Host.h"
#include "runner/net/Net_State.h"
#include "runner/net/Packet_Frame.h"
#include "runner/net/Socket_Registry.h"

namespace net {

namespace {

// Keeps one client connection going and turns its byte stream into whole messages. Process drives
// it: an attempt or a ping when the interval has passed, then the check of a pending connect, then
// ReadMessages, which hands whole messages to HandleLinkMessage. A null m_socket means no link; a
// failed connect or ping leaves it null, so a later attempt starts afresh.
constexpr size_t kCountBytes = 4;

}  // namespace

void NetworkManager::Connect() {
  if (m_socket) return;
  auto socket = std::make_unique<vvSocket>(eSocketType_tcp);
  socket->SetReceiveBuffer(kLinkReadBytes);
  StartSocketLayer();
  (void)socket->CreateSocket();
  NetLog().Output("Connecting to %s:%i...\n", m_host.c_str(), m_port);
  bool& async = Net().async_connect;
  const bool saved = async;
  // The setting is shared with the script connects, so it is forced on for this call alone and put
  // back whether or not the connect succeeds.
  async = true;
  const int32_t result = socket->Connect(m_host.c_str(), m_port);
  async = saved;
  if (result != 0) {
    NetLog().OutputError("Error connecting socket to %s:%i. Error code: %i, errno: %i!\n", m_host.c_str(),
                         m_port, result, errno);
    return;
  }
  // Part of a message left from the last connection would otherwise be read as the new one's
  // count.
  m_pending.clear();
  m_socket = std::move(socket);
}

int64_t NetworkManager::Send(const std::string& p_text) {
  if (!Connected()) return -1;
  // The ping's 16 characters go out as 20 bytes, starting 10 00 00 00.
  std::string message(kCountBytes, '\0');
  WriteWordLE(reinterpret_cast<uint8_t*>(message.data()), uint32_t(p_text.size()));
  message += p_text;
  const int64_t sent = m_socket->SendBytes(message.data(), message.size());
  if (sent < 0) NetLog().OutputError("Error sending packet. Error code: %i!\n", int(sent));
  return sent;
}

void NetworkManager::Process() {
  const int64_t now = host::GetTimeMicroseconds();
  if (now - m_last_attempt_us >= kLinkAttemptIntervalUs) {
    m_last_attempt_us = now;
    Connect();
    if (!m_socket) return;
    if (Connected() && Send(kLinkPing) < 0) return m_socket.reset();
  }
  if (!m_socket) return;
  if (m_socket->connect_pending) {
    // The connect goes on in the background; the first ping follows it as soon as it is done.
    const int32_t state = m_socket->PollConnect();
    if (state < 0) return m_socket.reset();
    if (state == 0) return;
    m_socket->connect_pending = false;
    if (Send(kLinkPing) < 0) return m_socket.reset();
  }
  ReadMessages();
}

void NetworkManager::ReadMessages() {
  if (m_socket->BytesAvailable() <= 0) return;
  std::vector<uint8_t>& buffer = m_socket->receive_buffer;
  for (;;) {
    const int64_t got = m_socket->Receive(buffer.data(), buffer.size());
    if (got <= 0) break;
    NetLog().Output("NetworkManager::Process, read %i bytes.\n", int(got));
    m_pending.append(reinterpret_cast<const char*>(buffer.data()), size_t(got));
    while (m_pending.size() >= kCountBytes) {
      const uint32_t count = ReadWordLE(reinterpret_cast<const uint8_t*>(m_pending.data()));
      if (count > uint64_t(kMaxMessageBytes)) {
        NetLog().Output(
            "NetworkManager::Process, a message of %u bytes is over the limit - closing the link\n", count);
        m_socket.reset();
        return;
      }
      // The loop condition keeps this subtraction from wrapping. With 10 bytes pending and a count
      // of 16, 6 is less than 16 and the bytes stay.
      if (m_pending.size() - kCountBytes < count) break;  // the rest comes in a later read
      const std::string message = m_pending.substr(kCountBytes, count);
      m_pending.erase(0, kCountBytes + count);
      NetLog().Output("NetworkManager::Process, processing message of %i bytes: %s.\n", int(count),
                      message.c_str());
      HandleLinkMessage(message);
      // buffer refers into the socket, so the loop must end once that is gone.
      if (!m_socket) return;
    }
  }
}

}  // namespace net
