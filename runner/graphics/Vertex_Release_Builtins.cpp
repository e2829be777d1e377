// The release forms of the vertex writers, vertex_submit, vertex_submit_ext and vertex_freeze,
// which the built-in table holds while the game runs in release mode: the writers append each
// element at the end of the data in the format's order, with no argument, buffer or element
// checks. A buffer that does not exist, is frozen or has no open builder is left alone, so no
// write ever leaves the data block.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "runner/graphics/Graphics_Builtin_Args.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/graphics/Vertex_Buffer.h"

namespace graphics {

namespace {

using script::RValue;

// Appends one element's bytes to the vertex being written.
void Append(const RValue* p_args, const void* p_bytes, uint32_t p_size) {
  Graphics& graphics = *Graphics::Get();
  VertexBuffer* buffer = graphics.vertex_buffers.Find(VertexBufferArgument(p_args, 0));
  if (buffer == nullptr || buffer->frozen || !buffer->BuilderOpen()) return;
  const VertexFormat* format = graphics.vertex_formats.Find(uint32_t(buffer->building_format));
  const uint32_t stride = format != nullptr ? format->ByteSize() : 0;
  if (buffer->capacity < buffer->used_bytes + std::max(stride, p_size)) {
    buffer->capacity = buffer->capacity + buffer->capacity / 2 + std::max(stride, p_size);
    buffer->data.resize(buffer->capacity, 0);
  }
  std::memcpy(buffer->data.data() + buffer->used_bytes, p_bytes, p_size);
  buffer->used_bytes += p_size;
  if (++buffer->element_index >= buffer->element_count) {
    ++buffer->vertex_count;
    buffer->element_index = 0;
  }
}

template <int Count>
void AppendFloats(RValue& r_result, const RValue* p_args) {
  SetReal(r_result, 0);
  float values[Count];
  for (int i = 0; i < Count; ++i) values[i] = script::ArgumentToFloat(p_args, i + 1);
  Append(p_args, values, sizeof(values));
}

GRAPHICS_BUILTIN(ReleaseFloat1) {
  AppendFloats<1>(r_result, p_args);
}
GRAPHICS_BUILTIN(ReleaseFloat2) {
  AppendFloats<2>(r_result, p_args);
}
GRAPHICS_BUILTIN(ReleaseFloat3) {
  AppendFloats<3>(r_result, p_args);
}
GRAPHICS_BUILTIN(ReleaseFloat4) {
  AppendFloats<4>(r_result, p_args);
}
GRAPHICS_BUILTIN(ReleaseColour) {
  SetReal(r_result, 0);
  const uint32_t colour = (ColourArg(p_args, 1) & 0xFFFFFF) | AlphaToByte(script::ArgumentToFloat(p_args, 2))
                                                                  << 24;
  Append(p_args, &colour, 4);
}
GRAPHICS_BUILTIN(ReleaseArgb) {
  SetReal(r_result, 0);
  const uint32_t value = script::ArgumentToUInt32(p_args, 1);
  Append(p_args, &value, 4);
}
GRAPHICS_BUILTIN(ReleaseUbyte4) {
  SetReal(r_result, 0);
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(script::ArgumentToUInt32(p_args, i + 1) & 0xFF);
  Append(p_args, bytes, 4);
}

void SubmitRelease(RValue& r_result, const RValue* p_args, int32_t p_first, int32_t p_count) {
  SetReal(r_result, -1);
  if (p_first < 0)
    return script::ReportRuntimeError("vertex_submit_ext: offset cannot be a negative number!");
  TexturePointer pointer;
  const bool is_pointer = TexturePointerArgument(p_args[2], &pointer);
  const bool is_entry = is_pointer && pointer.is_entry;
  const int32_t page = is_pointer ? pointer.page : int32_t(script::ArgumentToInt64(p_args, 2));
  (void)Graphics::Get()->vertex_buffers.Submit(
      VertexBufferArgument(p_args, 0), script::ArgumentToInt32(p_args, 1), page, is_entry, p_first, p_count);
}
GRAPHICS_BUILTIN(ReleaseSubmit) {
  SubmitRelease(r_result, p_args, 0, -1);
}
GRAPHICS_BUILTIN(ReleaseSubmitExt) {
  SubmitRelease(r_result, p_args, script::ArgumentToInt32(p_args, 3), script::ArgumentToInt32(p_args, 4));
}
GRAPHICS_BUILTIN(ReleaseFreeze) {
  SetReal(r_result, -1);
  VertexBuffer* buffer = Graphics::Get()->vertex_buffers.Find(VertexBufferArgument(p_args, 0));
  if (buffer != nullptr && !buffer->frozen && !buffer->BuilderOpen())
    SetReal(r_result, Graphics::Get()->vertex_buffers.Freeze(*buffer));
}

struct ModeRow {
  const char* name;
  script::BuiltinRoutine release;
};

// The fifteen names the mode switches, with their release forms.
constexpr ModeRow kReleaseRows[] = {
    {"vertex_position", ReleaseFloat2}, {"vertex_position_3d", ReleaseFloat3},
    {"vertex_colour", ReleaseColour},   {"vertex_color", ReleaseColour},
    {"vertex_argb", ReleaseArgb},       {"vertex_texcoord", ReleaseFloat2},
    {"vertex_normal", ReleaseFloat3},   {"vertex_float1", ReleaseFloat1},
    {"vertex_float2", ReleaseFloat2},   {"vertex_float3", ReleaseFloat3},
    {"vertex_float4", ReleaseFloat4},   {"vertex_ubyte4", ReleaseUbyte4},
    {"vertex_submit", ReleaseSubmit},   {"vertex_submit_ext", ReleaseSubmitExt},
    {"vertex_freeze", ReleaseFreeze},
};
static_assert(std::size(kReleaseRows) == 15, "the mode switches fifteen built-ins");

}  // namespace

void SetVertexBuiltinCheckingMode(bool p_checking) {
  for (const ModeRow& row : kReleaseRows)
    script::ReplaceBuiltinFunction(row.name, p_checking ? CheckingVertexBuiltin(row.name) : row.release);
}

}  // namespace graphics
