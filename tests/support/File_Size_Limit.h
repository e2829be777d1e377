#pragma once
// A full disk for the scope: the process may not write a file beyond p_bytes (RLIMIT_FSIZE),
// and such a write fails with EFBIG rather than raising SIGXFSZ. Both are put back when the
// scope ends. Tests of failed writes use it since the tests run as root, whom no permission
// stops.
//
// Threads: the whole process is limited; tests hold it around their own writes only.

#include <signal.h>
#include <sys/resource.h>

namespace testing_support {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t p_bytes) {
    m_previous_signal = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_previous);
    rlimit limited = m_previous;
    limited.rlim_cur = p_bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_previous);
    signal(SIGXFSZ, m_previous_signal);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_previous{};
  sighandler_t m_previous_signal = SIG_DFL;
};

}  // namespace testing_support
