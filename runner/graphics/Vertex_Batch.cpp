/*
 * Collects vertices into one batch at a time and draws the batch when the next vertices cannot
 * join it. Callers reserve room with AllocVerts or StartQuads and write through the returned
 * pointer before the next call, which may move or submit that memory. Quads go straight into a
 * mapped ring buffer where possible; other vertices wait in a block that Submit copies into the
 * ring. Both ways end in BindForDraw, which chooses between the applied script shader and the
 * built-in ones. BeginFrameBatch advances m_frame, and that count decides when ring and index
 * buffers may be rewritten.
 */
#include "runner/graphics/Vertex_Batch.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "runner/graphics/Device_State.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace graphics {

namespace {

// A fan has no topology of its own and would fall to PointList; Submit therefore turns fans into
// triangle lists and passes that type on.
gal::Topology TopologyOf(int32_t p_type) {
  switch (p_type) {
    case kPrimitiveLineList:
      return gal::Topology::LineList;
    case kPrimitiveLineStrip:
      return gal::Topology::LineStrip;
    case kPrimitiveTriangleList:
      return gal::Topology::TriangleList;
    case kPrimitiveTriangleStrip:
      return gal::Topology::TriangleStrip;
    default:
      return gal::Topology::PointList;
  }
}

// Vertices appended to a strip or fan would connect to the shape before them, so a batch of these
// types takes one reservation only.
bool IsClosedType(int32_t p_type) {
  return p_type == kPrimitiveLineStrip || p_type == kPrimitiveTriangleStrip ||
         p_type == kPrimitiveTriangleFan;
}

// Usage masks of the formats the built-in pairs draw.
constexpr uint32_t kMaskPositionColour = 6;
constexpr uint32_t kMaskTextured = 22;
constexpr uint32_t kMaskLit = 30;

}  // namespace

uint64_t NextPowerOfTwo(uint64_t p_value) {
  return p_value <= 1 ? 1 : std::bit_ceil(p_value);
}

// ---- Device vertex buffers ----------------------------------------------------------------

