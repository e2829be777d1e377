// A whole file read with one read of its size.
#include "tests/support/File_Bytes.h"

#include <fstream>

namespace testing_support {

bool ReadFileBytes(const std::string& p_path, std::vector<uint8_t>* out_bytes) {
  out_bytes->clear();
  std::ifstream in(p_path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
  if (size < 0) return false;
  out_bytes->resize(size_t(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out_bytes->data()), std::streamsize(size));
  if (in.gcount() != std::streamsize(size)) {
    out_bytes->clear();
    return false;
  }
  return true;
}

}  // namespace testing_support
