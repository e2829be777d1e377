#pragma once
// TlsStream: the client side of TLS over a non-blocking socket (OpenSSL), for wss:// connections.
// The peer's certificate is always verified against the system's trusted certificates, or only
// against the file of the -cafile testing aid when it is given, and must name the host (or the
// IP address) that was asked for.
//
// Invariants: the stream never owns the socket handle; every call returns at once (would-block is
// reported, never waited for).
//
// Threads: one stream serves one connection on one thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace net {

class TlsStream {
 public:
  enum class Progress { Done, WantRead, WantWrite, Failed };

  // A client session on p_handle for p_host; null, with the reason in out_error, when none can be
  // made.
  static std::unique_ptr<TlsStream> Client(int p_handle, const std::string& p_host, std::string* out_error);
  ~TlsStream();
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  // One step of the handshake; Failed leaves the reason in Error().
  [[nodiscard]] Progress Handshake();
  // Bytes read (above 0), 0 when nothing is there yet, -1 when the stream ended or failed.
  [[nodiscard]] int64_t Read(void* r_buffer, size_t p_size);
  // Bytes written (0 when the socket is full), -1 on failure.
  [[nodiscard]] int64_t Write(const void* p_data, size_t p_size);
  // Whether decrypted bytes wait inside the session (readable without the socket).
  [[nodiscard]] bool HasPending() const;
  [[nodiscard]] const std::string& Error() const { return m_error; }
  // Sends the close notice without waiting for the peer's.
  void Shutdown();

 private:
  TlsStream() = default;
  struct Session;
  std::unique_ptr<Session> m_session;
  std::string m_error;
};

}  // namespace net
