#pragma once
// The entry functions of the fuzz targets: one for each reader of bytes from outside the runner.
// Each takes one input, runs it through the reader on a runtime it prepares and tears down
// itself, and says whether the reader took the input or refused it. A fault shows as a crash or
// a sanitizer report, never as a result.
//
// The same functions serve the libFuzzer programs of the fuzz build (fuzz/Fuzz_Main.cpp) and the
// normal test suite, which replays the saved inputs of fuzz/regressions/<target>/ through them.
//
// Threads: main thread only; one input at a time.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace fuzz {

enum class Outcome {
  Accepted,  // the reader took the input (whole or in the part it reads)
  Refused,   // the reader refused the input
};

using Entry = Outcome (*)(std::span<const uint8_t> p_input);

struct Target {
  std::string_view name;  // the folder of its corpus and regressions, and its program's suffix
  Entry entry;
};

// The game data file: both chunk passes of the loader, with the world's readers registered.
Outcome GameFile(std::span<const uint8_t> p_input);
// `options.ini`: the ini reader, then the runner options taken from it.
Outcome OptionsIni(std::span<const uint8_t> p_input);
// The debug-information file beside an empty game, and the lookups of its records.
Outcome DebugFile(std::span<const uint8_t> p_input);
// A command line as one text (a relaunch's form), and as the argument vector split at NULs.
Outcome CommandLine(std::span<const uint8_t> p_input);
// The data-structure text form: the first byte picks the container kind and the older-form
// switch, the rest is the text read into a new container.
Outcome DsText(std::span<const uint8_t> p_input);

// An image of any container a texture page may hold: its header, and its pixels decoded (the
// first byte picks 0 to 2 halvings, the rest is the image).
Outcome Image(std::span<const uint8_t> p_input);
// A RIFF/WAVE image loaded into a buffer of the silent audio device.
Outcome Wav(std::span<const uint8_t> p_input);

// ---- Fuzz_Data.cpp ----
// JSON text through json_parse and json_decode, and what they made written back.
Outcome Json(std::span<const uint8_t> p_input);
// The bytes of a buffer: the first byte picks inflating them, decoding them as base64 text, or
// reading them through typed reads (the types taken from the first 16 bytes of the rest).
Outcome Buffer(std::span<const uint8_t> p_input);
// The high-score file; what it gave must come back whole from the form it is saved in.
Outcome Highscore(std::span<const uint8_t> p_input);
// The filter and effect definitions of a game data file's "FEDS" chunk.
Outcome Effects(std::span<const uint8_t> p_input);
// A rollback preferences blob: one value with its arrays, structs and method values, read through
// the bounds-checked view and, when taken, written again.
Outcome RollbackPrefs(std::span<const uint8_t> p_input);

// ---- Fuzz_Files.cpp ----
// CSV text cut into lines and fields as load_csv reads it.
Outcome Csv(std::span<const uint8_t> p_input);
// Ini text as the ini built-ins read it; what is written back must parse to the same sections.
Outcome IniText(std::span<const uint8_t> p_input);
// A secure map file's bytes (an odd first byte puts this machine's header first).
Outcome SecureMap(std::span<const uint8_t> p_input);
// A zip archive unpacked into a folder of a scratch save area; nothing may land beside it.
Outcome Zip(std::span<const uint8_t> p_input);
// ---- Fuzz_Audio.cpp ----
// A game data file's audio chunks ("SOND", "AGRP", "AUDO") read into the audio library, and the
// embedded sounds prepared.
Outcome AudioChunks(std::span<const uint8_t> p_input);
// An audio group file attached to a group of one sound and loaded.
Outcome AudioGroupFile(std::span<const uint8_t> p_input);

// ---- Fuzz_Media.cpp ----
// Ogg Vorbis data: its information, the whole decode, and a looping stream seeked into.
Outcome Ogg(std::span<const uint8_t> p_input);
// A font face read through FreeType as font_add reads one, some of its glyphs drawn.
Outcome Font(std::span<const uint8_t> p_input);
// A skeleton's two texts, atlas then JSON, split at the first NUL byte: both readers, the JSON one
// over the atlas read.
Outcome SkeletonFiles(std::span<const uint8_t> p_input);
// A vector sprite's block: the first byte's low bit picks the shape list (1) or the timeline form,
// which is also made into a sprite as a vector file added at run time is.
Outcome VectorBlock(std::span<const uint8_t> p_input);
// A video file opened by the player's FFmpeg backend: samples read, a seek to the start, a few more.
Outcome VideoFile(std::span<const uint8_t> p_input);

// ---- Fuzz_Input.cpp ----
// The input file -playback replays, its frames through the input step, the event phases and the
// gesture recognisers; and the same bytes as the saved-game block of the virtual keys.
Outcome InputFile(std::span<const uint8_t> p_input);
// A debug input recording (debug_input_playback's file) loaded and played back frame by frame.
Outcome DebugInputPlayback(std::span<const uint8_t> p_input);
// Gamepad mapping text as "gamecontrollerdb.txt" and as SDL_GAMECONTROLLERCONFIG; each mapping
// then written back and read against raw device state.
Outcome GamepadMappings(std::span<const uint8_t> p_input);
// A saved game of a one-room game, loaded as game_load_buffer and game_load read it.
Outcome SavedGame(std::span<const uint8_t> p_input);
// A whole saved game of the world SavedGame loads into, for its seeds.
[[nodiscard]] std::vector<uint8_t> SavedGameSeed();

// ---- Fuzz_Net.cpp ----
// A peer's bytes through the packet reader of a framed or raw TCP socket or a UDP socket.
Outcome NetPackets(std::span<const uint8_t> p_input);
// A peer's bytes through the WebSocket frame decoder.
Outcome WebSocketFrames(std::span<const uint8_t> p_input);
// A client's upgrade request, and the frames after it, on a WebSocket server.
Outcome WebSocketUpgrade(std::span<const uint8_t> p_input);

// ---- Fuzz_Entries.cpp ----
// The particle chunks ("PSEM", "PSYS") of a game data file, read into a particle owner of their
// own, then every asset described as a script struct; taken when every such chunk was read.
Outcome ParticleChunks(std::span<const uint8_t> p_input);
// The curve and sequence chunks ("ACRV", "SEQN") of a game data file, read into a sequence owner
// of their own, and every sequence read evaluated once at its middle.
Outcome SequenceChunks(std::span<const uint8_t> p_input);
// A game data file's UI layers ("UILR"): read, each layer laid out and written back as a struct.
Outcome UiLayerChunks(std::span<const uint8_t> p_input);

// ---- Fuzz_Bytecode.cpp ----
// A code block of bytecode (its first byte the argument and local counts) in a game of its own:
// verified, and run under an instruction limit when the verifier takes it.
Outcome Bytecode(std::span<const uint8_t> p_input);

// ---- Fuzz_Lines.cpp ----
// Bytes listed as code and read as its line-position table, whose pairs are looked up in a source
// text (the input's first byte the code's length in words, the source after the code).
Outcome Lines(std::span<const uint8_t> p_input);

// ---- Fuzz_Debugger.cpp ----
// One whole debugger packet, served by a link without a connection over a small game.
Outcome DebuggerPackets(std::span<const uint8_t> p_input);

// Every target, in a fixed order.
[[nodiscard]] std::span<const Target> Targets();
// The target named p_name, or null.
[[nodiscard]] const Target* FindTarget(std::string_view p_name);

}  // namespace fuzz
