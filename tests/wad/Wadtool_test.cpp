// wadtool's commands, run as the real executable on files written here; the vector sprites it
// writes are read back by the runner's sprite reader.

#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Vector.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Bytecode.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_List.h"
#include "tools/wad/Wad_Placeholder.h"
#include "tools/wad/Wad_Sprites.h"
#include "tools/wad/Wad_Textures.h"
#include "tools/wad/Wad_Writer.h"

extern char** environ;

namespace wad {
namespace {

// What a run left behind. The exit code stays -1 if the tool could not be started, so a test that
// expects 0, 1 or 2 fails as well.
struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the tool with an argument vector (no shell) and collects both output streams.
RunResult RunWadtool(const std::vector<std::string>& p_args) {
  RunResult result;
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries these out in the order added: its output streams become the write ends, then
  // it drops the read ends, which belong to the parent.
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  std::vector<char*> argv;
  std::string tool = test_paths::kWadtool;
  argv.push_back(tool.data());
  // posix_spawn takes pointers to mutable characters, so the arguments are copied. Neither tool
  // nor args may change after their data() pointers are stored, and the null pointer pushed last
  // marks the end of the list.
  std::vector<std::string> args = p_args;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so success is tested against 0 and not through
  // errno. The path is used as given, without a search of PATH.
  int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write ends. While it held one open, read would not report the end
  // of that stream and the loop below would wait forever.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << tool;
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }

  // Both streams are watched together. Reading one to its end first could hang: the child would
  // block on the other pipe once it was full and so would not close the first.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A finished stream has fd -1, which poll skips. Any event counts, not just POLLIN, because
      // a closed pipe may report only a hang-up, and the read must still run to see the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  // Collecting the child comes after draining its output, since a child blocked on a full pipe
  // could not exit. An interrupted wait is repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A tool killed by a signal gets 128 plus the signal number, as a shell reports it. An abort
  // (signal 6) gives 134, so a crash cannot pass for the refusal codes 1 and 2.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

class Wadtool : public testing::Test {
 protected:
  // Puts the bytes in the test's own folder and returns the path as a string, ready to use as an
  // argument. A failed write is recorded, but the test goes on.
  std::string Write(const std::string& p_name, const std::vector<uint8_t>& p_bytes) {
    std::filesystem::path path = m_dir / p_name;
    EXPECT_TRUE(WriteFileBytes(path, p_bytes));
    return path.string();
  }

  ::testing_support::TempFolder m_temp;
  // Must stay below m_temp: members are initialised in order of declaration, and this one asks
  // m_temp for its root.
  std::filesystem::path m_dir = m_temp.Root();
};

Blob Filled(size_t p_size) {
  Blob blob;
  blob.Zeros(p_size);
  return blob;
}

TEST_F(Wadtool, ListPrintsTagOffsetAndSizeOfEveryChunk) {
  WadWriter writer;
  writer.AddChunk("AAAA", Filled(12));
  writer.AddChunk("BBBB", Filled(0));
  // The literal is split so that the second C is not read as a third hex digit of \x01. The tag is
  // four bytes: C, 0x01, C and a backslash.
  writer.AddChunk(
      "C\x01"
      "C\\",
      Filled(5));
  WadFile file = writer.Finish();
  ASSERT_TRUE(file.Ok()) << file.error;

  RunResult run = RunWadtool({"list", Write("game.win", file.bytes)});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The unprintable byte is shown as \x01, and the backslash itself as \x5C, so a printed escape
  // cannot be confused with a tag that contains a backslash. The offsets follow from the sizes: 8
  // + 8 + 12 = 28, then 28 + 8 + 0 = 36.
  EXPECT_EQ(run.out, "AAAA 8 12\nBBBB 28 0\nC\\x01C\\x5C 36 5\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(Wadtool, ListAgreesWithTheWriterOnABuiltGameFile) {
  WadWriter writer;
  AddGeneralSettings(writer, Gen8Desc{});
  writer.AddStringTable();
  AddOptions(writer, OptionsDesc{});
  WadFile file = writer.Finish();
  ASSERT_TRUE(file.Ok()) << file.error;
  std::string expected;
  // The expected lines come from the places the writer recorded, while the tool finds the chunks
  // by walking the bytes, so the two must agree on each offset and size.
  for (const ChunkPlace& chunk : file.chunks) expected += FormatChunkLine(chunk) + "\n";

  RunResult run = RunWadtool({"list", Write("data.win", file.bytes)});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, expected);
  // rfind with position 0 matches only at the start. The first chunk directly follows the
  // eight-byte container header.
  EXPECT_EQ(run.out.rfind("GEN8 8 ", 0), 0u);
}

// A malformed file and a piece of the reason that must be given for refusing it, so that a refusal
// on some other ground does not pass.
struct BadFile {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* reason_part;
};

std::vector<BadFile> BadFiles() {
  WadWriter writer;
  writer.AddChunk("AAAA", Filled(16));
  writer.AddChunk("BBBB", Filled(8));
  // AAAA has its tag at 8, its size word at 12 and its payload from 16 to 32; BBBB has its tag at
  // 32, its size word at 36 and its payload from 40 to 48. The cases below overwrite or cut at
  // these offsets.
  const std::vector<uint8_t> good = writer.Finish().bytes;  // 8 + 24 + 16 = 48 bytes

  // at(): a case that wrote past its file would throw instead (and the optimiser sees every write
  // checked).
  auto with_u32 = [](std::vector<uint8_t> p_bytes, size_t p_at, uint32_t p_value) {
    for (size_t i = 0; i < 4; ++i) p_bytes.at(p_at + i) = static_cast<uint8_t>(p_value >> (8 * i));
    return p_bytes;
  };
  // Without the matching size, the container check would refuse the file first and the chunk
  // checks would not be reached.
  auto cut = [&](size_t p_size) {  // the file cut short, its container size made to match
    return with_u32(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(p_size)), 4,
                    static_cast<uint32_t>(p_size - 8));
  };
  // A fixed pattern, the same on each run. Its first byte is 11, not F, so it cannot pass for the
  // container tag.
  std::vector<uint8_t> garbage(64);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);

