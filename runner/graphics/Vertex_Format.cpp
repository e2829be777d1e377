/*
 * Describes how vertex bytes are laid out and turns that into input layouts for the device. A
 * script format is built by AddElement calls, then Finish derives its device descriptions, and the
 * table stores it under an id. GetInputLayout matches each shader input to an element, by usage
 * number, from either a stored format or a fixed layout, and caches the outcome per format word.
 * Usage numbers and semantic names convert through one shared name table.
 */
#include "runner/graphics/Vertex_Format.h"

#include <strings.h>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"

namespace graphics {

namespace {

// Indexed by usage number, so the order must match VertexUsage. Entry 0 doubles as the answer for
// numbers out of range.
constexpr const char* kSemantics[kUsageCount] = {
    "INVALID", "POSITION", "COLOR",      "NORMAL",    "TEXCOORD", "BLENDWEIGHT", "BLENDINDICES", "PSIZE",
    "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT", "FOG",      "DEPTH",       "SAMPLE"};

using gal::Format;

// The last number of each row is the byte offset. Offsets and element sizes must add up to the
// stride that selects the layout: here 12 bytes of position and 4 of colour make 16.
constexpr gal::InputElementDesc kFixed16[] = {
    {"POSITION", 0, Format::R32G32B32Float, 0, 0},
    {"COLOR", 0, Format::R8G8B8A8Unorm, 0, 12},
};
constexpr gal::InputElementDesc kFixed24[] = {
    {"TEXCOORD", 0, Format::R32G32Float, 0, 0},
    {"COLOR", 0, Format::R8G8B8A8Unorm, 0, 8},
    {"POSITION", 0, Format::R32G32B32Float, 0, 12},
};
constexpr gal::InputElementDesc kFixed36[] = {
    {"POSITION", 0, Format::R32G32B32Float, 0, 0},
    {"NORMAL", 0, Format::R32G32B32Float, 0, 12},
    {"COLOR", 0, Format::R8G8B8A8Unorm, 0, 24},
    {"TEXCOORD", 0, Format::R32G32Float, 0, 28},
};

// The element of a fixed layout for one shader input; null when the layout has no such usage.
const gal::InputElementDesc* FixedElementFor(uint32_t p_stride, uint32_t p_usage) {
  // The semantic index is not compared, so a shader's TEXCOORD1 also finds the single TEXCOORD
  // element.
  for (const gal::InputElementDesc& element : FixedLayoutElements(p_stride)) {
    if (VertexUsageOfSemantic(element.semantic_name) == p_usage) return &element;
  }
  return nullptr;
}

// The description of a format's first element with this usage and semantic index.
const gal::InputElementDesc* FormatElementFor(const VertexFormat& p_format, uint32_t p_usage,
                                              uint32_t p_index) {
  for (const gal::InputElementDesc& desc : p_format.Descs()) {
    if (VertexUsageOfSemantic(desc.semantic_name) == p_usage && desc.semantic_index == p_index) return &desc;
  }
  return nullptr;
}

}  // namespace

uint32_t VertexElementSize(uint32_t p_type) {
  constexpr uint32_t kSizes[] = {0, 4, 8, 12, 16, 4, 4};
  return p_type <= 6 ? kSizes[p_type] : 0;
}

uint32_t VertexElementComponentCount(uint32_t p_type) {
  // The two packed types count as one component of 4 bytes, so component count times component
  // size equals the element size for every type.
  constexpr uint32_t kCounts[] = {0, 1, 2, 3, 4, 1, 1};
  return p_type <= 6 ? kCounts[p_type] : 0;
}

uint32_t VertexElementComponentSize(uint32_t p_type) {
  return (p_type >= 1 && p_type <= 6) ? 4 : 0;
}

gal::Format VertexElementDeviceFormat(uint32_t p_type) {
  switch (p_type) {
    case 1:
      return Format::R32Float;
    case 2:
      return Format::R32G32Float;
    case 3:
      return Format::R32G32B32Float;
    case 5:
      return Format::R8G8B8A8Unorm;
    case 6:
      return Format::R8G8B8A8Uint;
    // Type 4 is served here, along with numbers outside the known types.
    default:
      return Format::R32G32B32A32Float;
  }
}

const char* VertexUsageSemantic(uint32_t p_usage) {
  return p_usage < kUsageCount ? kSemantics[p_usage] : kSemantics[0];
}

uint32_t VertexUsageOfSemantic(const char* p_semantic) {
  if (p_semantic == nullptr) return kUsageInvalid;
  // Starts at 1 because entry 0 is the invalid marker, not a semantic a shader can ask for. The
  // comparison ignores case.
  for (uint32_t usage = 1; usage < kUsageCount; ++usage) {
    if (strcasecmp(kSemantics[usage], p_semantic) == 0) return usage;
  }
  return kUsageInvalid;
}

// ---- Formats ------------------------------------------------------------------------------

void VertexFormat::AddElement(uint32_t p_type, uint32_t p_usage, uint32_t p_bit) {
  // Elements are packed without padding, each starting where the previous one ended: three floats
  // then a colour get offsets 0 and 12, and the byte size becomes 16. An unknown type adds 0
  // bytes.
  const int32_t offset = static_cast<int32_t>(m_byte_size);
  m_elements.push_back({offset, p_type, p_usage, p_bit});
  m_byte_size = static_cast<uint32_t>(offset) + VertexElementSize(p_type);
  m_element_bits |= p_bit;
  // Shifting a 32-bit value by 32 or more is undefined, so larger usage numbers stay out of the
  // mask.
  if (p_usage < 32) m_usage_mask |= 1u << p_usage;
}

void VertexFormat::Finish() {
  // Cleared first, so a repeated call rebuilds the list instead of doubling it.
  m_descs.clear();
  for (size_t i = 0; i < m_elements.size(); ++i) {
    const VertexElement& element = m_elements[i];
    uint32_t semantic_index = 0;
    // For the usages texcoord, colour, texcoord the indices become 0, 0 and 1. The names pushed
    // below point into the static table, so the descriptions own no strings.
    for (size_t j = 0; j < i; ++j) semantic_index += m_elements[j].usage == element.usage ? 1 : 0;
    m_descs.push_back({VertexUsageSemantic(element.usage), semantic_index,
                       VertexElementDeviceFormat(element.type), 0, static_cast<uint32_t>(element.offset)});
  }
}

// Order matters, and the masks and descriptions need no comparison because they are derived from
// the elements.
bool VertexFormat::Equals(const VertexFormat& p_other) const {
  if (m_elements.size() != p_other.m_elements.size()) return false;
  for (size_t i = 0; i < m_elements.size(); ++i) {
    const VertexElement& a = m_elements[i];
    const VertexElement& b = p_other.m_elements[i];
    if (a.offset != b.offset || a.type != b.type || a.usage != b.usage || a.bit != b.bit) return false;
  }
  return true;
}

uint32_t VertexFormatTable::Add(VertexFormat p_format) {
  m_formats.push_back(std::make_unique<VertexFormat>(std::move(p_format)));
  // The id is the slot number plus the id bit: the first format gets 0x1000000, the third
  // 0x1000002. Slots are never erased, which keeps old ids from naming a newer format.
  return kFormatIdBit | static_cast<uint32_t>(m_formats.size() - 1);
}

const VertexFormat* VertexFormatTable::Find(uint32_t p_id) const {
  if ((p_id & kFormatIdBit) == 0) return nullptr;
  const uint32_t index = p_id & ~kFormatIdBit;
  // A removed format leaves an empty slot, so its id also gives null.
  return index < m_formats.size() ? m_formats[index].get() : nullptr;
}

void VertexFormatTable::Remove(uint32_t p_id) {
  if ((p_id & kFormatIdBit) == 0) return;
  const uint32_t index = p_id & ~kFormatIdBit;
  // Only the slot's content is freed. Erasing the slot would shift the later formats under other
  // ids.
  if (index < m_formats.size()) m_formats[index].reset();
}

uint32_t StrideOfFormatWord(const VertexFormatTable& p_table, uint32_t p_word) {
  if ((p_word & kFormatIdBit) == 0) return p_word != 0 ? p_word : 1;  // a stride of 0 would divide by zero
  const VertexFormat* format = p_table.Find(p_word);
  if (format != nullptr && format->ByteSize() != 0) return format->ByteSize();
  platform::DebugConsole().OutputError("Invalid vertex format: 0x%x\n", p_word);
  // 1 rather than 0, so callers can divide by the result.
  return 1;
}

// ---- Input layouts ------------------------------------------------------------------------

std::span<const gal::InputElementDesc> FixedLayoutElements(uint32_t p_stride) {
  switch (p_stride) {
    case 16:
      return kFixed16;
    case 24:
      return kFixed24;
    case 36:
      return kFixed36;
    default:
      return {};
  }
}

const InputLayoutCache::Entry* InputLayoutCache::Find(uint32_t p_format_word) {
  // Repeated requests for the same word skip the search. The returned pointer refers into the
  // vector, so a later Add or Clear may invalidate it.
  if (m_last >= 0 && m_entries[static_cast<size_t>(m_last)].format_word == p_format_word) {
    return &m_entries[static_cast<size_t>(m_last)];
  }
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].format_word != p_format_word) continue;
    m_last = static_cast<int>(i);
    return &m_entries[i];
  }
  return nullptr;
}

