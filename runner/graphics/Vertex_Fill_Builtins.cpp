// The vertex-buffer built-ins that fill or update a vertex buffer from a byte buffer or from
// another vertex buffer. Each closes the builder of the buffer it writes.
//
// Sizes computed from script offsets and counts are checked before any copy: a negative size,
// a source range past the source's end or a format of stride 0 copies nothing.
#include <algorithm>
#include <cstring>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Builtin_Args.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/graphics/Vertex_Buffer.h"

namespace graphics {

namespace {

using script::RValue;

VertexBufferTable& FillBuffers() {
  return Graphics::Get()->vertex_buffers;
}
// The pointer points into the format table and stays usable while other formats are added, because
// the table holds each format in its own allocation. Removing the format ends its life.
const VertexFormat* FindFormat(uint32_t p_id) {
  return Graphics::Get()->vertex_formats.Find(p_id);
}

data::IBuffer* ByteBuffer(const RValue* p_args, int p_index) {
  return data::FindBufferByIndex(int32_t(script::ArgumentToRef(p_args, p_index, data::kTagBuffer, false)));
}

// Grows the data block to at least p_end bytes (exactly p_end when it grows).
void Reserve(VertexBuffer& p_buffer, uint32_t p_end) {
  // Only grows, so a write that ends inside the present block leaves capacity and data alone. This
  // relies on data holding at least capacity bytes.
  if (p_buffer.capacity >= p_end) return;
  // The resize may move the block, so callers take data() only after Reserve. New bytes start as
  // zero, including a gap between the old end and the place a caller writes to.
  p_buffer.data.resize(p_end, 0);
  p_buffer.capacity = p_end;
}

// After a fill or update: builder closed, counts covering p_end bytes.
void Settle(VertexBuffer& p_buffer, const VertexFormat& p_format, uint32_t p_format_id, uint32_t p_end) {
  p_buffer.CloseBuilder();
  p_buffer.content_format = int32_t(p_format_id);
  // The larger value wins, so overwriting vertices in the middle never shortens the buffer: with
  // 160 bytes used and p_end 96, used_bytes stays 160.
  p_buffer.used_bytes = std::max(p_buffer.used_bytes, p_end);
  const uint32_t stride = p_format.ByteSize();
  // Only whole vertices count: p_end 40 with a stride of 16 gives 2. The test keeps a format
  // without bytes from dividing by zero.
  if (stride > 0) p_buffer.vertex_count = std::max(p_buffer.vertex_count, int32_t(p_end / stride));
  p_buffer.element_count = uint32_t(p_format.Elements().size());
}

// Replaces the buffer's vertices with p_count vertices from the byte buffer at p_offset (all of
// its used bytes for offset 0 and a negative count).
void Fill(VertexBuffer& p_buffer, data::IBuffer& p_bytes, uint32_t p_format_id, int32_t p_offset,
          int32_t p_count) {
  // The format id must name an existing format, as the lookup is dereferenced at once.
  // CreateFilled rejects unknown ids before it calls here.
  const VertexFormat& format = *FindFormat(p_format_id);
  const uint32_t stride = format.ByteSize();
  uint32_t bytes = 0;
  int32_t vertices = 0;
  // A negative count means "everything" only together with offset 0. A count of 0, a negative
  // offset, or a negative count with another offset ends in the last branch and empties the
  // buffer.
  if (p_offset == 0 && p_count < 0) {
    bytes = uint32_t(p_bytes.UsedSize());
    vertices = stride > 0 ? int32_t(bytes / stride) : 0;
    p_buffer.data.assign(p_bytes.Data(), p_bytes.Data() + bytes);
  } else if (p_count > 0 && p_offset >= 0 && uint64_t(stride) * uint64_t(p_count) <= INT32_MAX) {
    // The branch condition did this product in 64 bits and capped it at INT32_MAX, so the 32-bit
    // product cannot wrap: stride 16 and count 100 give 1600 bytes.
    bytes = stride * uint32_t(p_count);
    vertices = p_count;
    // The block is zeroed at full size before the copy, so bytes the copy does not write read as
    // zero, while the vertex count remains p_count.
    p_buffer.data.assign(bytes, 0);
    (void)data::CopyMemoryRegion(p_buffer.data.data(), int32_t(bytes), p_bytes.Data(), p_bytes.Size(),
                                 p_offset, int32_t(bytes), 0, false,
                                 p_bytes.Kind() == data::BufferKind::Wrap);
  } else {
    p_buffer.data.clear();
  }
  // capacity has to follow the replaced data exactly, because Reserve decides from capacity alone
  // whether a later write fits.
  p_buffer.capacity = uint32_t(p_buffer.data.size());
  // Set outright before Settle, which only raises these counts and would otherwise keep larger
  // ones from before the fill.
  p_buffer.used_bytes = bytes;
  p_buffer.vertex_count = vertices;
  Settle(p_buffer, format, p_format_id, bytes);
}

// The vertex buffer made and filled by both create built-ins; -1 after the error texts of p_name.
int32_t CreateFilled(const RValue* p_args, int p_argc, int p_expected, const char* p_name, int32_t p_offset,
                     int32_t p_count, bool p_sized_by_count) {
  // The count is tested before any argument is read, since the steps below index p_args without a
  // check of their own.
  if (p_argc != p_expected) {
    script::ReportRuntimeError("%s: Illegal argument count", p_name);
    return -1;
  }
  data::IBuffer* bytes = ByteBuffer(p_args, 0);
  if (bytes == nullptr) {
    script::ReportRuntimeError("%s: specified buffer doesn't exists", p_name);
    return -1;
  }
  const uint32_t format_id = VertexFormatArgument(p_args, 1);
  const VertexFormat* format = FindFormat(format_id);
  if (format == nullptr) {
    script::ReportRuntimeError("%s: specified vertex format doesn't exist", p_name);
    return -1;
  }
  // The product is formed in 64 bits, and a negative count is taken as 0 so that it cannot turn
  // into a huge unsigned size.
  const uint64_t size = p_sized_by_count
                            ? uint64_t(format->ByteSize()) * uint64_t(std::max(p_count, 0))
                            : std::max<uint64_t>(uint64_t(bytes->UsedSize()), kVertexBufferMinimumSize);
  // A size above INT32_MAX never reaches Create. It becomes index -1, and the null check below
  // reports it together with a failed creation.
  const int32_t index = size <= INT32_MAX ? FillBuffers().Create(uint32_t(size)) : -1;
  VertexBuffer* buffer = FillBuffers().Find(index);
  if (buffer == nullptr) {
    script::ReportRuntimeError("%s: could not create vertex buffer", p_name);
    return -1;
  }
  Fill(*buffer, *bytes, format_id, p_offset, p_count);
  return index;
}

GRAPHICS_BUILTIN(CreateFromBuffer) {
  // The result is -1 before any argument is converted, so leaving early still gives the failure
  // value.
  SetVertexBufferResult(r_result, -1);
  SetVertexBufferResult(r_result,
                        CreateFilled(p_args, p_argc, 2, "vertex_create_buffer_from_buffer", 0, -1, false));
}

GRAPHICS_BUILTIN(CreateFromBufferExt) {
  SetVertexBufferResult(r_result, -1);
  // Arguments 2 and 3 are read only when all four were passed. With another count the zeros are
  // placeholders, because CreateFilled reports the count and stops.
  const int32_t offset = p_argc == 4 ? script::ArgumentToInt32(p_args, 2) : 0;
  const int32_t count = p_argc == 4 ? script::ArgumentToInt32(p_args, 3) : 0;
  SetVertexBufferResult(
      r_result, CreateFilled(p_args, p_argc, 4, "vertex_create_buffer_from_buffer_ext", offset, count, true));
}

// Whether a byte offset within a vertex starts a 4-byte unit inside an element.
bool OnElementUnit(const VertexFormat& p_format, uint32_t p_offset) {
  // The format's byte size must not be 0 here, or the remainder divides by zero; UpdateFromBuffer
  // rejects such formats first. With three floats and a colour (stride 16), offset 20 gives 4, the
  // second float, and is accepted; offset 18 gives 2 and is not.
  const uint32_t within = p_offset % p_format.ByteSize();
  for (const VertexElement& element : p_format.Elements()) {
    const uint32_t start = uint32_t(element.offset);
    if (within >= start && within < start + VertexElementSize(element.type) && (within - start) % 4 == 0)
      return true;
  }
  return false;
}

GRAPHICS_BUILTIN(UpdateFromBuffer) {
  auto fail = [](const char* p_text) {
    script::ReportRuntimeError("vertex_update_buffer_from_buffer: %s", p_text);
  };
  if (p_argc < 3 || p_argc > 5) return fail("Illegal argument count");
  VertexBuffer* buffer = FillBuffers().Find(VertexBufferArgument(p_args, 0));
  if (buffer == nullptr) return fail("Vertex Buffer index is out of range");
  const int32_t destination = script::ArgumentToInt32(p_args, 1);
  if (destination < 0) return fail("destination offset must be a positive number");
  data::IBuffer* bytes = ByteBuffer(p_args, 2);
  if (bytes == nullptr) return fail("specified buffer doesn't exists");
  const int32_t source = p_argc > 3 ? script::ArgumentToInt32(p_args, 3) : 0;
  if (source < 0) return fail("source offset must be a positive number");
  if (buffer->frozen) return fail("cannot update a frozen vertex buffer");
  // A content_format of -1 becomes 0xFFFFFFFF, which has the id bit set but an index beyond the
  // table, so the lookup gives null and the update fails with the text below.
  const VertexFormat* format = FindFormat(uint32_t(buffer->content_format));
  if (format == nullptr || format->ByteSize() == 0) return fail("unknown vertex buffer format");
  // A missing or negative size argument means all used bytes of the source.
  int64_t size = p_argc > 4 && script::ArgumentToInt32(p_args, 4) >= 0 ? script::ArgumentToInt32(p_args, 4)
                                                                       : bytes->UsedSize();
  // Cut to what lies after the source offset: 40 used bytes and offset 8 leave at most 32. An
  // offset at or past the end leaves nothing, and the next line returns without an error or any
  // change to the buffer.
  size = std::min<int64_t>(size, int64_t{bytes->UsedSize()} - source);
  if (size <= 0) return;
  if (!OnElementUnit(*format, uint32_t(destination)))
    return fail("destination offset must be aligned to a vertex element");
  // Summed in 64 bits, so the INT32_MAX test sees the true end. The end must also start a unit:
  // destination 16 plus 32 bytes ends at 48, which for stride 16 is the start of the next vertex.
  const int64_t end = int64_t{destination} + size;
  if (end > INT32_MAX || !OnElementUnit(*format, uint32_t(end)))
    return fail("destination size must be aligned to a vertex element");
  Reserve(*buffer, uint32_t(end));
  std::memcpy(buffer->data.data() + destination, bytes->Data() + source, size_t(size));
  Settle(*buffer, *format, uint32_t(buffer->content_format), uint32_t(end));
}

GRAPHICS_BUILTIN(UpdateFromVertex) {
  auto fail = [](const char* p_text) {
    script::ReportRuntimeError("vertex_update_buffer_from_vertex: %s", p_text);
  };
  if (p_argc < 3 || p_argc > 5) return fail("Illegal argument count");
  const int32_t destination_index = VertexBufferArgument(p_args, 0);
  VertexBuffer* destination = FillBuffers().Find(destination_index);
  if (destination == nullptr) return fail("destination vertex buffer index is out of range");
  const int32_t destination_vertex = script::ArgumentToInt32(p_args, 1);
  if (destination_vertex < 0) return fail("destination vertex must be a positive number");
  const int32_t source_index = VertexBufferArgument(p_args, 2);
  VertexBuffer* source = FillBuffers().Find(source_index);
  if (source == nullptr) return fail("source vertex buffer index is out of range");
  // Besides being refused to scripts, equal indices would make the memcpy below work within one
  // block, where its ranges could overlap.
  if (source_index == destination_index)
    return fail("source and destination cannot be the same vertex buffer");
  if (destination->frozen) return fail("destination vertex buffer cannot be frozen");
  if (source->frozen) return fail("source vertex buffer cannot be frozen");
  const VertexFormat* format = FindFormat(uint32_t(source->content_format));
  if (format == nullptr || format->ByteSize() == 0) return fail("unknown source vertex buffer format");
  // A destination without content (-1) accepts any format and takes over the source's in Settle.
  // Otherwise the formats are compared by their elements, so two ids with the same description are
  // compatible.
  if (destination->content_format != -1) {
    const VertexFormat* own = FindFormat(uint32_t(destination->content_format));
    if (own == nullptr || !own->Equals(*format))
      return fail("source and destination vertex buffers must use the same vertex format");
  }
  const int32_t source_vertex = p_argc > 3 ? script::ArgumentToInt32(p_args, 3) : 0;
  if (source_vertex < 0) return fail("source vertex must be a positive number");
  const int64_t stride = format->ByteSize();
  const int64_t stored = source->StoredVertices(uint32_t(stride));
  const int64_t count =
      p_argc > 4 && script::ArgumentToInt32(p_args, 4) >= 0 ? script::ArgumentToInt32(p_args, 4) : stored;
  // stride is 64-bit, so this and the following products are computed in 64 bits and do not wrap
  // at the 32-bit limit.
  const int64_t source_offset = source_vertex * stride;
  // The request is cut to the vertices that remain: stride 16, 10 stored, source vertex 4 and
  // count 8 give min(128, 160 - 64) = 96 bytes, or 6 vertices. A start at or past the end gives 0
  // or less and copies nothing.
  const int64_t bytes = std::min(count * stride, stored * stride - source_offset);
  if (bytes <= 0) return;
  // Continuing with destination vertex 2, the 96 bytes end at 96 + 32 = 128.
  const int64_t end = bytes + destination_vertex * stride;
  if (end > INT32_MAX) return;
  Reserve(*destination, uint32_t(end));
  std::memcpy(destination->data.data() + destination_vertex * stride, source->data.data() + source_offset,
              size_t(bytes));
  Settle(*destination, *format, uint32_t(source->content_format), uint32_t(end));
}

// The two updates take 3 to 5 arguments, so their rows carry -1 in place of a fixed count and the
// routines check the range themselves.
constexpr BuiltinRow kFillRows[] = {
    {"vertex_create_buffer_from_buffer", 2, CreateFromBuffer},
    {"vertex_create_buffer_from_buffer_ext", 4, CreateFromBufferExt},
    {"vertex_update_buffer_from_buffer", -1, UpdateFromBuffer},
    {"vertex_update_buffer_from_vertex", -1, UpdateFromVertex},
};

}  // namespace

void RegisterVertexFillBuiltins() {
  RegisterRows(kFillRows);
}

}  // namespace graphics