  // The true container size is 48 - 8 = 40, so 39 and 41 miss it by one each way. Cutting at 44
  // leaves 4 of BBBB's 8 payload bytes, and cutting at 35 leaves 3 bytes of its header. A BBBB
  // size of 9 reaches from 40 to 49, one byte past the end.
  return {
      {"empty file", {}, "too short"},
      {"tag only", {'F', 'O', 'R', 'M'}, "too short"},
      {"garbage", garbage, "FORM"},
      {"container size one short", with_u32(good, 4, 39), "container size"},
      {"container size one long", with_u32(good, 4, 41), "container size"},
      {"container size SIZE_MAX", with_u32(good, 4, 0xFFFFFFFF), "container size"},
      {"truncated payload", cut(44), "declares 8 bytes"},
      {"truncated chunk header", cut(35), "cut off"},
      {"chunk size 0xFFFFFFFF", with_u32(good, 12, 0xFFFFFFFF), "declares 4294967295"},
      {"chunk size past the end", with_u32(good, 36, 9), "declares 9"},
  };
}

TEST_F(Wadtool, ListRefusesMalformedFilesWithExitCodeOneAndAMessage) {
  for (const BadFile& c : BadFiles()) {
    RunResult run = RunWadtool({"list", Write("bad.win", c.bytes)});
    EXPECT_EQ(run.exit_code, 1) << c.name;
    // Nothing is printed even where AAAA is sound and the fault lies in BBBB: the whole file is
    // checked before the first line goes out.
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(run.err.rfind("wadtool: ", 0), 0u) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find("not a valid FORM container"), std::string::npos) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.reason_part), std::string::npos) << c.name << ": " << run.err;
    // The library call must refuse the same bytes that the executable refused.
    EXPECT_FALSE(ListChunks(c.bytes).Ok()) << c.name;
  }
}

