/*
 * Turns plain descriptions into chunk payloads: each Add function fills a local blob field by
 * field, so the order of the writes is the file layout, and hands it to the writer as one chunk.
 * Positions not yet known are written as labels, which OffsetTable creates and the record loops
 * bind later. AddCode does more than write: it sends the uses in the bytecode through ChainUses,
 * which patches copies of the bytecode and returns tables of names. Those tables are meant for
 * AddFunctionRefs and AddVariableRefs, so AddCode has to run before them.
 */
#include "tools/wad/Wad_Header.h"

#include <map>

#include "runner/platform/Platform.h"

namespace wad {
namespace {

// The first format version whose function table is counted and whose variable table has a
// header and 20-byte entries.
constexpr uint8_t kCountedTablesVersion = 15;

// A table of count u32 offsets, one fresh label per entry, written at the blob's end.
std::vector<Label> OffsetTable(WadWriter& p_writer, Blob& p_blob, size_t p_count) {
  // The labels come back in table order, and the caller must bind label i where it writes record
  // i. For two entries the table takes 12 bytes: the count and two offsets.
  std::vector<Label> labels;
  p_blob.U32(static_cast<uint32_t>(p_count));
  for (size_t i = 0; i < p_count; ++i) {
    labels.push_back(p_writer.NewLabel());
    p_blob.Ref(Offset::At(labels.back()));
  }
  return labels;
}

// The position, within the general settings payload, of the room order's count.
uint32_t Gen8RoomOrderOffset(uint8_t p_version) {
  // These sums mirror the writes in AddGeneralSettings and must change with them. Version 8 has 44
  // bytes, 16 zeros, three words and 28 reserved bytes, which makes 100; later versions add 4 for
  // the display name, 8, 8, 4 and 4.
  if (p_version < 8) return 44;
  if (p_version <= 9) return 100;
  if (p_version == 10) return 104;
  if (p_version == 11) return 112;
  if (p_version == 12) return 120;
  if (p_version == 13) return 124;
  return 128;
}

}  // namespace

// Fields newer than the writer's version are dropped without notice, so a window size set for
// version 7 does not reach the file.
void AddGeneralSettings(WadWriter& p_writer, const Gen8Desc& p_desc) {
  const uint8_t version = p_writer.FormatVersion();
  Blob blob;
  blob.U8(p_desc.debug_off);
  blob.U8(version);
  blob.U16(0);
  blob.U32(0);
  blob.OptionalText(p_desc.config_name);  // 8
  blob.U32(p_desc.last_instance_id);
  blob.U32(p_desc.last_tile_id);
  blob.U32(p_desc.game_id);
  blob.Append(p_desc.identifier);  // 24
  blob.Text(p_desc.project_name);  // 40
  if (version >= 8) {
    blob.Zeros(60 - 44);
    blob.U32(p_desc.window_width);  // 60
    blob.U32(p_desc.window_height);
    blob.U32(p_desc.flags);
    blob.Zeros(28);                                             // 72, reserved
    if (version >= 10) blob.OptionalText(p_desc.display_name);  // 100
    if (version >= 11) blob.U64(p_desc.stored_104);
    if (version >= 12) blob.U64(p_desc.feature_mask);  // 112
    if (version >= 13) blob.U32(p_desc.stored_120);
    if (version >= 14) blob.U32(p_desc.stored_124);
  }
  // Compares the bytes really written with the table of offsets, so a field added to only one of
  // the two shows up here.
  RUNNER_ASSERT(blob.Size() == Gen8RoomOrderOffset(version), "room order misplaced");
  blob.U32(static_cast<uint32_t>(p_desc.room_order.size()));
  for (uint32_t room : p_desc.room_order) blob.U32(room);
  // This tail moves with the number of rooms: with three rooms in version 14 the list ends at 128
  // + 4 + 12 = 144, and the speed stands at 184.
  if (version >= 14) {
    blob.Zeros(40);
    blob.F32(p_desc.game_speed);
  }
  p_writer.AddChunk(p_desc.tag, std::move(blob));
}

void AddOptions(WadWriter& p_writer, const OptionsDesc& p_desc) {
  Blob blob;
  blob.I32(p_desc.marker);
  blob.I32(p_desc.layout_version);
  blob.U64(p_desc.flags);
  blob.U32(0);                                               // 16, not read
  blob.U32(p_desc.window_colour);                            // 20
  blob.Zeros(36);                                            // 24, not read
  blob.U32(static_cast<uint32_t>(p_desc.constants.size()));  // 60
  // Each constant takes two text references. Order and repeated names are kept as given.
  for (const auto& [name, value] : p_desc.constants) {
    blob.Text(name);
    blob.Text(value);
  }
  p_writer.AddChunk("OPTN", std::move(blob));
}

void AddGlobalScripts(WadWriter& p_writer, const GlobalScriptsDesc& p_desc) {
  Blob blob;
  // An empty list still writes its count, so the payload is then a single zero word.
  blob.U32(static_cast<uint32_t>(p_desc.code_indices.size()));
  for (int32_t index : p_desc.code_indices) blob.I32(index);
  p_writer.AddChunk("GLOB", std::move(blob));
}

void AddFunctionRefs(WadWriter& p_writer, const std::vector<FunctionRefDesc>& p_refs) {
  Blob blob;
  // Without the count, the number of entries shows only in the payload's length: at 12 bytes each,
  // 36 bytes hold three.
  if (p_writer.FormatVersion() >= kCountedTablesVersion) blob.U32(static_cast<uint32_t>(p_refs.size()));
  for (const FunctionRefDesc& ref : p_refs) {
    blob.Text(ref.name);
    blob.I32(ref.occurrences);
    blob.Ref(ref.first_occurrence);
  }
  p_writer.AddChunk("FUNC", std::move(blob));
}

void AddVariableRefs(WadWriter& p_writer, const VariableRefsDesc& p_desc) {
  // One test governs both the header and the entry size, which have to change together. Older
  // versions drop the instance kind and variable id, leaving 12 bytes per entry.
  const bool counted = p_writer.FormatVersion() >= kCountedTablesVersion;
  Blob blob;
  if (counted) {
    blob.U32(p_desc.global_count);
    blob.U32(p_desc.instance_count);
    blob.U32(p_desc.third_value);
  }
  for (const VariableRefDesc& entry : p_desc.entries) {
    blob.Text(entry.name);
    if (counted) {
      blob.I32(entry.instance_kind);
      blob.I32(entry.variable_id);
    }
    blob.I32(entry.occurrences);
    blob.Ref(entry.first_occurrence);
  }
  p_writer.AddChunk("VARI", std::move(blob));
}

namespace {

// Must equal what the second layout in AddCode writes per entry: seven words and two 16-bit
// values.
constexpr size_t kCodeEntrySize = 32;
constexpr uint32_t kSlotBits = 0x07FFFFFF;
// Covers all of kSlotBits and one bit more, so clearing both masks leaves the top four bits of a
// word.
constexpr uint32_t kDistanceBits = 0x0FFFFFFF;

// Stores the word lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34
// 12. The caller makes sure that four bytes exist at p_at.
void PutCodeWord(std::vector<uint8_t>& r_bytes, size_t p_at, uint32_t p_value) {
  for (int i = 0; i < 4; ++i) r_bytes[p_at + size_t(i)] = uint8_t(p_value >> (8 * i));
}
uint32_t GetCodeWord(const std::vector<uint8_t>& p_bytes, size_t p_at) {
  uint32_t value = 0;
  // The cast comes before the shift, because a byte shifted by 24 as a signed int could reach the
  // sign bit.
  for (int i = 0; i < 4; ++i) value |= uint32_t(p_bytes[p_at + size_t(i)]) << (8 * i);
  return value;
}

// One use placed in the chunk: its entry, its instruction's offset in the payload.
struct PlacedUse {
  size_t entry;
  // Points into the caller's CodeDesc, which has to outlive the chaining.
  const CodeUse* use;
  int64_t position;
};

// Rewrites the operands of every chain (variables: the reference word keeps its top bits and
// holds the distance to the next use; functions: the operand holds the distance between the
// arguments) and returns the chains' tables.
CodeReferences ChainUses(WadWriter& p_writer, const std::vector<PlacedUse>& p_uses,
                         std::vector<std::vector<uint8_t>>& r_bytecode, const std::vector<Label>& p_labels) {
  // Works in two passes: the first groups the uses by name, the second writes the distances, which
  // need the whole chain. The maps iterate in alphabetical order, so the two order vectors keep
  // the names in order of first use.
  CodeReferences references;
  std::map<std::string, std::vector<const PlacedUse*>> variables;
  std::map<std::string, std::vector<const PlacedUse*>> functions;
  std::vector<std::string> variable_order;
  std::vector<std::string> function_order;
  for (const PlacedUse& placed : p_uses) {
    std::vector<uint8_t>& bytes = r_bytecode[placed.entry];
    // The operand is the word after the instruction's first word. A use whose operand would end
    // past the bytecode is skipped and not counted: offset 4 needs at least 12 bytes.
    const size_t operand = placed.use->offset + 4;
    if (operand + 4 > bytes.size()) continue;
    if (placed.use->kind == CodeUseKind::String) {
      // A string needs no chain, as its pool number is already known here.
      PutCodeWord(bytes, operand, p_writer.PoolText(placed.use->name));
    } else if (placed.use->kind == CodeUseKind::Variable) {
      auto& chain = variables[placed.use->name];
      if (chain.empty()) variable_order.push_back(placed.use->name);
      chain.push_back(&placed);
    } else {
      auto& chain = functions[placed.use->name];
      if (chain.empty()) function_order.push_back(placed.use->name);
      chain.push_back(&placed);
    }
  }
  for (const std::string& name : variable_order) {
    const auto& chain = variables[name];
    for (size_t k = 0; k < chain.size(); ++k) {
      std::vector<uint8_t>& bytes = r_bytecode[chain[k]->entry];
      const size_t operand = chain[k]->use->offset + 4;
      // Uses at positions 100, 132 and 180 get the distances 32, 48 and 0, where 0 marks the last.
      // Only differences count, so the chunk's place in the file does not matter.
      const int64_t distance = k + 1 < chain.size() ? chain[k + 1]->position - chain[k]->position : 0;
      const uint32_t word = GetCodeWord(bytes, operand);
      // With a distance of 32, the word 0xA0000005 becomes 0xA0000020.
      PutCodeWord(bytes, operand,
                  (word & ~kDistanceBits & ~kSlotBits) | (uint32_t(distance) & kDistanceBits));
    }
    // The record takes its instance kind from the first use, since chains are kept by name alone.
    // Its offset points at the instruction, whereas a function's points at the operand.
    const PlacedUse& first = *chain.front();
    references.variables.push_back(VariableRefDesc{name, first.use->instance_kind, 0, int32_t(chain.size()),
                                                   Offset::At(p_labels[first.entry], first.use->offset)});
  }
  for (const std::string& name : function_order) {
    const auto& chain = functions[name];
    for (size_t k = 0; k < chain.size(); ++k) {
      const int64_t distance = k + 1 < chain.size() ? chain[k + 1]->position - chain[k]->position : 0;
      // The whole operand is replaced here; no bits of the old word are kept.
      PutCodeWord(r_bytecode[chain[k]->entry], chain[k]->use->offset + 4, uint32_t(distance));
    }
    const PlacedUse& first = *chain.front();
    references.functions.push_back(FunctionRefDesc{name, int32_t(chain.size()),
                                                   Offset::At(p_labels[first.entry], first.use->offset + 4)});
  }
  return references;
}

}  // namespace

// Before version 15 the uses are ignored, no operand is changed and the returned tables are empty.
CodeReferences AddCode(WadWriter& p_writer, const std::vector<CodeDesc>& p_entries) {
  Blob blob;
  std::vector<Label> entries = OffsetTable(p_writer, blob, p_entries.size());
  if (p_writer.FormatVersion() < kCountedTablesVersion) {
    for (size_t i = 0; i < p_entries.size(); ++i) {
      const CodeDesc& code = p_entries[i];
      blob.Align(4);
      blob.Bind(entries[i]);
      blob.Text(code.name);
      // This layout stores the unpadded length: six bytes of bytecode are recorded as 6, and the
      // alignment before the next entry adds the padding.
      blob.U32(static_cast<uint32_t>(code.bytecode.size()));
      if (code.bytecode_start) blob.Bind(*code.bytecode_start);
      blob.Append(code.bytecode);
    }
    blob.Align(4);
    p_writer.AddChunk("CODE", std::move(blob));
    return {};
  }
  // Entries first, then each bytecode and line table; the payload positions of the bytecode are
  // known before anything is written, so the chains can be made first.
  std::vector<Label> code_labels;
  std::vector<Label> line_labels;
  std::vector<std::vector<uint8_t>> bytecode;
  std::vector<PlacedUse> uses;
  // The first bytecode byte comes after the offset table and all entries: for two entries, 12 + 64
  // = 76.
  int64_t position = int64_t(blob.Size() + kCodeEntrySize * p_entries.size());
  for (size_t i = 0; i < p_entries.size(); ++i) {
    const CodeDesc& code = p_entries[i];
    // A label supplied by the caller is used as it is, so references made elsewhere reach the same
    // byte.
    code_labels.push_back(code.bytecode_start ? *code.bytecode_start : p_writer.NewLabel());
    line_labels.push_back(p_writer.NewLabel());
    bytecode.push_back(code.bytecode);
    // Pads with zeros to whole words, 6 bytes becoming 8, and the entry records this padded
    // length. Bytecodes and line tables then need no further alignment.
    bytecode.back().resize((code.bytecode.size() + 3) / 4 * 4, 0);
    for (const CodeUse& use : code.uses) uses.push_back(PlacedUse{i, &use, position + int64_t(use.offset)});
    position += int64_t(bytecode.back().size());
  }
  // Must come before the bytecode is appended, since the blob is to receive the patched operands.
  CodeReferences references = ChainUses(p_writer, uses, bytecode, code_labels);
  for (size_t i = 0; i < p_entries.size(); ++i) {
    const CodeDesc& code = p_entries[i];
    const bool has_code = !bytecode[i].empty();
    blob.Bind(entries[i]);
    blob.Text(code.name);
    blob.U32(static_cast<uint32_t>(bytecode[i].size()));
    blob.U16(code.locals);
    // The low 13 bits hold the argument count and the top three the flags: two arguments with flag
    // 1 give 0x2002.
    blob.U16(uint16_t((code.arguments & 0x1FFF) | (uint32_t(code.code_flags & 0x7) << 13)));
    blob.Ref(has_code ? Offset::At(code_labels[i]) : Offset::None());
    blob.U32(code.start);
    blob.U32(code.is_script ? 1 : 0);
    blob.Ref(code.lines.empty() ? Offset::None() : Offset::At(line_labels[i]));
    blob.OptionalText(code.source);
  }
  // Same order as in the position sums above, or the distances would be wrong. A label is bound
  // even for empty bytecode, so a caller's label always gets a place.
  for (size_t i = 0; i < p_entries.size(); ++i) {
    blob.Bind(code_labels[i]);
    blob.Append(bytecode[i]);
  }
  for (size_t i = 0; i < p_entries.size(); ++i) {
    if (p_entries[i].lines.empty()) continue;
    blob.Bind(line_labels[i]);
    blob.U32(static_cast<uint32_t>(p_entries[i].lines.size()));
    for (const auto& [offset, source] : p_entries[i].lines) {
      blob.U32(offset);
      blob.U32(source);
    }
  }
  p_writer.AddChunk("CODE", std::move(blob));
  return references;
}

void AddTexturePages(WadWriter& p_writer, const std::vector<TexturePageDesc>& p_pages) {
  Blob blob;
  std::vector<Label> entries = OffsetTable(p_writer, blob, p_pages.size());
  std::vector<Label> images;
  for (size_t i = 0; i < p_pages.size(); ++i) {
    const TexturePageDesc& page = p_pages[i];
    // Made for pages without an image too, so that images[i] matches p_pages[i].
    images.push_back(p_writer.NewLabel());
    blob.Bind(entries[i]);
    blob.U32(page.flags);
    blob.U32(page.level_count);
    blob.U32(static_cast<uint32_t>(page.image.size()));
    blob.U32(page.width);
    blob.U32(page.height);
    blob.U32(page.group_index);
    blob.Ref(page.image.empty() ? Offset::None() : Offset::At(images.back()));
  }
  for (size_t i = 0; i < p_pages.size(); ++i) {
    if (p_pages[i].image.empty()) continue;
    // Padding goes before the label is bound, so the offset meets the first image byte. The
    // recorded size leaves the padding out.
    blob.Align(4);
    blob.Bind(images[i]);
    blob.Append(p_pages[i].image);
  }
  blob.Align(4);
  p_writer.AddChunk("TXTR", std::move(blob));
}

void AddTexturePageEntries(WadWriter& p_writer, const std::vector<TexturePageEntryDesc>& p_entries) {
  Blob blob;
  std::vector<Label> labels = OffsetTable(p_writer, blob, p_entries.size());
  for (size_t i = 0; i < p_entries.size(); ++i) {
    const TexturePageEntryDesc& entry = p_entries[i];
    // Eleven 16-bit fields take 22 bytes, so two bytes of padding precede the next entry.
    blob.Align(4);
    blob.Bind(labels[i]);
    // Two labels share this place: one for the offset table, one for records in other chunks, such
    // as a font's sheet.
    if (entry.at) blob.Bind(*entry.at);
    for (int16_t field :
         {entry.x, entry.y, entry.width, entry.height, entry.x_offset, entry.y_offset, entry.crop_width,
          entry.crop_height, entry.full_width, entry.full_height, entry.page}) {
      blob.I16(field);
    }
  }
  blob.Align(4);
  p_writer.AddChunk("TPAG", std::move(blob));
}

void AddFeatures(WadWriter& p_writer, const FeaturesDesc& p_desc) {
  Blob blob;
  blob.U32(static_cast<uint32_t>(p_desc.features.size()));
  // Texts follow the count directly, without an offset table.
  for (const std::string& feature : p_desc.features) blob.Text(feature);
  p_writer.AddChunk("FEAT", std::move(blob));
}

}  // namespace wad
