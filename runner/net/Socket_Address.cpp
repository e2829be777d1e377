// Name resolution, address texts, the system error texts and the interface watch.
#include "runner/net/Socket_Address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runner/net/Net_State.h"
#include "runner/platform/Platform.h"

namespace net {

namespace {

// One row of the table that SocketErrorText scans: an errno value and its complete log line,
// newline included. The texts are string literals, so a pointer to one stays valid for the life of
// the process.
struct ErrorText {
  int error;
  const char* text;
};

// The log texts of LogSocketError, by the system error they stand for.
constexpr ErrorText kErrorTexts[] = {
    {EINTR, "Error (WSAEINTR): interrupted system call\n"},
    {EBADF, "Error (WSAEBADF): bad file number\n"},
    {EACCES, "Error (WSAEACCES): permission denied\n"},
    {EFAULT, "Error (WSAEFAULT): bad address\n"},
    {EINVAL, "Error (WSAEINVAL): invalid argument\n"},
    {EMFILE, "Error (WSAEMFILE): too many open files\n"},
    {EWOULDBLOCK, "Error (WSAEWOULDBLOCK): operation would block\n"},
    {EINPROGRESS, "Error (WSAEINPROGRESS): operation now in progress\n"},
    {EALREADY, "Error (WSAEALREADY): operation already in progress\n"},
    {ENOTSOCK, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
    {EDESTADDRREQ, "Error (WSAEDESTADDRREQ): destination address required\n"},
    {EMSGSIZE, "Error (WSAEMSGSIZE): message too long\n"},
    {EPROTOTYPE, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
    {ENOPROTOOPT, "Error (WSAENOPROTOOPT): bad protocol option / protocol not available\n"},
    {EPROTONOSUPPORT, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
    {EOPNOTSUPP, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
    {ETIMEDOUT, "Error (WSAETIMEDOUT): Connection timed out.\n"},
    {ECONNREFUSED, "Error (WSAECONNREFUSED): Connection refused.\n"},
};

// The range fe80::/10 fixes ten bits: the whole first byte and the top two bits of the second. A
// second byte of 0xBF passes (0xBF & 0xC0 is 0x80), while 0xC0 does not.
bool IsLinkLocal(const in6_addr& p_address) {
  return p_address.s6_addr[0] == 0xFE && (p_address.s6_addr[1] & 0xC0) == 0x80;
}

SocketAddress FromIn6(const sockaddr_in6& p_address) {
  SocketAddress address;
  std::memcpy(address.storage, &p_address, sizeof(p_address));
  address.length = sizeof(sockaddr_in6);
  return address;
}

// The mapped IPv6 form of an IPv4 address.
sockaddr_in6 MappedFromIn4(const sockaddr_in& p_address) {
  // Zero-initialising supplies the ten leading zero bytes of the mapped prefix. The port is copied
  // unswapped, because both structures hold it in network order.
  sockaddr_in6 mapped{};
  mapped.sin6_family = AF_INET6;
  mapped.sin6_port = p_address.sin_port;
  mapped.sin6_addr.s6_addr[10] = 0xFF;
  mapped.sin6_addr.s6_addr[11] = 0xFF;
  std::memcpy(&mapped.sin6_addr.s6_addr[12], &p_address.sin_addr, 4);
  return mapped;
}

}  // namespace

std::optional<SocketAddress> ResolveAddress(const char* p_host, uint16_t p_port) {
  if (!p_host) return std::nullopt;
  // A numeric text needs no name lookup, and it makes the local host come out as a mapped IPv4
  // address.
  const char* host = std::strcmp(p_host, "localhost") == 0 ? "127.0.0.1" : p_host;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = AI_ALL | AI_ADDRCONFIG;
  addrinfo* answers = nullptr;
  int result = getaddrinfo(host, nullptr, &hints, &answers);
  // A machine whose only interface is the loopback has no configured address to speak of: the
  // numeric and local names still resolve without the filter.
  if (result == EAI_NONAME || result == EAI_ADDRFAMILY || result == EAI_NODATA) {
    // Only AI_ADDRCONFIG is dropped for the second try, and its result replaces the first one.
    hints.ai_flags = AI_ALL;
    result = getaddrinfo(host, nullptr, &hints, &answers);
  }
  // Stored before the failure return, so that LastResolveResult reports failures too; a success
  // stores 0. A null host returns earlier and leaves the previous value in place.
  NetSystem::State().last_resolve_result = result;
  if (result != 0) return std::nullopt;
  std::optional<sockaddr_in6> mapped, native;
  // Each match overwrites the one before it, so the last answer of each family remains. The
  // answers are copied by value, which lets the list be freed before the choice is made.
  for (const addrinfo* answer = answers; answer; answer = answer->ai_next) {
    if (answer->ai_family == AF_INET && answer->ai_addrlen >= sizeof(sockaddr_in))
      mapped = MappedFromIn4(*reinterpret_cast<const sockaddr_in*>(answer->ai_addr));
    else if (answer->ai_family == AF_INET6 && answer->ai_addrlen >= sizeof(sockaddr_in6))
      native = *reinterpret_cast<const sockaddr_in6*>(answer->ai_addr);
  }
  freeaddrinfo(answers);
  std::optional<sockaddr_in6> chosen = mapped ? mapped : native;
  if (!chosen) return std::nullopt;
  // The lookup was given no service name, so the port has to be filled in here. A native IPv6
  // answer keeps the scope id the resolver gave it, which a link-local address needs.
  chosen->sin6_port = htons(p_port);
  if (mapped) {
    chosen->sin6_flowinfo = 0;
    chosen->sin6_scope_id = 0;
  }
  return FromIn6(*chosen);
}

int32_t LastResolveResult() {
  return NetSystem::State().last_resolve_result;
}

void ResetLastResolveResult() {
  NetSystem::State().last_resolve_result = 0;
}

// Runs a full resolution, so it also replaces the value LastResolveResult gives.
std::optional<std::string> ResolveAddressText(const char* p_host) {
  std::optional<SocketAddress> address = ResolveAddress(p_host);
  if (!address) return std::nullopt;
  return AddressText(*address);
}

bool AddressToText(const void* p_address, char* out_text, size_t p_size) {
  // The terminator written next needs at least one byte of room.
  if (p_size == 0) return false;
  out_text[0] = '\0';
  sa_family_t family = 0;
  // The family is copied out first because it decides which sockaddr type the bytes may be read
  // as.
  std::memcpy(&family, p_address, sizeof(family));
  if (family == AF_INET) {
    const auto* in4 = static_cast<const sockaddr_in*>(p_address);
    return inet_ntop(AF_INET, &in4->sin_addr, out_text, socklen_t(p_size)) != nullptr;
  }
  if (family != AF_INET6) return false;
  const auto* in6 = static_cast<const sockaddr_in6*>(p_address);
  if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr))
    return inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], out_text, socklen_t(p_size)) != nullptr;
  if (!inet_ntop(AF_INET6, &in6->sin6_addr, out_text, socklen_t(p_size))) return false;
  if (IsLinkLocal(in6->sin6_addr)) {
    const size_t used = std::strlen(out_text);
    const int written = std::snprintf(out_text + used, p_size - used, "%%%u", unsigned(in6->sin6_scope_id));
    // snprintf returns the length it wanted, without the NUL, so equality already means a cut
    // text: with 3 bytes left, "%12" returns 3 but only "%1" fits.
    if (written < 0 || size_t(written) >= p_size - used) return false;
  }
  return true;
}

std::string AddressText(const SocketAddress& p_address) {
  // INET6_ADDRSTRLEN covers the longest address with its NUL; the 16 extra bytes hold the scope
  // suffix, at most 11 characters ("%" and ten digits). An unknown family yields an empty string.
  char text[INET6_ADDRSTRLEN + 16];
  (void)AddressToText(p_address.storage, text, sizeof(text));
  return text;
}

uint16_t AddressPort(const void* p_address) {
  sa_family_t family = 0;
  std::memcpy(&family, p_address, sizeof(family));
  if (family == AF_INET) return ntohs(static_cast<const sockaddr_in*>(p_address)->sin_port);
  if (family == AF_INET6) return ntohs(static_cast<const sockaddr_in6*>(p_address)->sin6_port);
  return 0;
}

SocketAddress AnyAddress(uint16_t p_port) {
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_port = htons(p_port);
  any.sin6_addr = in6addr_any;
  return FromIn6(any);
}

// IPv4 is tried first, and p_scope then has no effect. inet_pton does not accept a "%scope"
// suffix, so the scope of a link-local address must come as the number.
std::optional<SocketAddress> NumericAddress(const char* p_text, uint16_t p_port, uint32_t p_scope) {
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_port = htons(p_port);
  address.sin6_scope_id = p_scope;
  sockaddr_in in4{};
  if (inet_pton(AF_INET, p_text, &in4.sin_addr) == 1) {
    in4.sin_family = AF_INET;
    in4.sin_port = htons(p_port);
    return FromIn6(MappedFromIn4(in4));
  }
  if (inet_pton(AF_INET6, p_text, &address.sin6_addr) != 1) return std::nullopt;
  return FromIn6(address);
}

const char* SocketErrorText(int p_error) {
  for (const ErrorText& entry : kErrorTexts)
    if (entry.error == p_error) return entry.text;
  return nullptr;
}

void LogSocketError(int p_error) {
  if (const char* text = SocketErrorText(p_error)) platform::DebugConsole().Output("%s", text);
}

// --- The interface watch ---------------------------------------------------------------------------

InterfaceWatch::InterfaceWatch() {
  // Non-blocking mode lets DrainNotices stop once nothing is pending instead of stalling the main
  // thread.
  m_watch = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (m_watch < 0) {
    platform::DebugConsole().OutputError("Unable to register for network interface change events (%u)\n",
                                         unsigned(errno));
    return;
  }
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  // Subscribes to link changes and IPv6 address changes, the two that can alter the link-local
  // set.
  local.nl_groups = RTMGRP_IPV6_IFADDR | RTMGRP_LINK;
  if (bind(m_watch, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
    platform::DebugConsole().OutputError("Unable to register for network interface change events (%u)\n",
                                         unsigned(errno));
    // errno is reported before this call, which could overwrite it. With m_watch at -1 the
    // draining and the destructor skip the socket; the set is then rebuilt once at the start and
    // after MarkChanged.
    close(m_watch);
    m_watch = -1;
  }
}

InterfaceWatch::~InterfaceWatch() {
  if (m_watch >= 0) close(m_watch);
}

// The notices are not parsed: one of any content sets the flag, and Refresh reads the whole
// interface list anew.
void InterfaceWatch::DrainNotices() {
  if (m_watch < 0) return;
  char notice[4096];
  while (recv(m_watch, notice, sizeof(notice), 0) > 0) m_changed = true;
}

bool InterfaceWatch::Refresh() {
  DrainNotices();
  if (!m_changed) return false;
  // Cleared before the rebuild. If the list cannot be read, the set stays empty and the caller is
  // still told of a change.
  m_changed = false;
  m_interfaces.clear();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return true;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // getifaddrs may list an interface without an address, so the pointer is tested before its
    // family is read.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET6) continue;
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
    // Scope 0 names no interface. The set keeps one entry for an interface with several link-local
    // addresses.
    if (IsLinkLocal(in6->sin6_addr) && in6->sin6_scope_id != 0) m_interfaces.insert(in6->sin6_scope_id);
  }
  freeifaddrs(list);
  return true;
}

}  // namespace net
