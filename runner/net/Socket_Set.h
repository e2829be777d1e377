#pragma once
// SocketSet: up to 1024 sockets watched together for reading (a server's listening socket and its
// clients), asked with one poll() call that never waits in the frame.
//
// Invariants: every entry's socket is alive while it is in the set (its holder removes it before
// destroying it); readiness holds for the entries as they were at the last Select.
//
// Threads: main thread.

#include <poll.h>

#include <cstddef>
#include <vector>

namespace net {

class vvSocket;

class SocketSet {
 public:
  static constexpr size_t kCapacity = 1024;

  // False when the set holds kCapacity sockets or the socket is in it already.
  bool Add(vvSocket* p_socket);
  // Whether it was in the set; the last entry moves into its place.
  bool Remove(vvSocket* p_socket);
  // Polls every entry for reading: the count of ready ones, 0 when none, negative on an error. A
  // negative p_ms waits without limit.
  int Select(int p_ms);
  [[nodiscard]] bool IsReady(size_t p_index) const;
  [[nodiscard]] vvSocket* Get(size_t p_index) const { return m_sockets[p_index]; }
  [[nodiscard]] size_t Count() const { return m_sockets.size(); }
  [[nodiscard]] bool Contains(const vvSocket* p_socket) const;

 private:
  std::vector<vvSocket*> m_sockets;
  std::vector<pollfd> m_polled;  // one an entry, as the last Select left them
};

}  // namespace net
