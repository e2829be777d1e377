/*
 * Unpacks a zip archive held in memory into a save-area folder. UnpackArchive opens the bytes
 * through ArchiveReader, has FitsLimits add up the claimed sizes, then takes the entries in index
 * order: describe, check name and link flag, read into one reused buffer, write. The size scan
 * must come first, because ReadEntry allocates from the claimed size without checking it. A bad
 * entry is counted and passed over, so the ones after it are still unpacked. UnzipToDirectory
 * loads the archive and maps the destination for scripts.
 */
#include "runner/data/Zip_Archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <memory>
#include <vector>

#include "runner/data/File_Sandbox.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

namespace {

constexpr uint32_t kUnixTypeShift = 16;  // Unix archivers keep st_mode in the upper half

// An open archive over bytes the caller keeps alive; discarded on every exit.
class ArchiveReader {
 public:
  explicit ArchiveReader(std::span<const uint8_t> p_bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the bytes with the caller, so they must outlive the reader. A
    // failure here or in the open leaves m_archive null, which Get then returns.
    zip_source_t* source = zip_source_buffer_create(p_bytes.data(), p_bytes.size(), 0, &error);
    if (source) {
      m_archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
      // A successful open hands the source to the archive; only a failed one leaves it to be freed
      // here.
      if (!m_archive) zip_source_free(source);
    }
    zip_error_fini(&error);
  }
  ~ArchiveReader() {
    if (m_archive) zip_discard(m_archive);
  }
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;
  [[nodiscard]] zip_t* Get() const { return m_archive; }

