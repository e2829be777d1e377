#include "runner/data/File_Write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

}  // namespace

WriteStatus WriteFileReplacing(const std::string& p_path, std::span<const uint8_t> p_bytes) {
  if (p_path.empty()) return WriteStatus{ENOENT};
  const std::string folder = FolderOf(p_path);
  bool unsupported = false;
  int error = WriteThroughUnnamedFile(p_path, folder, p_bytes, &unsupported);
  if (error != 0 && unsupported) error = WriteThroughNamedFile(p_path, p_bytes);
  if (error == 0) FlushFolder(folder);
  return WriteStatus{error};
}

}  // namespace data
