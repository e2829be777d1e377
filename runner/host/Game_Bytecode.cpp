// The chunks that bind bytecode to the runner's tables: the variable references ("VARI", first
// pass), the function references ("FUNC"), the code entries that carry bytecode and the
// renumbering of old-format code ("CODE").
//
// A code entry of the new layouts (32 bytes): {u32 name, u32 bytecode length, u16 locals, u16
// arguments (the count in the low 13 bits, code flags in the top 3), u32 bytecode offset, u32
// start offset, u32 flags (bit 0: a script), u32 line table offset (0: none; a u32 pair count,
// then pairs of u32 code offset and u32 source position), u32 source text offset (0: none)}. An
// entry without bytecode is compiled code's.
//
// Each reference entry names a variable or function and heads a chain of its uses in the
// bytecode: each use holds, in the argument the entry points at, the distance to the next use.
// Reading an entry walks its chain and writes the slot or function index into every use. All
// chains are walked and checked before anything is registered or written, so a chain that
// leaves the file refuses the chunk with the file and the tables untouched.

#include <string_view>
#include <vector>

#include "runner/host/Game_Header.h"
#include "runner/host/Game_Load.h"
#include "runner/host/Game_Readers.h"
#include "runner/host/Host_Parts.h"
#include "runner/host/Host_Services.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace host {

namespace {

constexpr size_t kFunctionEntrySize = 12;
constexpr size_t kVariableHeaderSize = 12;
constexpr size_t kVariableEntrySize = 20;
constexpr size_t kOldVariableEntrySize = 12;
constexpr size_t kSmallestVariableTable = 32;
constexpr int32_t kGlobalInstanceKind = -6;
constexpr uint32_t kSlotMask = 0x07FFFFFF;  // the argument keeps its top 5 bits
constexpr int16_t kCallMethodPrefix = -11;  // 0xFFF5 before a call's argument
constexpr uint32_t kMethodCallFlag = 0x05000000;

int32_t SignExtend(uint32_t p_value, int p_bits) {
  return static_cast<int32_t>(p_value << (32 - p_bits)) >> (32 - p_bits);
}

// One use of a name in the bytecode: where its argument is and what it held.
struct Use {
  size_t argument_at;
  uint32_t old_value;
};

struct Reference {
  const char* name;  // inside the file
  int32_t kind = 0;
  std::vector<Use> uses;
};

// How many uses the chains of one chunk may still hold: every use is a distinct instruction of
// at least 4 bytes, so all chains together hold at most a quarter of the file's bytes. Without
// the shared bound, many entries that each claim most of the file (a chain may step by 0 and
// visit one use again and again) would cost time and memory of the square of the file's size.
class UseBudget {
 public:
  explicit UseBudget(platform::ByteReader p_file) : m_left(p_file.Size() / 4) {}
  // Takes p_count uses; false when fewer are left.
  [[nodiscard]] bool Take(int32_t p_count) {
    if (p_count <= 0) return true;
    if (uint64_t(p_count) > m_left) return false;
    m_left -= uint64_t(p_count);
    return true;
  }

