#pragma once
// The vertex batch: every draw of the renderer reaches the device through it.
//
// A caller reserves room for n vertices of a primitive type, drawn with one texture and one
// format word, and writes them into the returned memory. The batch is submitted as one device
// draw when the next reservation differs in type, texture or format, when a render state is
// pending, when the batch is closed (strips and fans are never extended), when it cannot grow,
// and before any change of state, target, matrix or texture stage (`FlushBatch`).
//
// Batches live in a ring of dynamic device buffers: within one frame batches are appended behind
// each other (write without overwrite); a buffer is rewritten from its start (discarding its
// contents) only in a later frame than the one that last wrote it, so the device never waits for
// a buffer it may still be reading. Other batches are written into a block and copied into the
// ring at submission.
//
// Fans exist only here: a fan of n vertices is drawn as 3 x (n - 2) list vertices; a fan of
// fewer than 3 vertices has no triangle and is dropped without a device call.
//
// Quads (`AllocQuads`) are 4 vertices each, corners in order around the quad, drawn as two
// triangles (0 1 2, 2 3 0) through one shared index buffer of 16-bit indices; a quad batch holds
// up to kMaxQuadBatch quads, the most 16-bit indices can name, and stays apart from triangle
// lists (a change between them submits). The triangles are those of the same quad written as
// 6 list vertices, so what is drawn does not change. The batch is drawn in runs of up to
// kQuadsPerDraw quads, and a triangle list in runs of kListVerticesPerDraw vertices, in order,
// so what is drawn and its order are those of one draw. A quad batch is written straight into
// the ring: its start maps a region of a ring buffer with room for a full quad batch, the
// callers write their vertices there, and the submission unmaps it and draws. The memory is
// write-only (never read back) while mapped; without a device the block stands in for it.
//
// A quad batch of fixed 24-byte textured vertices whose every reservation said its vertices are
// opaque white (`AllocQuads`' p_white), drawn by the built-in shaders without fog and alpha
// test, takes the pixel shader that writes the texel alone: the same pixels, without the colour's
// interpolation and multiply in every pixel. A reservation that says nothing counts as tinted.
// A quad batch of the built-in shaders whose every reservation lies beyond the clip volume
// (`AllocQuads`' p_unseen) is bound but not drawn, and the device told (`NoteUnseenDraw`).
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "runner/gal/Gal.h"
#include "runner/graphics/Builtin_Shaders.h"
#include "runner/graphics/Render_State.h"
#include "runner/graphics/Vertex_Format.h"

namespace graphics {

class Graphics;
struct GPUTexture;

enum PrimitiveType : int32_t {
  kPrimitiveNone = -1,
  kPrimitivePointList = 1,
  kPrimitiveLineList = 2,
  kPrimitiveLineStrip = 3,
  kPrimitiveTriangleList = 4,
  kPrimitiveTriangleStrip = 5,
  kPrimitiveTriangleFan = 6,
};

// The two fixed layouts of 2D drawing, named by their stride.
struct Vertex16 {
  float x, y, z;
  uint32_t colour;
};
// A vertex colour word of opaque white (what `AllocQuads`' p_white promises).
inline constexpr uint32_t kOpaqueWhiteVertex = 0xFFFFFFFF;

struct Vertex24 {
  float u, v;
  uint32_t colour;
  float x, y, z;
};
static_assert(sizeof(Vertex16) == 16 && sizeof(Vertex24) == 24, "the fixed layouts' strides");

// The four vertices of an unrotated textured quad of one colour word at depth p_z, corners in
// the quad batch's order (top-left, top-right, bottom-right, bottom-left).
inline void WriteTexturedRect(Vertex24* out_vertices, float p_left, float p_top, float p_right,
                              float p_bottom, float p_u0, float p_v0, float p_u1, float p_v1,
                              uint32_t p_colour, float p_z) {
  out_vertices[0] = {p_u0, p_v0, p_colour, p_left, p_top, p_z};
  out_vertices[1] = {p_u1, p_v0, p_colour, p_right, p_top, p_z};
  out_vertices[2] = {p_u1, p_v1, p_colour, p_right, p_bottom, p_z};
  out_vertices[3] = {p_u0, p_v1, p_colour, p_left, p_bottom, p_z};
}

inline constexpr uint32_t kMaxBatchVertices = 0x4000;
inline constexpr uint32_t kMaxBatchBytes = 0x90000;
inline constexpr uint32_t kBufferDynamic = 2;
inline constexpr uint32_t kMaxQuadBatch = 0x4000;  // 65536 vertices: the range of 16-bit indices
inline constexpr uint32_t kQuadVertices = 4;
inline constexpr uint32_t kQuadIndices = 6;
// The most quads one device draw of a quad batch holds: a longer batch is drawn in runs of this
// many (each run's indices from 0, its first vertex as the base vertex). llvmpipe sets up a list
// of up to 1,024 indices whole and cuts a longer one into runs of 1,023, which part the two
// triangles of a quad; in whole runs it finds each quad's two triangles to be one rectangle and
// sets up and shades it as one, without the per-pixel edge tests of a triangle.
inline constexpr uint32_t kQuadsPerDraw = 170;  // 1,020 indices
// The most vertices one device draw of a triangle list holds (682 rectangles of 6 vertices): a
// longer list is drawn in runs of this many, in order. llvmpipe takes a list of up to 4,096
// vertices whole and cuts a longer one into runs of 4,095, which part the triangle pairs of the
// rectangles that tiles and particles are written as; whole, each pair is one rectangle to it.
inline constexpr uint32_t kListVerticesPerDraw = 4092;
static_assert(kListVerticesPerDraw % 6 == 0, "a run ends on a whole rectangle");

// One device vertex buffer: a ring buffer of the batch, or the device side of a frozen vertex
// buffer that scripts built.
struct DeviceVertexBuffer {
  DeviceVertexBuffer* next = nullptr;
  uint32_t flags = 0;
  std::unique_ptr<gal::Buffer> buffer;
  uint32_t format_word = 0;
  uint32_t stride = 0;
  int32_t write_offset = 0;
  int32_t byte_size = 0;
  uint64_t frame_stamp = 0;

