// The vertex-buffer table, the checking vertex builder, freezing and drawing.
#include "runner/graphics/Vertex_Buffer.h"

#include <algorithm>
#include <cstring>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"

namespace graphics {

namespace {

constexpr uint32_t kFirstTableSize = 32;

// Vertices per chunk of a split list: within one batch, whole primitives only.
uint32_t ChunkVertices(int32_t p_type, uint32_t p_stride) {
  // Size in vertices of the smallest piece a list can be cut into. Submit refuses strips and fans
  // before it splits, so the 1 stands for single points.
  const uint32_t unit = p_type == kPrimitiveLineList ? 2 : p_type == kPrimitiveTriangleList ? 3 : 1;
  // Submit turns away a zero stride before it gets here, so the division holds.
  const uint32_t chunk = std::min(kMaxBatchVertices, kMaxBatchBytes / p_stride);
  // Rounds down to whole primitives: a limit of 1000 vertices gives 999 for a triangle list and
  // 1000 for a line list.
  return chunk - chunk % unit;
}

}  // namespace

// Leaves used_bytes and vertex_count alone, since they go on describing the finished contents.
void VertexBuffer::CloseBuilder() {
  building_format = -1;
  written_mask = 0;
  element_index = 0;
}

int32_t VertexBuffer::StoredVertices(uint32_t p_stride) const {
  // A frozen buffer has an empty data block, so dividing its size would give 0; the count is the
  // one record left. The zero test also guards the division below.
  if (frozen || p_stride == 0) return vertex_count;
  // With 10 vertices counted but a 96-byte block and a stride of 16, the result is 6.
  return int32_t(std::min<size_t>(size_t(std::max(vertex_count, 0)), data.size() / p_stride));
}

VertexBufferTable::~VertexBufferTable() {
  ReleaseAllDevice();
}

// A deleted buffer's slot is used again, so an index can come to name a newer buffer. Growing the
// table moves the owning pointers and not the buffers, so a VertexBuffer pointer from Find
// outlasts a later Create.
int32_t VertexBufferTable::Create(uint32_t p_size) {
  auto buffer = std::make_unique<VertexBuffer>();
  buffer->data.assign(p_size, 0);
  buffer->capacity = p_size;
  for (size_t i = 0; i < m_slots.size(); ++i) {
    if (!m_slots[i]) {
      m_slots[i] = std::move(buffer);
      return int32_t(i);
    }
  }
  // Reached with every slot taken, so the old size is the first free index: a full table of 32
  // grows to 64 and returns 32.
  const size_t first_new = m_slots.size();
  m_slots.resize(m_slots.empty() ? kFirstTableSize : m_slots.size() * 2);
  m_slots[first_new] = std::move(buffer);
  return int32_t(first_new);
}

VertexBuffer* VertexBufferTable::Find(int32_t p_index) const {
  if (p_index < 0 || size_t(p_index) >= m_slots.size()) return nullptr;
  return m_slots[size_t(p_index)].get();
}

bool VertexBufferTable::Delete(int32_t p_index) {
  VertexBuffer* buffer = Find(p_index);
  if (buffer == nullptr) return false;
  // Submit hands the batch a raw pointer to the device buffer, so pending draws must go out before
  // the buffer is destroyed. Unfrozen buffers were copied into the batch and need no flush.
  if (buffer->device) m_graphics.FlushBatch();
  m_slots[size_t(p_index)].reset();
  return true;
}

int32_t VertexBufferTable::Stats(int32_t* out_highest, int32_t* out_table_size) const {
  int32_t count = 0;
  *out_highest = -1;
  for (size_t i = 0; i < m_slots.size(); ++i) {
    if (!m_slots[i]) continue;
    ++count;
    *out_highest = int32_t(i);
  }
  *out_table_size = int32_t(m_slots.size());
  return count;
}

void VertexBufferTable::ReleaseAllDevice() {
  // The slots, the device objects and the frozen flags all stay in place; only Release is called
  // on each device object.
  for (auto& slot : m_slots)
    if (slot && slot->device) slot->device->Release();
}

void VertexBufferTable::Begin(VertexBuffer& p_buffer, uint32_t p_format_id) {
  const VertexFormat* format = m_graphics.vertex_formats.Find(p_format_id);
  p_buffer.written_mask = 0;
  p_buffer.building_format = int32_t(p_format_id);
  // Resetting the counters is enough to drop the old vertices; their bytes stay in the block until
  // overwritten. content_format also keeps its old value until End.
  p_buffer.used_bytes = 0;
  p_buffer.vertex_count = 0;
  p_buffer.element_index = 0;
  p_buffer.element_count = format != nullptr ? uint32_t(format->Elements().size()) : 0;
}

WriteResult VertexBufferTable::Write(VertexBuffer& p_buffer, const VertexElementWrite& p_write) {
  // Looked up by id on each write, so a format that can no longer be found ends in NoFormat before
  // the buffer is touched.
  const VertexFormat* format = m_graphics.vertex_formats.Find(uint32_t(p_buffer.building_format));
  if (format == nullptr) return WriteResult::NoFormat;
  const uint32_t stride = format->ByteSize();
  // An empty mask means a new vertex is starting. Room is made here for all its elements, so the
  // copy below needs no check of its own.
  if (p_buffer.written_mask == 0 && p_buffer.capacity < p_buffer.used_bytes + stride) {
    // Adding the stride makes one step enough for even a tiny buffer. At 32768 bytes and stride
    // 24, 1365 vertices use 32760, the next needs 32784, and the capacity becomes 32768 + 16384 +
    // 24 = 49176.
    p_buffer.capacity = p_buffer.capacity + p_buffer.capacity / 2 + stride;
    p_buffer.data.resize(p_buffer.capacity, 0);
  }
  const VertexElement* found = nullptr;
  bool skipped = false;
  for (const VertexElement& element : format->Elements()) {
    const bool matches =
        element.type == p_write.type && (p_write.usage == 0 || element.usage == p_write.usage);
    if (!matches) continue;
    // Passing over filled elements lets a repeated call reach the next one of its kind: in a
    // format with two texture coordinates, the second vertex_texcoord fills the second.
    if ((p_buffer.written_mask & element.bit) != 0) {
      skipped = true;
      continue;
    }
    found = &element;
    break;
  }
  if (found == nullptr) return skipped ? WriteResult::AlreadyWritten : WriteResult::NotInFormat;
  if (p_write.usage != 0) {
    for (const VertexElement& element : format->Elements()) {
      // Relies on elements being listed in rising bit order, the order AddNamedElement gives them.
      // With bits 1, 2 and 4, writing 4 when just 1 is filled warns once, for 2, and the write
      // still goes ahead.
      if (element.bit >= found->bit) break;
      if ((p_buffer.written_mask & element.bit) == 0)
        platform::ReleaseConsole().Output(
            "warning - %s - vertex buffer is being filled out of order, should be filled in same order as "
            "format "
            "declaration\n",
            p_write.writer);
    }
  }
  p_buffer.written_mask |= found->bit;
  // Taken before used_bytes moves on, because the element that completes a vertex still belongs to
  // the vertex being closed.
  const uint32_t vertex_start = p_buffer.used_bytes;
  if (p_buffer.written_mask == format->ElementBits()) {
    p_buffer.written_mask = 0;
    ++p_buffer.vertex_count;
    p_buffer.used_bytes += stride;
  }
  std::memcpy(p_buffer.data.data() + vertex_start + uint32_t(found->offset), p_write.bytes, p_write.size);
  return WriteResult::Written;
}

bool VertexBufferTable::End(VertexBuffer& p_buffer) {
  // A refusal leaves the builder open, so the missing elements can still be written.
  if (p_buffer.written_mask != 0) return false;
  p_buffer.content_format = p_buffer.building_format;
  p_buffer.CloseBuilder();
  return true;
}

int32_t VertexBufferTable::Freeze(VertexBuffer& p_buffer) {
  auto device = std::make_unique<DeviceVertexBuffer>();
  // A missing device buffer counts as failure only when there is a device and there are bytes to
  // store; an empty buffer can be frozen without one. Failing here leaves the vertices and the
  // unfrozen state as they were.
  if (!device->Create(m_graphics, uint32_t(p_buffer.content_format), uint32_t(p_buffer.vertex_count), 0) ||
      (m_graphics.Device() != nullptr && !device->buffer && p_buffer.used_bytes > 0))
    return -1;
  // Must come before the data is cleared, as this is the last use of the block.
  device->Update(m_graphics, p_buffer.data.data(), p_buffer.used_bytes);
  p_buffer.device = std::move(device);
  p_buffer.frozen = true;
  p_buffer.data.clear();
  p_buffer.data.shrink_to_fit();
  return 0;
}

SubmitResult VertexBufferTable::Submit(int32_t p_index, int32_t p_type, int32_t p_texture_page,
                                       bool p_has_entry, int32_t p_first, int32_t p_count) {
  VertexBuffer* buffer = Find(p_index);
  if (buffer == nullptr) return SubmitResult::BadIndex;
  const VertexFormat* stored = m_graphics.vertex_formats.Find(uint32_t(buffer->content_format));
  const int32_t vertices = buffer->StoredVertices(stored != nullptr ? stored->ByteSize() : 0);
  int32_t count = p_count < 0 ? vertices : p_count;
  // Added in 64 bits so that a large first and count cannot overflow. Of 10 vertices, first 8 and
  // count 5 leave 2; first 12 gives -2, which draws nothing. p_first must not be negative, which
  // SubmitChecked sees to.
  if (int64_t{p_first} + count > vertices) count = vertices - p_first;
  if (count <= 0) return SubmitResult::Drawn;
  GPUTexture* texture = nullptr;
  if (p_texture_page != -1) {
    if (!p_has_entry && !m_graphics.texture_pages.EnsureLoaded(p_texture_page))
      return SubmitResult::BadTexture;
    const TexturePage* page = m_graphics.texture_pages.Get(p_texture_page);
    texture = page != nullptr ? page->texture : nullptr;
  }
  const VertexFormat* format = stored;
  if (format == nullptr) return SubmitResult::BadFormat;
  const uint32_t stride = format->ByteSize();
  if (buffer->frozen && p_type != kPrimitiveTriangleFan) {
    m_graphics.batch.SubmitVertexBuffer(p_type, uint32_t(count), uint32_t(p_first) * stride,
                                        uint32_t(buffer->content_format), texture, buffer->device.get());
    return SubmitResult::Drawn;
  }
  // A frozen fan ends here, since there is no data block left to copy from.
  if (buffer->frozen || stride == 0) return SubmitResult::BadFormat;
  if (!VertexBatch::FormatHasPositionAndColour(format->UsageMask())) return SubmitResult::NoFixedFunction;
  const uint8_t* source = buffer->data.data() + size_t(p_first) * stride;
  // The product is taken in 64 bits, so a huge count cannot wrap round and pass as small.
  if (uint64_t(count) * stride < kMaxBatchBytes && uint32_t(count) < kMaxBatchVertices) {
    void* out =
        m_graphics.batch.AllocVerts(p_type, texture, uint32_t(buffer->content_format), uint32_t(count));
    if (out != nullptr) std::memcpy(out, source, size_t(count) * stride);
    return SubmitResult::Drawn;
  }
  // Separate pieces of a strip or fan would lose the primitives that span the cut, so only lists
  // are split.
  if (p_type != kPrimitivePointList && p_type != kPrimitiveLineList && p_type != kPrimitiveTriangleList) {
    platform::DebugConsole().Output("vertex_submit()::size exceeds maximum allowable size\n");
    return SubmitResult::TooLarge;
  }
  const uint32_t chunk = ChunkVertices(p_type, stride);
  for (uint32_t done = 0; done < uint32_t(count);) {
    // 2400 vertices of a triangle list with a chunk of 999 go out as 999, 999 and 402.
    const uint32_t n = std::min(chunk, uint32_t(count) - done);
    void* out = m_graphics.batch.AllocVerts(p_type, texture, uint32_t(buffer->content_format), n);
    if (out != nullptr) std::memcpy(out, source + size_t(done) * stride, size_t(n) * stride);
    done += n;
  }
  return SubmitResult::Drawn;
}

}  // namespace graphics
