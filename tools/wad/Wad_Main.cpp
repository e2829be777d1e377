// wadtool: the command-line face of the wad library.
//
//   wadtool list FILE   prints each chunk of the game data file FILE as "TAG OFFSET SIZE"
//                       (offset of the chunk header, payload size), one line each.
//   wadtool placeholders FILE [TAG...]
//                       writes FILE holding one placeholder chunk of each TAG, in the order
//                       given, or of every kind the runner's loader lists (Wad_Placeholder.h).
//   wadtool pages FILE PNG...
//                       writes FILE holding a texture page ("TXTR") of each PNG file, in the
//                       order given, and an entry ("TPAG") covering each whole page.
//   wadtool sounds FILE GROUPFILE WAV...
//                       writes FILE holding a sound ("SOND") of each WAV file, its data
//                       embedded ("AUDO") in group 0, and a second sound of each in group 1
//                       ("AGRP"), whose data goes into the audio group file GROUPFILE.
//   wadtool code FILE ASM...
//                       assembles the ASM files, one text in the order given (the form is in
//                       Wad_Bytecode.h), and writes FILE holding the scripts ("SCPT") of the
//                       blocks marked script, the code ("CODE") of every block in order, the
//                       variable and function references ("VARI", "FUNC") the code makes, and the
//                       strings ("STRG").
//   wadtool vectors FILE swf|svg TRIANGLES...
//                       writes FILE holding a sprite chunk ("SPRT") of one vector sprite (kind 1
//                       for swf, 3 for svg) of each TRIANGLES file, a triangle list's text (the
//                       form is in Wad_Sprites.h), named after the file without its folder and
//                       extension.
//   wadtool vvs FILE TRIANGLES
//                       writes FILE as a vector file (what sprite_add reads from a ".vvs"
//                       name): the kind-1 block of the vector sprite of the TRIANGLES file.
//
// Exit codes: 0 success; 1 the file cannot be read or is not a valid FORM container, or cannot
// be written, or an ASM file does not assemble (the reason on stderr, "ASM:LINE: reason" for
// assembly, nothing on stdout), or a TRIANGLES file does not read ("TRIANGLES: line N: reason");
// 2 wrong usage, or a TAG that is not a listed kind.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Bytecode.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_List.h"
#include "tools/wad/Wad_Placeholder.h"
#include "tools/wad/Wad_Sounds.h"
#include "tools/wad/Wad_Sprites.h"
#include "tools/wad/Wad_Textures.h"
#include "tools/wad/Wad_Writer.h"

