// fuzz_seeds TARGET FOLDER: writes seed inputs for a fuzz target into FOLDER, made by the
// runner's own encoders (the high-score file, the input file and the saved-game block of the
// virtual keys, QOI images, a saved game, a debug input recording, the built-in gamepad mappings)
// or by the format's library (zlib, json-c, giflib, libjpeg, libavcodec's video clips).
// scripts/fuzz calls it for the targets whose seeds no other tool makes.

#include <gif_lib.h>
#include <json-c/json.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// libjpeg's header needs FILE and size_t first.
#include <jpeglib.h>

#include "fuzz/Fuzz_Entries.h"
#include "fuzz/Fuzz_Runtime.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/input/Gamepad_Mapping.h"
#include "runner/input/Input.h"
#include "runner/input/Input_Record.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/Highscore_Table.h"
#include "runner/world/World_Host.h"
#include "tests/graphics/Video_Clip.h"
#include "tools/debug_client/Debug_Client.h"
#include "tools/wad/Wad_Bytecode.h"
#include "tools/wad/Wad_Debug.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Writer = std::function<bool(const std::string& p_name, const Bytes& p_bytes)>;

Bytes FromText(std::string_view p_text) {
  return Bytes(p_text.begin(), p_text.end());
}

// Sized once: growing a one-byte vector by the insert draws a false -Warray-bounds from GCC 12.
Bytes Prefixed(uint8_t p_first, const Bytes& p_rest) {
  Bytes out;
  out.reserve(p_rest.size() + 1);
  out.push_back(p_first);
  out.insert(out.end(), p_rest.begin(), p_rest.end());
  return out;
}

// A progress-like record: numbers, flags, a nested struct of levels and an array.
json_object* ProgressRecord() {
  json_object* record = json_object_new_object();
  json_object_object_add(record, "shell_coins", json_object_new_double(1250));
  json_object_object_add(record, "current_unix_time", json_object_new_int64(1733000000));
  json_object_object_add(record, "tool_plasma_unlocked", json_object_new_boolean(1));
  json_object* skills = json_object_new_object();
  json_object_object_add(skills, "oxygen_1", json_object_new_double(2));
  json_object_object_add(skills, "bubble_gun_speed", json_object_new_double(0.5));
  json_object_object_add(record, "skills_saved", skills);
  json_object* colours = json_object_new_array();
  json_object_array_add(colours, json_object_new_int(1));
  json_object_array_add(colours, json_object_new_int(2));
  json_object_object_add(record, "hammock_colors", colours);
  json_object_object_add(record, "language", json_object_new_string("en \"quoted\" \\u00e9"));
  return record;
}

bool WriteJson(const Writer& p_write) {
  json_object* record = ProgressRecord();
  bool ok =
      p_write("progress_pretty", FromText(json_object_to_json_string_ext(record, JSON_C_TO_STRING_PRETTY))) &&
      p_write("progress_plain", FromText(json_object_to_json_string_ext(record, JSON_C_TO_STRING_PLAIN)));
  json_object_put(record);
  // The marker texts the runner writes for values JSON cannot hold.
  return ok &&
         p_write("markers",
                 FromText(R"json({"a":"@@nan$$","b":"@@-infinity$$","c":"@i64@7fffffffffffffff$i64$",)json"
                          R"json("d":[null,true,1e308,-0.0,"@ref buffer(3)"]})json"));
}