bool DeviceVertexBuffer::Create(Graphics& p_graphics, uint32_t p_format_word, uint32_t p_count,
                                uint32_t p_flags) {
  format_word = p_format_word;
  stride = StrideOfFormatWord(p_graphics.vertex_formats, p_format_word);
  flags = p_flags;
  // byte_size is signed 32-bit, so the product is formed in 64 bits and capped instead of wrapping
  // to a small size.
  byte_size = static_cast<int32_t>(std::min<uint64_t>(uint64_t{p_count} * stride, INT32_MAX));
  buffer.reset();
  gal::Device* device = p_graphics.Device();
  // The result is true with no buffer made, and also after a failed creation; the member buffer
  // tells whether there is one, which is what ChooseRingBuffer tests.
  if (device == nullptr || byte_size == 0) return true;
  const bool dynamic = (p_flags & kBufferDynamic) != 0;
  const gal::BufferDesc desc{.byte_width = static_cast<uint32_t>(byte_size),
                             .usage = dynamic ? gal::Usage::Dynamic : gal::Usage::Default,
                             .bind_flags = gal::kBindVertexBuffer,
                             .cpu_access = dynamic ? gal::kCpuAccessWrite : 0u};
  gal::Made<gal::Buffer> made = device->CreateBuffer(desc, nullptr);
  p_graphics.CheckResult(made.result, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
  buffer = std::move(made.object);
  return true;
}

void DeviceVertexBuffer::Update(Graphics& p_graphics, const void* p_data, uint32_t p_bytes) {
  if (!buffer || p_graphics.Device() == nullptr) return;
  // For a buffer the box is a byte range: left 0, right the count cut to byte_size, and 1 for the
  // unused height and depth.
  const gal::Box box{0, 0, 0, std::min(p_bytes, static_cast<uint32_t>(byte_size)), 1, 1};
  p_graphics.Device()->UpdateSubresource(*buffer, 0, &box, p_data, 0);
}

// ---- Reserving ----------------------------------------------------------------------------

VertexBatch::VertexBatch(Graphics& p_graphics, const RenderStateManager& p_render_states)
    : m_graphics(p_graphics), m_render_states(p_render_states) {}

VertexBatch::~VertexBatch() {
  FreeVertexResources();
  script::MemFree(m_block);
}

// The realloc keeps the vertices already held but may move them, so pointers into the block handed
// out earlier are dead afterwards. m_stride has to be that of the current batch, since the
// capacity is counted in its vertices.
void VertexBatch::Grow(uint64_t p_bytes) {
  const uint64_t bytes = NextPowerOfTwo(p_bytes);
  void* block = script::MemRealloc(m_block, bytes);
  RUNNER_ASSERT(block != nullptr, "the vertex batch could not grow");
  m_block = static_cast<uint8_t*>(block);
  m_block_bytes = bytes;
  m_capacity = m_block_bytes / m_stride;
}

void VertexBatch::StartBatch(int32_t p_type, GPUTexture* p_texture, uint32_t p_format_word, bool p_quads) {
  // Has to come first: Submit reads the type, texture, stride and format of the old batch from the
  // members set below.
  FlushBatch();
  m_type = p_type;
  m_texture = p_texture;
  m_format_word = p_format_word;
  m_quads = p_quads;
  // Quads start as white and unseen and lose each mark as soon as one StartQuads call does not
  // claim it; other batches start without them.
  m_white = p_quads;
  m_unseen = p_quads;
  m_stride = StrideOfFormatWord(m_graphics.vertex_formats, p_format_word);
  m_capacity = m_block_bytes / m_stride;
  m_closed = IsClosedType(p_type);
}

void* VertexBatch::AllocVerts(int32_t p_type, GPUTexture* p_texture, uint32_t p_format_word,
                              uint32_t p_count) {
  ++m_statistics.reservations;
  uint64_t room = uint64_t{m_count} + p_count;
  const bool must_submit = p_texture != m_texture || p_type != m_type || p_format_word != m_format_word ||
                           m_quads || m_graphics.render_states.AnyDirty() || m_closed || room > m_capacity;
  if (must_submit) {
    const uint64_t old = m_count;
    // Must be read before StartBatch, which empties the batch and recomputes m_capacity. A
    // 32768-byte block holds 1365 vertices of 24 bytes; with 1300 held and 100 more asked, room
    // becomes 1400 if kMaxBatchVertices allows it, and 33600 bytes grow the block to 65536.
    const bool overflowed = old + p_count > m_capacity;
    StartBatch(p_type, p_texture, p_format_word, false);
    // A batch that ran out of room asks for what it would have needed, so the block grows once.
    room = (overflowed && old + p_count <= kMaxBatchVertices) ? old + p_count : p_count;
  }
  if (room * m_stride > m_block_bytes) Grow(room * m_stride);
  uint8_t* memory = m_block + uint64_t{m_count} * m_stride;
  m_count += p_count;
  return memory;
}

void* VertexBatch::StartQuads(GPUTexture* p_texture, uint32_t p_format_word, uint32_t p_quads, bool p_white,
                              bool p_unseen) {
  RUNNER_ASSERT(p_quads <= kMaxQuadBatch, "more quads than one batch holds");
  ++m_statistics.reservations;
  const uint64_t vertices = uint64_t{p_quads} * kQuadVertices;
  // The mapped region is exactly kMaxQuadBatch quads long, so the limit on the count also keeps
  // writes inside it.
  if (!m_quads || p_texture != m_texture || p_format_word != m_format_word ||
      m_graphics.render_states.AnyDirty() || m_count + vertices > uint64_t{kMaxQuadBatch} * kQuadVertices) {
    StartBatch(kPrimitiveTriangleList, p_texture, p_format_word, true);
    // Only after StartBatch: the flush there unmaps the previous region, and the new region's size
    // comes from the new m_stride.
    MapQuadRegion();
  }
  m_white = m_white && p_white;
  m_unseen = m_unseen && p_unseen;
  uint8_t* base = m_mapped;
  if (base == nullptr) {
    const uint64_t bytes = (m_count + vertices) * m_stride;
    if (bytes > m_block_bytes) Grow(bytes);  // the block keeps what the batch holds
    base = m_block;
  }
  uint8_t* memory = base + uint64_t{m_count} * m_stride;
  m_count += static_cast<uint32_t>(vertices);
  return memory;
}

// The region holds a full quad batch. A buffer made for it holds two, so that small quad batches
// share a buffer before the next is taken.
void VertexBatch::MapQuadRegion() {
  gal::Device* device = m_graphics.Device();
  if (device == nullptr) return;
  const uint32_t region = kMaxQuadBatch * kQuadVertices * m_stride;
  DeviceVertexBuffer* ring = ChooseRingBuffer(region, 2 * region);
  if (ring == nullptr) return;
  uint8_t* memory = MapAtWriteOffset(*ring);
  if (memory == nullptr) return;  // the block takes the batch, copied at submission
  m_mapped_ring = ring;
  m_mapped = memory;
}

uint8_t* VertexBatch::MapAtWriteOffset(DeviceVertexBuffer& p_ring) {
  // At offset 0 the old contents may go, and WriteDiscard gives memory the GPU is not reading.
  // Further in, WriteNoOverwrite promises to leave the earlier vertices alone, which draws already
  // issued may still read.
  const gal::MapType map_type =
      p_ring.write_offset == 0 ? gal::MapType::WriteDiscard : gal::MapType::WriteNoOverwrite;
  // The stamp keeps ChooseRingBuffer from starting this buffer over within the same frame.
  p_ring.frame_stamp = m_frame;
  gal::MappedSubresource mapped;
  const gal::Result mapped_result = m_graphics.Device()->Map(*p_ring.buffer, 0, map_type, &mapped);
  m_graphics.CheckResult(mapped_result, "GR_D3D_Context->Map", __FILE__, __LINE__);
  if (mapped_result.Failed()) return nullptr;
  return static_cast<uint8_t*>(mapped.data) + p_ring.write_offset;
}

void VertexBatch::UnmapQuadRegion() {
  // A mapped buffer must be unmapped before it is drawn from, which is why Submit calls this ahead
  // of its draw.
  if (gal::Device* device = m_graphics.Device()) device->Unmap(*m_mapped_ring->buffer, 0);
  m_mapped_ring = nullptr;
  m_mapped = nullptr;
}

void VertexBatch::ReturnVerts(uint32_t p_count) {
  // Limited to what is held, so returning too many empties the batch instead of wrapping the
  // unsigned count.
  m_count -= std::min(p_count, m_count);
}

void VertexBatch::ForgetTexture(const GPUTexture* p_texture) {
  if (p_texture == nullptr || m_texture != p_texture) return;
  // The held vertices are drawn before the texture is forgotten. Clearing m_texture afterwards
  // keeps a later texture at the same address from matching this batch.
  FlushBatch();
  m_texture = nullptr;
}

void VertexBatch::BeginFrameBatch() {
  if (m_mapped_ring != nullptr) UnmapQuadRegion();  // an unsubmitted batch is dropped
  ++m_frame;
  m_type = kPrimitiveNone;
  m_count = 0;
  // Closed, and not quads, so the next reservation of either kind has to start a batch.
  m_closed = true;
  m_quads = false;
  m_statistics.largest_frame = std::max(m_statistics.largest_frame, m_statistics.frame_vertices);
  m_statistics.frame_vertices = 0;
}

// ---- Submitting ---------------------------------------------------------------------------

void VertexBatch::FlushBatch() {
  // The batch is drawn before the changed states are applied, because its vertices were given
  // under the earlier ones.
  if (m_type != kPrimitiveNone) Submit();
  if (m_graphics.render_states.AnyDirty()) m_graphics.render_states.ApplyDirty();
}

DeviceVertexBuffer* VertexBatch::ChooseRingBuffer(uint32_t p_bytes, uint32_t p_made_bytes) {
  if (DeviceVertexBuffer* current = m_ring_current) {
    // Rounded up to a whole number of vertices of the current stride: offset 80, left by five
    // 16-byte vertices, becomes 96 for a stride of 24.
    current->write_offset = static_cast<int32_t>(
        (static_cast<uint32_t>(current->write_offset) + m_stride - 1) / m_stride * m_stride);
    if (uint64_t{static_cast<uint32_t>(current->write_offset)} + p_bytes <=
        static_cast<uint32_t>(current->byte_size)) {
      return current;
    }
    // Goes round the list from the buffer after the current one and ends by testing the current
    // one itself. A buffer qualifies when it is large enough and was last mapped in an earlier
    // frame: stamp 7 will do in frame 8 but not in frame 7.
    uint32_t steps = 0;
    DeviceVertexBuffer* candidate = current;
    do {
      candidate = candidate->next != nullptr ? candidate->next : m_ring_head;
      ++steps;
      if (static_cast<uint32_t>(candidate->byte_size) >= p_bytes && candidate->frame_stamp + 1 <= m_frame) {
        m_statistics.longest_ring_search = std::max(m_statistics.longest_ring_search, steps);
        // Offset 0 makes the next map a WriteDiscard.
        candidate->write_offset = 0;
        m_ring_current = candidate;
        return candidate;
      }
    } while (candidate != current);
  }
  auto* made = new DeviceVertexBuffer;
  // p_made_bytes can ask for more than this batch needs, so that several batches fit before the
  // search runs again. The division leaves whole vertices.
  made->Create(m_graphics, m_format_word, std::max(p_bytes, p_made_bytes) / m_stride, kBufferDynamic);
  if (!made->buffer) {
    delete made;
    return nullptr;
  }
  DeviceVertexBuffer** link = &m_ring_head;
  while (*link != nullptr) link = &(*link)->next;
  *link = made;
  m_ring_current = made;
  ++m_statistics.ring_buffers;
  return made;
}

// The vertices to draw: the block as it is, or a fan turned into a triangle list.
void VertexBatch::CopyVertices(uint8_t* p_out, int32_t p_type, uint32_t p_count) const {
  if (p_type != kPrimitiveTriangleFan) {
    std::memcpy(p_out, m_block, uint64_t{p_count} * m_stride);
    return;
  }
  // Each triangle is the first vertex and two neighbours. Five vertices give (0,1,2), (0,2,3) and
  // (0,3,4), nine vertices in all, which matches 3 * (count - 2) in Submit.
  for (uint32_t i = 1; i + 1 < p_count; ++i) {
    std::memcpy(p_out, m_block, m_stride);
    std::memcpy(p_out + m_stride, m_block + uint64_t{i} * m_stride, 2 * uint64_t{m_stride});
    p_out += 3 * m_stride;
  }
}

// Returns with the buffer unmapped and write_offset still marking the start of the copied
// vertices, as Submit advances it only after drawing.
DeviceVertexBuffer* VertexBatch::CopyIntoRing(int32_t p_type, uint32_t p_count, uint32_t p_bytes) {
  DeviceVertexBuffer* ring = ChooseRingBuffer(p_bytes, kMaxBatchBytes);
  if (ring == nullptr) return nullptr;
  uint8_t* memory = MapAtWriteOffset(*ring);
  if (memory == nullptr) return nullptr;
  CopyVertices(memory, p_type, p_count);
  m_graphics.Device()->Unmap(*ring->buffer, 0);
  return ring;
}

void VertexBatch::Submit() {
  const int32_t type = m_type;
  const uint32_t count = m_count;
  const bool quads = m_quads;
  // Read before the members are reset below, since DrawsTexelsAlone looks at m_quads.
  const bool white = DrawsTexelsAlone();
  // A script shader computes its own output, so the unseen mark counts only while none is applied.
  const bool unseen = m_unseen && quads && m_graphics.shaders.AppliedNative() == nullptr;
  DeviceVertexBuffer* ring = m_mapped_ring;  // the quads are in place already
  if (ring != nullptr) UnmapQuadRegion();
  // The batch is emptied before anything is drawn, so a flush reached from the calls below would
  // find no type and not submit it twice.
  m_type = kPrimitiveNone;
  m_count = 0;
  m_closed = true;
  m_quads = false;
  m_statistics.largest_batch = std::max(m_statistics.largest_batch, count);
  const bool fan = type == kPrimitiveTriangleFan;
  // Two vertices or fewer make no triangle, and count - 2 would wrap for 0 and 1.
  if (fan && count < 3) {
    m_statistics.dropped_fans += count > 0 ? 1 : 0;
    return;
  }
  const uint32_t draw_count = fan ? 3 * (count - 2) : count;
  gal::Device* device = m_graphics.Device();
  if (draw_count == 0 || device == nullptr) return;
  const uint32_t bytes = draw_count * m_stride;
  if (ring == nullptr) ring = CopyIntoRing(type, count, bytes);
  if (ring == nullptr) return;
  BindBatchTexture(m_texture);
  const auto offset = static_cast<uint32_t>(ring->write_offset);
  if (!quads) {
    DrawVertexBuffer(fan ? kPrimitiveTriangleList : type, draw_count, offset, m_format_word,
                     ring->buffer.get(), white);
  } else if (m_quad_indices &&
             BindForDraw(kPrimitiveTriangleList, offset, m_format_word, ring->buffer.get(), white)) {
    device->IASetIndexBuffer(m_quad_indices.get(), 0);
    const uint32_t quad_count = count / kQuadVertices;
    // An unseen batch binds everything and moves the ring on as usual; only the draw calls are
    // left out.
    if (unseen) {
      device->NoteUnseenDraw();
      ++m_statistics.unseen_batches;
    }
    // The same indices serve every run: the last argument is added to each index, so the second
    // run starts at vertex kQuadsPerDraw * kQuadVertices without indices of its own.
    for (uint32_t first = 0; first < quad_count && !unseen; first += kQuadsPerDraw) {
      const uint32_t run = std::min(kQuadsPerDraw, quad_count - first);
      device->DrawIndexed(run * kQuadIndices, 0, first * kQuadVertices);
    }
  }
  ring->write_offset += static_cast<int32_t>(bytes);
  m_statistics.frame_vertices += draw_count;
  ++m_statistics.batches;
}

// ---- Drawing ------------------------------------------------------------------------------

// A script shader reads the batch texture from its base texture stage (nowhere without one);
// the built-in shaders from stage 0.
void VertexBatch::BindBatchTexture(GPUTexture* p_texture) {
  if (m_graphics.shaders.AppliedNative() == nullptr) {
    m_graphics.textures.SetTextureStage(0, p_texture);
    return;
  }
  const int32_t stage = m_graphics.shaders.BaseTextureStage();
  if (stage >= 0) m_graphics.textures.SetTextureStage(stage, p_texture);
}

// Picks the built-in shader pair and the input layout. Words with kFormatIdBit name a described
// format, matched by its exact usage mask; other words are told apart by stride alone. Anything
// unknown falls back to m_fixed36.
gal::InputLayout* VertexBatch::ChooseBuiltin(uint32_t p_format_word, uint32_t p_stride,
                                             BuiltinPair* out_pair) {
  const bool lit = m_graphics.states.LightingOn();
  const BuiltinPair lit_pair = lit ? BuiltinPair::B : BuiltinPair::A;
  if ((p_format_word & kFormatIdBit) != 0) {
    const VertexFormat* format = m_graphics.vertex_formats.Find(p_format_word);
    const uint32_t mask = format != nullptr ? format->UsageMask() : 0;
    BuiltinPair pair = BuiltinPair::C;
    if (mask == kMaskTextured) pair = BuiltinPair::D;
    if (mask == kMaskLit) pair = lit_pair;
    *out_pair = pair;
    if (mask != kMaskPositionColour && mask != kMaskTextured && mask != kMaskLit) return m_fixed36.get();
    // Layouts are cached per pair, since an input layout is made against the vertex shader code it
    // feeds.
    BuiltinShaders& shaders = m_builtin[static_cast<int>(pair)];
    return GetInputLayout(m_graphics, p_format_word, shaders.cache, BuiltinVertexCode(pair));
  }
  switch (p_stride) {
    case 16:
      *out_pair = BuiltinPair::C;
      return m_fixed16.get();
    case 24:
      *out_pair = BuiltinPair::D;
      return m_fixed24.get();
    case 36:
      *out_pair = lit_pair;
      return m_fixed36.get();
    default:
      *out_pair = BuiltinPair::C;
      return m_fixed36.get();
  }
}

bool VertexBatch::DrawsTexelsAlone() const {
  // One reservation that was not white is enough to disqualify the whole batch. m_texel_pixel is
  // tested here too, so if its creation failed the batch is drawn with the usual pixel shader.
  return m_white && m_quads && m_stride == sizeof(Vertex24) && (m_format_word & kFormatIdBit) == 0 &&
         m_texel_pixel && m_graphics.shaders.AppliedNative() == nullptr &&
         !m_graphics.states.PixelMaterialUsed();
}

bool VertexBatch::BindForDraw(int32_t p_type, uint32_t p_byte_offset, uint32_t p_format_word,
                              gal::Buffer* p_buffer, bool p_white) {
  gal::Device* device = m_graphics.Device();
  if (device == nullptr || p_buffer == nullptr) return false;
  m_graphics.surfaces.stand_in.BeforeDraw();
  const uint32_t stride = StrideOfFormatWord(m_graphics.vertex_formats, p_format_word);
  if (NativeShader* native = m_graphics.shaders.AppliedNative()) {
    gal::InputLayout* layout = native->InputLayoutFor(m_graphics, p_format_word);
    if (layout == nullptr) {
      platform::DebugConsole().OutputError("Draw failed due to invalid input layout\n");
      return false;
    }
    device->IASetVertexBuffer(p_buffer, stride, p_byte_offset);
    device->IASetPrimitiveTopology(TopologyOf(p_type));
    device->IASetInputLayout(layout);
    m_graphics.states.Apply(false);
    native->Bind(m_graphics);
    return true;
  }
  BuiltinPair pair = BuiltinPair::C;
  gal::InputLayout* layout = ChooseBuiltin(p_format_word, stride, &pair);
  const BuiltinShaders& shaders = m_builtin[static_cast<int>(pair)];
  gal::PixelShader* pixel =
      m_graphics.states.PixelMaterialUsed() ? shaders.pixel.get() : shaders.plain_pixel.get();
  if (p_white && pair == BuiltinPair::D) {
    pixel = m_texel_pixel.get();
    ++m_statistics.white_batches;
  }
  // Shaders and layouts are null after a failed creation, so this is where such a failure stops a
  // draw.
  if (layout == nullptr || !shaders.vertex || pixel == nullptr) {
    platform::DebugConsole().OutputError("Draw failed due to invalid input layout\n");
    return false;
  }
  device->IASetVertexBuffer(p_buffer, stride, p_byte_offset);
  device->IASetPrimitiveTopology(TopologyOf(p_type));
  device->IASetInputLayout(layout);
  device->VSSetShader(shaders.vertex.get());
  device->PSSetShader(pixel);
  m_graphics.states.Apply(true);
  return true;
}

void VertexBatch::DrawVertexBuffer(int32_t p_type, uint32_t p_count, uint32_t p_byte_offset,
                                   uint32_t p_format_word, gal::Buffer* p_buffer, bool p_white) {
  if (!BindForDraw(p_type, p_byte_offset, p_format_word, p_buffer, p_white)) return;
  gal::Device* device = m_graphics.Device();
  // Only a triangle list is cut into runs, as its triangles stand alone; a strip cut in two would
  // lose the triangles across the cut.
  const uint32_t run = p_type == kPrimitiveTriangleList ? kListVerticesPerDraw : p_count;
  for (uint32_t first = 0; first < p_count; first += run) device->Draw(std::min(run, p_count - first), first);
}

void VertexBatch::SubmitVertexBuffer(int32_t p_type, uint32_t p_count, uint32_t p_byte_offset,
                                     uint32_t p_format_word, GPUTexture* p_texture,
                                     DeviceVertexBuffer* p_record) {
  if (p_record == nullptr) return;
  // Draws what was batched earlier first, keeping the order of drawing, and brings the render
  // states up to date for this draw.
  FlushBatch();
  BindBatchTexture(p_texture);
  DrawVertexBuffer(p_type, p_count, p_byte_offset, p_format_word, p_record->buffer.get());
  ++m_statistics.batches;
}

// Indices are appended behind each other within a frame and the buffer rewritten from its start
// (discarding its contents) in a later frame or when it is full, as the vertex ring is.
bool VertexBatch::WriteMeshIndices(const uint16_t* p_indices, uint32_t p_bytes, uint32_t* out_offset) {
  gal::Device* device = m_graphics.Device();
  constexpr uint32_t kLeastIndexBytes = 0x40000;
  if (!m_mesh_indices || m_mesh_indices->Desc().byte_width < p_bytes) {
    // A new buffer is at least 0x40000 bytes, room for 131072 indices, and a larger need is
    // rounded up: 300000 bytes give 524288.
    const gal::BufferDesc desc{
        .byte_width = static_cast<uint32_t>(NextPowerOfTwo(std::max(p_bytes, kLeastIndexBytes))),
        .usage = gal::Usage::Dynamic,
        .bind_flags = gal::kBindIndexBuffer,
        .cpu_access = gal::kCpuAccessWrite};
    gal::Made<gal::Buffer> made = device->CreateBuffer(desc, nullptr);
    m_graphics.CheckResult(made.result, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    m_mesh_indices = std::move(made.object);
    m_mesh_index_offset = 0;
    if (!m_mesh_indices) return false;
  }
  // With 262144 bytes and the offset at 262000, 600 more do not fit, so the write starts over at
  // 0. The discard that goes with it is needed because the GPU may still be reading the old
  // indices.
  const bool rewrite =
      m_mesh_index_frame != m_frame || m_mesh_index_offset + p_bytes > m_mesh_indices->Desc().byte_width;
  if (rewrite) m_mesh_index_offset = 0;
  m_mesh_index_frame = m_frame;
  gal::MappedSubresource mapped;
  const gal::Result mapped_result = device->Map(
      *m_mesh_indices, 0, rewrite ? gal::MapType::WriteDiscard : gal::MapType::WriteNoOverwrite, &mapped);
  m_graphics.CheckResult(mapped_result, "GR_D3D_Context->Map", __FILE__, __LINE__);
  if (mapped_result.Failed()) return false;
  *out_offset = m_mesh_index_offset;
  std::memcpy(static_cast<uint8_t*>(mapped.data) + m_mesh_index_offset, p_indices, p_bytes);
  device->Unmap(*m_mesh_indices, 0);
  m_mesh_index_offset += p_bytes;
  return true;
}

void VertexBatch::DrawIndexedTriangles(GPUTexture* p_texture, const Vertex24* p_vertices,
                                       uint32_t p_vertex_count, const uint16_t* p_indices,
                                       uint32_t p_index_count) {
  constexpr uint32_t kFormat24 = sizeof(Vertex24);
  // Flushes what came before and sets m_stride and m_format_word, which ChooseRingBuffer uses.
  // m_count stays 0, so a later flush of this batch draws nothing.
  StartBatch(kPrimitiveTriangleList, p_texture, kFormat24, false);
  m_closed = true;  // nothing joins it: the draw is made here
  gal::Device* device = m_graphics.Device();
  if (device == nullptr || p_vertex_count == 0 || p_index_count == 0) return;
  const uint32_t bytes = p_vertex_count * kFormat24, index_bytes = p_index_count * uint32_t(sizeof(uint16_t));
  uint32_t index_offset = 0;
  // The indices go first, so a failure here leaves the vertex ring untouched.
  if (!WriteMeshIndices(p_indices, index_bytes, &index_offset)) return;
  DeviceVertexBuffer* ring = ChooseRingBuffer(bytes, std::max(bytes, kMaxBatchBytes));
  uint8_t* memory = ring != nullptr ? MapAtWriteOffset(*ring) : nullptr;
  if (memory == nullptr) return;
  std::memcpy(memory, p_vertices, bytes);
  device->Unmap(*ring->buffer, 0);
  BindBatchTexture(p_texture);
  const auto offset = static_cast<uint32_t>(ring->write_offset);
  // The vertex offset is part of the buffer binding, so the indices keep counting from the first
  // of p_vertices and need no adjustment.
  if (BindForDraw(kPrimitiveTriangleList, offset, kFormat24, ring->buffer.get(), false)) {
    device->IASetIndexBuffer(m_mesh_indices.get(), index_offset);
    device->DrawIndexed(p_index_count, 0, 0);
  }
  ring->write_offset += static_cast<int32_t>(bytes);
  m_statistics.frame_vertices += p_index_count;
  ++m_statistics.batches;
}

// ---- Device resources ---------------------------------------------------------------------

void VertexBatch::CreateVertexResources() {
  // Frees first so the call can be repeated, for example with another device, without mixing the
  // resources of the two.
  FreeVertexResources();
  gal::Device* device = m_graphics.Device();
  if (device == nullptr) return;
  for (int i = 0; i < kBuiltinPairCount; ++i) {
    const auto pair = static_cast<BuiltinPair>(i);
    gal::Made<gal::VertexShader> vertex = device->CreateVertexShader(BuiltinVertexCode(pair));
    m_graphics.CheckResult(vertex.result, "GR_D3D_Device->CreateVertexShader", __FILE__, __LINE__);
    gal::Made<gal::PixelShader> pixel = device->CreatePixelShader(BuiltinPixelCode(pair));
    m_graphics.CheckResult(pixel.result, "GR_D3D_Device->CreatePixelShader", __FILE__, __LINE__);
    gal::Made<gal::PixelShader> plain = device->CreatePixelShader(BuiltinPlainPixelCode(pair));
    m_graphics.CheckResult(plain.result, "GR_D3D_Device->CreatePixelShader", __FILE__, __LINE__);
    m_builtin[i].vertex = std::move(vertex.object);
    m_builtin[i].pixel = std::move(pixel.object);
    m_builtin[i].plain_pixel = std::move(plain.object);
  }
  gal::Made<gal::PixelShader> texel = device->CreatePixelShader(BuiltinTexelPixelCode());
  m_graphics.CheckResult(texel.result, "GR_D3D_Device->CreatePixelShader", __FILE__, __LINE__);
  m_texel_pixel = std::move(texel.object);
  // A layout is created against a vertex shader's code and must supply the inputs that shader
  // reads. The 36-byte one is also used when lighting selects the other pair, so both vertex
  // shaders must take the same inputs.
  auto make_fixed = [&](uint32_t p_stride, BuiltinPair p_pair) {
    gal::Made<gal::InputLayout> made =
        device->CreateInputLayout(FixedLayoutElements(p_stride), BuiltinVertexCode(p_pair));
    m_graphics.CheckResult(made.result, "GR_D3D_Device->CreateInputLayout", __FILE__, __LINE__);
    return std::move(made.object);
  };
  m_fixed36 = make_fixed(36, BuiltinPair::A);
  m_fixed16 = make_fixed(16, BuiltinPair::C);
  m_fixed24 = make_fixed(24, BuiltinPair::D);
  MakeQuadIndices();
}

// Every four vertices become two triangles sharing the diagonal from corner 0 to corner 2; the
// third quad gets 8, 9, 10, 10, 11, 8. The buffer is immutable, so the data has to be there at
// creation.
void VertexBatch::MakeQuadIndices() {
  constexpr uint16_t kCorners[kQuadIndices] = {0, 1, 2, 2, 3, 0};
  std::vector<uint16_t> indices(size_t{kMaxQuadBatch} * kQuadIndices);
  for (uint32_t quad = 0; quad < kMaxQuadBatch; ++quad) {
    for (uint32_t i = 0; i < kQuadIndices; ++i)
      indices[quad * kQuadIndices + i] = static_cast<uint16_t>(quad * kQuadVertices + kCorners[i]);
  }
  const gal::BufferDesc desc{.byte_width = static_cast<uint32_t>(indices.size() * sizeof(uint16_t)),
                             .usage = gal::Usage::Immutable,
                             .bind_flags = gal::kBindIndexBuffer};
  gal::Made<gal::Buffer> made = m_graphics.Device()->CreateBuffer(desc, indices.data());
  m_graphics.CheckResult(made.result, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
  m_quad_indices = std::move(made.object);
}

void VertexBatch::FreeVertexResources() {
  // Unmapping needs the buffer, so it comes before the ring is deleted, and the batch must be
  // emptied or a later Submit would draw quads that no longer exist. A batch waiting in the block
  // is kept.
  if (m_mapped_ring != nullptr) {  // the quads written into the ring go with it
    UnmapQuadRegion();
    m_type = kPrimitiveNone;
    m_count = 0;
    m_closed = true;
    m_quads = false;
  }
  while (m_ring_head != nullptr) {
    DeviceVertexBuffer* next = m_ring_head->next;
    delete m_ring_head;
    m_ring_head = next;
  }
  // Cleared with the list, or ChooseRingBuffer would start from a deleted buffer.
  m_ring_current = nullptr;
  m_statistics.ring_buffers = 0;
  m_fixed16.reset();
  m_fixed24.reset();
  m_fixed36.reset();
  m_quad_indices.reset();
  m_mesh_indices.reset();
  m_texel_pixel.reset();
  for (BuiltinShaders& shaders : m_builtin) {
    shaders.cache.Clear();
    shaders.vertex.reset();
    shaders.pixel.reset();
    shaders.plain_pixel.reset();
  }
}

}  // namespace graphics
