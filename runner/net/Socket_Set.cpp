// The watch set of a server's sockets.
#include "runner/net/Socket_Set.h"

#include <algorithm>

#include "runner/net/Socket_Class.h"

namespace net {

bool SocketSet::Add(vvSocket* p_socket) {
  if (m_sockets.size() >= kCapacity || Contains(p_socket)) return false;
  m_sockets.push_back(p_socket);
  m_polled.clear();
  return true;
}

bool SocketSet::Remove(vvSocket* p_socket) {
  auto found = std::find(m_sockets.begin(), m_sockets.end(), p_socket);
  if (found == m_sockets.end()) return false;
  const auto index = size_t(found - m_sockets.begin());
  *found = m_sockets.back();
  m_sockets.pop_back();
  if (index < m_polled.size()) {
    m_polled[index] = m_polled.back();
    m_polled.pop_back();
  }
  return true;
}

bool SocketSet::Contains(const vvSocket* p_socket) const {
  return std::find(m_sockets.begin(), m_sockets.end(), p_socket) != m_sockets.end();
}

int SocketSet::Select(int p_ms) {
  m_polled.resize(m_sockets.size());
  for (size_t i = 0; i < m_sockets.size(); ++i) m_polled[i] = pollfd{m_sockets[i]->handle, POLLIN, 0};
  if (m_polled.empty()) return 0;
  return poll(m_polled.data(), nfds_t(m_polled.size()), p_ms < 0 ? -1 : p_ms);
}

bool SocketSet::IsReady(size_t p_index) const {
  return p_index < m_polled.size() && m_polled[p_index].fd >= 0 &&
         (m_polled[p_index].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace net