namespace {

constexpr int kExitInvalid = 1;
constexpr int kExitUsage = 2;

int Usage() {
  std::fputs(
      "usage: wadtool list FILE\n       wadtool placeholders FILE [TAG...]\n       wadtool pages FILE "
      "PNG...\n"
      "       wadtool sounds FILE GROUPFILE WAV...\n       wadtool code FILE ASM...\n"
      "       wadtool vectors FILE swf|svg TRIANGLES...\n       wadtool vvs FILE TRIANGLES\n",
      stderr);
  return kExitUsage;
}

// The writer's file written to p_path: 0, or kExitInvalid with the reason on stderr.
int WriteWad(const char* p_path, wad::WadWriter& r_writer) {
  wad::WadFile file = r_writer.Finish();
  if (!file.Ok() || !wad::WriteFileBytes(p_path, file.bytes)) {
    std::fprintf(stderr, "wadtool: cannot write %s %s\n", p_path, file.error.c_str());
    return kExitInvalid;
  }
  return 0;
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

int PlaceholdersCommand(const char* p_path, std::span<char*> p_tags) {
  std::vector<std::string_view> tags(p_tags.begin(), p_tags.end());
  if (tags.empty()) tags.assign(wad::ListedChunkKinds().begin(), wad::ListedChunkKinds().end());
  wad::WadWriter writer;
  for (std::string_view tag : tags) {
    if (!wad::AddPlaceholderChunk(writer, tag)) {
      std::fprintf(stderr, "wadtool: %.*s is not a chunk kind the runner lists\n", int(tag.size()),
                   tag.data());
      return kExitUsage;
    }
  }
  return WriteWad(p_path, writer);
}

int PagesCommand(const char* p_path, std::span<char*> p_images) {
  std::vector<wad::TexturePageDesc> pages;
  std::vector<wad::TexturePageEntryDesc> entries;
  for (const char* image : p_images) {
    auto bytes = wad::ReadFileBytes(image);
    std::string error = bytes ? std::string() : "cannot be read";
    std::optional<wad::TexturePageDesc> page;
    if (bytes) page = wad::TexturePageFromPng(std::move(*bytes), &error);
    if (!page) {
      std::fprintf(stderr, "wadtool: %s: %s\n", image, error.c_str());
      return kExitInvalid;
    }
    entries.push_back(wad::WholePageEntry(*page, int16_t(pages.size())));
    pages.push_back(std::move(*page));
  }
  wad::WadWriter writer;
  wad::AddTexturePages(writer, pages);
  wad::AddTexturePageEntries(writer, entries);
  return WriteWad(p_path, writer);
}

int SoundsCommand(const char* p_path, const char* p_group_path, std::span<char*> p_wavs) {
  std::vector<std::optional<wad::SoundDesc>> sounds;
  std::vector<std::vector<uint8_t>> images;
  for (const char* wav : p_wavs) {
    auto bytes = wad::ReadFileBytes(wav);
    if (!bytes) {
      std::fprintf(stderr, "wadtool: %s: cannot be read\n", wav);
      return kExitInvalid;
    }
    const std::string stem = std::string(wav).substr(std::string(wav).find_last_of('/') + 1);
    const int32_t index = int32_t(images.size());
    sounds.push_back(wad::SoundDesc{stem, wad::kSoundWav, "", 1.0f, 0, index, -1.0f});
    images.push_back(std::move(*bytes));
  }
  for (size_t i = 0; i < images.size(); ++i)
    sounds.push_back(
        wad::SoundDesc{sounds[i]->name + "_group", wad::kSoundWav, "", 1.0f, 1, int32_t(i), -1.0f});
  wad::WadWriter writer;
  wad::AddSounds(writer, sounds);
  wad::AddAudioGroups(writer, {"audiogroup_default", "audiogroup1"});
  wad::AddAudioData(writer, images);
  wad::WadFile file = writer.Finish();
  if (!file.Ok() || !wad::WriteFileBytes(p_path, file.bytes) ||
      !wad::WriteFileBytes(p_group_path, wad::BuildAudioGroupFile(images))) {
    std::fprintf(stderr, "wadtool: cannot write %s %s\n", p_path, file.error.c_str());
    return kExitInvalid;
  }
  return 0;
}

int CodeCommand(const char* p_path, std::span<char*> p_sources) {
  std::string text;
  struct Source {
    const char* path;
    int32_t first_line;  // of the joined text, 1-based
  };
  std::vector<Source> sources;
  int32_t lines = 0;
  for (const char* source : p_sources) {
    auto bytes = wad::ReadFileBytes(source);
    if (!bytes) {
      std::fprintf(stderr, "wadtool: %s: cannot be read\n", source);
      return kExitInvalid;
    }
    sources.push_back(Source{source, lines + 1});
    std::string part(bytes->begin(), bytes->end());
    if (!part.empty() && part.back() != '\n') part += '\n';
    lines += int32_t(std::count(part.begin(), part.end(), '\n'));
    text += part;
  }
  wad::AssembledProgram program = wad::Assemble(text);
  if (!program.Ok()) {
    const Source* at = &sources.front();
    for (const Source& source : sources)
      if (source.first_line <= program.error_line) at = &source;
    std::fprintf(stderr, "%s:%d: %s\n", at->path, program.error_line - at->first_line + 1,
                 program.error.c_str());
    return kExitInvalid;
  }
  std::vector<std::optional<wad::ScriptDesc>> scripts;
  for (size_t i = 0; i < program.blocks.size(); ++i)
    if (program.blocks[i].is_script)
      scripts.emplace_back(wad::ScriptDesc{program.blocks[i].name, uint32_t(i)});
  wad::WadWriter writer;
  wad::AddScripts(writer, scripts);
  wad::AddProgram(writer, program.blocks);
  writer.AddStringTable();
  return WriteWad(p_path, writer);
}

// The triangle list at p_list as a vector sprite of p_kind: the sprite, or none with the reason
// on stderr.
std::optional<wad::SpriteDesc> ReadTriangleList(const char* p_list, int32_t p_kind) {
  auto bytes = wad::ReadFileBytes(p_list);
  std::string error = bytes ? std::string() : "cannot be read";
  std::string name = std::string(p_list).substr(std::string(p_list).find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  std::optional<wad::SpriteDesc> sprite;
  if (bytes)
    sprite = wad::VectorSpriteFromTriangles(
        name, p_kind, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &error);
  if (!sprite) std::fprintf(stderr, "wadtool: %s: %s\n", p_list, error.c_str());
  return sprite;
}

int VectorsCommand(const char* p_path, std::string_view p_kind, std::span<char*> p_lists) {
  if (p_kind != "swf" && p_kind != "svg") return Usage();
  std::vector<std::optional<wad::SpriteDesc>> sprites;
  for (const char* list : p_lists) {
    sprites.push_back(ReadTriangleList(list, p_kind == "swf" ? 1 : 3));
    if (!sprites.back()) return kExitInvalid;
  }
  wad::WadWriter writer;
  wad::AddSprites(writer, sprites);
  return WriteWad(p_path, writer);
}

int VectorFileCommand(const char* p_path, const char* p_list) {
  const std::optional<wad::SpriteDesc> sprite = ReadTriangleList(p_list, 1);
  if (!sprite) return kExitInvalid;
  if (!wad::WriteFileBytes(p_path, wad::VectorFileBytes(*sprite->vector))) {
    std::fprintf(stderr, "wadtool: cannot write %s\n", p_path);
    return kExitInvalid;
  }
  return 0;
}

}  // namespace

int main(int p_argc, char** p_argv) {
  if (p_argc == 3 && std::strcmp(p_argv[1], "list") == 0) return ListCommand(p_argv[2]);
  if (p_argc >= 3 && std::strcmp(p_argv[1], "placeholders") == 0)
    return PlaceholdersCommand(p_argv[2], std::span<char*>(p_argv + 3, size_t(p_argc - 3)));
  if (p_argc >= 5 && std::strcmp(p_argv[1], "sounds") == 0)
    return SoundsCommand(p_argv[2], p_argv[3], std::span<char*>(p_argv + 4, size_t(p_argc - 4)));
  if (p_argc >= 4 && std::strcmp(p_argv[1], "code") == 0)
    return CodeCommand(p_argv[2], std::span<char*>(p_argv + 3, size_t(p_argc - 3)));
  if (p_argc >= 4 && std::strcmp(p_argv[1], "pages") == 0)
    return PagesCommand(p_argv[2], std::span<char*>(p_argv + 3, size_t(p_argc - 3)));
  if (p_argc == 4 && std::strcmp(p_argv[1], "vvs") == 0) return VectorFileCommand(p_argv[2], p_argv[3]);
  if (p_argc >= 5 && std::strcmp(p_argv[1], "vectors") == 0)
    return VectorsCommand(p_argv[2], p_argv[3], std::span<char*>(p_argv + 4, size_t(p_argc - 4)));
  return Usage();
}
