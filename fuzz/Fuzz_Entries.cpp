/*
 * Turns raw input bytes into calls on the runner's readers, one entry function per target, and
 * lists all targets in a table that can be searched by name. An entry first builds the owners its
 * reader needs as locals, so their destructors undo the state when it returns. It then feeds the
 * bytes in, usually exercises what was read, and reduces the result to Accepted or Refused. The
 * particle, sequence and UI entries share one chunk walker, which hands them each payload together
 * with the whole input. Setup that cannot depend on the input aborts when it fails.
 */
#include "fuzz/Fuzz_Entries.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/Fuzz_Runtime.h"
#include "runner/app/App.h"
#include "runner/audio/Audio_Host.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/layer/Layer.h"
#include "runner/script/Script.h"
#include "runner/ui/Ui.h"
#include "runner/world/World_Host.h"

namespace fuzz {

namespace {

// --- Data-structure kinds ---------------------------------------------------------------------------

struct DsKind {
  const char* create;
  // How many arguments of value 1 the create call gets: none for most kinds, two for the grid.
  int create_sizes;  // the grid is made 1 by 1
  const char* read;
  const char* size;  // the grid's is its width
  // Whether the read call gets a third argument, the older-form switch; the map's gets two.
  bool takes_legacy;
};

constexpr DsKind kDsKinds[] = {
    {"ds_list_create", 0, "ds_list_read", "ds_list_size", true},
    {"ds_map_create", 0, "ds_map_read", "ds_map_size", false},
    {"ds_grid_create", 2, "ds_grid_read", "ds_grid_width", true},
    {"ds_stack_create", 0, "ds_stack_read", "ds_stack_size", true},
    {"ds_queue_create", 0, "ds_queue_read", "ds_queue_size", true},
    {"ds_priority_create", 0, "ds_priority_read", "ds_priority_size", true},
};

}  // namespace

Outcome GameFile(std::span<const uint8_t> p_input) {
  LoaderRuntime runtime;
  WorldScope world;
  // The loader keeps pointers into the data and patches it: it reads a copy of its own.
  std::vector<uint8_t> data(p_input.begin(), p_input.end());
  // The second pass runs only when the first took the data, since && stops at a refusal.
  bool loaded = host::PreloadGameChunks(data) && host::ProcessGameChunks(data);
  return loaded ? Outcome::Accepted : Outcome::Refused;
}

Outcome OptionsIni(std::span<const uint8_t> p_input) {
  const data::DataSystem data_tables;  // the options set the secure maps' key it holds
  const host::HostSystem host_tables;
  data::IniFile ini;
  ini.OpenFromText(std::string_view(reinterpret_cast<const char*>(p_input.data()), p_input.size()));
  host::ReadOptionsFile(&ini);
  // The outcome rests on the sections alone: text that yields no section is refused, whatever the
  // options reader made of it.
  return ini.Sections().empty() ? Outcome::Refused : Outcome::Accepted;
}

Outcome DebugFile(std::span<const uint8_t> p_input) {
  LoaderRuntime runtime;
  // The loader is given only this path. The debug file has to lie in the same folder under the
  // same stem to be picked up.
  const std::string game = Scratch() + "/game.win";
  // A container header alone: the FORM tag and a size of zero, with no chunks after it.
  static const uint8_t kEmptyGame[8] = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
  if (!WriteFile(game, kEmptyGame) || !WriteFile(Scratch() + "/game.vvdebug", p_input)) std::abort();
  host::GetGameLoadSwitches().game_file = game;
  if (!host::RunnerLoadGame().loaded) std::abort();  // the empty game always loads
  bool any = false;
  // Starts one below the first index so that a negative code is looked up too.
  for (int32_t code = -1; code < 64; ++code) {
    platform::ByteReader record = host::GetCodeDebugInfo(code);
    // The null test must come first, as a code without a record gives an empty view. Reading the
    // last byte touches the far end of the record, so a record reaching outside the file shows up
    // here.
    any |= record.Data() != nullptr && record.U8At(record.Size() - 1) != 0xFF;
  }
  any |= host::ScriptDebugTable().Size() > 0 || host::InstanceDebugTable().Size() > 0;
  // Every instance name the table gives is read whole: it must end inside the file.
  constexpr uint32_t kNamesRead = 64;
  for (uint32_t number = 0; number < kNamesRead; ++number)
    if (const char* name = host::InstanceDebugName(number)) any |= std::strlen(name) < p_input.size();
  return any ? Outcome::Accepted : Outcome::Refused;
}

Outcome CommandLine(std::span<const uint8_t> p_input) {
  std::string text(reinterpret_cast<const char*>(p_input.data()), p_input.size());
  std::vector<std::string> tokens{"runner"};
  // The bound is <= so that the text after the last NUL counts even when empty. "a", NUL, "b"
  // gives "a" and "b"; "a", NUL gives "a" and an empty token; empty input gives one empty token.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    tokens.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  const host::HostSystem host_tables;
  bool line_taken = host::ParseCommandLine(text.c_str());
  bool tokens_taken = host::ParseCommandTokens(tokens);
  // Both parsers have already run at this point, so a refused line does not keep the tokens from
  // being tried.
  return line_taken && tokens_taken ? Outcome::Accepted : Outcome::Refused;
}

Outcome DsText(std::span<const uint8_t> p_input) {
  if (p_input.empty()) return Outcome::Refused;
  BuiltinRuntime runtime;
  data::RegisterDsFunctions();
  const DsKind& kind = kDsKinds[p_input[0] % std::size(kDsKinds)];
  // The quotient left after picking the kind carries the switch. With six kinds, byte 8 gives kind
  // 2 (the grid) and 8 / 6 = 1, odd, so the older form; byte 14 gives the grid again with 14 / 6 =
  // 2, so the newer one.
  const bool legacy = (p_input[0] / std::size(kDsKinds)) % 2 == 1;
  std::string text(reinterpret_cast<const char*>(p_input.data() + 1), p_input.size() - 1);
  script::RValue handle;
  CallBuiltin(kind.create, std::vector<script::RValue>(size_t(kind.create_sizes), Number(1)), handle);
  std::vector<script::RValue> read_args(2);
  // The argument list is moved into the call, so it gets a copy of the handle; the original is
  // still needed for the size call and is freed at the end.
  script::RValueCopyConstruct(&read_args[0], &handle);
  script::RValueInitStringCopy(&read_args[1], text.c_str());
  if (kind.takes_legacy) read_args.push_back(Number(legacy ? 1 : 0));
  script::RValue ignored;
  CallBuiltin(kind.read, std::move(read_args), ignored);
  script::RValueFree(&ignored);
  std::vector<script::RValue> size_args(1);
  script::RValueCopyConstruct(&size_args[0], &handle);
  script::RValue size;
  CallBuiltin(kind.size, std::move(size_args), size);
  const bool filled = size.val > 0;
  script::RValueFree(&size);
  script::RValueFree(&handle);
  data::DestroyAllDataStructures();
  return filled ? Outcome::Accepted : Outcome::Refused;
}

Outcome Image(std::span<const uint8_t> p_input) {
  if (p_input.empty()) return Outcome::Refused;
  // Byte 5, for example, asks for 5 % 3 = 2 halvings.
  const int halvings = p_input[0] % 3;
  std::span<const uint8_t> image = p_input.subspan(1);
  (void)graphics::ReadImageHeader(image);
  return graphics::DecodeImage(image, halvings).Ok() ? Outcome::Accepted : Outcome::Refused;
}

Outcome Wav(std::span<const uint8_t> p_input) {
  const audio::AudioLibrary library;
  // The device's clock is fixed at zero, so the outcome cannot depend on real time.
  std::unique_ptr<audio::ALCdevice_null> device = audio::OpenNullDevice([] { return int64_t{0}; });
  std::unique_ptr<audio::DeviceContext> context = audio::vvalcCreateContext(device.get());
  audio::vvalcMakeContextCurrent(context.get());
  uint32_t buffer = audio::LoadWavImage(p_input.data(), p_input.size());
  // The buffer goes while the context is still current; then the context is detached and
  // destroyed, and the device it was made from goes last. Zero means no buffer was made, so there
  // is nothing to delete.
  if (buffer != 0) audio::vvalDeleteBuffers(1, &buffer);
  audio::vvalcMakeContextCurrent(nullptr);
  context.reset();
  device.reset();
  return buffer != 0 ? Outcome::Accepted : Outcome::Refused;
}

namespace {

// The chunks of a container (FORM, size, then tag, size, payload each), handed over as the loader
// hands them: p_visit(tag, payload); the records' offsets are offsets into the whole input.
template <class Visit>
void ForEachChunk(std::span<const uint8_t> p_input, Visit&& p_visit) {
  platform::ByteReader file(p_input);
  (void)file.Skip(8);
  while (file.Remaining() >= 8) {
    // The tag is viewed in place, so it must be taken before the skip moves the position past it.
    const std::string_view tag(reinterpret_cast<const char*>(file.Data() + file.Position()), 4);
    (void)file.Skip(4);
    const uint32_t size = file.U32();
    // A size larger than what is left ends the walk. Chunks visited before it keep their effect,
    // and the caller is not told.
    if (!file.Fits(size, 1)) break;
    p_visit(tag, p_input.subspan(file.Position(), size));
    (void)file.Skip(size);
  }
}

}  // namespace

Outcome ParticleChunks(std::span<const uint8_t> p_input) {
  BuiltinRuntime runtime;
  const layer::Particles particle_tables;
  // Both flags are needed: a file without such chunks leaves all true, and only any tells that
  // nothing was read.
  bool any = false, all = true;
  ForEachChunk(p_input, [&](std::string_view p_tag, std::span<const uint8_t> p_payload) {
    std::string error;
    // The &= does not short-circuit, so chunks after a failed one are still read.
    if (p_tag == "PSEM") all &= layer::ParticleEmitterAssetsLoad(p_payload, p_input, &error);
    if (p_tag == "PSYS") all &= layer::ParticleSystemAssetsLoad(p_payload, p_input, &error);
    any |= p_tag == "PSEM" || p_tag == "PSYS";
  });
  for (int32_t asset = 0; asset < layer::ParticleSystemAssetCount(); ++asset) {
    script::RValue info;
    script::RValueInitUndefined(&info);
    layer::ParticleSystemGetInfo(&info, asset, false);
    script::RValueFree(&info);
  }
  return any && all ? Outcome::Accepted : Outcome::Refused;
}

Outcome SequenceChunks(std::span<const uint8_t> p_input) {
  BuiltinRuntime runtime;
  sequence::SequenceSystem sequences;
  bool any = false, all = true;
  ForEachChunk(p_input, [&](std::string_view p_tag, std::span<const uint8_t> p_payload) {
    std::string error;
    if (p_tag == "ACRV") all &= sequence::ReadAnimCurveChunk(p_payload, p_input, &error);
    if (p_tag == "SEQN") all &= sequence::ReadSequenceChunk(p_payload, p_input, &error);
    any |= p_tag == "ACRV" || p_tag == "SEQN";
  });
  // What was read plays: one update of an instance of each sequence, at its middle.
  sequence::SequenceManager& manager = sequence::Sequences();
  for (int32_t i = 0; i < manager.SequenceCapacity(); ++i) {
    sequence::CSequence* read = manager.GetSequence(i);
    // Indices run over the capacity, not the count, so a slot may be empty.
    if (read == nullptr) continue;
    sequence::CSequenceInstance* instance = manager.CreateSequenceInstance();
    // The instance names its sequence by index, not by pointer.
    instance->sequence = i;
    instance->headPosition = read->length / 2;
    // The element view holds the address of this local, so it has to outlive the update call.
    uint64_t changed = 1;
    sequence::SequenceElementView element;
    element.instance_id = instance->id;
    element.changed = &changed;
    sequence::UpdateSequenceInstance(element, false);
  }
  // The loop releases none of its instances; they stay with the manager until this call.
  manager.Clear();
  sequence::Curves().Clear();
  return any && all ? Outcome::Accepted : Outcome::Refused;
}

Outcome UiLayerChunks(std::span<const uint8_t> p_input) {
  BuiltinRuntime runtime;
  ui::UiSystem ui_layers;
  bool any = false, all = true;
  ForEachChunk(p_input, [&](std::string_view p_tag, std::span<const uint8_t> p_payload) {
    // Other chunks leave both flags as they were.
    if (p_tag != "UILR") return;
    std::string error;
    all &= ui::LoadUILayerChunk(platform::ByteReader(p_payload), platform::ByteReader(p_input), &error);
    any = true;
  });
  // What was read lays out, and is written back as scripts read it.
  for (ui::UILayer* layer : ui::UiSystem::State().layers) {
    // The layout is computed before the node is turned into a struct, for a fixed area of 640 by
    // 480.
    layer->node->node.CalculateLayout(640, 480, ui::flex::Direction::LTR);
    script::RValue tree;
    script::RValueInitUndefined(&tree);
    ui::FlexNodeToStruct(layer->node, &tree);
    script::RValueFree(&tree);
  }
  return any && all ? Outcome::Accepted : Outcome::Refused;
}

std::span<const Target> Targets() {
  // Static storage keeps the returned span, and the pointers FindTarget takes from it, valid after
  // the call.
  static constexpr Target kTargets[] = {
      {"game_file", GameFile},
      {"options_ini", OptionsIni},
      {"debug_file", DebugFile},
      {"command_line", CommandLine},
      {"ds_text", DsText},
      {"image", Image},
      {"wav", Wav},
      {"json", Json},
      {"buffer", Buffer},
      {"highscore", Highscore},
      {"ogg", Ogg},
      {"font", Font},
      {"vector_block", VectorBlock},
      {"video_file", VideoFile},
      {"input_file", InputFile},
      {"csv", Csv},
      {"ini_text", IniText},
      {"secure_map", SecureMap},
      {"zip", Zip},
      {"particle_chunks", ParticleChunks},
      {"sequence_chunks", SequenceChunks},
      {"ui_layer_chunks", UiLayerChunks},
      {"effects", Effects},
      {"audio_chunks", AudioChunks},
      {"audio_group_file", AudioGroupFile},
      {"net_packets", NetPackets},
      {"websocket_frames", WebSocketFrames},
      {"websocket_upgrade", WebSocketUpgrade},
      {"rollback_prefs", RollbackPrefs},
      {"saved_game", SavedGame},
      {"debug_input_playback", DebugInputPlayback},
      {"gamepad_mappings", GamepadMappings},
      {"skeleton_files", SkeletonFiles},
      {"bytecode", Bytecode},
      {"source_lines", Lines},
      {"debugger_packets", DebuggerPackets},
  };
  return kTargets;
}

const Target* FindTarget(std::string_view p_name) {
  // The name must match exactly, case included.
  for (const Target& target : Targets())
    if (target.name == p_name) return &target;
  return nullptr;
}

}  // namespace fuzz
