#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "runner/platform/Platform.h"

namespace platform {

namespace {

// Closes the descriptor on every exit.
class FileDescriptor {
 public:
  explicit FileDescriptor(int p_descriptor) : m_descriptor(p_descriptor) {}
  ~FileDescriptor() {
    if (m_descriptor >= 0) close(m_descriptor);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  [[nodiscard]] int Get() const { return m_descriptor; }

 private:
  int m_descriptor;
};

// Opening without blocking: a named pipe with no writer would otherwise hold the open forever.
// Regular files ignore the flag.
int OpenWithoutWaiting(const std::string& p_path) {
  return open(p_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

bool IsRegular(int p_descriptor, uint64_t* out_size) {
  struct stat info;
  if (fstat(p_descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return false;
  *out_size = static_cast<uint64_t>(info.st_size);
  return true;
}

// Fills r_bytes from the open file; false when a read fails or the file ends early.
bool ReadFully(int p_descriptor, std::vector<uint8_t>& r_bytes) {
  size_t done = 0;
  while (done < r_bytes.size()) {
    ssize_t got = read(p_descriptor, r_bytes.data() + done, r_bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the file shrank while it was read
    done += static_cast<size_t>(got);
  }
  return true;
}

// Whether the file holds the bytes its size claims, told by reading its last byte: a file of
// the kernel's own (/proc, /sys) is regular but gives a size of 0 or of a page whatever it
// holds.
bool HoldsItsSize(int p_descriptor, uint64_t p_size) {
  uint8_t byte = 0;
  if (p_size == 0) return pread(p_descriptor, &byte, 1, 0) == 0;
  return p_size <= uint64_t(INT64_MAX) && pread(p_descriptor, &byte, 1, off_t(p_size - 1)) == 1;
}

// A file whose size says nothing of its bytes, read to its end: its size is what it held, and
// its first min(size, p_count) bytes are kept. No more than min(p_limit, kLargestKernelFile)
// bytes are read: past that the file is too large.
FileBytes ReadToTheEnd(int p_descriptor, uint64_t p_limit, uint64_t p_count) {
  constexpr uint64_t kLargestKernelFile = uint64_t{64} << 20;
  constexpr size_t kPiece = 65536;
  const uint64_t limit = std::min(p_limit, kLargestKernelFile);
  FileBytes result;
  result.status = FileReadStatus::Failed;
  std::vector<uint8_t> piece(kPiece);
  for (;;) {
    const ssize_t got = pread(p_descriptor, piece.data(), piece.size(), off_t(result.size));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return result;
    if (got == 0) break;
    const uint64_t kept = std::min<uint64_t>(uint64_t(got), p_count - std::min(p_count, result.size));
    result.bytes.insert(result.bytes.end(), piece.begin(), piece.begin() + std::ptrdiff_t(kept));
    result.size += uint64_t(got);
    if (result.size > limit) {
      result.status = FileReadStatus::TooLarge;
      result.bytes.clear();
      return result;
    }
  }
  result.status = FileReadStatus::Read;
  return result;
}

// Opens and examines p_path; reads min(size, p_count) bytes when the size is within p_limit.
FileBytes ReadRegular(const std::string& p_path, uint64_t p_limit, uint64_t p_count, bool p_whole) {
  FileBytes result;
  FileDescriptor file(OpenWithoutWaiting(p_path));
  if (file.Get() < 0) return result;
  if (!IsRegular(file.Get(), &result.size)) {
    result.status = FileReadStatus::NotRegular;
    return result;
  }
  if (!HoldsItsSize(file.Get(), result.size)) return ReadToTheEnd(file.Get(), p_limit, p_count);
  if (result.size > p_limit) {
    result.status = FileReadStatus::TooLarge;
    return result;
  }
  result.status = FileReadStatus::Failed;
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min(result.size, p_count)));
  if (!ReadFully(file.Get(), bytes)) return result;
  uint8_t extra;
  if (p_whole && read(file.Get(), &extra, 1) != 0) return result;  // the file grew while it was read
  result.status = FileReadStatus::Read;
  result.bytes = std::move(bytes);
  return result;
}

}  // namespace

FileBytes ReadRegularFile(const std::string& p_path, uint64_t p_limit) {
  return ReadRegular(p_path, p_limit, UINT64_MAX, true);
}

FileBytes ReadRegularFileStart(const std::string& p_path, size_t p_count) {
  return ReadRegular(p_path, kAnyFileSize, p_count, false);
}

bool RegularFileOpens(const std::string& p_path) {
  FileDescriptor file(OpenWithoutWaiting(p_path));
  uint64_t size = 0;
  return file.Get() >= 0 && IsRegular(file.Get(), &size);
}

}  // namespace platform
