#include "runner/data/File_Write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

namespace data {

namespace {

constexpr mode_t kNewFileMode = 0666;  // less the process's umask, as any new file
constexpr char kTemporaryMark[] = ".tmp-";

std::string FolderOf(const std::string& p_path) {
  const size_t slash = p_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p_path.substr(0, slash);
}

// The errno of the call that just failed; EIO for a call that failed without setting one.
int LastError() {
  return errno != 0 ? errno : EIO;
}

// 0, or the errno of the write that failed.
int WriteAll(int p_descriptor, std::span<const uint8_t> p_bytes) {
  for (size_t done = 0; done < p_bytes.size();) {
    errno = 0;
    const ssize_t written = write(p_descriptor, p_bytes.data() + done, p_bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return LastError();
    done += size_t(written);
  }
  return 0;
}

// 0, or the errno of the flush that failed.
int Sync(int p_descriptor) {
  errno = 0;
  return fsync(p_descriptor) == 0 ? 0 : LastError();
}

// Closes the descriptor on every path out.
class Descriptor {
 public:
  explicit Descriptor(int p_descriptor) : m_descriptor(p_descriptor) {}
  ~Descriptor() {
    if (m_descriptor >= 0) close(m_descriptor);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int Get() const { return m_descriptor; }
  // Closes now; 0, or the errno of a close that reports a write the kernel could not finish.
  [[nodiscard]] int Close() {
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    errno = 0;
    return close(descriptor) == 0 ? 0 : LastError();
  }

 private:
  int m_descriptor;
};

// The start of every temporary name beside p_path: the process's id follows the mark, so that
// a later start can tell the files of processes that have ended.
std::string TemporaryPrefix(const std::string& p_path) {
  return p_path + kTemporaryMark + std::to_string(getpid()) + "-";
}

void FlushFolder(const std::string& p_folder) {
  Descriptor folder(open(p_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() >= 0) (void)fsync(folder.Get());
}

// The bytes in a file without a name, named "<path>.tmp-<process>-<descriptor>" only once they
// are on the disk: no other writer of this process holds that descriptor, nor does another
// process have this one's id. On failure *out_unsupported is set when the other way should be
// tried (no files without a name here).
int WriteThroughUnnamedFile(const std::string& p_path, const std::string& p_folder,
                            std::span<const uint8_t> p_bytes, bool* out_unsupported) {
  errno = 0;
  Descriptor file(open(p_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode));
  if (file.Get() < 0) {
    const int error = LastError();
    *out_unsupported = error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
    return error;
  }
  if (int error = WriteAll(file.Get(), p_bytes); error != 0) return error;
  if (int error = Sync(file.Get()); error != 0) return error;
  const std::string temporary = TemporaryPrefix(p_path) + std::to_string(file.Get());
  const std::string own_link = "/proc/self/fd/" + std::to_string(file.Get());
  errno = 0;
  if (linkat(AT_FDCWD, own_link.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    *out_unsupported = true;  // no /proc, or a stale file of that name: the named way still works
    return LastError();
  }
  errno = 0;
  if (std::rename(temporary.c_str(), p_path.c_str()) != 0) {
    const int error = LastError();
    unlink(temporary.c_str());
    return error;
  }
  return file.Close();
}

// The bytes in a file "<path>.tmp-<process>-XXXXXX" beside the target, renamed over it once on
// the disk.
int WriteThroughNamedFile(const std::string& p_path, std::span<const uint8_t> p_bytes) {
  std::string temporary = TemporaryPrefix(p_path) + "XXXXXX";
  errno = 0;
  Descriptor file(mkstemp(temporary.data()));  // readable by the user alone
  if (file.Get() < 0) return LastError();
  int error = WriteAll(file.Get(), p_bytes);
  if (error == 0) error = Sync(file.Get());
  const int closed = file.Close();
  if (error == 0) error = closed;
  errno = 0;
  if (error == 0 && std::rename(temporary.c_str(), p_path.c_str()) != 0) error = LastError();
  if (error != 0) unlink(temporary.c_str());
  return error;
}

// Whether p_path names (through any links) a device, a named pipe or a socket: a file that
// a rename would replace with a regular one rather than write.
bool IsSpecialFile(const std::string& p_path) {
  struct stat info;
  return stat(p_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// The bytes written into the special file itself. The open does not wait: a named pipe with
// no reader fails at once (ENXIO), as does a socket; once open, the writes wait for the reader.
int WriteInPlace(const std::string& p_path, std::span<const uint8_t> p_bytes) {
  errno = 0;
  Descriptor file(open(p_path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.Get() < 0) return LastError();
  const int flags = fcntl(file.Get(), F_GETFL);
  errno = 0;
  if (flags < 0 || fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return LastError();
  if (int error = WriteAll(file.Get(), p_bytes); error != 0) return error;
  return file.Close();
}

// The process id a temporary name carries: "<name>.tmp-<digits>-<letters or digits>" with a
// name before the mark; 0 when p_file is no such name.
pid_t TemporaryNameProcess(const std::string& p_file) {
  const size_t mark = p_file.rfind(kTemporaryMark);
  if (mark == std::string::npos || mark == 0) return 0;
  const size_t digits = mark + sizeof kTemporaryMark - 1;
  const size_t dash = p_file.find('-', digits);
  if (dash == std::string::npos || dash == digits || dash + 1 == p_file.size() || dash - digits > 9) return 0;
  for (size_t at = digits; at < dash; ++at)
    if (!std::isdigit(static_cast<unsigned char>(p_file[at]))) return 0;
  for (size_t at = dash + 1; at < p_file.size(); ++at)
    if (!std::isalnum(static_cast<unsigned char>(p_file[at]))) return 0;
  return pid_t(std::stol(p_file.substr(digits, dash - digits)));
}

// Whether the process of a temporary name has ended (or is this one, which has not written yet).
bool IsStale(pid_t p_process) {
  if (p_process == getpid()) return true;
  return kill(p_process, 0) != 0 && errno == ESRCH;
}

}  // namespace

int32_t RemoveStaleTemporaryFiles(const std::string& p_folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  int32_t removed = 0;
  for (fs::recursive_directory_iterator it(p_folder, fs::directory_options::skip_permission_denied, error),
       end;
       !error && it != end; it.increment(error)) {
    const pid_t process = TemporaryNameProcess(it->path().filename().string());
    std::error_code kind_error;
    if (process <= 0 || !it->is_regular_file(kind_error) || it->is_symlink(kind_error) || !IsStale(process))
      continue;
    if (unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

WriteStatus WriteFileReplacing(const std::string& p_path, std::span<const uint8_t> p_bytes) {
  if (p_path.empty()) return WriteStatus{ENOENT};
  if (IsSpecialFile(p_path)) return WriteStatus{WriteInPlace(p_path, p_bytes)};
  const std::string folder = FolderOf(p_path);
  bool unsupported = false;
  int error = WriteThroughUnnamedFile(p_path, folder, p_bytes, &unsupported);
  if (error != 0 && unsupported) error = WriteThroughNamedFile(p_path, p_bytes);
  if (error == 0) FlushFolder(folder);
  return WriteStatus{error};
}

}  // namespace data
