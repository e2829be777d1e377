// The buffer built-ins. Main thread only; slot changes take "Buffer_Alloc".
#include "runner/data/Buffer_Builtins.h"

#include <span>

#include "runner/data/Data.h"
#include "runner/data/Data_State.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace data {

using script::RValue;

namespace {

// Frees whatever r_result holds before storing the number. Many built-ins call it once with a
// failure value and again with the real result, so that an early return needs no further work.
void SetBufferNumber(RValue& r_result, double p_value) {
  script::RValueFree(&r_result);
  script::RValueInitReal(&r_result, p_value);
}

bool IsWrapBuffer(const IBuffer& p_buffer) {
  return p_buffer.Kind() == BufferKind::Wrap;
}

// The result stays the number -1 on each failure and becomes a buffer reference on success. Size 0
// is accepted, and the kind goes to CreateBuffer without a check here.
DS_BUILTIN(BufferCreateBuiltin) {
  SetBufferNumber(r_result, -1);
  int32_t size = script::ArgumentToInt32(p_args, 0);
  int32_t kind = script::ArgumentToInt32(p_args, 1);
  int32_t alignment = script::ArgumentToInt32(p_args, 2);
  if (size < 0) return script::ReportRuntimeError("buffer_create: Illegal size %d", size);
  if (alignment < 1 || alignment > kBufferMaxAlignment)
    return script::ReportRuntimeError("buffer_create: Illegal alignment size %d", alignment);
  int32_t index = CreateBuffer(size, kind, alignment);
  if (index >= 0) ReturnBufferRef(r_result, index);
}

// The lock spans the lookup, the test of user_count and the release, so no other holder of the
// mutex can change the slot between these steps. An empty slot is left without a message here.
DS_BUILTIN(BufferDelete) {
  platform::MutexLock lock(BufferAllocMutex());
  int32_t index =
      script::ArgumentToRefIndexInRange(p_args, 0, kTagBuffer, BufferTableCapacity(), nullptr, false, false);
  IBuffer* buffer = FindBufferByIndex(index);
  if (!buffer) return;
  // BufferLoadAsync raises this count for each pending load, so a buffer that still waits for a
  // file cannot be deleted until the request finishes or is refused.
  int32_t users = buffer->user_count.load();
  if (users > 0) return script::ReportRuntimeError("Cannot delete buffer, it's in use by %d others", users);
  FreeBufferByIndex(index);
}

DS_BUILTIN(BufferWriteBuiltin) {
  SetBufferNumber(r_result, -1);
  IBuffer* buffer = ArgumentToBuffer(p_args, 0);
  if (!buffer) return;
  // An undefined value is stopped before Write sees it. The message counts from 1, so its argument
  // 3 is p_args[2].
  if (script::IsUndefined(p_args[2]))
    return script::ReportRuntimeError("%s: argument 3 incorrect type (%s) expecting a Number (VVGR)",
                                      script::CurrentBuiltinName(), script::KindName(p_args[2]));
  SetBufferNumber(r_result, buffer->Write(script::ArgumentToInt32(p_args, 1), p_args[2]));
}

// Read puts the value straight into r_result, and also uses it to pass back a marker when the
// position lies outside the buffer. Any status other than done gives the script 0.
DS_BUILTIN(BufferRead) {
  IBuffer* buffer = ArgumentToBuffer(p_args, 0);
  if (!buffer) return;
  int32_t status = buffer->Read(script::ArgumentToInt32(p_args, 1), &r_result);
  if (status == kBufferDone) return;
  // This must be worked out before the next statement, which overwrites the marker in r_result.
  // The marker means something only together with the bad-type status and a real value; other
  // failures return 0 without a message.
  bool outside = status == kBufferBadType && script::IsKind(r_result, script::ValueKind::Real) &&
                 r_result.val == kBufferOutsideMarker;
  SetBufferNumber(r_result, 0);
  if (outside) script::ReportRuntimeError("Attempting to read from outside the buffer, returning 0");
}

DS_BUILTIN(BufferPoke) {
  IBuffer* buffer = ArgumentToBuffer(p_args, 0);
  if (buffer) buffer->Poke(script::ArgumentToInt32(p_args, 1), script::ArgumentToInt32(p_args, 2), p_args[3]);
}

// Peek writes the result itself; when the buffer argument is bad, r_result is not touched here.
DS_BUILTIN(BufferPeek) {
  IBuffer* buffer = ArgumentToBuffer(p_args, 0);
  if (buffer) buffer->Peek(script::ArgumentToInt32(p_args, 1), script::ArgumentToInt32(p_args, 2), &r_result);
}

// The script gets whatever Seek returns, or -1 when there is no buffer.
DS_BUILTIN(BufferSeekTo) {
  SetBufferNumber(r_result, -1);
  IBuffer* buffer = ArgumentToBuffer(p_args, 0);
  if (buffer)
    SetBufferNumber(r_result,
                    buffer->Seek(script::ArgumentToInt32(p_args, 1), script::ArgumentToInt32(p_args, 2)));
}

// A buffer argument of buffer_copy and its kin: their own message for a free slot.
IBuffer* ArgumentToNamedBuffer(const RValue* p_args, int32_t p_index, const char* p_message) {
  int32_t index = script::ArgumentToRefIndexInRange(p_args, p_index, kTagBuffer, BufferTableCapacity(),
                                                    nullptr, false, false);
  IBuffer* buffer = FindBufferByIndex(index);
  // The index is passed along with p_message, so each message needs exactly one %d.
  if (!buffer) script::ReportRuntimeError(p_message, index);
  return buffer;
}

// The result is 0 whether or not bytes were copied. Both buffers are resolved before any number is
// read, so a bad buffer is reported first.
DS_BUILTIN(BufferCopy) {
  SetBufferNumber(r_result, 0);
  IBuffer* source = ArgumentToNamedBuffer(p_args, 0, "Illegal Source Buffer Index %d");
  if (!source) return;
  IBuffer* destination = ArgumentToNamedBuffer(p_args, 3, "Illegal Destination Buffer Index %d");
  if (!destination) return;
  // Comparing the pointers after both lookups catches the same slot however the two arguments were
  // written.
  if (source == destination)
    return script::ReportRuntimeError("Source and Destination buffers can't be the same");
  source->CopyTo(script::ArgumentToInt32(p_args, 1), script::ArgumentToInt32(p_args, 2), destination,
                 script::ArgumentToInt32(p_args, 4), true);
}

// A byte position of a stride copy brought into its buffer: wrapped for a wrap buffer, else
// -1 when outside.
int64_t StrideByte(const IBuffer& p_buffer, int64_t p_position) {
  int64_t size = p_buffer.Size();
  if (p_position >= 0 && p_position < size) return p_position;
  if (!IsWrapBuffer(p_buffer) || size <= 0) return -1;
  // In C++ the remainder of a negative number is negative or zero, hence the added size and the
  // second remainder. With size 10, -3 gives 7, 23 gives 3 and -10 gives 0.
  return ((p_position % size) + size) % size;
}

// Copies count blocks of size bytes, moving each side by its own stride after every block. A
// stride runs from block start to block start, so size 4 with stride 8 skips 4 bytes in between.
// Strides may be negative. The numbers are held in 64 bits so that products and sums of 32-bit
// arguments do not overflow.
DS_BUILTIN(BufferCopyStride) {
  SetBufferNumber(r_result, 0);
  int32_t source_index = script::ArgumentToInt32(p_args, 0);
  int32_t destination_index = script::ArgumentToInt32(p_args, 5);
  IBuffer* source = FindBufferByIndex(source_index);
  if (!source) return script::ReportRuntimeError("Illegal Source Buffer Index %d", source_index);
  IBuffer* destination = FindBufferByIndex(destination_index);
  if (!destination)
    return script::ReportRuntimeError("Illegal Destination Buffer Index %d", destination_index);
  if (source == destination)
    return script::ReportRuntimeError("Source and Destination buffers can't be the same");
  int64_t source_offset = script::ArgumentToInt32(p_args, 1);
  int64_t size = script::ArgumentToInt32(p_args, 2);
  int64_t source_stride = script::ArgumentToInt32(p_args, 3);
  int64_t count = script::ArgumentToInt32(p_args, 4);
  int64_t destination_offset = script::ArgumentToInt32(p_args, 6);
  int64_t destination_stride = script::ArgumentToInt32(p_args, 7);
  // A negative offset counts back from the end; a buffer of size 0 has nothing to copy.
  if (source_offset < 0) {
    if (source->Size() <= 0) return;
    // Turns a negative offset into a position inside the buffer: with 100 bytes, -4 becomes 96,
    // and so does -104. The size was tested just above because a remainder by 0 is undefined.
    source_offset = ((source_offset % source->Size()) + source->Size()) % source->Size();
  }
  if (size < 0) return script::ReportRuntimeError("Size cannot be a negative number");
  if (count < 0) return script::ReportRuntimeError("Count cannot be a negative number");
  if (size == 0 || count == 0) return;
  if (destination_offset < 0) {
    if (destination->Size() <= 0) return;
    destination_offset =
        ((destination_offset % destination->Size()) + destination->Size()) % destination->Size();
  }
  // Enlarges a grow buffer once, ahead of the loop, to the furthest byte any block reaches. With
  // offset 0, count 3, stride 8 and size 4, last is 16 and needed is 20. With a negative stride
  // the first block reaches furthest, so the larger of the two starts is taken.
  if (destination->Kind() == BufferKind::Grow) {
    int64_t last = destination_offset + (count - 1) * destination_stride;
    int64_t needed = (last > destination_offset ? last : destination_offset) + size;
    // The upper limit keeps the cast to int32_t in range and leaves room for one maximum
    // alignment. Beyond it there is no resize, and the loop below ends at the first byte that does
    // not fit.
    if (needed > destination->Size() && needed <= INT32_MAX - kBufferMaxAlignment)
      destination->Resize(int32_t(needed));
  }
  for (int64_t i = 0; i < count; ++i) {
    for (int64_t k = 0; k < size; ++k) {
      int64_t s = StrideByte(*source, source_offset + k);
      int64_t d = StrideByte(*destination, destination_offset + k);
      // The first byte outside either buffer ends the whole copy, not just this block. Bytes
      // copied so far remain. Wrap buffers with a size above 0 never get here through their own
      // side.
      if (s < 0 || d < 0) return;
      destination->Data()[d] = source->Data()[s];
      // The used size follows the highest byte written; a wrapped or backward write does not
      // reduce it.
      destination->UpdateUsedSize(d + 1);
    }
    source_offset += source_stride;
    destination_offset += destination_stride;
  }
}

// The slot a quiet argument names, or null (no message).
IBuffer* QuietBuffer(const RValue* p_args, int32_t p_index) {
  const RValue& value = p_args[p_index];
  // Kinds that cannot stand for a buffer, such as undefined, are turned away before any conversion
  // is tried.
  switch (script::KindOf(value)) {
    case script::ValueKind::Real:
    case script::ValueKind::String:
    case script::ValueKind::Int32:
    case script::ValueKind::Int64:
    case script::ValueKind::Bool:
    case script::ValueKind::Ref:
      break;
    default:
      return nullptr;
  }
  // Stays in force until the function returns, so it covers the conversion below, for instance of
  // a text that is not a number.
  script::SuppressErrorsScope quiet;
  return FindBufferByIndex(script::ArgumentToRefIndexInRange(p_args, p_index, kTagBuffer,
                                                             BufferTableCapacity(), nullptr, true, true));
}

DS_BUILTIN(BufferExists) {
  bool exists = QuietBuffer(p_args, 0) != nullptr;
  script::RValueFree(&r_result);
  script::RValueInitBool(&r_result, exists);
}

// Answers -1 for a bad argument without an error, so scripts can probe with it, in contrast to
// BufferGetSize, which reports one.
DS_BUILTIN(BufferGetType) {
  IBuffer* buffer = QuietBuffer(p_args, 0);
  SetBufferNumber(r_result, buffer ? int32_t(buffer->Kind()) : -1);
}

DS_BUILTIN(BufferGetAlignment) {
  IBuffer* buffer = QuietBuffer(p_args, 0);
  SetBufferNumber(r_result, buffer ? buffer->Alignment() : -1);
}

// The script's argument 4 is passed second, ahead of argument 2, so the order in this call differs
// from the script's on purpose and must be kept.
DS_BUILTIN(BufferFill) {
  IBuffer* buffer = ArgumentToBuffer(p_args, 0);
  if (buffer)
    buffer->Fill(script::ArgumentToInt32(p_args, 1), script::ArgumentToInt32(p_args, 4),
                 script::ArgumentToInt32(p_args, 2), p_args[3], -1, true);
}

DS_BUILTIN(BufferGetSize) {
  SetBufferNumber(r_result, -1);
  if (IBuffer* buffer = ArgumentToBuffer(p_args, 0)) SetBufferNumber(r_result, buffer->Size());
}

// Position 0 is a valid answer, which is why -1 marks the missing buffer.
DS_BUILTIN(BufferTell) {
  SetBufferNumber(r_result, -1);
  if (IBuffer* buffer = ArgumentToBuffer(p_args, 0)) SetBufferNumber(r_result, buffer->Position());
}

DS_BUILTIN(BufferResize) {
  if (IBuffer* buffer = ArgumentToBuffer(p_args, 0)) buffer->Resize(script::ArgumentToInt32(p_args, 1));
}

// Md5Region fills r_result itself, as the other region calls below do; without a buffer nothing is
// stored here.
DS_BUILTIN(BufferMd5) {
  if (IBuffer* buffer = ArgumentToBuffer(p_args, 0))
    buffer->Md5Region(&r_result, script::ArgumentToInt32(p_args, 1), script::ArgumentToInt32(p_args, 2));
}

DS_BUILTIN(BufferSha1) {
  if (IBuffer* buffer = ArgumentToBuffer(p_args, 0))
    buffer->Sha1Region(&r_result, script::ArgumentToInt32(p_args, 1), script::ArgumentToInt32(p_args, 2));
}

DS_BUILTIN(BufferCrc32) {
  if (IBuffer* buffer = ArgumentToBuffer(p_args, 0))
    buffer->Crc32Region(&r_result, script::ArgumentToInt32(p_args, 1), script::ArgumentToInt32(p_args, 2));
}

DS_BUILTIN(BufferBase64Encode) {
  if (IBuffer* buffer = ArgumentToBuffer(p_args, 0))
    buffer->Base64EncodeRegion(&r_result, script::ArgumentToInt32(p_args, 1),
                               script::ArgumentToInt32(p_args, 2));
}

// Decodes into a fresh standard buffer that joins the table only after success, so a text that
// fails to decode uses up no slot.
DS_BUILTIN(BufferBase64Decode) {
  auto* buffer = new Buffer_Standard();
  if (!buffer->Base64DecodeInto(script::ArgumentToString(p_args, 0), 0, -1)) {
    // Until AdoptBuffer takes it, the buffer belongs to this function and has to be deleted here.
    delete buffer;
    return ReturnBufferRef(r_result, -1);
  }
  ReturnBufferRef(r_result, AdoptBuffer(buffer));
}

// Decodes into an existing buffer at the offset in argument 2. The outcome is dropped, so the
// script is not told of a failure through the result.
DS_BUILTIN(BufferBase64DecodeExt) {
  if (IBuffer* buffer = ArgumentToBuffer(p_args, 0))
    (void)buffer->Base64DecodeInto(script::ArgumentToString(p_args, 1), script::ArgumentToInt32(p_args, 2),
                                   -1);
}

DS_BUILTIN(BufferSizeof) {
  SetBufferNumber(r_result, BufferTypeSize(script::ArgumentToInt32(p_args, 0)));
}

// Hands out the raw data pointer without raising user_count. The pointer therefore does not keep
// the buffer alive and must not be used after buffer_delete.
DS_BUILTIN(BufferGetAddress) {
  if (IBuffer* buffer = ArgumentToBuffer(p_args, 0)) {
    script::RValueFree(&r_result);
    script::RValueInitPtr(&r_result, buffer->Data());
  }
}

// The surface argument, after the existence check of the surface built-ins.
bool SurfaceArgumentExists(const RValue* p_args, int32_t* out_surface) {
  *out_surface = script::ArgumentToInt32(p_args, 1);
  if (BufferGraphicsService().Get().SurfaceExists(*out_surface)) return true;
  script::ReportRuntimeError("surface does not exist %d", *out_surface);
  return false;
}

DS_BUILTIN(BufferGetSurface) {
  IBuffer* buffer = ArgumentToBuffer(p_args, 0);
  int32_t surface;
  // The order matters: surface has no value until SurfaceArgumentExists sets it, and that call is
  // skipped when the buffer is missing.
  if (!buffer || !SurfaceArgumentExists(p_args, &surface)) return;
  // GetSurface takes no offset, so the position is moved to argument 2 first. BufferSetSurface
  // passes its offset directly instead.
  buffer->Seek(int32_t(BufferSeek::Start), script::ArgumentToInt32(p_args, 2));
  buffer->GetSurface(surface);
}

// Follows the same steps as BufferGetSurface but returns a bool, which stays false when the buffer
// or the surface is missing.
DS_BUILTIN(BufferGetSurfaceDepth) {
  IBuffer* buffer = ArgumentToBuffer(p_args, 0);
  int32_t surface;
  bool done = false;
  if (buffer && SurfaceArgumentExists(p_args, &surface)) {
    buffer->Seek(int32_t(BufferSeek::Start), script::ArgumentToInt32(p_args, 2));
    done = buffer->GetSurfaceDepth(surface);
  }
  script::RValueFree(&r_result);
  script::RValueInitBool(&r_result, done);
}

DS_BUILTIN(BufferSetSurface) {
  IBuffer* buffer = ArgumentToBuffer(p_args, 0);
  int32_t surface;
  if (buffer && SurfaceArgumentExists(p_args, &surface))
    buffer->SetSurface(surface, script::ArgumentToInt32(p_args, 2));
}

DS_BUILTIN(BufferSetSurfaceDepth) {
  IBuffer* buffer = ArgumentToBuffer(p_args, 0);
  int32_t surface;
  // The chain relies on short-circuit evaluation: SetSurfaceDepth runs last, after surface has
  // been filled in and found to exist.
  bool done = buffer && SurfaceArgumentExists(p_args, &surface) &&
              buffer->SetSurfaceDepth(surface, script::ArgumentToInt32(p_args, 2));
  script::RValueFree(&r_result);
  script::RValueInitBool(&r_result, done);
}

DS_BUILTIN(BufferGetUsedSize) {
  SetBufferNumber(r_result, -1);
  if (IBuffer* buffer = ArgumentToBuffer(p_args, 0)) SetBufferNumber(r_result, buffer->UsedSize());
}

// A negative size is refused with a message. With 50 bytes used, a call with 20 leaves 50, while a
// call with 80 raises it to 80.
DS_BUILTIN(BufferSetUsedSize) {
  IBuffer* buffer = ArgumentToBuffer(p_args, 0);
  if (!buffer) return;
  int32_t size = script::ArgumentToInt32(p_args, 1);
  if (size < 0) return script::ReportRuntimeError("Illegal size passed to buffer_set_used_size %d", size);
  buffer->UpdateUsedSize(size);  // raised, never lowered
}

// The vertex buffer of argument 0 after the checks every vertex built-in makes first; the
// messages carry p_prefix.
bool FindVertexBuffer(const RValue* p_args, const char* p_prefix, const char* p_missing, const char* p_frozen,
                      const char* p_empty, VertexBufferView* out_view) {
  int32_t index = script::ArgumentToInt32(p_args, 0);
  // The view is filled by this call, so the frozen and empty checks have to come after it.
  if (!BufferGraphicsService().Get().FindVertexBuffer(index, out_view)) {
    script::ReportRuntimeError("%s%s", p_prefix, p_missing);
    return false;
  }
  if (out_view->frozen) {
    script::ReportRuntimeError("%s%s", p_prefix, p_frozen);
    return false;
  }
  // Past this test the callers can rely on a data pointer, at least one vertex and a vertex size
  // above 0.
  if (out_view->vertex_count <= 0 || !out_view->data || out_view->vertex_size <= 0) {
    script::ReportRuntimeError("%s%s", p_prefix, p_empty);
    return false;
  }
  return true;
}

// A new buffer holding p_count vertices from p_start; its reference, or -1 after the message.
void VertexCopyToNewBuffer(RValue& r_result, const VertexBufferView& p_view, int32_t p_kind,
                           int32_t p_alignment, int32_t p_start, int32_t p_count) {
  // The product is taken in 64 bits. 40,000,000 vertices of 64 bytes are 2,560,000,000 bytes,
  // which is more than INT32_MAX, so no buffer is created and index -1 leads to the error message.
  int64_t bytes = int64_t{p_view.vertex_size} * p_count;
  int32_t index = bytes <= INT32_MAX ? CreateBuffer(int32_t(bytes), p_kind, p_alignment) : -1;
  IBuffer* buffer = FindBufferByIndex(index);
  if (!buffer)
    return script::ReportRuntimeError("buffer_create_from_vertex_buffer: Error occurred created buffer");
  // The first vertex is given as a byte offset into the vertex data, and the full data length goes
  // along with it. The copy starts at byte 0 of the new buffer.
  CopyMemoryIntoBuffer(buffer, p_view.data, p_view.vertex_size * p_view.vertex_count,
                       p_view.vertex_size * p_start, int32_t(bytes), 0, true, false, false);
  ReturnBufferRef(r_result, index);
}

// The -1 reference is stored first, so every refusal below can simply return. On success
// VertexCopyToNewBuffer replaces it.
DS_BUILTIN(BufferCreateFromVertexBuffer) {
  ReturnBufferRef(r_result, -1);
  VertexBufferView view;
  if (!FindVertexBuffer(p_args,
                        "buffer_create_from_vertex_buffer: ", "Specified vertex buffer doesn't exist.",
                        "Can't create buffer from frozen vertex buffer.",
                        "Can't create buffer from empty vertex buffer.", &view))
    return;
  int32_t alignment = script::ArgumentToInt32(p_args, 2);
  if (alignment < 1 || alignment > kBufferMaxAlignment)
    return script::ReportRuntimeError("buffer_create_from_vertex_buffer: Illegal alignment size");
  VertexCopyToNewBuffer(r_result, view, script::ArgumentToInt32(p_args, 1), alignment, 0, view.vertex_count);
}

// The variant with a range: arguments 3 and 4 give the first vertex and the number of vertices. It
// checks both before any buffer is created, so a refused call leaves the table unchanged.
DS_BUILTIN(BufferCreateFromVertexBufferExt) {
  ReturnBufferRef(r_result, -1);
  constexpr const char* kPrefix = "buffer_create_from_vertex_buffer_ext: ";
  VertexBufferView view;
  if (!FindVertexBuffer(p_args, kPrefix, "Specified vertex buffer doesn't exist.",
                        "Can't create buffer from frozen vertex buffer.",
                        "Can't create buffer from empty vertex buffer.", &view))
    return;
  int32_t alignment = script::ArgumentToInt32(p_args, 2);
  if (alignment < 1 || alignment > kBufferMaxAlignment)
    return script::ReportRuntimeError("%sIllegal alignment size", kPrefix);
  int32_t start = script::ArgumentToInt32(p_args, 3);
  int32_t count = script::ArgumentToInt32(p_args, 4);
  if (count <= 0) return script::ReportRuntimeError("%sSpecified number of verts invalid.", kPrefix);
  if (start < 0 || start >= view.vertex_count)
    return script::ReportRuntimeError("%sSpecified start vertex out of range.", kPrefix);
  // Shortens a range that runs past the end: with 10 vertices, start 7 and count 5, the count
  // becomes 3. Since start is below vertex_count, the result is at least 1. Subtracting also
  // avoids the overflow that start + count could cause.
  if (count > view.vertex_count - start) count = view.vertex_count - start;
  VertexCopyToNewBuffer(r_result, view, script::ArgumentToInt32(p_args, 1), alignment, start, count);
}

// Writes into an existing buffer, named by argument 3, at the byte offset in argument 4. The
// destination is looked up after the vertex checks, so a bad vertex buffer or range is reported
// first.
DS_BUILTIN(BufferCopyFromVertexBuffer) {
  constexpr const char* kPrefix = "buffer_copy_from_vertex_buffer: ";
  VertexBufferView view;
  if (!FindVertexBuffer(p_args, kPrefix, "Illegal Vertex Buffer Index",
                        "Can't copy from frozen vertex buffer.", "Can't copy from empty vertex buffer.",
                        &view))
    return;
  int32_t start = script::ArgumentToInt32(p_args, 1);
  int32_t count = script::ArgumentToInt32(p_args, 2);
  if (count <= 0) return script::ReportRuntimeError("%sSpecified number of verts invalid.", kPrefix);
  if (start < 0 || start >= view.vertex_count)
    return script::ReportRuntimeError("%sSpecified start vertex out of range.", kPrefix);
  if (count > view.vertex_count - start) count = view.vertex_count - start;
  IBuffer* destination = FindBufferByIndex(script::ArgumentToInt32(p_args, 3));
  if (!destination) return script::ReportRuntimeError("%sIllegal Destination Buffer Index", kPrefix);
  // A destination of size 0 may be enlarged whatever its kind, since it could hold nothing
  // otherwise. Any other buffer may grow only if it is of the grow kind.
  bool grow = destination->Kind() == BufferKind::Grow || destination->Size() == 0;
  CopyMemoryIntoBuffer(destination, view.data, view.vertex_size * view.vertex_count, view.vertex_size * start,
                       view.vertex_size * count, script::ArgumentToInt32(p_args, 4), grow,
                       IsWrapBuffer(*destination), false);
}

// A new buffer of the source's kind and alignment over a compression block.
void WrapBlock(RValue& r_result, const IBuffer& p_source, unsigned char* p_block, int32_t p_length) {
  // A null block means that the compression or decompression gave no result, and the script
  // receives the -1 reference.
  if (!p_block) return ReturnBufferRef(r_result, -1);
  bool fast = p_source.Kind() == BufferKind::Fast;
  // For every kind but fast the new buffer takes over p_block, so releasing the block here would
  // pull the memory from under it.
  int32_t index = BufferCreate(p_block, p_length, !fast, int32_t(p_source.Kind()), p_source.Alignment());
  if (fast) script::MemFree(p_block);  // the fast kind copied the bytes
  ReturnBufferRef(r_result, index);
}

// CompressRegion returns a new block and its length and is given the region from arguments 1 and
// 2. WrapBlock then decides who owns that block and takes kind and alignment from the source
// buffer.
DS_BUILTIN(BufferCompress) {
  int32_t index =
      script::ArgumentToRefIndexInRange(p_args, 0, kTagBuffer, BufferTableCapacity(), nullptr, false, false);
  IBuffer* buffer = FindBufferByIndex(index);
  if (!buffer) return script::ReportRuntimeError("Error in buffer_compress(): Illegal Buffer Index");
  int32_t length = 0;
  unsigned char* block =
      buffer->CompressRegion(script::ArgumentToInt32(p_args, 1), script::ArgumentToInt32(p_args, 2), &length);
  WrapBlock(r_result, *buffer, block, length);
}

// Takes no region, unlike BufferCompress. The result is a separate buffer in its own slot, and its
// length comes from Decompress.
DS_BUILTIN(BufferDecompress) {
  int32_t index =
      script::ArgumentToRefIndexInRange(p_args, 0, kTagBuffer, BufferTableCapacity(), nullptr, false, false);
  IBuffer* buffer = FindBufferByIndex(index);
  if (!buffer) return script::ReportRuntimeError("Error in buffer_decompress(): Illegal Buffer Index");
  int32_t length = 0;
  unsigned char* block = buffer->Decompress(&length);
  WrapBlock(r_result, *buffer, block, length);
}

// The built-ins in their fixed order.
constexpr DsBuiltinRow kBufferBuiltins[] = {
    {"buffer_create", 3, BufferCreateBuiltin},
    {"buffer_delete", 1, BufferDelete},
    {"buffer_write", 3, BufferWriteBuiltin},
    {"buffer_read", 2, BufferRead},
    {"buffer_poke", 4, BufferPoke},
    {"buffer_peek", 3, BufferPeek},
    {"buffer_seek", 3, BufferSeekTo},
    {"buffer_save", 2, BufferSave},
    {"buffer_save_ext", 4, BufferSaveExt},
    {"buffer_load", 1, BufferLoad},
    {"buffer_load_ext", 3, BufferLoadExt},
    {"buffer_load_partial", 5, BufferLoadPartial},
    {"buffer_save_async", 4, BufferSaveAsync},
    {"buffer_load_async", 4, BufferLoadAsync},
    {"buffer_async_group_begin", 1, BufferAsyncGroupBegin},
    {"buffer_async_group_end", 0, BufferAsyncGroupEnd},
    {"buffer_async_group_option", 2, BufferAsyncGroupOption},
    {"buffer_copy", 5, BufferCopy},
    {"buffer_copy_stride", 8, BufferCopyStride},
    {"buffer_exists", 1, BufferExists},
    {"buffer_get_type", 1, BufferGetType},
    {"buffer_get_alignment", 1, BufferGetAlignment},
    {"buffer_fill", 5, BufferFill},
    {"buffer_get_size", 1, BufferGetSize},
    {"buffer_tell", 1, BufferTell},
    {"buffer_resize", 2, BufferResize},
    {"buffer_md5", 3, BufferMd5},
    {"buffer_sha1", 3, BufferSha1},
    {"buffer_crc32", 3, BufferCrc32},
    {"buffer_base64_encode", 3, BufferBase64Encode},
    {"buffer_base64_decode", 1, BufferBase64Decode},
    {"buffer_base64_decode_ext", 3, BufferBase64DecodeExt},
    {"buffer_sizeof", 1, BufferSizeof},
    {"buffer_get_address", 1, BufferGetAddress},
    {"buffer_get_surface", 3, BufferGetSurface},
    {"buffer_get_surface_depth", 3, BufferGetSurfaceDepth},
    {"buffer_set_surface", 3, BufferSetSurface},
    {"buffer_set_surface_depth", 3, BufferSetSurfaceDepth},
    {"buffer_get_used_size", 1, BufferGetUsedSize},
    {"buffer_set_used_size", 2, BufferSetUsedSize},
    {"buffer_create_from_vertex_buffer", 3, BufferCreateFromVertexBuffer},
    {"buffer_create_from_vertex_buffer_ext", 5, BufferCreateFromVertexBufferExt},
    {"buffer_copy_from_vertex_buffer", 5, BufferCopyFromVertexBuffer},
    {"buffer_compress", 3, BufferCompress},
    {"buffer_decompress", 1, BufferDecompress},
};

}  // namespace