  // Makes the device buffer of p_count vertices; dynamic with CPU writes when p_flags has 2.
  bool Create(Graphics& p_graphics, uint32_t p_format_word, uint32_t p_count, uint32_t p_flags);
  // Copies min(p_bytes, size) bytes to the start of a default-usage buffer.
  void Update(Graphics& p_graphics, const void* p_data, uint32_t p_bytes);
  void Release() { buffer.reset(); }
};

struct BatchStatistics {
  uint64_t reservations = 0;
  uint64_t batches = 0;
  uint32_t largest_batch = 0;
  uint32_t frame_vertices = 0;
  uint32_t largest_frame = 0;
  uint32_t ring_buffers = 0;
  uint32_t longest_ring_search = 0;
  uint64_t dropped_fans = 0;    // fans of fewer than 3 vertices
  uint64_t white_batches = 0;   // drawn with the texel-only pixel shader
  uint64_t unseen_batches = 0;  // quad batches beyond the clip volume, not drawn
};

class VertexBatch {
 public:
  // p_render_states: the renderer's, whose dirty flags end a run of batched quads.
  VertexBatch(Graphics& p_graphics, const RenderStateManager& p_render_states);
  ~VertexBatch();
  VertexBatch(const VertexBatch&) = delete;
  VertexBatch& operator=(const VertexBatch&) = delete;