TEST_F(Wadtool, AMissingFileExitsOneAndWrongUsageExitsTwo) {
  RunResult missing = RunWadtool({"list", (m_dir / "absent.win").string()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
  // The path exists but is no file to read. That counts as a failed read (1), not as wrong usage
  // (2).
  RunResult directory = RunWadtool({"list", m_dir.string()});
  EXPECT_EQ(directory.exit_code, 1) << directory.err;

  // No command at all, a command without its file, and an unknown command.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"list"}, {"show", "x"}}) {
    RunResult usage = RunWadtool(args);
    EXPECT_EQ(usage.exit_code, 2);
    EXPECT_NE(usage.err.find("usage: wadtool list FILE"), std::string::npos) << usage.err;
  }
}

// Placeholders of the kinds asked for, in that order, or of every listed kind; a tag that is not
// listed is wrong usage and writes nothing.
TEST_F(Wadtool, PlaceholdersWriteOneChunkOfEachKindAskedFor) {
  const std::string path = (m_dir / "placeholders.win").string();
  const struct {
    std::vector<std::string> tags;
    std::vector<std::string> listed;  // what `list` shows, in order
  } cases[] = {
      {{"SPRT", "OBJT", "ACRV"}, {"SPRT", "OBJT", "ACRV"}},
      {{"ROOM"}, {"ROOM", "STRG"}},  // the room's name pools a text
      {{}, std::vector<std::string>(ListedChunkKinds().begin(), ListedChunkKinds().end())},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"placeholders", path};
    // With no tags in the case, nothing is added after the path, and that is how every listed kind
    // is asked for.
    args.insert(args.end(), c.tags.begin(), c.tags.end());
    RunResult run = RunWadtool(args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path);
    ASSERT_TRUE(bytes);
    ChunkListing listing = ListChunks(*bytes);
    ASSERT_TRUE(listing.Ok()) << listing.error;
    std::vector<std::string> tags;
    for (const ChunkPlace& chunk : listing.chunks) {
      tags.push_back(chunk.tag);
      EXPECT_GT(chunk.size, 0u) << chunk.tag << ": a chunk of size 0 would not reach its reader";
    }
    EXPECT_EQ(tags, c.listed);
  }
  // The runs above left a file here; unless it is removed, the last check could not show that the
  // refused run wrote none.
  std::filesystem::remove(path);
  // A valid kind stands before the wrong one, so the tags must all be checked before any output is
  // written.
  RunResult unlisted = RunWadtool({"placeholders", path, "SPRT", "ZZZZ"});
  EXPECT_EQ(unlisted.exit_code, 2);
  EXPECT_NE(unlisted.err.find("ZZZZ is not a chunk kind the runner lists"), std::string::npos)
      << unlisted.err;
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Wadtool, PagesWriteATexturePageAndAWholeEntryOfEachPng) {
  std::string error;
  std::optional<TexturePageDesc> made =
      TexturePageFromPixels({0xFF0000FF, 0xFF00FF00, 0xFFFF0000}, 3, 1, &error);
  ASSERT_TRUE(made) << error;
  // Two pixels cannot fill a 3 x 1 page, so no page is made.
  EXPECT_FALSE(TexturePageFromPixels({1, 2}, 3, 1, &error));
  const std::string first = Write("a.png", made->image);
  const std::string second = Write("b.png", made->image);
  const std::string path = (m_dir / "pages.win").string();
  RunResult written = RunWadtool({"pages", path, first, second});
  ASSERT_EQ(written.exit_code, 0) << written.err;
  std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path);
  ASSERT_TRUE(bytes);
  ChunkListing listing = ListChunks(*bytes);
  ASSERT_TRUE(listing.Ok()) << listing.error;
  ASSERT_EQ(listing.chunks.size(), 2u);
  EXPECT_EQ(listing.chunks[0].tag, "TXTR");
  EXPECT_EQ(listing.chunks[1].tag, "TPAG");
  // The second entry (after the count and two offsets) covers page 1 whole: 3 x 1, untrimmed.
  auto u32 = [&](size_t p_at) {
    return uint32_t((*bytes)[p_at]) | uint32_t((*bytes)[p_at + 1]) << 8 | uint32_t((*bytes)[p_at + 2]) << 16 |
           uint32_t((*bytes)[p_at + 3]) << 24;
  };
  // The first 8 skips the chunk header, the second skips the count and the first entry's offset.
  // The word found there is an offset from the start of the file.
  const size_t entry = u32(listing.chunks[1].offset + 8 + 8);
  // Fields are numbered in 16-bit steps: field p_field lies 2 * p_field bytes into the entry, in
  // the low half of the word read there.
  auto i16 = [&](size_t p_field) { return int16_t(u32(entry + 2 * p_field) & 0xFFFF); };
  // The three pairs of 3 and 1 are sizes that agree because nothing was trimmed. The final 1 is
  // the page, counted from 0, and so the one made from b.png.
  EXPECT_EQ((std::vector<int16_t>{i16(2), i16(3), i16(6), i16(7), i16(8), i16(9), i16(10)}),
            (std::vector<int16_t>{3, 1, 3, 1, 3, 1, 1}));

  // A good image comes before the bad one, and the message must name the file at fault.
  const std::string text = Write("c.png", std::vector<uint8_t>{'n', 'o', 't', ' ', 'p', 'n', 'g'});
  RunResult refused = RunWadtool({"pages", path, first, text});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("c.png"), std::string::npos) << refused.err;
}