 private:
  uint64_t m_left;
};

// Walks a chain of p_count uses from p_first, taken from r_budget. Each use's argument sits
// p_argument_delta bytes after the use's own offset; the next use is the distance
// p_distance(old argument) further. False when a use or its argument lies outside the file, or
// the count cannot be a real chain.
template <typename Distance>
bool WalkChain(platform::ByteReader p_file, uint32_t p_first, int32_t p_count, int64_t p_argument_delta,
               Distance p_distance, UseBudget& r_budget, std::vector<Use>& r_uses) {
  if (!r_budget.Take(p_count)) return false;
  int64_t offset = p_first;
  for (int32_t i = 0; i < p_count; ++i) {
    int64_t argument_at = offset + p_argument_delta;
    if (argument_at < 0 || uint64_t(argument_at) > p_file.Size()) return false;
    uint32_t old_value = p_file.U32At(size_t(argument_at));
    if (p_file.Failed()) return false;
    r_uses.push_back(Use{size_t(argument_at), old_value});
    offset += p_distance(old_value);
  }
  return true;
}

void FatalLoadError(const char* p_format, const char* p_name) {
  script::ReportRuntimeError(p_format, p_name);
  RequestLoadExit(1);
}

// --- Variable references ----------------------------------------------------------------------------

struct VariableChunk {
  VariableTableInfo info;
  std::vector<Reference> references;
};

// The counted layout: a header, then 20-byte entries until a name offset of 0 or fewer than 20
// bytes remain.
ChunkStatus ParseCountedVariables(ChunkInput& p_chunk, VariableChunk& r_chunk) {
  platform::ByteReader payload = p_chunk.Payload();
  platform::ByteReader file = p_chunk.File();
  UseBudget budget(file);
  r_chunk.info.global_count = payload.U32();
  uint32_t instance_count = payload.U32();
  // The layout's own rule: an instance count of 0 stands for 2. A game with this chunk therefore
  // always sizes its global struct and uses the global tables, even when it declares nothing.
  r_chunk.info.instance_count = instance_count ? instance_count : 2;
  r_chunk.info.third_value = payload.U32();
  // Every global and instance variable has its entry: a count beyond the entries held would
  // size the name tables and the global struct from nothing but the count.
  const size_t entries_held = payload.Remaining() / kVariableEntrySize;
  if (r_chunk.info.global_count > entries_held || instance_count > entries_held)
    return p_chunk.Refuse("its variable counts (%u global, %u instance) are more than its %zu entries",
                          r_chunk.info.global_count, instance_count, entries_held);
  while (payload.Remaining() >= kVariableEntrySize) {
    uint32_t name_at = payload.U32();
    if (name_at == 0) break;
    int32_t instance_kind = payload.I32();
    int32_t variable_id = payload.I32();
    int32_t count = payload.I32();
    uint32_t first = payload.U32();
    int32_t kind = variable_id == kGlobalInstanceKind ? kGlobalInstanceKind : instance_kind;
    Reference reference{file.TextAt(name_at).data(), kind, {}};
    if (!reference.name)
      return p_chunk.Refuse("variable %zu has a name offset outside the file", r_chunk.references.size());
    auto distance = [](uint32_t p_old) { return SignExtend(p_old & 0x0FFFFFFF, 28); };
    if (!WalkChain(file, first, count, 4, distance, budget, reference.uses))
      return p_chunk.Refuse("the uses of variable %s lead outside the file", reference.name);
    r_chunk.references.push_back(std::move(reference));
  }
  return ChunkStatus::Read;
}

// The old layout: 12-byte entries back to back.
ChunkStatus ParseOldVariables(ChunkInput& p_chunk, VariableChunk& r_chunk) {
  platform::ByteReader payload = p_chunk.Payload();
  platform::ByteReader file = p_chunk.File();
  UseBudget budget(file);
  while (payload.Remaining() >= kOldVariableEntrySize) {
    uint32_t name_at = payload.U32();
    int32_t count = payload.I32();
    uint32_t first = payload.U32();
    Reference reference{file.TextAt(name_at).data(), 0, {}};
    if (!reference.name)
      return p_chunk.Refuse("variable %zu has a name offset outside the file", r_chunk.references.size());
    auto distance = [](uint32_t p_old) { return SignExtend(p_old & 0x1FFFFFFF, 29); };
    if (!WalkChain(file, first, count, 4, distance, budget, reference.uses))
      return p_chunk.Refuse("the uses of variable %s lead outside the file", reference.name);
    r_chunk.references.push_back(std::move(reference));
  }
  return ChunkStatus::Read;
}

// Registers every name and writes its slot into its uses. False after a fatal load error.
bool CommitVariables(ChunkInput& p_chunk, const VariableChunk& p_chunk_data, bool p_counted) {
  const VariableTableInfo& info = p_chunk_data.info;
  if (p_counted) {
    GetSlotCounts() = SlotCounts{int32_t(info.global_count), int32_t(info.instance_count)};
    script::SetGlobalVariableCount(int32_t(info.global_count));
    script::VariableNamesResize(
        int32_t(info.global_count),
        int32_t((p_chunk.PayloadSize() + kVariableEntrySize - 1) / kVariableEntrySize));
  }
  script::VariableNamesUseLoadTimeLayout(!p_counted);
  FilePatches patches(p_chunk);
  std::vector<detail::BytecodeVariableUse>& kept = HostSystem::State().load.bytecode_variables;
  for (const Reference& reference : p_chunk_data.references) {
    int32_t slot = p_counted ? script::VariableNamesBuildIndex(reference.name)
                             : script::VariableIndexAtLoad(reference.name);
    if (slot < 0) {
      FatalLoadError("Error on load\nUnable to find variable %s\n", reference.name);
      return false;
    }
    for (const Use& use : reference.uses) {
      bool inside =
          patches.AddU32(use.argument_at, (use.old_value & ~kSlotMask) | (uint32_t(slot) & kSlotMask));
      (void)inside;  // every use was read from inside the file
      if (p_counted)
        kept.push_back({reference.name, p_chunk.FileBytes().data() + use.argument_at, use.old_value});
    }
  }
  patches.Commit();
  SetVariableTableInfo(info);
  return true;
}

// --- Function references ------------------------------------------------------------------------------

struct FunctionReference {
  const char* name;
  int32_t index;
  std::vector<Use> uses;
  std::vector<bool> method_calls;  // per use, counted layout only
};

// Walks the chain of one function entry. p_counted: the entry points at the argument itself.
bool WalkFunctionUses(platform::ByteReader p_file, uint32_t p_first, int32_t p_count, bool p_counted,
                      UseBudget& r_budget, FunctionReference& r_reference) {
  auto distance = [](uint32_t p_old) { return static_cast<int32_t>(p_old); };
  if (!WalkChain(p_file, p_first, p_count, p_counted ? 0 : 4, distance, r_budget, r_reference.uses))
    return false;
  if (!p_counted) return true;
  for (const Use& use : r_reference.uses) {
    if (use.argument_at < 4) return false;
    int16_t prefix = p_file.I16At(use.argument_at - 4);
    if (p_file.Failed()) return false;
    r_reference.method_calls.push_back(prefix == kCallMethodPrefix);
  }
  return true;
}

// --- Code renumbering -------------------------------------------------------------------------------------

// The new opcode of each old one.
constexpr uint8_t kOpcodeRenumbering[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                            20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
constexpr uint8_t kOpcodeWithOldTopByte = 21;
constexpr uint8_t kExtraDataBit = 0x40;

// Renumbers the instructions of one code entry's body into r_patches. Null, or the reason when
// an instruction or its extra data runs past the body or the size of its extra data is unknown.
const char* RenumberBody(platform::ByteReader p_body, size_t p_body_at, FilePatches& r_patches) {
  RunnerServices& runner = Runner();
  size_t position = 0;
  while (position < p_body.Size()) {
    uint32_t word = p_body.U32At(position);
    if (p_body.Failed()) return "an instruction runs past the end of its code";
    uint8_t top = uint8_t(word >> 24);
    uint8_t opcode = kOpcodeRenumbering[top & 0x1F];
    uint32_t renumbered = (word & 0x00FFFFFF) | (uint32_t((top & 0xE0) | opcode) << 24);
    if (opcode == kOpcodeWithOldTopByte)
      renumbered = (renumbered & ~0xFF00u) | (uint32_t(uint8_t(top - 16)) << 8);
    (void)r_patches.AddU32(p_body_at + position, renumbered);
    position += 4;
    if (!(top & kExtraDataBit)) continue;
    int32_t extra = runner.InstructionExtraSize((word >> 16) & 0xFF);
    if (extra < 0) return "an instruction's extra data has no known size";
    if (size_t(extra) > p_body.Size() - position)
      return "an instruction's extra data runs past the end of its code";
    position += size_t(extra);
  }
  return nullptr;
}

// --- Code entries ------------------------------------------------------------------------------------------

constexpr size_t kCodeEntrySize = 32;
constexpr uint32_t kArgumentCountMask = 0x1FFF;
constexpr uint32_t kEntryIsScript = 0x1;

// Reads the entry at p_at into r_entry; null, or the reason it is refused.
const char* ReadCodeEntry(platform::ByteReader p_file, std::span<uint8_t> p_bytes, size_t p_at,
                          script::BytecodeEntry& r_entry) {
  platform::ByteReader entry = p_file.SubView(p_at, kCodeEntrySize);
  if (p_file.Failed()) return "the entry lies outside the file";
  const uint32_t name_at = entry.U32();
  const uint32_t length = entry.U32();
  const uint16_t locals = entry.U16();
  const uint16_t arguments = entry.U16();
  const uint32_t code_at = entry.U32();
  const uint32_t start = entry.U32();
  const uint32_t flags = entry.U32();
  const uint32_t lines_at = entry.U32();
  const uint32_t source_at = entry.U32();
  r_entry.name = p_file.TextAt(name_at).data();
  if (!r_entry.name) return "its name lies outside the file";
  if (length == 0) return nullptr;
  if (length % 4 != 0) return "its bytecode length is not a multiple of 4";
  if (!p_file.BytesAt(code_at, length)) return "its bytecode lies outside the file";
  if (start % 4 != 0 || start >= length) return "its start offset lies outside its bytecode";
  r_entry.code = p_bytes.data() + code_at;
  r_entry.size = int32_t(length);
  r_entry.start = int32_t(start);
  r_entry.locals = locals;
  r_entry.arguments = uint16_t(arguments & kArgumentCountMask);
  r_entry.flags = uint8_t(arguments >> 13);
  r_entry.is_script = (flags & kEntryIsScript) != 0;
  if (lines_at != 0) {
    const uint32_t pairs = p_file.U32At(lines_at);
    if (p_file.Failed() || pairs > length || !p_file.BytesAt(size_t{lines_at} + 4, size_t{pairs} * 8))
      return "its line table lies outside the file";
    r_entry.line_table = p_bytes.data() + lines_at + 4;
    r_entry.line_table_size = int32_t(pairs * 8);
  }
  if (source_at != 0) {
    r_entry.source = p_file.TextAt(source_at).data();
    if (!r_entry.source) return "its source text lies outside the file";
  }
  return nullptr;
}

}  // namespace

ChunkStatus ReadBytecodeEntries(ChunkInput& p_chunk) {
  script::ClearBytecodeEntries();
  if (!GetGeneralSettings().new_layouts) return ChunkStatus::Read;
  platform::ByteReader payload = p_chunk.Payload();
  platform::ByteReader file = p_chunk.File();
  uint32_t count = payload.U32();
  if (payload.Failed() || !payload.Fits(count, 4))
    return p_chunk.Refuse("its count %u points past the end of the chunk", count);
  std::vector<script::BytecodeEntry> entries;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entry_at = payload.U32();
    if (entry_at == 0) continue;
    script::BytecodeEntry entry;
    entry.code_index = int32_t(i);
    if (const char* reason = ReadCodeEntry(file, p_chunk.FileBytes(), entry_at, entry))
      return p_chunk.Refuse("code entry %u: %s", i, reason);
    if (entry.code) entries.push_back(entry);
  }
  script::SetBytecodeEntries(entries);
  return ChunkStatus::Read;
}

