#include "runner/data/File_Write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace data {

namespace {

constexpr mode_t kNewFileMode = 0666;  // less the process's umask, as any new file

std::string FolderOf(const std::string& p_path) {
  const size_t slash = p_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p_path.substr(0, slash);
}

bool WriteAll(int p_descriptor, std::span<const uint8_t> p_bytes) {
  for (size_t done = 0; done < p_bytes.size();) {
    const ssize_t written = write(p_descriptor, p_bytes.data() + done, p_bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += size_t(written);
  }
  return true;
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
  // Closes now; false when the close reports an error (a write the kernel could not finish).
  [[nodiscard]] bool Close() {
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    return close(descriptor) == 0;
  }

 private:
  int m_descriptor;
};

// The temporary name beside p_path for a file the process holds open as p_descriptor: no other
// writer of this process holds that descriptor, nor does another process have this one's id.
std::string TemporaryName(const std::string& p_path, int p_descriptor) {
  return p_path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(p_descriptor);
}

void FlushFolder(const std::string& p_folder) {
  Descriptor folder(open(p_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() >= 0) (void)fsync(folder.Get());
}

// The bytes in a file without a name, named only once they are on the disk. False, with
// *out_unsupported set when the other way should be tried (no files without a name here).
bool WriteThroughUnnamedFile(const std::string& p_path, const std::string& p_folder,
                             std::span<const uint8_t> p_bytes, bool* out_unsupported) {
  Descriptor file(open(p_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode));
  if (file.Get() < 0) {
    *out_unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
    return false;
  }
  if (!WriteAll(file.Get(), p_bytes) || fsync(file.Get()) != 0) return false;
  const std::string temporary = TemporaryName(p_path, file.Get());
  const std::string own_link = "/proc/self/fd/" + std::to_string(file.Get());
  if (linkat(AT_FDCWD, own_link.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    *out_unsupported = true;  // no /proc, or a stale file of that name: the named way still works
    return false;
  }
  if (std::rename(temporary.c_str(), p_path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return file.Close();
}

// The bytes in a file of a temporary name beside the target, renamed over it once on the disk.
bool WriteThroughNamedFile(const std::string& p_path, std::span<const uint8_t> p_bytes) {
  std::string temporary = p_path + ".tmp-XXXXXX";
  Descriptor file(mkstemp(temporary.data()));  // readable by the user alone
  if (file.Get() < 0) return false;
  bool ok = WriteAll(file.Get(), p_bytes) && fsync(file.Get()) == 0;
  ok = file.Close() && ok;
  ok = ok && std::rename(temporary.c_str(), p_path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace

bool WriteFileReplacing(const std::string& p_path, std::span<const uint8_t> p_bytes) {
  if (p_path.empty()) return false;
  const std::string folder = FolderOf(p_path);
  bool unsupported = false;
  bool written = WriteThroughUnnamedFile(p_path, folder, p_bytes, &unsupported);
  if (!written && unsupported) written = WriteThroughNamedFile(p_path, p_bytes);
  if (written) FlushFolder(folder);
  return written;
}

}  // namespace data
