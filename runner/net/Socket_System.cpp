// vvSocket's system half: the POSIX calls behind creating, connecting, binding, listening,
// accepting, reading, sending, broadcasting and the socket options.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runner/host/Host.h"
#include "runner/net/Net_State.h"
#include "runner/net/Socket_Class.h"
#include "runner/net/WebSocket_Client.h"
#include "runner/platform/Platform.h"

namespace net {

namespace {

constexpr int kMillisecondsPerSecond = 1000;
constexpr int kSenderTextSize = 256;

int LastError() {
  return errno;
}

bool SetOption(int p_handle, int p_level, int p_name, const void* p_value, socklen_t p_size) {
  return setsockopt(p_handle, p_level, p_name, p_value, p_size) == 0;
}

bool SetIntOption(int p_handle, int p_level, int p_name, int p_value) {
  return SetOption(p_handle, p_level, p_name, &p_value, sizeof(p_value));
}

timeval ToTimeval(int32_t p_ms) {
  timeval time{};
  time.tv_sec = p_ms / kMillisecondsPerSecond;
  time.tv_usec = (p_ms % kMillisecondsPerSecond) * kMicrosecondsPerMillisecond;
  return time;
}

// The address p_host names at p_port: a numeric text at once, other names through the name
// service.
std::optional<SocketAddress> DestinationAddress(const char* p_host, int32_t p_port) {
  if (std::optional<SocketAddress> numeric = NumericAddress(p_host, uint16_t(p_port))) return numeric;
  return ResolveAddress(p_host, uint16_t(p_port));
}

// FF02::1, the IPv6 all-nodes group, on interface p_interface.
sockaddr_in6 AllNodes(uint32_t p_interface, uint16_t p_port) {
  sockaddr_in6 group{};
  group.sin6_family = AF_INET6;
  group.sin6_port = htons(p_port);
  group.sin6_addr.s6_addr[0] = 0xFF;
  group.sin6_addr.s6_addr[1] = 0x02;
  group.sin6_addr.s6_addr[15] = 0x01;
  group.sin6_scope_id = p_interface;
  return group;
}

}  // namespace

vvSocket::vvSocket(int32_t p_kind) : kind(p_kind) {
  ResetLastResolveResult();
}

vvSocket::vvSocket(int p_handle, int32_t p_kind, bool p_small_receive) : handle(p_handle), kind(p_kind) {
  if (p_small_receive) SetReceiveBuffer(kAcceptedReceiveBytes);
}

vvSocket::~vvSocket() {
  websocket.reset();
  Close();
}

void vvSocket::SetReceiveBuffer(int32_t p_size) {
  receive_buffer.assign(size_t(p_size), 0);
}

bool vvSocket::SetNonBlocking(bool p_on) {
  const int flags = fcntl(handle, F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(handle, F_SETFL, p_on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

int32_t vvSocket::CreateSocket() {
  if (handle >= 0) return 0;
  int type = 0;
  if (kind == eSocketType_tcp || IsWebSocketKind(kind))
    type = SOCK_STREAM;
  else if (kind == eSocketType_udp)
    type = SOCK_DGRAM;
  else
    return -1;
  handle = socket(AF_INET6, type | SOCK_CLOEXEC, 0);
  if (handle < 0) {
    NetLog().OutputError("Error: Can't create socket\n");
    return -1;
  }
  if (type == SOCK_STREAM) {
    if (!SetIntOption(handle, IPPROTO_TCP, TCP_NODELAY, 1)) {
      NetLog().OutputError("Error (0x%8x): Could not set socket option\n", unsigned(LastError()));
      return LastError();
    }
    const linger linger_option{debugger_link ? 1 : 0, 0};
    if (!SetOption(handle, SOL_SOCKET, SO_LINGER, &linger_option, sizeof(linger_option))) {
      NetLog().OutputError("Error (0x%08x): Could not set socket option\n", unsigned(LastError()));
      return LastError();
    }
  }
  if (!SetIntOption(handle, IPPROTO_IPV6, IPV6_V6ONLY, 0)) {
    NetLog().OutputError("Error attempting to set IPV6_V6ONLY\n");
    return LastError();
  }
  if (!SetNonBlocking(true)) NetLog().OutputError("Error: Can't put socket into ASYNC mode\n");
  return SetTimeouts(receive_timeout_ms, send_timeout_ms);
}

int32_t vvSocket::Connect(const char* p_host, int32_t p_port) {
  std::optional<SocketAddress> address = ResolveAddress(p_host, uint16_t(p_port));
  if (!address) return -1;
  address_text = AddressText(*address);
  port = p_port;
  if (handle < 0 && CreateSocket() != 0) return -1;
  (void)SetIntOption(handle, IPPROTO_TCP, TCP_NODELAY, 1);
  const linger abortive{1, 0};
  if (!SetOption(handle, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive)))
    NetLog().OutputError("Error (0x%08x): Could not set socket option\n", unsigned(LastError()));
  (void)SetIntOption(handle, IPPROTO_IPV6, IPV6_V6ONLY, 0);
  if (!SetNonBlocking(true)) NetLog().OutputError("ioctlsocket failed with error: %ld\n", long(LastError()));
  if (connect(handle, reinterpret_cast<const sockaddr*>(address->storage), address->length) != 0 &&
      errno != EINPROGRESS) {
    const int error = LastError();
    NetLog().OutputError("Socket(%d): Connection to %s failed (%u)\n", id, p_host, unsigned(error));
    Close();
    return error;
  }
  NetState& state = NetSystem::State();
  if (state.async_connect) {
    connect_pending = true;
    connect_start_us = host::GetTimeMicroseconds();
    return 0;
  }
  pollfd polled{handle, POLLOUT, 0};
  const int ready = poll(&polled, 1, state.connect_timeout_ms < 0 ? 0 : state.connect_timeout_ms);
  if (ready > 0) {
    int error = 0;
    socklen_t size = sizeof(error);
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
      NetLog().OutputError("Socket(%d): Connection to %s failed (unknown error)\n", id, p_host);
    } else if (error != 0) {
      NetLog().OutputError("Socket(%d): Connection to %s failed (%u)\n", id, p_host, unsigned(error));
    } else {
      (void)SetNonBlocking(false);
      return 0;
    }
  } else {
    NetLog().OutputError("Socket(%d): Connection to %s failed (timeout)\n", id, p_host);
  }
  Close();
  return -1;
}

int32_t vvSocket::PollConnect() {
  pollfd polled{handle, POLLOUT, 0};
  if (handle < 0 || poll(&polled, 1, 0) <= 0) return handle < 0 ? -1 : 0;
  int error = 0;
  socklen_t size = sizeof(error);
  if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
    NetLog().OutputError("Socket(%d): Connection failed (unknown error)\n", id);
    return -1;
  }
  if (error == 0) return 1;
  NetLog().OutputError("Socket(%d): Connection failed (%u)\n", id, unsigned(error));
  return -1;
}

int32_t vvSocket::Bind(const SocketAddress& p_address) {
  const auto* address = reinterpret_cast<const sockaddr*>(p_address.storage);
  if (bind(handle, address, p_address.length) == 0) return 0;
  NetLog().OutputError("Error (0x%8x): Can't bind port\n", unsigned(LastError()));
  NetLog().Output("Setting SO_REUSEADDR and retrying...");
  (void)SetIntOption(handle, SOL_SOCKET, SO_REUSEADDR, 1);
  if (bind(handle, address, p_address.length) == 0) return 0;
  NetLog().OutputError("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", unsigned(LastError()));
  return -1;
}

int32_t vvSocket::Listen(int p_backlog) {
  if (listen(handle, p_backlog) == 0) return 0;
  NetLog().OutputError("Error: Can't listen to socket\n");
  return -1;
}

int vvSocket::Accept() {
  socklen_t size = sizeof(peer.storage);
  const int accepted =
      accept4(handle, reinterpret_cast<sockaddr*>(peer.storage), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
  peer.length = accepted >= 0 ? uint32_t(size) : 0;
  if (accepted < 0) LogSocketError(LastError());
  return accepted;
}

void vvSocket::Close() {
  if (handle < 0) return;
  close(handle);
  handle = -1;
}

int32_t vvSocket::BytesAvailable() const {
  int count = 0;
  if (handle < 0 || ioctl(handle, FIONREAD, &count) != 0) return 0;
  return count;
}

int64_t vvSocket::Receive(void* r_buffer, size_t p_size) {
  return recv(handle, r_buffer, p_size, 0);
}

int64_t vvSocket::ReceiveFrom(void* r_buffer, size_t p_size, std::string* out_sender, int32_t* out_port) {
  sockaddr_storage sender{};
  socklen_t size = sizeof(sender);
  const ssize_t got = recvfrom(handle, r_buffer, p_size, 0, reinterpret_cast<sockaddr*>(&sender), &size);
  if (got < 0) return got;
  char text[kSenderTextSize];
  (void)AddressToText(&sender, text, sizeof(text));
  if (out_sender) *out_sender = text;
  if (out_port) *out_port = AddressPort(&sender);
  return got;
}

int64_t vvSocket::SendBytes(const void* p_data, size_t p_size) {
  if (handle < 0) return -1;
  return send(handle, p_data, p_size, MSG_NOSIGNAL);
}

int32_t vvSocket::SendTo(const char* p_host, int32_t p_port, const void* p_data, size_t p_size) {
  std::optional<SocketAddress> address = DestinationAddress(p_host, p_port);
  if (!address) return -1;
  const ssize_t sent = sendto(handle, p_data, p_size, MSG_NOSIGNAL,
                              reinterpret_cast<const sockaddr*>(address->storage), address->length);
  if (sent < 0) {
    LogSocketError(LastError());
    return -2;
  }
  return size_t(sent) < p_size ? -3 : 0;
}

int32_t vvSocket::SendBroadcast(int32_t p_port, const void* p_data, size_t p_size,
                                const std::set<uint32_t>& p_interfaces) {
  int32_t result = 0;
  if (!broadcast_set) {
    if (SetIntOption(handle, SOL_SOCKET, SO_BROADCAST, 1)) {
      broadcast_set = true;
    } else {
      NetLog().OutputError("Error setting SO_BROADCAST option (%u)\n", unsigned(LastError()));
      result = -1;
    }
  }
  if (broadcast_set) {
    std::optional<SocketAddress> everyone = NumericAddress("255.255.255.255", uint16_t(p_port));
    const ssize_t sent = sendto(handle, p_data, p_size, MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(everyone->storage), everyone->length);
    if (sent < 0) {
      NetLog().OutputError("Error sending broadcast message to 255.255.255.255:%d (%u)\n", p_port,
                           unsigned(LastError()));
      result = -2;
    } else if (size_t(sent) < p_size) {
      result = -3;
    }
  }
  if (!multicast) return result;
  for (uint32_t index : p_interfaces) {
    const sockaddr_in6 group = AllNodes(index, uint16_t(p_port));
    if (sendto(handle, p_data, p_size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&group),
               sizeof(group)) < 0) {
      NetLog().OutputError("Failed to send multicast message to [FF02::1%%%u]:%d: (%u)\n", index, p_port,
                           unsigned(LastError()));
      result = -2;
    }
  }
  return result;
}

int32_t vvSocket::SetTimeouts(int32_t p_receive_ms, int32_t p_send_ms) {
  receive_timeout_ms = p_receive_ms;
  send_timeout_ms = p_send_ms;
  if (handle < 0) return 0;
  const timeval receive_time = ToTimeval(p_receive_ms < 0 ? 0 : p_receive_ms);
  const timeval send_time = ToTimeval(p_send_ms < 0 ? 0 : p_send_ms);
  if (!SetOption(handle, SOL_SOCKET, SO_RCVTIMEO, &receive_time, sizeof(receive_time))) return LastError();
  if (!SetOption(handle, SOL_SOCKET, SO_SNDTIMEO, &send_time, sizeof(send_time))) return LastError();
  return 0;
}

int32_t vvSocket::SetAbortiveClose() {
  const linger abortive{1, 0};
  if (handle >= 0 && SetOption(handle, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive))) return 0;
  NetLog().OutputError("Error (0x%08x): Could not set socket option\n", unsigned(LastError()));
  return handle < 0 ? -1 : LastError();
}

