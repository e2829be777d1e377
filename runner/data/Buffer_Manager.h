#pragma once
// The buffer table: the slots scripts name through buffer references (tag 0x8000001 with the
// slot index), creation over new or existing memory, lookup, deletion, the typed fast path of
// compiled code, and the registration of the buffer built-ins.
//
// Invariants: a slot is free when it holds null or the taken mark (a slot handed out whose
// buffer is not stored yet); lookups see both as free. The capacity starts at 32 and doubles;
// it never shrinks, and a replaced slot array stays readable until `FreeAllBuffers`, so a lookup
// racing a worker's growth never reads freed memory. Freed slots are reused lowest first.
//
// Threads: "Buffer_Alloc" guards slot allocation and deletion (the unzip job creates buffers on
// a worker); lookups take no lock. The frame's "g_pBufferMutex" is the host's.

#include <cstdint>

#include "runner/data/Buffer_Object.h"
#include "runner/platform/Service_Slot.h"

namespace platform {
class Mutex;
}

namespace data {

inline constexpr uint32_t kTagBuffer = 0x8000001;

platform::Mutex& BufferAllocMutex();

// The lowest free slot, marked taken (the table grows when none is free).
[[nodiscard]] int32_t AllocateBufferSlot();
// A new buffer of p_size zeroed bytes; -1 (after the runtime error) for an unknown kind.
[[nodiscard]] int32_t CreateBuffer(int32_t p_size, int32_t p_kind, int32_t p_alignment);
// A buffer over tracked memory (kind 3 copies it instead); the used size is the size.
[[nodiscard]] int32_t BufferCreate(void* p_memory, int32_t p_size, bool p_owns, int32_t p_kind,
                                   int32_t p_alignment);
// Stores a buffer made elsewhere in a new slot; the table owns it from then on.
[[nodiscard]] int32_t AdoptBuffer(IBuffer* p_buffer);
[[nodiscard]] IBuffer* FindBufferByIndex(int32_t p_index);
void FreeBufferByIndex(int32_t p_index);
// Destroys every buffer and the table itself (shut-down and relaunch).
void FreeAllBuffers();
// Live buffers; out_last: the highest live slot or -1.
[[nodiscard]] int32_t CountBuffers(int32_t* out_last, int32_t* out_capacity);
[[nodiscard]] int32_t BufferTableCapacity();

// The typed fast paths of compiled code; "Illegal Buffer Index %d" and -1 for a missing buffer.
[[nodiscard]] int32_t BufferWrite(int32_t p_index, int32_t p_type, const RValue& p_value);
[[nodiscard]] int32_t BufferWriteRawByIndex(int32_t p_index, const void* p_bytes, int32_t p_count);

// A buffer reference value.
void InitBufferRef(RValue* p_value, int32_t p_index);

// What the vertex-buffer built-ins read of a vertex buffer.
struct VertexBufferView {
  const unsigned char* data = nullptr;
  int32_t vertex_count = 0;
  int32_t vertex_size = 0;  // the format's vertex size in bytes; 0 when the format is missing
  bool frozen = false;
};

// What buffers read and write of the renderer above them: surfaces and vertex buffers (the form:
// runner/platform/Service_Slot.h). Neutral: no surface and no vertex buffer exists.
class BufferGraphics {
 public:
  virtual ~BufferGraphics() = default;
  virtual bool SurfaceExists(int32_t p_surface) = 0;
  // Width, height and bytes per pixel of the colour (p_depth false) or depth texture.
  virtual bool SurfaceShape(int32_t p_surface, bool p_depth, int32_t* out_width, int32_t* out_height,
                            int32_t* out_bytes_per_pixel) = 0;
  // A tracked block of the texture's pixels (rows of width x bytes), or null.
  virtual unsigned char* ReadBack(int32_t p_surface, bool p_depth) = 0;
  virtual bool Upload(int32_t p_surface, bool p_depth, const unsigned char* p_bytes) = 0;
  virtual bool FindVertexBuffer(int32_t p_vertex_buffer, VertexBufferView* out_view) = 0;
};

class NoBufferGraphics : public BufferGraphics {
 public:
  bool SurfaceExists(int32_t) override { return false; }
  bool SurfaceShape(int32_t, bool, int32_t*, int32_t*, int32_t*) override { return false; }
  unsigned char* ReadBack(int32_t, bool) override { return nullptr; }
  bool Upload(int32_t, bool, const unsigned char*) override { return false; }
  bool FindVertexBuffer(int32_t, VertexBufferView*) override { return false; }
};

using BufferGraphicsSlot = platform::ServiceSlot<BufferGraphics, NoBufferGraphics>;
[[nodiscard]] BufferGraphicsSlot& BufferGraphicsService();

// Whether an asynchronous group is being collected.
[[nodiscard]] bool IsBufferGroupOpen();
// Closes the group and drops its pending items (end of a run).
void ResetBufferAsyncGroups();

// Registers the buffer built-ins in their fixed order.
void RegisterBufferBuiltins();

}  // namespace data