Bytes Deflated(const Bytes& p_bytes) {
  uLongf size = compressBound(uLong(p_bytes.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, p_bytes.data(), uLong(p_bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

// The first byte picks the reading (0 inflate, 1 base64, 2 typed reads), as the target says.
bool WriteBuffer(const Writer& p_write) {
  Bytes text = FromText("a line of text\nanother line\n");
  Bytes zeros(65536, 0);
  Bytes typed = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1, 4, 9};
  for (int i = 0; i < 64; ++i) typed.push_back(uint8_t(i * 37));
  typed.insert(typed.end(), text.begin(), text.end());
  typed.push_back(0);
  return p_write("inflate_text", Prefixed(0, Deflated(text))) &&
         p_write("inflate_zeros", Prefixed(0, Deflated(zeros))) &&
         p_write("base64", Prefixed(1, FromText("YSBsaW5lIG9mIHRleHQKYW5vdGhlciBsaW5lCg=="))) &&
         p_write("typed", Prefixed(2, typed));
}

bool WriteHighscore(const Writer& p_write) {
  const input::InputSystem input_tables;  // the world takes its input events back from it when it goes
  const world::World world_tables;
  world::HighscoreClear();
  const bool empty = p_write("cleared", world::HighscoreSerialise());
  world::HighscoreAdd("Marina", 4200);
  world::HighscoreAdd("a name longer than most names are", 17);
  world::HighscoreAdd("", -5);
  const bool filled = p_write("three_entries", world::HighscoreSerialise());
  return empty && filled;
}

// Plain frames of the mouse's device 0 pressing its left button, dragging it across the window
// and letting go: the gesture recognisers' tap, drag and flick paths.
Bytes Drag() {
  constexpr size_t kHeldButtons = 4960;  // device 0's held flag of button 1
  constexpr size_t kPressedButtons = 5060;
  constexpr size_t kReleasedButtons = 5010;
  constexpr size_t kMouseX = 5138;
  constexpr size_t kMouseY = 5142;
  constexpr int32_t kFrames = 12;
  Bytes frames;
  for (int32_t i = 0; i < kFrames; ++i) {
    Bytes frame(size_t(input::kInputFrameSize), 0);
    const auto put = [&](size_t p_at, uint32_t p_value) {
      for (int b = 0; b < 4; ++b) frame[p_at + size_t(b)] = uint8_t(p_value >> (8 * b));
    };
    frame[kHeldButtons] = i < kFrames - 1 ? 1 : 0;
    frame[kPressedButtons] = i == 0 ? 1 : 0;
    frame[kReleasedButtons] = i == kFrames - 1 ? 1 : 0;
    put(kMouseX, uint32_t(20 + 30 * i));
    put(kMouseY, uint32_t(40 + 9 * i));
    frames.insert(frames.end(), frame.begin(), frame.end());
  }
  return frames;
}

bool WriteInputFile(const Writer& p_write) {
  const input::InputSystem input_tables;
  Bytes frames;
  for (int i = 0; i < 3; ++i) {
    const auto frame = input::EncodeInputFrame();
    frames.insert(frames.end(), frame.begin(), frame.end());
  }
  const auto header = input::PadRecordingHeader();
  Bytes with_pads(header.begin(), header.end());
  for (int i = 0; i < 2; ++i) {
    const auto frame = input::EncodePadRecordingFrame();
    with_pads.insert(with_pads.end(), frame.begin(), frame.end());
  }
  data::Buffer_Standard block(0, data::BufferKind::Grow, 1);
  input::WriteIOStateToBuffer(block);
  const Bytes io(block.Data(), block.Data() + block.UsedSize());
  return p_write("three_frames", frames) && p_write("two_frames_with_pads", with_pads) &&
         p_write("virtual_key_block", io) && p_write("a_drag", Drag());
}

// 16 x 8 pixels of a gradient with a transparent corner.
std::vector<uint32_t> Pixels() {
  std::vector<uint32_t> pixels(16 * 8);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 16; ++x) pixels[y * 16 + x] = x * 16 | y * 32 << 8 | 0x80u << 16 | 0xFF000000u;
  pixels[0] = 0;
  return pixels;
}

Bytes Gif(const std::vector<uint32_t>& p_pixels) {
  Bytes out;
  auto write = [](GifFileType* p_gif, const GifByteType* p_data, int p_count) {
    auto* bytes = static_cast<Bytes*>(p_gif->UserData);
    bytes->insert(bytes->end(), p_data, p_data + p_count);
    return p_count;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write, &error);
  if (gif == nullptr) return {};
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(gif, 16, 8, 2, 0, map);
  const GifByteType control[4] = {1, 0, 0, 0};  // index 0 is transparent
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
  EGifPutImageDesc(gif, 0, 0, 16, 8, false, nullptr);
  std::vector<GifPixelType> line(p_pixels.size());
  for (size_t i = 0; i < line.size(); ++i) line[i] = GifPixelType(p_pixels[i] % 4);
  EGifPutLine(gif, line.data(), int(line.size()));
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

Bytes Jpeg(const std::vector<uint32_t>& p_pixels, bool p_progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 16;
  info.image_height = 8;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  if (p_progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(16 * 3);
  while (info.next_scanline < info.image_height) {
    for (size_t x = 0; x < 16; ++x)
      for (size_t c = 0; c < 3; ++c)
        row[x * 3 + c] = uint8_t(p_pixels[info.next_scanline * 16 + x] >> (8 * c));
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// Each after the byte that picks the halvings (0 here).
bool WriteImage(const Writer& p_write) {
  const std::vector<uint32_t> pixels = Pixels();
  return p_write("qoi", Prefixed(0, graphics::EncodeQoiImage(pixels.data(), 16, 8, false))) &&
         p_write("qoi_bzip2", Prefixed(0, graphics::EncodeQoiImage(pixels.data(), 16, 8, true))) &&
         p_write("gif", Prefixed(0, Gif(pixels))) && p_write("jpeg", Prefixed(0, Jpeg(pixels, false))) &&
         p_write("jpeg_progressive", Prefixed(0, Jpeg(pixels, true)));
}

bool WriteSavedGame(const Writer& p_write) {
  return p_write("one_room", fuzz::SavedGameSeed());
}

// A recording of a few frames of typing and mouse movement, made by the recorder itself into the
// seed folder (the save area for the scope).
bool WriteDebugRecording(const Writer& p_write, const std::string& p_folder) {
  fuzz::LoaderRuntime runtime;
  // The sandbox's roots are absolute: a relative folder would be taken from the working folder.
  const std::string root = std::filesystem::absolute(p_folder).string() + "/";
  data::SetSandboxRoots(root.c_str(), root.c_str());
  input::IOInit();
  input::InputRecorderStart(0);
  for (int32_t frame = 0; frame < 8; ++frame) {
    input::MouseMoveMessage(10 * frame, 5 * frame);
    if (frame % 3 == 0) input::KeyDownMessage('A' + frame, 0, false);
    if (frame % 3 == 1) input::KeyUpMessage('A' + frame - 1, 0);
    input::InputUpdate();
  }
  input::InputRecorderSave("recording.bin");
  input::IOShutdown();
  (void)p_write;
  return std::filesystem::exists(p_folder + "/recording.bin");
}

bool WriteGamepadMappings(const Writer& p_write) {
  const input::InputSystem input_tables;
  return p_write("built_in_database", FromText(input::BuiltinGamepadMappingText())) &&
         p_write(
             "one_line",
             FromText("03000000de280000ff11000001000000,Steam Virtual Gamepad,a:b0,b:b1,back:b6,dpdown:h0.4,"
                      "dpleft:h0.8,leftx:a0,lefty:a1,lefttrigger:+a2,righttrigger:-a2,rightx:~a3,"
                      "platform:Windows,\n"));
}

// Blocks of bytecode after their count byte (arguments low, locals high), as the assembler writes
// them: variables are numbered from the first script slot in the order they appear, so that the
// fuzz game's three names take them.
constexpr struct {
  const char* name;
  uint8_t counts;
  const char* text;
} kBytecodeSeeds[] = {
    {"accepted-endless_loop", 0x10,
     "push.e 0\nconv.i.v\npop.v.v $a$ self\ntop:\npush.v $a$ self\npush.e 1\nconv.i.v\nadd.v.v\n"
     "pop.v.v $a$ self\nb top"},
    {"accepted-recursion", 0x01, "push.v $argument0$ arg\ncall.i 100000 1\nret.v"},
    {"accepted-strings_and_arrays", 0x21,
     "push.s \"ab\"\nconv.s.v\npush.s \"ab\"\nconv.s.v\nadd.v.v\npop.v.v $b$ local\n"
     "push.e 3\nconv.i.v\npush.i 4\npop.v.v $c$ self index\npush.e 0\nconv.i.v\n"
     "push.v $c$ self\npush.i 1\npushac\npush.i 2\npopaf\npush.i -1\npushenv end\nbody:\n"
     "push.i 2147483647\npush.i 1\nadd.i.i\npush.i -1\ndiv.i.i\npopz.i\nend:\npopenv body\nexit.i"},
    {"refused-branch_into_operand", 0x00, "b 0x8\npush.d 1\nexit.i"},
    // Runs of fused steps in the fast loop: a loop of steps alone that only the branch limit
    // ends, an element store in a counted loop, and steps whose cases go to the handlers (a store
    // target holding a text, an int32 sum that wraps).
    {"accepted-fused_endless_loop", 0x10,
     "push.e 0\nconv.i.v\npop.v.v $c$ local\ntop:\npush.l.v $c$\npush.e 1\nconv.i.v\nadd.v.v\n"
     "pop.v.v $c$ local\npush.l.v $c$\npush.e 0\nconv.i.v\nset.v.v ge\nbt top\nexit.i"},
    {"accepted-fused_element_store", 0x20,
     "push.e 0\nconv.i.v\npop.v.v $c$ local\nb test\nbody:\npush.l.v $c$\npush.l.v $c$\nconv.v.i\n"
     "pop.v.v $a$ local index\npush.l.v $c$\npush.e 1\nconv.i.v\nadd.v.v\npop.v.v $c$ local\ntest:\n"
     "push.l.v $c$\npush.e 100\nconv.i.v\nset.v.v lt\nbt body\npush.l.v $a$\nret.v"},
    {"accepted-fused_fallbacks", 0x10,
     "push.s \"x\"\nconv.s.v\npop.v.v $c$ local\npush.d 1.5\nconv.d.v\npush.e 2\nconv.i.v\nmul.v.v\n"
     "pop.v.v $c$ local\npush.i 2147483647\nconv.i.v\npop.v.v $a$ self\npush.v $a$ self\npush.l.v $c$\n"
     "set.v.v gt\nbf end\npush.v $a$ self\npush.e 1\nconv.i.v\nadd.v.v\npop.v.v $a$ self\nend:\n"
     "push.v $a$ self\nret.v"},
    // A recursion that holds 33 values in each level across its call until the limits end it: the
    // room each level's start makes.
    {"accepted-recursion_holding", 0x01,
     "push.e 1\nconv.i.v\ndup.v 1\ndup.v 2\ndup.v 4\ndup.v 8\ndup.v 16\npush.v $argument0$ arg\n"
     "call.i 100000 1\nret.v"},
};

// A straight run whose stack goes past a stack block's 32768 bytes (2592 values) before it returns.
std::string DeepLevelText() {
  constexpr int kCopies = 80;  // 32 values each
  std::string text = "push.e 1\nconv.i.v\ndup.v 1\ndup.v 2\ndup.v 4\ndup.v 8\ndup.v 16\n";
  for (int i = 0; i < kCopies; ++i) text += "dup.v 32\n";
  return text + "ret.v";
}

bool WriteBytecode(const Writer& p_write) {
  auto write = [&p_write](const char* p_name, uint8_t p_counts, const std::string& p_text) {
    wad::AssembledProgram program = wad::Assemble(".code f\n" + p_text + "\n.end\n");
    return program.Ok() && p_write(p_name, Prefixed(p_counts, program.blocks.front().bytecode));
  };
  for (const auto& seed : kBytecodeSeeds)
    if (!write(seed.name, seed.counts, seed.text)) return false;
  return write("accepted-deep_level", 0x00, DeepLevelText());
}

// Debugger packets as the client sends them, whole: each read command, a batch, a watch, edits,
// breakpoints at forged addresses, and requests cut short or counting past their bytes.
Bytes DebuggerPacket(uint32_t p_command, const debug_client::Payload& p_payload) {
  debug_client::Payload packet;
  packet.U32(0xBE11C0DEu)
      .U32(44)
      .U32(uint32_t(16 + p_payload.Data().size()))
      .U32(p_command)
      .Bytes(p_payload.Data());
  return packet.Data();
}

bool WriteDebuggerPackets(const Writer& p_write) {
  using debug_client::Payload;
  namespace commands = debug_client::commands;
  const std::optional<debug_client::Expression> watch = debug_client::AssembleExpression(
      "push.v $count$ global\npush.s \"w\"\nconv.s.v\nadd.v.v\nret.v", false);
  const std::optional<debug_client::Expression> condition =
      debug_client::AssembleExpression("push.d 0.75\nconv.d.v\nret.v", true);
  if (!watch || !condition) return false;
  const Bytes condition_blob = Payload().Blob(*condition).Data();
  Bytes cut = DebuggerPacket(commands::kStatus, Payload().U32(1));
  return p_write("accepted-status", DebuggerPacket(commands::kStatus, Payload().U32(1).S32(1))) &&
         p_write("accepted-paused_state", DebuggerPacket(commands::kPausedState, Payload().S32(0x7F))) &&
         p_write("accepted-ds_contents",
                 DebuggerPacket(
                     commands::kDsContents,
                     Payload().U32(3).U32(0).U32(0).S32(-1).U32(1).U32(0).S32(0).U32(5).U32(0).S32(-1))) &&
         p_write("accepted-set_ds_value",
                 DebuggerPacket(commands::kSetDsValue,
                                Payload().U32(1).U32(0).U32(0).U32(0).U32(1).String("x"))) &&
         p_write("accepted-batch",
                 DebuggerPacket(commands::kBatch, Payload().U32(3).U32(1).U32(2).S32(0).U32(15).U32(19))) &&
         p_write("accepted-watch",
                 DebuggerPacket(commands::kWatches, Payload().U32(1).U32(7).Blob(*watch))) &&
         p_write("accepted-forged_breakpoint",
                 DebuggerPacket(commands::kSetBreakpoints, Payload()
                                                               .U32(1)
                                                               .U64(0x1234)
                                                               .U32(1)
                                                               .U32(uint32_t(condition_blob.size()))
                                                               .Bytes(condition_blob))) &&
         p_write("accepted-instances",
                 DebuggerPacket(commands::kInstances, Payload().U32(2).U32(100001).S32(-1))) &&
         p_write("accepted-forged_struct",
                 DebuggerPacket(commands::kStructs, Payload().U32(1).U64(0x1000))) &&
         p_write("accepted-buffers",
                 DebuggerPacket(commands::kBuffers, Payload().U32(2).S32(0).U32(3).S32(-1).U32(0))) &&
         p_write("accepted-surfaces",
                 DebuggerPacket(commands::kSurfaces, Payload().U32(2).S32(0).U32(0).S32(1).U32(1))) &&
         p_write(
             "accepted-flex_nodes",
             DebuggerPacket(commands::kBatch, Payload().U32(1).U32(commands::kFlexNodes).U32(1).U64(0))) &&
         p_write("accepted-game_data", DebuggerPacket(commands::kGameData, Payload())) &&
         p_write("accepted-debug_info", DebuggerPacket(commands::kDebugInfo, Payload())) &&
         p_write("refused-huge_count", DebuggerPacket(commands::kStructs, Payload().U32(0xFFFFFFFFu))) &&
         p_write("refused-cut_status", cut);
}

// Debug-information files: instance names with a gap, and a table whose entries point past the
// file's end and whose count is larger than its entries.
bool WriteDebugFiles(const Writer& p_write) {
  wad::WadWriter named;
  wad::AddDebugInstanceNames(named, {{"inst_a", std::nullopt, "inst_c"}});
  wad::WadWriter forged;
  wad::AddDebugInstances(forged, {5, {0x00, 0xFF, 0xFF, 0x7F, 0x09, 0x00, 0x00, 0x00}});
  const wad::WadFile named_file = named.Finish();
  const wad::WadFile forged_file = forged.Finish();
  return named_file.Ok() && forged_file.Ok() && p_write("accepted-instance_names", named_file.bytes) &&
         p_write("accepted-forged_instance_names", forged_file.bytes);
}

// Small clips in each container the video player opens, with a sound stream in most; a clip
// whose encoder this FFmpeg lacks is left out, but at least one must be written.
bool WriteVideoSeeds(const std::string& p_folder) {
  struct Clip {
    const char* name;
    const char* container;
    const char* video;
    const char* audio;  // null: no sound
    int32_t rate;
    int32_t channels;
  };
  constexpr Clip kClips[] = {
      {"accepted-ogg-theora-alone", "ogg", "libtheora", nullptr, 44100, 1},
      {"accepted-matroska-theora-flac", "matroska", "libtheora", "flac", 22050, 2},
      {"accepted-webm-vp8-opus", "webm", "libvpx", "libopus", 48000, 2},
      {"accepted-mp4-mpeg4-alone", "mp4", "mpeg4", nullptr, 44100, 1},
      {"accepted-mov-mpeg4-pcm", "mov", "mpeg4", "pcm_s16le", 8000, 1},
      {"accepted-avi-mpeg4-pcm", "avi", "mpeg4", "pcm_s16le", 8000, 1},
  };
  int32_t written = 0;
  for (const Clip& clip : kClips) {
    graphics_test::VideoClipDef def;
    def.width = 32;
    def.height = 24;
    def.fps = 8;
    def.frames = 4;
    def.moving_pattern = true;
    def.tone = clip.audio != nullptr;
    def.audio_codec = clip.audio != nullptr ? clip.audio : "";
    def.rate = clip.rate;
    def.channels = clip.channels;
    def.container = clip.container;
    def.video_codec = clip.video;
    if (graphics_test::WriteVideoClip(p_folder + "/" + clip.name, def))
      ++written;
    else
      std::remove((p_folder + "/" + clip.name).c_str());
  }
  return written > 0;
}

struct SeedRow {
  std::string_view target;
  bool (*write)(const Writer& p_write);
};

constexpr SeedRow kSeeds[] = {
    {"json", WriteJson},
    {"buffer", WriteBuffer},
    {"highscore", WriteHighscore},
    {"input_file", WriteInputFile},
    {"image", WriteImage},
    {"saved_game", WriteSavedGame},
    {"gamepad_mappings", WriteGamepadMappings},
    {"bytecode", WriteBytecode},
    {"debugger_packets", WriteDebuggerPackets},
    {"debug_file", WriteDebugFiles},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds TARGET FOLDER\n");
    return 2;
  }
  const platform::ConsoleOwner console_owner;
  const script::ScriptSystem script_owner;  // the saved game's and the recording's runtimes
  const std::string folder = argv[2];
  Writer write = [&](const std::string& p_name, const Bytes& p_bytes) {
    const std::string path = folder + "/" + p_name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(p_bytes.data(), 1, p_bytes.size(), file) == p_bytes.size();
    return std::fclose(file) == 0 && written;
  };
  const std::string_view target = argv[1];
  const auto finish = [&](bool p_written) {
    if (p_written) return 0;
    std::fprintf(stderr, "fuzz_seeds: cannot write the seeds of %s into %s\n", argv[1], argv[2]);
    return 1;
  };
  // These two write their files into the folder themselves.
  if (target == "debug_input_playback") return finish(WriteDebugRecording(write, folder));
  if (target == "video_file") return finish(WriteVideoSeeds(folder));
  for (const SeedRow& row : kSeeds)
    if (row.target == target) return finish(row.write(write));
  std::fprintf(stderr, "fuzz_seeds: no seeds are made here for %s\n", argv[1]);
  return 2;
}