void vvSocket::SetMulticast(bool p_on, const std::set<uint32_t>& p_interfaces) {
  multicast = p_on;
  if (kind != eSocketType_udp) return;
  UpdateMulticastGroups(p_on ? p_interfaces : std::set<uint32_t>{});
}

void vvSocket::UpdateMulticastGroups(const std::set<uint32_t>& p_wanted) {
  if (handle < 0) return;
  for (auto joined = joined_groups.begin(); joined != joined_groups.end();) {
    if (p_wanted.contains(*joined)) {
      ++joined;
      continue;
    }
    ipv6_mreq request{AllNodes(*joined, 0).sin6_addr, *joined};
    if (!SetOption(handle, IPPROTO_IPV6, IPV6_LEAVE_GROUP, &request, sizeof(request)))
      NetLog().OutputError("[Socket %d] Failed to leave multicast group FF02::1%%%u (error code %u)\n", id,
                           *joined, unsigned(LastError()));
    joined = joined_groups.erase(joined);
  }
  for (uint32_t index : p_wanted) {
    if (joined_groups.contains(index)) continue;
    ipv6_mreq request{AllNodes(index, 0).sin6_addr, index};
    if (SetOption(handle, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof(request)))
      joined_groups.insert(index);
    else
      NetLog().OutputError("[Socket %d] Failed to join multicast group FF02::1%%%u (error code %u)\n", id,
                           index, unsigned(LastError()));
  }
}

void vvSocket::UpdatePeerName() {
  sockaddr_storage address{};
  socklen_t size = sizeof(address);
  if (handle < 0 || getpeername(handle, reinterpret_cast<sockaddr*>(&address), &size) != 0) return;
  // The same text every other event gives: an IPv4 peer's dotted address, not its mapped form.
  char text[kSenderTextSize];
  if (AddressToText(&address, text, sizeof(text))) address_text = text;
  other_port = AddressPort(&address);
}

void vvSocket::WaitReadable(int32_t p_ms) const {
  if (handle < 0) return;
  pollfd polled{handle, POLLIN, 0};
  (void)poll(&polled, 1, p_ms);
}

}  // namespace net
