/*
 * Turns each description into a Blob and hands it to the writer as one chunk. Where a chunk points
 * into itself, the offset table comes first and refers to labels that are bound later, as the data
 * is appended. Two of the functions write the tag "INST" with different layouts, so the caller
 * picks the one its reader expects.
 */
#include "tools/wad/Wad_Debug.h"

#include <utility>

namespace wad {

void AddDebugInfo(WadWriter& p_writer, const DebugInfoDesc& p_desc) {
  Blob blob;
  blob.U32(static_cast<uint32_t>(p_desc.record_of_code.size()));
  for (int32_t record : p_desc.record_of_code) blob.I32(record);
  blob.U32(static_cast<uint32_t>(p_desc.records.size()));
  std::vector<Label> labels;
  for (const std::vector<uint8_t>& record : p_desc.records) {
    // An empty record gets a label too, never bound, so that labels[i] stays paired with
    // records[i]. With one code and records of 3, 0 and 5 bytes, the tables end at 24; the records
    // start at 24 and 28, and the middle entry is 0.
    labels.push_back(p_writer.NewLabel());
    blob.Ref(record.empty() ? Offset::None() : Offset::At(labels.back()));
  }
  for (size_t i = 0; i < p_desc.records.size(); ++i) {
    if (p_desc.records[i].empty()) continue;
    blob.Align(4);
    blob.Bind(labels[i]);
    blob.Append(p_desc.records[i]);
  }
  blob.Align(4);
  p_writer.AddChunk("DBGI", std::move(blob));
}

void AddDebugScripts(WadWriter& p_writer, const DebugScriptsDesc& p_desc) {
  Blob blob;
  blob.U32(p_desc.first_word);
  blob.Append(p_desc.table);
  p_writer.AddChunk("SCPT", std::move(blob));
}

void AddDebugInstances(WadWriter& p_writer, const DebugInstancesDesc& p_desc) {
  Blob blob;
  blob.U32(p_desc.count);
  blob.Append(p_desc.table);
  p_writer.AddChunk("INST", std::move(blob));
}

void AddDebugInstanceNames(WadWriter& p_writer, const DebugInstanceNamesDesc& p_desc) {
  Blob blob;
  blob.U32(static_cast<uint32_t>(p_desc.names.size()));
  std::vector<std::pair<Label, const std::string*>> texts;
  for (const std::optional<std::string>& name : p_desc.names) {
    if (!name) {
      blob.Ref(Offset::None());
      continue;
    }
    // Present but empty text still gets an offset, to a lone NUL; just a missing name is written
    // as 0.
    texts.emplace_back(p_writer.NewLabel(), &*name);
    blob.Ref(Offset::At(texts.back().first));
  }
  for (const auto& [label, text] : texts) {
    blob.Bind(label);
    blob.Append(std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size()));
    blob.U8(0);
  }
  blob.Align(4);
  p_writer.AddChunk("INST", std::move(blob));
}

}  // namespace wad
