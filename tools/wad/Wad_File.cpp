/*
 * Moves whole files between disk and memory in binary mode, with failure told by the return value;
 * an empty file reads as an empty vector, not as none.
 */
#include "tools/wad/Wad_File.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace wad {

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& p_path) {
  std::error_code error;
  if (std::filesystem::is_directory(p_path, error)) return std::nullopt;
  std::ifstream in(p_path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool WriteFileBytes(const std::filesystem::path& p_path, std::span<const uint8_t> p_bytes) {
  std::ofstream out(p_path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(p_bytes.data()), static_cast<std::streamsize>(p_bytes.size()));
  // Closing flushes buffered bytes, so the check must follow it to catch a late write error.
  out.close();
  return !out.fail();
}

}  // namespace wad