TEST_F(Wadtool, CodeWritesTheChunksOfTheAssembledFilesJoinedInOrder) {
  const std::string first = ".code s_first script\n  push.s \"one\"\n  conv.s.v\n  pop.v.v $x$ self\n.end\n";
  // Calls a script defined in the other file, which resolves only if both files are assembled as
  // one program.
  const std::string second = ".code s_second\n  call.i s_first 0\n  popz.v\n.end";  // no last newline
  const std::string a = Write("a.asm", std::vector<uint8_t>(first.begin(), first.end()));
  const std::string b = Write("b.asm", std::vector<uint8_t>(second.begin(), second.end()));
  const std::string path = (m_dir / "code.win").string();
  RunResult written = RunWadtool({"code", path, a, b});
  ASSERT_EQ(written.exit_code, 0) << written.err;
  std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path);
  ASSERT_TRUE(bytes);
  // The same program written here: the same bytes, s_second calling the script of s_first.
  AssembledProgram program = Assemble(first + second);
  ASSERT_TRUE(program.Ok()) << program.error;
  ASSERT_EQ(program.blocks.size(), 2u);
  WadWriter writer;
  // s_first alone carries the word script in its source, so it alone gets a script entry.
  AddScripts(writer, {ScriptDesc{"s_first", 0}});
  AddProgram(writer, program.blocks);
  writer.AddStringTable();
  WadFile expected = writer.Finish();
  ASSERT_TRUE(expected.Ok()) << expected.error;
  EXPECT_EQ(*bytes, expected.bytes);
  ChunkListing listing = ListChunks(*bytes);
  ASSERT_TRUE(listing.Ok()) << listing.error;
  std::vector<std::string> tags;
  for (const ChunkPlace& chunk : listing.chunks) tags.push_back(chunk.tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"SCPT", "CODE", "VARI", "FUNC", "STRG"}));

  // An error is told by its own file's line; nothing is written.
  const std::string bad = "; a comment\n.code s_bad\n  push.q 1\n.end\n";
  const std::string c = Write("c.asm", std::vector<uint8_t>(bad.begin(), bad.end()));
  const std::string refused_path = (m_dir / "refused.win").string();
  RunResult refused = RunWadtool({"code", refused_path, a, c});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err.rfind(c + ":3: ", 0), 0u) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(refused_path));
  // An output path with no source file is wrong usage.
  EXPECT_EQ(RunWadtool({"code", refused_path}).exit_code, 2);
}

TEST_F(Wadtool, VectorsWriteASpriteOfEachTriangleListThatTheRunnerReads) {
  // The first fill's two triangles form an 8 x 8 square that shares the corners 0 0 and 8 8. The
  // second fill reaches x = 12, which makes the whole shape 12 x 8.
  const std::string text =
      "# two shapes\nfill FF0000FF\n0 0 8 0 8 8\n0 0 8 8 0 8\n\nfill 80FFFFFF\n8 0 12 0 12 4\n";
  const std::string list = Write("squares.txt", std::vector<uint8_t>(text.begin(), text.end()));
  for (const char* kind : {"swf", "svg"}) {
    const std::string path = (m_dir / (std::string(kind) + ".win")).string();
    RunResult written = RunWadtool({"vectors", path, kind, list});
    ASSERT_EQ(written.exit_code, 0) << written.err;
    std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path);
    ASSERT_TRUE(bytes);
    ChunkListing listing = ListChunks(*bytes);
    ASSERT_TRUE(listing.Ok()) << listing.error;
    auto chunk = std::find_if(listing.chunks.begin(), listing.chunks.end(),
                              [](const ChunkPlace& p_chunk) { return p_chunk.tag == "SPRT"; });
    ASSERT_NE(chunk, listing.chunks.end());
    sprite::SpriteSystem sprites;
    std::string error;
    // The reader gets the payload, past the eight-byte header, and also the whole file, because
    // offsets inside the chunk count from the start of the file.
    ASSERT_TRUE(sprite::Sprite_LoadChunk({bytes->data() + chunk->offset + 8, chunk->size}, *bytes, &error))
        << error;
    const sprite::CSprite* loaded = sprite::FindSpriteByIndex(0);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->vector, nullptr);
    const bool swf = std::string(kind) == "swf";
    // The sprite is named after the list file, without folder or extension.
    EXPECT_STREQ(loaded->name, "squares");
    EXPECT_EQ(loaded->kind, swf ? sprite::SpriteKind::Swf : sprite::SpriteKind::Svg);
    EXPECT_EQ(loaded->width, 12);
    EXPECT_EQ(loaded->height, 8);
    EXPECT_EQ(loaded->frame_count, 1);
    // The two kinds keep their shapes in different places: the swf kind in the item that the first
    // object of frame 0 refers to, the svg kind directly in the vector data.
    const std::vector<sprite::VectorStyleGroup>& groups =
        swf ? loaded->vector->items.at(size_t(loaded->vector->frames.at(0).objects.at(0).item)).groups
            : loaded->vector->groups;
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].fills.size(), 2u);
    EXPECT_EQ(groups[0].fills[1].colour, 0x80FFFFFFu);
    ASSERT_EQ(groups[0].subshapes.size(), 2u);
    const sprite::VectorMesh& square = groups[0].subshapes[0].fill;
    EXPECT_EQ(square.PointCount(), 4u) << "shared corners are one point";
    // Points are numbered as they first appear: 0 0, 8 0 and 8 8 become 0, 1, 2. The second
    // triangle reuses 0 and 2 and adds 0 8 as 3.
    EXPECT_EQ(square.triangles, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    // Points are stored flat as x, y pairs, so index 2 is the x of the second corner, 8 0. In
    // twentieths that is 8 * 20 = 160.
    EXPECT_EQ(square.points[2], swf ? 160.0f : 8.0f) << "kind 1 in twentieths of a pixel";
    // Each pass looks its sprite up at index 0, so the sprites of this one are released before the
    // next kind is loaded.
    sprite::Sprites_Free();
  }

  const struct {
    const char* text;
    const char* reason;
  } refusals[] = {
      {"fill red\n", "line 1: a fill takes one colour word"},
      {"0 0 1 0 1 1\n", "line 1: a triangle before the first fill"},
      {"fill FFFFFFFF\n# a triangle\n0 0 1 0 1\n", "line 3: a triangle is six numbers"},
      {"fill FFFFFFFF\n0 0 1 0 1 z\n", "line 2: \"z\" is not a number"},
      {"fill FFFFFFFF\n", "no triangle"},
  };
  const std::string refused_path = (m_dir / "refused.win").string();
  for (const auto& c : refusals) {
    // strlen leaves out the terminating null, which would otherwise become a byte of the file.
    const std::string bad = Write("bad.txt", std::vector<uint8_t>(c.text, c.text + std::strlen(c.text)));
    RunResult refused = RunWadtool({"vectors", refused_path, "svg", bad});
    EXPECT_EQ(refused.exit_code, 1) << c.text;
    EXPECT_NE(refused.err.find(bad + ": " + c.reason), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(refused_path));
  }
  // An unknown kind and a missing list are both wrong usage (2), unlike a list with bad contents
  // (1).
  EXPECT_EQ(RunWadtool({"vectors", refused_path, "png", list}).exit_code, 2);
  EXPECT_EQ(RunWadtool({"vectors", refused_path, "svg"}).exit_code, 2);
}