ChunkStatus ReadVariableRefs(ChunkInput& p_chunk) {
  platform::ReleaseConsole().Output("VARI_Load()\n");
  HostSystem::State().load.bytecode_variables.clear();
  VariableChunk parsed;
  parsed.info = VariableTableInfo{true, p_chunk.PayloadOffset(), p_chunk.PayloadSize() / 4, 0, 0, 0};
  if (p_chunk.PayloadSize() < kSmallestVariableTable) {
    script::VariableNamesResize(0, 0);
    SetVariableTableInfo(parsed.info);
    return ChunkStatus::Read;
  }
  const bool counted = GetGeneralSettings().new_layouts;
  ChunkStatus status = counted ? ParseCountedVariables(p_chunk, parsed) : ParseOldVariables(p_chunk, parsed);
  if (status != ChunkStatus::Read) return status;
  return CommitVariables(p_chunk, parsed, counted) ? ChunkStatus::Read : ChunkStatus::Refused;
}

void RebindBytecodeVariables() {
  for (const detail::BytecodeVariableUse& use : HostSystem::State().load.bytecode_variables) {
    const int32_t slot = script::VariableNamesBuildIndex(use.name);
    const uint32_t value = (use.old_value & ~kSlotMask) | (uint32_t(slot) & kSlotMask);
    for (int i = 0; i < 4; ++i) use.argument[i] = uint8_t(value >> (8 * i));
  }
}

