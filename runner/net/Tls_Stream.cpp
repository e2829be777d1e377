// The TLS client over OpenSSL.
#include "runner/net/Tls_Stream.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cerrno>

#include "runner/host/Host.h"

namespace net {

namespace {

// Takes the oldest entry of OpenSSL's per-thread error queue as the reason and drops the rest,
// since a leftover entry would make a later SSL_get_error on this thread misjudge its result. With
// an empty queue the text is p_what alone.
std::string OpenSslError(const char* p_what) {
  std::string text = p_what;
  const unsigned long code = ERR_get_error();
  if (code != 0) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof(reason));
    text += ": ";
    text += reason;
  }
  ERR_clear_error();
  return text;
}

// The socket's reads and writes for OpenSSL: sends never raise SIGPIPE on a connection the peer
// has closed (the error comes back instead), and a would-block is a retry.
bool WouldBlock() {
  // Must run before anything else can change errno. EINTR counts as a retry, so an interrupted
  // call does not end the connection.
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

int SocketWrite(BIO* p_bio, const char* p_data, int p_size) {
  const ssize_t sent = send(BIO_get_fd(p_bio, nullptr), p_data, size_t(p_size), MSG_NOSIGNAL);
  // A retry flag left from an earlier call would make SSL_get_error report a real failure as a
  // wish to wait, so the flags are cleared before this result is judged.
  BIO_clear_retry_flags(p_bio);
  if (sent < 0 && WouldBlock()) BIO_set_retry_write(p_bio);
  return int(sent);
}

int SocketRead(BIO* p_bio, char* r_data, int p_size) {
  const ssize_t got = recv(BIO_get_fd(p_bio, nullptr), r_data, size_t(p_size), 0);
  BIO_clear_retry_flags(p_bio);
  if (got < 0 && WouldBlock()) BIO_set_retry_read(p_bio);
  return int(got);
}

// A socket BIO whose writes pass MSG_NOSIGNAL: the standard socket BIO's with its reads and
// writes replaced.
BIO_METHOD* QuietSocketMethod() {
  // Made on the first call and shared by every stream from then on; the function-local static
  // keeps two threads from building it twice.
  static BIO_METHOD* const method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_TYPE_SOCKET, "runner socket");
    const BIO_METHOD* standard = BIO_s_socket();
    BIO_meth_set_write(made, SocketWrite);
    BIO_meth_set_read(made, SocketRead);
    BIO_meth_set_puts(made, BIO_meth_get_puts(standard));
    // The standard ctrl stores the handle given by BIO_set_fd and returns it to BIO_get_fd, which
    // both replaced functions rely on.
    BIO_meth_set_ctrl(made, BIO_meth_get_ctrl(standard));
    BIO_meth_set_create(made, BIO_meth_get_create(standard));
    BIO_meth_set_destroy(made, BIO_meth_get_destroy(standard));
    return made;
  }();
  return method;
}

bool IsNumericHost(const std::string& p_host) {
  unsigned char address[16];
  return inet_pton(AF_INET, p_host.c_str(), address) == 1 ||
         inet_pton(AF_INET6, p_host.c_str(), address) == 1;
}

}  // namespace

struct TlsStream::Session {
  SSL_CTX* context = nullptr;
  SSL* ssl = nullptr;
  // Freeing the SSL also frees the BIO attached to it, while BIO_NOCLOSE leaves the socket open.
  // Either pointer may be null when Client gave up early.
  ~Session() {
    if (ssl) SSL_free(ssl);
    if (context) SSL_CTX_free(context);
  }
};