// A vector file is the kind-1 block alone: the runner makes its sprite as sprite_add does.
TEST_F(Wadtool, VvsWritesAVectorFileThatTheRunnerMakesASpriteOf) {
  // Two triangles that together make a 12 x 8 rectangle, the size expected of the sprite.
  const std::string text = "fill FF0000FF\n0 0 12 0 12 8\n0 0 12 8 0 8\n";
  const std::string list = Write("panel.txt", std::vector<uint8_t>(text.begin(), text.end()));
  const std::string path = (m_dir / "panel.vvs").string();
  RunResult written = RunWadtool({"vvs", path, list});
  ASSERT_EQ(written.exit_code, 0) << written.err;
  std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path);
  ASSERT_TRUE(bytes);
  std::string error;
  // The bytes go in from the very start of the file, with no chunk header to skip. The 2 and 3 are
  // the origin to give the sprite; the 2 must come back as x_origin.
  const std::unique_ptr<sprite::CSprite> made = sprite::MakeVectorFileSprite(*bytes, 2, 3, error);
  ASSERT_NE(made, nullptr) << error;
  EXPECT_EQ(made->kind, sprite::SpriteKind::Swf);
  EXPECT_EQ(made->width, 12);
  EXPECT_EQ(made->height, 8);
  EXPECT_EQ(made->frame_count, 1);
  EXPECT_EQ(made->x_origin, 2);
  EXPECT_EQ(made->vector->items.at(0).groups.at(0).fills.at(0).colour, 0xFF0000FFu);

  const std::string bad = Write("bad.txt", std::vector<uint8_t>{'f', 'i', 'l', 'l', '\n'});
  const std::string refused_path = (m_dir / "refused.vvs").string();
  RunResult refused = RunWadtool({"vvs", refused_path, bad});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find(bad + ": line 1"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(refused_path));
  EXPECT_EQ(RunWadtool({"vvs", refused_path}).exit_code, 2);
  // The command takes exactly one list: none, as above, and two, as here, are both wrong usage.
  EXPECT_EQ(RunWadtool({"vvs", refused_path, list, list}).exit_code, 2);
}

}  // namespace
}  // namespace wad