// The common entry for built-ins that need a live buffer; a null return tells them to stop. When
// out_index is given it is filled in even if the lookup fails.
IBuffer* ArgumentToBuffer(const RValue* p_args, int32_t p_index, int32_t* out_index) {
  int32_t capacity = BufferTableCapacity();
  int32_t index =
      script::ArgumentToRefIndexInRange(p_args, p_index, kTagBuffer, capacity, nullptr, false, false);
  if (out_index) *out_index = index;
  // An index outside the table ends here without a further message; an empty slot inside the table
  // gets the one below.
  if (index < 0 || index >= capacity) return nullptr;
  IBuffer* buffer = FindBufferByIndex(index);
  if (!buffer) script::ReportRuntimeError("Illegal Buffer Index %d", index);
  return buffer;
}

// Frees the old value first, so it can replace a result set earlier in the same call. Index -1 is
// how the callers return "no buffer".
void ReturnBufferRef(RValue& r_result, int32_t p_index) {
  script::RValueFree(&r_result);
  InitBufferRef(&r_result, p_index);
}

// Publishes the table above to the script side. A row's argument count must cover the highest
// p_args index its function reads: BufferCopyStride reads p_args[7], so its row says 8. The handle
// check asks for the capacity on each call, so it follows a table that changes size, and it does
// not look at whether the slot is in use.
void RegisterBufferBuiltins() {
  for (const DsBuiltinRow& row : kBufferBuiltins)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
  // A buffer reference names something while its index lies inside the table.
  script::SetHandleCheck(
      kTagBuffer, [](uint32_t, int32_t p_index) { return p_index >= 0 && p_index < BufferTableCapacity(); });
}

}  // namespace data
