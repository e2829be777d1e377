#pragma once
// Vertex formats and input layouts.
//
// A vertex reaches the device in one of the three fixed layouts of the renderer's own drawing,
// named by their stride alone (16: position and colour; 24: texture coordinates, colour,
// position; 36: position, normal, colour, texture coordinates), or in a format that scripts
// describe element by element. Script formats are identified by ids with bit 24 set and live in
// the format table. Any other format word is the stride of a fixed layout.
//
// Input layouts are made per vertex shader and cached per format word; a pair that failed once
// keeps its null entry and is not tried again.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runner/gal/Gal.h"

namespace graphics {

class Graphics;

inline constexpr uint32_t kFormatIdBit = 0x1000000;

// Usage numbers of elements (index into the semantic-name table).
enum VertexUsage : uint32_t {
  kUsageInvalid = 0,
  kUsagePosition = 1,
  kUsageColour = 2,
  kUsageNormal = 3,
  kUsageTexCoord = 4,
};
inline constexpr uint32_t kUsageCount = 15;  // usage 0 (invalid) and 1..14

// Element types 1..6: one to four floats, a colour of four bytes, four unsigned bytes.
[[nodiscard]] uint32_t VertexElementSize(uint32_t p_type);
[[nodiscard]] uint32_t VertexElementComponentCount(uint32_t p_type);
[[nodiscard]] uint32_t VertexElementComponentSize(uint32_t p_type);
[[nodiscard]] gal::Format VertexElementDeviceFormat(uint32_t p_type);
// "POSITION", "COLOR", ... "SAMPLE" for usages 1..14; "INVALID" for any other.
[[nodiscard]] const char* VertexUsageSemantic(uint32_t p_usage);
// The usage of a semantic name; kUsageInvalid when it is none of the table.
[[nodiscard]] uint32_t VertexUsageOfSemantic(const char* p_semantic);

struct VertexElement {
  int32_t offset = 0;
  uint32_t type = 0;
  uint32_t usage = 0;
  uint32_t bit = 0;
};

class VertexFormat {
 public:
  void AddElement(uint32_t p_type, uint32_t p_usage, uint32_t p_bit);
  // Builds the device element descriptions: semantic index = the number of earlier elements of
  // the same usage.
  void Finish();
  void FreeElementDescs() { m_descs.clear(); }
  [[nodiscard]] bool Equals(const VertexFormat& p_other) const;

  [[nodiscard]] std::span<const VertexElement> Elements() const { return m_elements; }
  [[nodiscard]] std::span<const gal::InputElementDesc> Descs() const { return m_descs; }
  [[nodiscard]] uint32_t ByteSize() const { return m_byte_size; }
  [[nodiscard]] uint32_t UsageMask() const { return m_usage_mask; }
  [[nodiscard]] uint32_t ElementBits() const { return m_element_bits; }

 private:
  std::vector<VertexElement> m_elements;
  std::vector<gal::InputElementDesc> m_descs;
  uint32_t m_element_bits = 0;
  uint32_t m_byte_size = 0;
  uint32_t m_usage_mask = 0;
};

// The formats scripts made, by id (kFormatIdBit | counter).
class VertexFormatTable {
 public:
  // Takes the format (finished) and gives its id.
  [[nodiscard]] uint32_t Add(VertexFormat p_format);
  // Null for an id without a format.
  [[nodiscard]] const VertexFormat* Find(uint32_t p_id) const;
  // Frees the format of an id; its id is never given again. Nothing for an unknown id.
  void Remove(uint32_t p_id);
  // Frees every format; ids keep counting from the last one given.
  void Clear() {
    for (std::unique_ptr<VertexFormat>& format : m_formats) format.reset();
  }

 private:
  std::vector<std::unique_ptr<VertexFormat>> m_formats;
};

// The stride of a format word: a format's byte size, or the word itself. An id without a format
// prints "Invalid vertex format: 0x%x\n" and gives 1; so does a word of 0.
[[nodiscard]] uint32_t StrideOfFormatWord(const VertexFormatTable& p_table, uint32_t p_word);

// Input layouts of one vertex shader, by format word.
class InputLayoutCache {
 public:
  struct Entry {
    uint32_t format_word;
    std::unique_ptr<gal::InputLayout> layout;  // null: the device refused it
  };
  [[nodiscard]] const Entry* Find(uint32_t p_format_word);
  gal::InputLayout* Add(uint32_t p_format_word, std::unique_ptr<gal::InputLayout> p_layout);
  void Clear();

 private:
  std::vector<Entry> m_entries;
  int m_last = -1;
};

// The layout for a format word against a vertex shader, from the cache or made and cached.
// Null when no element feeds the shader or the device refuses the layout.
[[nodiscard]] gal::InputLayout* GetInputLayout(Graphics& p_graphics, uint32_t p_format_word,
                                               InputLayoutCache& p_cache,
                                               const gal::ShaderCode& p_vertex_code);

// The element descriptions of a fixed layout (stride 16, 24 or 36); empty for other strides.
[[nodiscard]] std::span<const gal::InputElementDesc> FixedLayoutElements(uint32_t p_stride);

}  // namespace graphics
