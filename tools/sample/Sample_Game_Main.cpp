// sample_game FILE: writes the sample game data file to FILE.

#include <cstdio>

#include "tools/sample/Sample_Game.h"
#include "tools/wad/Wad_File.h"

int main(int argc, char** argv) {
  // argc counts the program's own name, so 2 means one argument.
  if (argc != 2) {
    std::fprintf(stderr, "usage: sample_game FILE\n");
    return 2;
  }
  wad::WadFile file = sample::BuildSampleGame();
  // Checked before writing, so a failed layout leaves an existing FILE as it was.
  if (!file.Ok()) {
    std::fprintf(stderr, "sample_game: %s\n", file.error.c_str());
    return 1;
  }
  if (!wad::WriteFileBytes(argv[1], file.bytes)) {
    std::fprintf(stderr, "sample_game: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
