// wadtool: the command-line face of the wad library.
//
//   wadtool list FILE   prints each chunk of the game data file FILE as "TAG OFFSET SIZE"
//                       (offset of the chunk header, payload size), one line each.
//
// Exit codes: 0 success; 1 the file cannot be read or is not a valid FORM container (the
// reason on stderr, nothing on stdout); 2 wrong usage.

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_List.h"

namespace {

constexpr int kExitInvalid = 1;
constexpr int kExitUsage = 2;

int Usage() {
  std::fputs("usage: wadtool list FILE\n", stderr);
  return kExitUsage;
}

int ListCommand(const char* p_path) {
  auto bytes = wad::ReadFileBytes(p_path);
  if (!bytes) {
    std::fprintf(stderr, "wadtool: cannot read %s\n", p_path);
    return kExitInvalid;
  }
  wad::ChunkListing listing = wad::ListChunks(*bytes);
  if (!listing.Ok()) {
    std::fprintf(stderr, "wadtool: %s is not a valid FORM container: %s\n", p_path, listing.error.c_str());
    return kExitInvalid;
  }
  for (const wad::ChunkPlace& chunk : listing.chunks) {
    std::printf("%s\n", wad::FormatChunkLine(chunk).c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : kExitInvalid;
}

}  // namespace

int main(int p_argc, char** p_argv) {
  if (p_argc == 3 && std::strcmp(p_argv[1], "list") == 0) return ListCommand(p_argv[2]);
  return Usage();
}