std::unique_ptr<TlsStream> TlsStream::Client(int p_handle, const std::string& p_host,
                                             std::string* out_error) {
  std::unique_ptr<TlsStream> stream(new TlsStream());
  stream->m_session = std::make_unique<Session>();
  Session& session = *stream->m_session;
  // Returning null destroys the half-built stream, and its Session frees whatever was made up to
  // that point.
  auto failed = [&](const char* p_what) -> std::unique_ptr<TlsStream> {
    if (out_error) *out_error = OpenSslError(p_what);
    return nullptr;
  };
  session.context = SSL_CTX_new(TLS_client_method());
  if (!session.context) return failed("SSL_CTX_new");
  SSL_CTX_set_min_proto_version(session.context, TLS1_2_VERSION);
  // With SSL_VERIFY_PEER a certificate that does not verify makes the handshake itself fail, so no
  // request is sent to that peer.
  SSL_CTX_set_verify(session.context, SSL_VERIFY_PEER, nullptr);
  const std::string& ca_file = host::GetHostOptions().ca_file;
  const bool trusted = ca_file.empty()
                           ? SSL_CTX_set_default_verify_paths(session.context) == 1
                           : SSL_CTX_load_verify_locations(session.context, ca_file.c_str(), nullptr) == 1;
  if (!trusted) return failed("loading the trusted certificates");
  session.ssl = SSL_new(session.context);
  BIO* bio = session.ssl ? BIO_new(QuietSocketMethod()) : nullptr;
  if (!bio) return failed("SSL_new");
  BIO_set_fd(bio, p_handle, BIO_NOCLOSE);
  // One BIO serves both directions and the SSL takes over its single reference, so it must not be
  // freed here.
  SSL_set_bio(session.ssl, bio, bio);
  // Writes leave what did not fit at the front of the caller's queue, which may move as it grows.
  SSL_set_mode(session.ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  X509_VERIFY_PARAM* check = SSL_get0_param(session.ssl);
  // An address is matched against the certificate's IP entries and no server name is sent for it,
  // because SNI carries DNS names, not addresses.
  if (IsNumericHost(p_host)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(check, p_host.c_str()) != 1)
      return failed("setting the address to verify");
  } else {
    // A wildcard has to fill its whole label: *.host can match, w*.host cannot.
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (SSL_set1_host(session.ssl, p_host.c_str()) != 1) return failed("setting the host to verify");
    (void)SSL_set_tlsext_host_name(session.ssl, p_host.c_str());
  }
  SSL_set_connect_state(session.ssl);
  return stream;
}

TlsStream::~TlsStream() = default;

TlsStream::Progress TlsStream::Handshake() {
  const int result = SSL_do_handshake(m_session->ssl);
  if (result == 1) return Progress::Done;
  const int error = SSL_get_error(m_session->ssl, result);
  if (error == SSL_ERROR_WANT_READ) return Progress::WantRead;
  if (error == SSL_ERROR_WANT_WRITE) return Progress::WantWrite;
  // A certificate problem has a more telling text than the general handshake error, so it is
  // looked at first; X509_V_OK here means that something else went wrong.
  const long verified = SSL_get_verify_result(m_session->ssl);
  m_error = verified != X509_V_OK
                ? std::string("certificate verify failed: ") + X509_verify_cert_error_string(verified)
                : OpenSslError("TLS handshake");
  return Progress::Failed;
}

int64_t TlsStream::Read(void* r_buffer, size_t p_size) {
  size_t read = 0;
  if (SSL_read_ex(m_session->ssl, r_buffer, p_size, &read) == 1) return int64_t(read);
  const int error = SSL_get_error(m_session->ssl, 0);
  // A read can also want to write, as TLS may have to send records of its own first. Both cases
  // mean no bytes yet.
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return 0;
  // The peer's close notice is an orderly end: it returns -1 like a failure but leaves Error() as
  // it was.
  if (error != SSL_ERROR_ZERO_RETURN) m_error = OpenSslError("SSL_read");
  return -1;
}

// May take just the front of the data, so the caller keeps the rest queued. After a 0 the same
// bytes must be offered again, because OpenSSL may already have begun a record with them.
int64_t TlsStream::Write(const void* p_data, size_t p_size) {
  size_t written = 0;
  if (SSL_write_ex(m_session->ssl, p_data, p_size, &written) == 1) return int64_t(written);
  const int error = SSL_get_error(m_session->ssl, 0);
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return 0;
  m_error = OpenSslError("SSL_write");
  return -1;
}

bool TlsStream::HasPending() const {
  return SSL_pending(m_session->ssl) > 0;
}

void TlsStream::Shutdown() {
  (void)SSL_shutdown(m_session->ssl);
  // SSL_shutdown may queue an error on a broken connection; left there, it would confuse the next
  // TLS call on this thread.
  ERR_clear_error();
}

}  // namespace net