gal::InputLayout* InputLayoutCache::Add(uint32_t p_format_word, std::unique_ptr<gal::InputLayout> p_layout) {
  // Duplicates are not looked for; GetInputLayout calls Find first. The layout itself is owned by
  // the entry and keeps its address when the vector grows, until Clear.
  m_entries.push_back({p_format_word, std::move(p_layout)});
  m_last = static_cast<int>(m_entries.size() - 1);
  return m_entries.back().layout.get();
}

void InputLayoutCache::Clear() {
  m_entries.clear();
  // Without this, the shortcut in Find would index into the emptied vector.
  m_last = -1;
}

gal::InputLayout* GetInputLayout(Graphics& p_graphics, uint32_t p_format_word, InputLayoutCache& p_cache,
                                 const gal::ShaderCode& p_vertex_code) {
  // Returns without a cache entry, so a later call can still make the layout.
  if (p_graphics.Device() == nullptr || p_vertex_code.inputs.empty()) return nullptr;
  // An entry with a null layout is a hit too, which stops a failed pair from being tried and
  // reported again.
  if (const InputLayoutCache::Entry* entry = p_cache.Find(p_format_word)) return entry->layout.get();
  // Null for a plain stride, which then selects a fixed layout. The id of a removed format also
  // takes that path, matches no fixed stride and ends with no elements.
  const VertexFormat* format = p_graphics.vertex_formats.Find(p_format_word);
  std::vector<gal::InputElementDesc> elements;
  for (const gal::ShaderInput& input : p_vertex_code.inputs) {
    const uint32_t usage = VertexUsageOfSemantic(input.semantic);
    const gal::InputElementDesc* element = format != nullptr
                                               ? FormatElementFor(*format, usage, input.semantic_index)
                                               : FixedElementFor(p_format_word, usage);
    // An input without a matching element is left out, and the device judges the layout made from
    // the rest.
    if (element == nullptr) continue;
    gal::InputElementDesc desc = *element;
    desc.semantic_name = VertexUsageSemantic(usage);
    // The copy takes the shader's own index, because a fixed layout's element may have been
    // matched under a different one.
    desc.semantic_index = input.semantic_index;
    elements.push_back(desc);
  }
  if (elements.empty()) return p_cache.Add(p_format_word, nullptr);
  gal::Made<gal::InputLayout> made = p_graphics.Device()->CreateInputLayout(elements, p_vertex_code);
  if (made.result.Failed()) {
    platform::DebugConsole().Output(
        "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
  }
  return p_cache.Add(p_format_word, std::move(made.object));
}

}  // namespace graphics
