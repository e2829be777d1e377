#pragma once
// Addresses of the socket layer: name resolution into one IPv6 socket address (IPv4 peers in the
// mapped form ::ffff:a.b.c.d, so that one dual-stack socket serves both), the numeric texts of
// addresses, the log lines of system errors, and the watch on the network interfaces that keeps
// the set of interfaces with an IPv6 link-local address (the multicast sends of broadcasts).
//
// Invariants: a resolved address is always a sockaddr_in6 (family AF_INET6); the interface set
// is rebuilt only by Refresh, after the watch saw a change (and once at the start).
//
// Threads: main thread; the watch is a netlink socket read without blocking, so no other thread
// is involved.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace net {

// A socket address in storage large enough for any family (a sockaddr_storage's size).
struct SocketAddress {
  alignas(8) unsigned char storage[128] = {};
  uint32_t length = 0;
};

// Resolves p_host ("localhost" is read as 127.0.0.1): of the answers, the last IPv4 one (mapped)
// when there is one, else the last IPv6 one; none when nothing resolves. p_port goes into the
// address. The name service's result code is kept (LastResolveResult).
[[nodiscard]] std::optional<SocketAddress> ResolveAddress(const char* p_host, uint16_t p_port = 0);
[[nodiscard]] int32_t LastResolveResult();
void ResetLastResolveResult();
// The numeric text of a resolved host, or none.
[[nodiscard]] std::optional<std::string> ResolveAddressText(const char* p_host);
// The numeric text of an address: IPv4 dotted, IPv4-mapped IPv6 as its IPv4 part, other IPv6 as
// inet_ntop writes it with "%scope" after a link-local address; empty text and false for another
// family or a buffer too small.
bool AddressToText(const void* p_address, char* out_text, size_t p_size);
[[nodiscard]] std::string AddressText(const SocketAddress& p_address);
// The port of an IPv4 or IPv6 address, 0 for other families.
[[nodiscard]] uint16_t AddressPort(const void* p_address);
// The IPv6 any-address (dual-stack) at p_port.
[[nodiscard]] SocketAddress AnyAddress(uint16_t p_port);
// A mapped IPv4 or a native IPv6 address from its numeric text; none for other texts.
[[nodiscard]] std::optional<SocketAddress> NumericAddress(const char* p_text, uint16_t p_port,
                                                          uint32_t p_scope = 0);

// Logs the text of the system error p_error from the error table; other errors log nothing.
void LogSocketError(int p_error);
// The table's text of p_error, or null.
[[nodiscard]] const char* SocketErrorText(int p_error);

// The watch on the network interfaces and the set of interface indices with an IPv6 link-local
// address (fe80::/10).
class InterfaceWatch {
 public:
  // Opens the netlink watch; the set counts as changed until the first Refresh.
  InterfaceWatch();
  ~InterfaceWatch();
  InterfaceWatch(const InterfaceWatch&) = delete;
  InterfaceWatch& operator=(const InterfaceWatch&) = delete;

  // Takes the changed flag (reading the watch's pending notices first); when it was set, rebuilds
  // the set from the system's interface list and gives true.
  bool Refresh();
  [[nodiscard]] const std::set<uint32_t>& LinkLocalInterfaces() const { return m_interfaces; }
  // Marks the set changed (a notice from elsewhere, and tests).
  void MarkChanged() { m_changed = true; }

 private:
  void DrainNotices();

  int m_watch = -1;  // netlink socket, -1 when it could not be opened
  bool m_changed = true;
  std::set<uint32_t> m_interfaces;
};

}  // namespace net