 private:
  zip_t* m_archive = nullptr;
};

struct EntryInfo {
  std::string name;
  int64_t size = -1;  // -1: unknown
  bool is_link = false;
};

EntryInfo DescribeEntry(zip_t* p_archive, zip_uint64_t p_index) {
  EntryInfo info;
  // Raw gives the name's bytes as stored, with no conversion. A null name becomes empty, which
  // IsSafeEntryName refuses.
  const char* name = zip_get_name(p_archive, p_index, ZIP_FL_ENC_RAW);
  info.name = name ? name : "";
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(p_archive, p_index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
    info.size = int64_t(stat.size);
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  // Example: attributes 0xA1FF0000 shift down to 0xA1FF, and the type bits 0xA000 mean a symbolic
  // link. Entries from other systems keep is_link false.
  if (zip_file_get_external_attributes(p_archive, p_index, 0, &system, &attributes) == 0 &&
      system == ZIP_OPSYS_UNIX)
    info.is_link = S_ISLNK((attributes >> kUnixTypeShift) & S_IFMT);
  return info;
}

// The entry's bytes, or none when fewer or more than its stored size come out, or the stored
// checksum does not match them.
bool ReadEntry(zip_t* p_archive, zip_uint64_t p_index, int64_t p_size, std::vector<uint8_t>& r_bytes) {
  zip_file_t* file = zip_fopen_index(p_archive, p_index, 0);
  if (!file) return false;
  r_bytes.resize(size_t(p_size) + 1);  // one byte more shows an entry longer than it claims
  int64_t done = 0;
  // A read may return less than was asked. With p_size 5 the buffer holds 6: a good entry gives 5
  // bytes and then 0, while a sixth byte shows it is too long and ends the loop.
  while (done < int64_t(r_bytes.size())) {
    zip_int64_t got = zip_fread(file, r_bytes.data() + done, r_bytes.size() - size_t(done));
    if (got <= 0) break;
    done += got;
  }
  // The close also reports errors met while reading, such as a checksum mismatch, so matching the
  // length alone is not enough.
  const bool checked = zip_fclose(file) == 0;
  if (done != p_size) platform::ReleaseConsole().Output("read underflow detected\n");
  r_bytes.resize(size_t(p_size));
  return checked && done == p_size;
}

// Whether the claimed sizes stay within the limits (unknown sizes are refused).
bool FitsLimits(zip_t* p_archive, zip_int64_t p_count, const UnpackLimits& p_limits) {
  if (p_count < 0 || p_count > p_limits.max_entries) return false;
  int64_t total = 0;
  for (zip_int64_t i = 0; i < p_count; ++i) {
    const EntryInfo info = DescribeEntry(p_archive, zip_uint64_t(i));
    if (info.size < 0 || info.size > p_limits.max_entry_bytes) return false;
    total += info.size;
    // Testing after each addition keeps the sum at most one entry over the limit. By default four
    // entries of 256 MiB just fit; one more byte refuses the archive.
    if (total > p_limits.max_total_bytes) return false;
  }
  return true;
}

}  // namespace

bool IsSafeEntryName(const std::string& p_name) {
  if (p_name.empty() || p_name[0] == '/' || p_name[0] == '\\') return false;
  if (p_name.find(':') != std::string::npos || p_name.find('\0') != std::string::npos) return false;
  size_t start = 0;
  // The <= lets a trailing separator yield a last empty part, which passes: "a/b/" gives "a", "b"
  // and "". "a/../b" fails at its second part, but "..a" is an ordinary name.
  while (start <= p_name.size()) {
    size_t end = p_name.find_first_of("/\\", start);
    if (end == std::string::npos) end = p_name.size();
    const std::string part = p_name.substr(start, end - start);
    if (part == "..") return false;
    if (part.size() > 255) return false;  // no file system here holds a longer name
    start = end + 1;
  }
  return true;
}

UnpackResult UnpackArchive(std::span<const uint8_t> p_bytes, const std::string& p_folder,
                           const char* p_archive, const UnpackLimits& p_limits) {
  UnpackResult result;
  ArchiveReader reader(p_bytes);
  zip_t* archive = reader.Get();
  const zip_int64_t count = archive ? zip_get_num_entries(archive, 0) : -1;
  if (!archive || p_folder.empty() || !FitsLimits(archive, count, p_limits)) {
    platform::ReleaseConsole().OutputError("Unable to open %s for decompression\n",
                                           p_archive ? p_archive : "");
    return result;
  }
  result.opened = true;
  result.entry_count = int32_t(count);
  std::vector<uint8_t> bytes;
  for (zip_int64_t i = 0; i < count; ++i) {
    const EntryInfo info = DescribeEntry(archive, zip_uint64_t(i));
    const std::string path = p_folder + "/" + info.name;
    // This comes before the empty-entry test, so a folder with a refused name counts as failed.
    if (!IsSafeEntryName(info.name) || info.is_link) {
      platform::ReleaseConsole().Output("UNZIP: Suspicious zip entry file will be ignored: %s\n",
                                        path.c_str());
      ++result.failed;
      continue;
    }
    // Counted neither as written nor as failed, so those two may add up to less than entry_count.
    if (info.size == 0) continue;  // folders and empty files
    if (!ReadEntry(archive, zip_uint64_t(i), info.size, bytes)) {
      ++result.failed;
      continue;
    }
    if (WriteFileToSaveArea(path.c_str(), bytes.data(), int32_t(bytes.size()))) {
      ++result.written;
    } else {
      platform::ReleaseConsole().OutputError("UNZIP: Failed to write compressed file entry :o\n");
      ++result.failed;
    }
  }
  return result;
}

int32_t UnzipToDirectory(const char* p_archive, const char* p_destination) {
  char folder[kBuiltinPathSize];
  (void)MapPathForWrite(folder, kBuiltinPathSize, p_destination);
  int32_t size = 0;
  unsigned char* bytes =
      FileExistsInSaveArea(p_archive) ? ReadSaveAreaFile(p_archive, &size) : ReadBundleFile(p_archive, &size);
  if (!bytes) {
    platform::ReleaseConsole().OutputError("Unable to open %s for decompression\n",
                                           p_archive ? p_archive : "");
    return 0;
  }
  UnpackResult result = UnpackArchive(std::span<const uint8_t>(bytes, size_t(size)), folder, p_archive);
  // The reader inside UnpackArchive borrowed these bytes and is gone by now, so they can be
  // released.
  script::MemFree(bytes);
  return result.entry_count;
}

}  // namespace data
