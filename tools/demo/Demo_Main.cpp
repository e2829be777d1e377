// demo_wad: writes the demo game's data file (see Demo_Wad.h) and its audio group files.
//
//   demo_wad FILE   writes the demo game's data file as FILE, and audiogroup<N>.dat beside it
//
// Exit codes: 0 written; 1 the data could not be built or a file not written (the reason on
// stderr); 2 wrong usage.

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tools/demo/Demo_Wad.h"
#include "tools/wad/Wad_File.h"

int main(int p_argc, char** p_argv) {
  if (p_argc != 2) {
    std::fputs("usage: demo_wad FILE\n", stderr);
    return 2;
  }
  std::vector<demo::AudioGroupFile> groups;
  wad::WadFile file = demo::BuildDemoFile(&groups);
  if (!file.Ok()) {
    std::fprintf(stderr, "demo_wad: %s\n", file.error.c_str());
    return 1;
  }
  if (!wad::WriteFileBytes(p_argv[1], file.bytes)) {
    std::fprintf(stderr, "demo_wad: cannot write %s\n", p_argv[1]);
    return 1;
  }
  const std::filesystem::path folder = std::filesystem::path(p_argv[1]).parent_path();
  for (const demo::AudioGroupFile& group : groups) {
    const std::string path = (folder / group.name).string();
    if (!wad::WriteFileBytes(path, group.bytes)) {
      std::fprintf(stderr, "demo_wad: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
