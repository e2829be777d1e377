#include "tools/wad/Wad_Header.h"

#include "runner/platform/Platform.h"

namespace wad {
namespace {

// The first format version whose function table is counted and whose variable table has a
// header and 20-byte entries.
constexpr uint8_t kCountedTablesVersion = 15;

// A table of count u32 offsets, one fresh label per entry, written at the blob's end.
std::vector<Label> OffsetTable(WadWriter& p_writer, Blob& p_blob, size_t p_count) {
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
  if (p_version < 8) return 44;
  if (p_version <= 9) return 100;
  if (p_version == 10) return 104;
  if (p_version == 11) return 112;
  if (p_version == 12) return 120;
  if (p_version == 13) return 124;
  return 128;
}

}  // namespace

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
  RUNNER_ASSERT(blob.Size() == Gen8RoomOrderOffset(version), "room order misplaced");
  blob.U32(static_cast<uint32_t>(p_desc.room_order.size()));
  for (uint32_t room : p_desc.room_order) blob.U32(room);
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
  for (const auto& [name, value] : p_desc.constants) {
    blob.Text(name);
    blob.Text(value);
  }
  p_writer.AddChunk("OPTN", std::move(blob));
}

void AddGlobalScripts(WadWriter& p_writer, const GlobalScriptsDesc& p_desc) {
  Blob blob;
  blob.U32(static_cast<uint32_t>(p_desc.code_indices.size()));
  for (int32_t index : p_desc.code_indices) blob.I32(index);
  p_writer.AddChunk("GLOB", std::move(blob));
}

void AddFunctionRefs(WadWriter& p_writer, const std::vector<FunctionRefDesc>& p_refs) {
  Blob blob;
  if (p_writer.FormatVersion() >= kCountedTablesVersion) blob.U32(static_cast<uint32_t>(p_refs.size()));
  for (const FunctionRefDesc& ref : p_refs) {
    blob.Text(ref.name);
    blob.I32(ref.occurrences);
    blob.Ref(ref.first_occurrence);
  }
  p_writer.AddChunk("FUNC", std::move(blob));
}

void AddVariableRefs(WadWriter& p_writer, const VariableRefsDesc& p_desc) {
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

void AddCode(WadWriter& p_writer, const std::vector<CodeDesc>& p_entries) {
  Blob blob;
  std::vector<Label> entries = OffsetTable(p_writer, blob, p_entries.size());
  for (size_t i = 0; i < p_entries.size(); ++i) {
    const CodeDesc& code = p_entries[i];
    blob.Align(4);
    blob.Bind(entries[i]);
    blob.Text(code.name);
    blob.U32(static_cast<uint32_t>(code.bytecode.size()));
    if (code.bytecode_start) blob.Bind(*code.bytecode_start);
    blob.Append(code.bytecode);
  }
  blob.Align(4);
  p_writer.AddChunk("CODE", std::move(blob));
}

void AddTexturePages(WadWriter& p_writer, const std::vector<TexturePageDesc>& p_pages) {
  Blob blob;
  std::vector<Label> entries = OffsetTable(p_writer, blob, p_pages.size());
  std::vector<Label> images;
  for (size_t i = 0; i < p_pages.size(); ++i) {
    const TexturePageDesc& page = p_pages[i];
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
    blob.Align(4);
    blob.Bind(labels[i]);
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
  for (const std::string& feature : p_desc.features) blob.Text(feature);
  p_writer.AddChunk("FEAT", std::move(blob));
}

}  // namespace wad