  // Room for p_count vertices of p_format_word's stride; valid until the next batch call.
  [[nodiscard]] void* AllocVerts(int32_t p_type, GPUTexture* p_texture, uint32_t p_format_word,
                                 uint32_t p_count);
  // Room for p_quads quads of 4 vertices each (see the top), drawn as triangles, until the next
  // batch call. p_white: every vertex colour written is opaque white; p_unseen: every quad lies
  // beyond the clip volume. Inline when the quads join the quad batch in the ring.
  [[nodiscard]] void* AllocQuads(GPUTexture* p_texture, uint32_t p_format_word, uint32_t p_quads,
                                 bool p_white = false, bool p_unseen = false) {
    const uint64_t vertices = uint64_t{p_quads} * kQuadVertices;
    if (m_mapped != nullptr && p_texture == m_texture && p_format_word == m_format_word &&
        m_count + vertices <= uint64_t{kMaxQuadBatch} * kQuadVertices && !m_render_states.AnyDirty()) {
      ++m_statistics.reservations;
      m_white = m_white && p_white;
      m_unseen = m_unseen && p_unseen;
      uint8_t* memory = m_mapped + uint64_t{m_count} * m_stride;
      m_count += static_cast<uint32_t>(vertices);
      return memory;
    }
    return StartQuads(p_texture, p_format_word, p_quads, p_white, p_unseen);
  }
  // Room for up to p_quads quads for a caller that writes a run of them: as AllocQuads, but when
  // they join the quad batch being written and not all fit behind it, only as many as fit
  // (*out_quads says how many), so that the batch is submitted where one reservation a quad
  // would submit it. The caller gives back the quads it does not write (ReturnVerts) before any
  // other batch call.
  [[nodiscard]] void* AllocQuadRun(GPUTexture* p_texture, uint32_t p_format_word, uint32_t p_quads,
                                   bool p_white, uint32_t* out_quads) {
    uint32_t quads = p_quads < kMaxQuadBatch ? p_quads : kMaxQuadBatch;
    const bool joins = m_quads && m_type != kPrimitiveNone && p_texture == m_texture &&
                       p_format_word == m_format_word && !m_render_states.AnyDirty();
    const uint32_t room = kMaxQuadBatch - m_count / kQuadVertices;
    if (joins && room > 0 && room < quads) quads = room;
    *out_quads = quads;
    return AllocQuads(p_texture, p_format_word, quads, p_white);
  }
  // Submits the batch, then draws p_vertex_count textured 24-byte vertices through the triangle
  // list of p_indices (16-bit, each naming one of the vertices) as one device draw: the vertices
  // go into the ring, the indices into a dynamic index buffer rewritten for each such draw.
  void DrawIndexedTriangles(GPUTexture* p_texture, const Vertex24* p_vertices, uint32_t p_vertex_count,
                            const uint16_t* p_indices, uint32_t p_index_count);
  // Gives back reserved vertices that were not written (never more than the batch holds).
  void ReturnVerts(uint32_t p_count);
  // Submits the batch when it holds vertices, then hands the pending render states down.
  void FlushBatch();
  // Once per frame, at the frame's start.
  void BeginFrameBatch();
  // One device draw from a device buffer; p_white: its vertices are all opaque white.
  void DrawVertexBuffer(int32_t p_type, uint32_t p_count, uint32_t p_byte_offset, uint32_t p_format_word,
                        gal::Buffer* p_buffer, bool p_white = false);
  void SubmitVertexBuffer(int32_t p_type, uint32_t p_count, uint32_t p_byte_offset, uint32_t p_format_word,
                          GPUTexture* p_texture, DeviceVertexBuffer* p_record);
  // Drops a texture that is being freed as the batch texture (the batch is flushed first).
  void ForgetTexture(const GPUTexture* p_texture);

  // Device start and device loss: the built-in shaders, the fixed layouts, the caches and the
  // ring.
  void CreateVertexResources();
  void FreeVertexResources();

  // What the vertex-buffer built-ins ask before freezing a buffer on the device and drawing it.
  // Fans exist only in the batch, so a buffer of fans is never frozen.
  [[nodiscard]] static constexpr bool CanFreezePrimitive(int32_t p_type) {
    return p_type != kPrimitiveTriangleFan;
  }
  // Frozen device buffers survive as they are: they never need making again.
  [[nodiscard]] static constexpr bool DeviceBuffersValid() { return true; }
  // Whether a format's usage mask has position and colour, the least the built-in shaders read.
  [[nodiscard]] static constexpr bool FormatHasPositionAndColour(uint32_t p_usage_mask) {
    constexpr uint32_t kNeeded = (1u << kUsagePosition) | (1u << kUsageColour);
    return (p_usage_mask & kNeeded) == kNeeded;
  }

  [[nodiscard]] const BatchStatistics& Statistics() const { return m_statistics; }
  [[nodiscard]] int32_t CurrentType() const { return m_type; }
  [[nodiscard]] uint32_t Count() const { return m_count; }
  [[nodiscard]] bool HoldsQuads() const { return m_quads; }
  [[nodiscard]] uint64_t FrameCounter() const { return m_frame; }

 private:
  struct BuiltinShaders {
    std::unique_ptr<gal::VertexShader> vertex;
    std::unique_ptr<gal::PixelShader> pixel;
    std::unique_ptr<gal::PixelShader> plain_pixel;  // without fog and alpha test
    InputLayoutCache cache;                         // layouts for vertex format ids
  };