ChunkStatus ReadFunctionRefs(ChunkInput& p_chunk) {
  platform::ByteReader payload = p_chunk.Payload();
  platform::ByteReader file = p_chunk.File();
  const bool counted = GetGeneralSettings().new_layouts;
  uint64_t count = payload.Size() / kFunctionEntrySize;
  if (counted) {
    count = payload.U32();
    if (payload.Failed() || !payload.Fits(count, kFunctionEntrySize))
      return p_chunk.Refuse("its count %u points past the end of the chunk", uint32_t(count));
  }
  std::vector<FunctionReference> references;
  UseBudget budget(file);
  for (uint64_t i = 0; i < count; ++i) {
    uint32_t name_at = payload.U32();
    int32_t uses = payload.I32();
    uint32_t first = payload.U32();
    FunctionReference reference{file.TextAt(name_at).data(), -1, {}, {}};
    if (!reference.name) return p_chunk.Refuse("function %u has a name offset outside the file", uint32_t(i));
    if (!script::FindFunctionIndexByName(reference.name, &reference.index)) {
      FatalLoadError("Error on load\nUnable to find function %s\n", reference.name);
      return ChunkStatus::Refused;
    }
    if (!WalkFunctionUses(file, first, uses, counted, budget, reference))
      return p_chunk.Refuse("the uses of function %s lead outside the file", reference.name);
    references.push_back(std::move(reference));
  }
  FilePatches patches(p_chunk);
  for (const FunctionReference& reference : references)
    for (size_t u = 0; u < reference.uses.size(); ++u) {
      uint32_t value = uint32_t(reference.index);
      if (counted && reference.method_calls[u]) value |= kMethodCallFlag;
      (void)patches.AddU32(reference.uses[u].argument_at, value);
    }
  patches.Commit();
  return ChunkStatus::Read;
}

ChunkStatus RenumberOldBytecode(ChunkInput& p_chunk) {
  if (GetGeneralSettings().new_layouts) return ChunkStatus::Read;
  platform::ByteReader payload = p_chunk.Payload();
  platform::ByteReader file = p_chunk.File();
  uint32_t count = payload.U32();
  if (payload.Failed() || !payload.Fits(count, 4))
    return p_chunk.Refuse("its count %u points past the end of the chunk", count);
  FilePatches patches(p_chunk);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entry_at = payload.U32();
    // Offset 0 names no entry: read as one, it would take the whole file for its body.
    if (entry_at == 0) continue;
    uint32_t length = file.U32At(size_t{entry_at} + 4);
    platform::ByteReader body = file.SubView(size_t{entry_at} + 8, length);
    if (file.Failed()) return p_chunk.Refuse("code entry %u lies outside the file", i);
    if (const char* reason = RenumberBody(body, size_t{entry_at} + 8, patches))
      return p_chunk.Refuse("code entry %u: %s", i, reason);
  }
  patches.Commit();
  return ChunkStatus::Read;
}

}  // namespace host
