#pragma once
// Vertex buffers scripts build: the table of buffers (a buffer's index is its handle), the
// vertex builder that writes one element at a time against a vertex format, freezing into a
// static device buffer, and drawing.
//
// A buffer is created empty with its builder closed. `Begin` opens the builder against a format
// and discards the vertices; writers fill whole vertices, in any element order (each writer
// finds the first unwritten element of its kind); `End` closes the builder and fixes the content
// format, which drawing, freezing and the updates use. A frozen buffer's vertices live only on
// the device: it can be drawn, counted, sized and deleted, and nothing else.
//
// Invariants: used bytes = vertex count x stride of the building (or content) format outside a
// vertex being written; no write reaches outside the data block (room for a whole vertex is
// reserved when a vertex starts); an unfrozen buffer draws by copying into the vertex batch, a
// frozen one from its device buffer.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "runner/graphics/Vertex_Batch.h"

namespace graphics {

class Graphics;

inline constexpr uint32_t kVertexBufferDefaultSize = 0x8000;
inline constexpr uint32_t kVertexBufferMinimumSize = 256;

// The format scripts are building between vertex_format_begin and vertex_format_end, and the bit
// of its next element (0 once 32 elements are in).
struct VertexFormatBuilder {
  std::optional<VertexFormat> format;
  uint32_t next_bit = 0;
};

struct VertexBuffer {
  std::vector<uint8_t> data;  // capacity = its size; empty once frozen
  uint32_t used_bytes = 0;
  uint32_t element_index = 0;
  uint32_t element_count = 0;
  uint32_t written_mask = 0;
  int32_t vertex_count = 0;
  bool frozen = false;
  int32_t building_format = -1;  // -1 while the builder is closed
  int32_t content_format = -1;   // -1 until the first end or fill
  uint32_t capacity = 0;         // kept when frozen
  std::unique_ptr<DeviceVertexBuffer> device;

  [[nodiscard]] bool BuilderOpen() const { return building_format != -1; }
  // The vertex count, cut to the whole vertices of p_stride bytes the data block holds: while a
  // buffer is rebuilt with another format, or written out of order in release mode, the count
  // may outrun the stored format's vertices.
  [[nodiscard]] int32_t StoredVertices(uint32_t p_stride) const;
  // Closes the builder after a fill or an update.
  void CloseBuilder();
};

// What a writer stores, matched to an element by usage and type, or by type alone.
struct VertexElementWrite {
  const char* writer;  // the built-in's name for the out-of-order warning
  uint32_t usage;      // 0: match by type only
  uint32_t type;
  const void* bytes;
  uint32_t size;
};

enum class WriteResult {
  Written,
  NoFormat,        // "VERTEX BUILDER: vertex format invalid"
  AlreadyWritten,  // "...element already written, must write the whole vertex first"
  NotInFormat,     // "...Vertex format does not contain selected type."
};

enum class SubmitResult {
  Drawn,            // or nothing to draw
  BadIndex,         // "Vertex Submit being passed an invalid buffer index"
  BadTexture,       // "vertex_submit: trying to use a texture that does not exist"
  BadFormat,        // "vertex_submit: vertex format invalid"
  NoFixedFunction,  // the format lacks position or colour and no shader is set
  TooLarge,         // a strip or fan beyond one batch
};

class VertexBufferTable {
 public:
  explicit VertexBufferTable(Graphics& p_graphics) : m_graphics(p_graphics) {}
  ~VertexBufferTable();
  VertexBufferTable(const VertexBufferTable&) = delete;
  VertexBufferTable& operator=(const VertexBufferTable&) = delete;

  // A new empty buffer of p_size cleared bytes in the first empty slot; the table grows to 32
  // slots, then doubles.
  int32_t Create(uint32_t p_size);
  [[nodiscard]] VertexBuffer* Find(int32_t p_index) const;
  // False for an index without a buffer.
  bool Delete(int32_t p_index);
  // Non-empty slots; out: the last non-empty slot (-1 for none) and the table size.
  int32_t Stats(int32_t* out_highest, int32_t* out_table_size) const;
  void ReleaseAllDevice();

  void Begin(VertexBuffer& p_buffer, uint32_t p_format_id);
  // Reserves room for a whole vertex when one starts, then stores the element.
  WriteResult Write(VertexBuffer& p_buffer, const VertexElementWrite& p_write);
  // False while a vertex is partly written.
  bool End(VertexBuffer& p_buffer);
  // 0 on success, -1 when the device buffer could not be made.
  int32_t Freeze(VertexBuffer& p_buffer);
  // p_texture_page -1 for none; p_entry_page is used instead when p_has_entry.
  SubmitResult Submit(int32_t p_index, int32_t p_type, int32_t p_texture_page, bool p_has_entry,
                      int32_t p_first, int32_t p_count);

 private:
  Graphics& m_graphics;
  std::vector<std::unique_ptr<VertexBuffer>> m_slots;
};

}  // namespace graphics