  void Grow(uint64_t p_bytes);
  // AllocQuads when the quads start a batch, or join one kept in the block.
  [[nodiscard]] void* StartQuads(GPUTexture* p_texture, uint32_t p_format_word, uint32_t p_quads,
                                 bool p_white, bool p_unseen);
  // The shared index buffer of the quad batches.
  void MakeQuadIndices();
  // DrawIndexedTriangles' indices into their buffer; false when it cannot be had.
  [[nodiscard]] bool WriteMeshIndices(const uint16_t* p_indices, uint32_t p_bytes, uint32_t* out_offset);
  // Submits when the next reservation cannot join the batch, then takes on its key.
  void StartBatch(int32_t p_type, GPUTexture* p_texture, uint32_t p_format_word, bool p_quads);
  void BindBatchTexture(GPUTexture* p_texture);
  // A ring buffer with p_bytes free behind its write offset; a new one holds p_made_bytes.
  DeviceVertexBuffer* ChooseRingBuffer(uint32_t p_bytes, uint32_t p_made_bytes);
  // Maps the region of the ring that the quad batch just started is written into.
  void MapQuadRegion();
  // Maps p_ring for writing at its write offset (discarding it when that is 0), stamped with the
  // frame; null (after reporting) when the map fails.
  uint8_t* MapAtWriteOffset(DeviceVertexBuffer& p_ring);
  // Unmaps the quad batch's region (the vertices in it stay for its draw).
  void UnmapQuadRegion();
  // Copies a batch written into the block into the ring; null when it cannot be drawn.
  DeviceVertexBuffer* CopyIntoRing(int32_t p_type, uint32_t p_count, uint32_t p_bytes);
  void Submit();
  // Writes the batch's vertices for drawing: as they are, or a fan as a triangle list.
  void CopyVertices(uint8_t* p_out, int32_t p_type, uint32_t p_count) const;
  // Binds what a draw from p_buffer needs; false (after reporting) when it cannot be drawn.
  [[nodiscard]] bool BindForDraw(int32_t p_type, uint32_t p_byte_offset, uint32_t p_format_word,
                                 gal::Buffer* p_buffer, bool p_white = false);
  // Whether the batch is drawn with the texel-only pixel shader (see the top of this file).
  [[nodiscard]] bool DrawsTexelsAlone() const;
  // The layout and pair for a format word drawn without a script shader.
  gal::InputLayout* ChooseBuiltin(uint32_t p_format_word, uint32_t p_stride, BuiltinPair* out_pair);

  Graphics& m_graphics;
  const RenderStateManager& m_render_states;  // the graphics' own
  int32_t m_type = kPrimitiveNone;
  GPUTexture* m_texture = nullptr;
  uint32_t m_format_word = 0;
  bool m_white = false;   // every reservation of the batch wrote opaque white
  bool m_unseen = false;  // every reservation of the quad batch lies beyond the clip volume
  uint32_t m_stride = 1;
  uint32_t m_count = 0;
  bool m_closed = true;
  bool m_quads = false;  // the batch holds quads of 4 vertices
  uint8_t* m_block = nullptr;
  // The quad batch's mapped region in m_mapped_ring at its write offset (null: the block).
  uint8_t* m_mapped = nullptr;
  DeviceVertexBuffer* m_mapped_ring = nullptr;
  uint64_t m_block_bytes = 0;
  uint64_t m_capacity = 0;
  DeviceVertexBuffer* m_ring_head = nullptr;
  DeviceVertexBuffer* m_ring_current = nullptr;
  uint64_t m_frame = 0;
  BatchStatistics m_statistics;
  BuiltinShaders m_builtin[kBuiltinPairCount];
  // Fixed layouts by stride: 16 (against C), 24 (against D), 36 (against A).
  std::unique_ptr<gal::InputLayout> m_fixed16;
  std::unique_ptr<gal::InputLayout> m_fixed24;
  std::unique_ptr<gal::InputLayout> m_fixed36;
  std::unique_ptr<gal::Buffer> m_quad_indices;      // 0 1 2 2 3 0 for each of kMaxQuadBatch quads
  std::unique_ptr<gal::Buffer> m_mesh_indices;      // DrawIndexedTriangles' indices, grown as needed
  uint32_t m_mesh_index_offset = 0;                 // where the next indices go
  uint64_t m_mesh_index_frame = 0;                  // the frame that last wrote them
  std::unique_ptr<gal::PixelShader> m_texel_pixel;  // pair D's for all-white vertices
};

// The smallest power of two not below p_value (1 for 0).
[[nodiscard]] uint64_t NextPowerOfTwo(uint64_t p_value);

}  // namespace graphics
