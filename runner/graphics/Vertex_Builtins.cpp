// The vertex format built-ins (vertex_format_*) and the vertex-buffer built-ins (vertex_*).
//
// Formats are handed to scripts as references of type "vertex_format", buffers as references
// of type "vertex_buffer"; both are also accepted as plain numbers. One format at a time is under
// construction.
#include <algorithm>
#include <cstring>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Builtin_Args.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/graphics/Vertex_Buffer.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script_Host.h"

namespace graphics {

namespace {

using script::RValue;

// Dereferences the global without a test, so the built-ins that use it need the Graphics object to
// exist. FindVertexBuffer does its own null test instead.
Graphics& VertexG() {
  return *Graphics::Get();
}
VertexBufferTable& Buffers() {
  return Graphics::Get()->vertex_buffers;
}

// ---- Formats ----------------------------------------------------------------------------------

VertexFormatBuilder& Builder() {
  return Graphics::Get()->format_builder;
}

}  // namespace

// Gives an id without checking that it names a format; callers learn that from Find.
uint32_t VertexFormatArgument(const RValue* p_args, int p_index) {
  if (script::IsKind(p_args[p_index], script::ValueKind::Ref))
    return uint32_t(script::ArgumentToRef(p_args, p_index, kTagVertexFormat, false));
  return script::ArgumentToUInt32(p_args, p_index);
}

// May return a negative or stale index. VertexBufferTable::Find answers null for one outside the
// table or with an empty slot, so callers test that result.
int32_t VertexBufferArgument(const RValue* p_args, int p_index) {
  return int32_t(script::ArgumentToRef(p_args, p_index, kTagVertexBuffer, false));
}

void SetVertexBufferResult(RValue& r_result, int32_t p_index) {
  // The result may already hold a value, as when CreateBuffer sets it twice, so the old one is
  // released before being overwritten.
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, kTagVertexBuffer, p_index);
}

namespace {

GRAPHICS_BUILTIN(FormatBegin) {
  // Stays the result on success too; the format is handed over by vertex_format_end.
  SetReal(r_result, -1);
  if (p_argc != 0) return script::ReportRuntimeError("vertex_format_begin(): Illegal argument count");
  VertexFormatBuilder& builder = Builder();
  if (builder.format)
    return script::ReportRuntimeError(
        "vertex_format_begin(): Can't start a new format, still creating another one.");
  builder.format.emplace();
  // The first element gets bit 1, and each later one the next bit up. VertexBufferTable::Write
  // uses these bits to track which elements of a vertex are filled.
  builder.next_bit = 1;
}

GRAPHICS_BUILTIN(FormatEnd) {
  VertexFormatBuilder& builder = Builder();
  if (!builder.format)
    return script::ReportRuntimeError("vertex_format_end(): Can't end format, you haven't started one yet.");
  // Finish runs before the format is moved into the table, while the builder still owns it.
  builder.format->Finish();
  const uint32_t id = VertexG().vertex_formats.Add(std::move(*builder.format));
  // Moving the contents out leaves the optional engaged, so without this reset the next
  // vertex_format_begin would be refused as still creating a format.
  builder.format.reset();
  builder.next_bit = 0;
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, kTagVertexFormat, int32_t(id));
}

GRAPHICS_BUILTIN(FormatDelete) {
  // Batched vertices name their format by id, so they are drawn while the id still leads to it.
  VertexG().FlushBatch();
  VertexG().vertex_formats.Remove(VertexFormatArgument(p_args, 0));
}

void AddNamedElement(const char* p_name, uint32_t p_type, uint32_t p_usage) {
  VertexFormatBuilder& builder = Builder();
  if (!builder.format) return script::ReportRuntimeError("%s(): haven't started a new format.", p_name);
  // The 1st element has bit 1, the 3rd bit 4 and the 32nd 0x80000000. The next shift pushes the
  // bit out and leaves 0, so a 33rd element is refused here.
  if (builder.next_bit == 0) return script::ReportRuntimeError("%s(): Too many elements", p_name);
  builder.format->AddElement(p_type, p_usage, builder.next_bit);
  builder.next_bit <<= 1;
}

// The type given here must equal the one the matching writer passes: 2 is also the Count in
// WriteFloats<2>, which vertex_position uses. A format with the 3D position therefore needs
// vertex_position_3d.
GRAPHICS_BUILTIN(AddPosition) {
  AddNamedElement("vertex_format_add_position", 2, kUsagePosition);
}
GRAPHICS_BUILTIN(AddPosition3d) {
  AddNamedElement("vertex_format_add_position_3d", 3, kUsagePosition);
}
// Type 5 is what vertex_colour and vertex_argb write, both as one 32-bit value.
GRAPHICS_BUILTIN(AddColour) {
  AddNamedElement("vertex_format_add_colour", 5, kUsageColour);
}
GRAPHICS_BUILTIN(AddNormal) {
  AddNamedElement("vertex_format_add_normal", 3, kUsageNormal);
}
GRAPHICS_BUILTIN(AddTexcoord) {
  AddNamedElement("vertex_format_add_textcoord", 2, kUsageTexCoord);
}

// Without a format under construction, or beyond 32 elements, nothing is added.
GRAPHICS_BUILTIN(AddCustom) {
  const int32_t type = script::ArgumentToInt32(p_args, 0);
  int32_t usage = script::ArgumentToInt32(p_args, 1);
  // The range covers the types the writers store: 1 to 4 for that many floats, 5 for a colour and
  // 6 for four bytes.
  if (type < 1 || type > 6) return script::ReportRuntimeError("vertex_format_add_custom(): illegal types");
  // Usage 0 must stay out of formats, because in a write it means that any usage matches.
  if (usage < 1 || usage > 14) return script::ReportRuntimeError("vertex_format_add_custom(): illegal usage");
  // Both numbers become the texture coordinate usage, so vertex_texcoord can fill such an element
  // when its type is 2.
  if (usage == 5 || usage == 6) usage = kUsageTexCoord;
  AddNamedElement("vertex_format_add_custom", uint32_t(type), uint32_t(usage));
}

GRAPHICS_BUILTIN(FormatGetInfo) {
  const VertexFormat* format = VertexG().vertex_formats.Find(VertexFormatArgument(p_args, 0));
  // An unknown format gives undefined and raises no error, so a script can use this call to test
  // an id.
  if (format == nullptr) return script::RValueSetUndefined(&r_result);
  script::RValueFree(&r_result);
  script::RValueInitNewStruct(&r_result);
  script::VVObjectBase* info = r_result.pObj;
  info->SetMemberReal("stride", format->ByteSize());
  info->SetMemberReal("num_elements", double(format->Elements().size()));
  RValue elements;
  script::RValueInitNewArray(&elements, 0);
  int32_t i = 0;
  // Entries keep the order in which the elements were added, so the array index is the element's
  // place in the vertex.
  for (const VertexElement& element : format->Elements()) {
    RValue entry;
    script::RValueInitNewStruct(&entry);
    entry.pObj->SetMemberReal("usage", element.usage);
    entry.pObj->SetMemberReal("type", element.type);
    entry.pObj->SetMemberReal("size", VertexElementSize(element.type));
    entry.pObj->SetMemberReal("offset", element.offset);
    script::ArraySetElement(&elements, &entry, nullptr, i++);
    script::RValueFree(&entry);
  }
  // Attached once all entries are in, and before the local value is freed, since after that there
  // would be nothing left to attach.
  info->SetMemberRValue("elements", &elements);
  script::RValueFree(&elements);
}

// ---- Buffers ----------------------------------------------------------------------------------

// The buffer of argument 0 when it exists and is not frozen.
VertexBuffer* OpenBuffer(const RValue* p_args) {
  VertexBuffer* buffer = Buffers().Find(VertexBufferArgument(p_args, 0));
  // Frozen and missing buffers both come back as null, so callers report the same error for the
  // two.
  return buffer != nullptr && !buffer->frozen ? buffer : nullptr;
}

GRAPHICS_BUILTIN(CreateBuffer) {
  // Set first so that a refused call still returns a buffer reference, one whose index -1 Find
  // rejects.
  SetVertexBufferResult(r_result, -1);
  if (p_argc != 0) return script::ReportRuntimeError("vertex_create_buffer: Illegal argument count");
  SetVertexBufferResult(r_result, Buffers().Create(kVertexBufferDefaultSize));
}

// Small requests are raised to the minimum: 100 gives 256 bytes, while 5000 stays 5000. The size
// is just a starting point, as Write grows the block when needed.
GRAPHICS_BUILTIN(CreateBufferExt) {
  SetVertexBufferResult(
      r_result, Buffers().Create(std::max(script::ArgumentToUInt32(p_args, 0), kVertexBufferMinimumSize)));
}

GRAPHICS_BUILTIN(DeleteBuffer) {
  // Remains -1 after a successful delete as well, so the result does not tell success from
  // failure; the reported error does.
  SetReal(r_result, -1);
  if (p_argc != 1) return script::ReportRuntimeError("vertex_delete_buffer: Illegal argument count");
  if (!Buffers().Delete(VertexBufferArgument(p_args, 0)))
    script::ReportRuntimeError("vertex_delete_buffer: Invalid vertex buffer specified");
}

GRAPHICS_BUILTIN(Begin) {
  const uint32_t format = VertexFormatArgument(p_args, 1);
  VertexBuffer* buffer = OpenBuffer(p_args);
  if (buffer == nullptr) return script::ReportRuntimeError("Illegal vertex buffer specified");
  // Both arguments are checked before the table's Begin runs, so a refused call keeps the vertices
  // the buffer had.
  if (VertexG().vertex_formats.Find(format) == nullptr)
    return script::ReportRuntimeError("Illegal vertex format specified");
  // An open builder is no obstacle: a second vertex_begin starts over and drops what was written,
  // including a half-filled vertex.
  Buffers().Begin(*buffer, format);
}

GRAPHICS_BUILTIN(End) {
  VertexBuffer* buffer = OpenBuffer(p_args);
  if (buffer == nullptr) return script::ReportRuntimeError("Illegal vertex buffer specified.");
  // On failure the builder stays open, and the script can write the remaining elements and call
  // vertex_end again.
  if (!Buffers().End(*buffer)) script::ReportRuntimeError("Must finish writing vertex before end.");
}

// The writers' shared part: count, buffer and open builder checked, then the element stored.
void WriteElement(RValue& r_result, const RValue* p_args, int p_argc, int p_expected,
                  const VertexElementWrite& p_write) {
  SetReal(r_result, 0);
  if (p_argc != p_expected) return script::ReportRuntimeError("VERTEX BUILDER: Illegal argument count");
  VertexBuffer* buffer = OpenBuffer(p_args);
  if (buffer == nullptr)
    return script::ReportRuntimeError("VERTEX BUILDER: Illegal vertex buffer specified.");
  // A closed builder holds format -1, which Write would look up as if it were an id, so it is
  // caught here with a clearer message.
  if (!buffer->BuilderOpen())
    return script::ReportRuntimeError("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
  switch (Buffers().Write(*buffer, p_write)) {
    case WriteResult::Written:
      return;
    case WriteResult::NoFormat:
      return script::ReportRuntimeError("VERTEX BUILDER: vertex format invalid\n\n");
    case WriteResult::AlreadyWritten:
      return script::ReportRuntimeError(
          "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    case WriteResult::NotInFormat:
      return script::ReportRuntimeError("VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
  }
}

// Floats from arguments 1..p_count.
template <int Count>
void WriteFloats(RValue& r_result, const RValue* p_args, int p_argc, const char* p_writer, uint32_t p_usage) {
  // Count serves three purposes: the number of floats, the element type to match and, plus one for
  // the buffer, the argument count expected. vertex_float3 thus takes 4 arguments and writes 12
  // bytes to a type 3 element.
  float values[Count];
  for (int i = 0; i < Count; ++i) values[i] = script::ArgumentToFloat(p_args, i + 1);
  WriteElement(r_result, p_args, p_argc, Count + 1,
               {p_writer, p_usage, uint32_t(Count), values, uint32_t(sizeof(values))});
}

GRAPHICS_BUILTIN(Position) {
  WriteFloats<2>(r_result, p_args, p_argc, "vertex_position", kUsagePosition);
}
GRAPHICS_BUILTIN(Position3d) {
  WriteFloats<3>(r_result, p_args, p_argc, "vertex_position_3d", kUsagePosition);
}
GRAPHICS_BUILTIN(Normal) {
  WriteFloats<3>(r_result, p_args, p_argc, "vertex_normal", kUsageNormal);
}
GRAPHICS_BUILTIN(Texcoord) {
  WriteFloats<2>(r_result, p_args, p_argc, "vertex_texcoord", kUsageTexCoord);
}
// Usage 0 matches by type alone, so these four writers fill the first unwritten element with that
// many floats, whatever its usage. Write also skips its out-of-order warning for them.
GRAPHICS_BUILTIN(Float1) {
  WriteFloats<1>(r_result, p_args, p_argc, "vertex_float1", 0);
}
GRAPHICS_BUILTIN(Float2) {
  WriteFloats<2>(r_result, p_args, p_argc, "vertex_float2", 0);
}
GRAPHICS_BUILTIN(Float3) {
  WriteFloats<3>(r_result, p_args, p_argc, "vertex_float3", 0);
}
GRAPHICS_BUILTIN(Float4) {
  WriteFloats<4>(r_result, p_args, p_argc, "vertex_float4", 0);
}

GRAPHICS_BUILTIN(Colour) {
  // The alpha argument replaces the top byte of the colour: an alpha byte of 0x80 turns 0x000010FF
  // into 0x800010FF. The shift binds tighter than the OR, so it applies to the alpha alone.
  const uint32_t colour = (ColourArg(p_args, 1) & 0xFFFFFF) | AlphaToByte(script::ArgumentToFloat(p_args, 2))
                                                                  << 24;
  WriteElement(r_result, p_args, p_argc, 3, {"vertex_colour", kUsageColour, 5, &colour, 4});
}
GRAPHICS_BUILTIN(Argb) {
  // Stored as it comes, top byte included, where vertex_colour takes that byte from its own alpha
  // argument.
  const uint32_t value = script::ArgumentToUInt32(p_args, 1);
  WriteElement(r_result, p_args, p_argc, 2, {"vertex_argb", kUsageColour, 5, &value, 4});
}
GRAPHICS_BUILTIN(Ubyte4) {
  uint8_t bytes[4];
  // Keeps the low 8 bits, so values outside 0 to 255 wrap and are not clamped: 300 is stored as
  // 44.
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(script::ArgumentToUInt32(p_args, i + 1) & 0xFF);
  WriteElement(r_result, p_args, p_argc, 5, {"vertex_ubyte4", 0, 6, bytes, 4});
}

// vertex_submit and vertex_submit_ext: p_first and p_count given only by the ext.
void SubmitChecked(RValue& r_result, const RValue* p_args, int p_argc, const char* p_name, int p_expected,
                   int32_t p_first, int32_t p_count) {
  // No path changes this later, so a script gets -1 whether or not anything was drawn.
  SetReal(r_result, -1);
  if (p_argc != p_expected) return script::ReportRuntimeError("%s: Illegal argument count", p_name);
  const int32_t index = VertexBufferArgument(p_args, 0);
  const VertexBuffer* buffer = Buffers().Find(index);
  if (buffer == nullptr) return script::ReportRuntimeError("%s: Illegal vertex buffer specified.", p_name);
  // Set by the first vertex_end or fill and kept through later rebuilds. A buffer that is open
  // again therefore passes, and Submit cuts the count to what the block holds under the old
  // format.
  if (buffer->content_format == -1)
    return script::ReportRuntimeError("%s: Must finish with vertex_end() before submitting.", p_name);
  const int32_t type = script::ArgumentToInt32(p_args, 1);
  // A frozen buffer accepts one type fewer than an unfrozen one.
  if (type < 1 || type > (buffer->frozen ? 5 : 6))
    return script::ReportRuntimeError("%s: Primitive type error.", p_name);
  // Submit adds the offset to the block's start without testing its sign, so a negative one has to
  // stop here.
  if (p_first < 0)
    return script::ReportRuntimeError("vertex_submit_ext: offset cannot be a negative number!");
  TexturePointer pointer;
  const bool is_pointer = TexturePointerArgument(p_args[2], &pointer);
  const bool is_entry = is_pointer && pointer.is_entry;
  // A plain number is taken as the page itself, with -1 for no texture. Only a pointer can be an
  // entry, and Submit then skips the loading check for its page.
  const int32_t page = is_pointer ? pointer.page : int32_t(script::ArgumentToInt64(p_args, 2));
  switch (Buffers().Submit(index, type, page, is_entry, p_first, p_count)) {
    case SubmitResult::Drawn:
    // Raises no script error, because Submit has already written a message to the debug console.
    case SubmitResult::TooLarge:
      return;
    case SubmitResult::BadIndex:
      return script::ReportRuntimeError("Vertex Submit being passed an invalid buffer index");
    case SubmitResult::BadTexture:
      return script::ReportRuntimeError("vertex_submit: trying to use a texture that does not exist");
    case SubmitResult::BadFormat:
      return script::ReportRuntimeError("vertex_submit: vertex format invalid");
    case SubmitResult::NoFixedFunction:
      return script::ReportRuntimeError(
          "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
          "position and "
          "colour)");
  }
}

GRAPHICS_BUILTIN(Submit) {
  // First 0 and count -1 select every stored vertex.
  SubmitChecked(r_result, p_args, p_argc, "vertex_submit", 3, 0, -1);
}
GRAPHICS_BUILTIN(SubmitExt) {
  // Arguments 3 and 4 are read only when all five were passed. Otherwise harmless defaults go in,
  // and SubmitChecked reports the wrong count before it uses them.
  const int32_t first = p_argc == 5 ? script::ArgumentToInt32(p_args, 3) : 0;
  const int32_t count = p_argc == 5 ? script::ArgumentToInt32(p_args, 4) : -1;
  SubmitChecked(r_result, p_args, p_argc, "vertex_submit_ext", 5, first, count);
}

GRAPHICS_BUILTIN(Freeze) {
  SetReal(r_result, -1);
  if (p_argc != 1) return script::ReportRuntimeError("vertex_freeze: Illegal argument count");
  VertexBuffer* buffer = OpenBuffer(p_args);
  if (buffer == nullptr) return script::ReportRuntimeError("vertex_freeze: Illegal vertex buffer specified.");
  // While the builder is open, content_format may still be that of an earlier build and the last
  // vertex may be incomplete, so neither is fit to send to the device.
  if (buffer->BuilderOpen())
    return script::ReportRuntimeError("vertex_freeze: must end the vertex builder first");
  // A device failure shows up as -1 without a script error, and the buffer can still be written
  // and drawn. Freezing a second time is refused above, since OpenBuffer returns null for a frozen
  // buffer.
  SetReal(r_result, Buffers().Freeze(*buffer));
}

GRAPHICS_BUILTIN(GetNumber) {
  SetReal(r_result, 0);
  if (p_argc != 1) return script::ReportRuntimeError("vertex_get_number: Illegal argument count");
  const VertexBuffer* buffer = Buffers().Find(VertexBufferArgument(p_args, 0));
  if (buffer == nullptr)
    return script::ReportRuntimeError("vertex_get_number: specified vertex buffer doesn't exists");
  // Counts finished vertices, even while the builder is open: with position and colour in the
  // format, the count rises after the second write. Freezing keeps the number.
  SetReal(r_result, buffer->vertex_count);
}

GRAPHICS_BUILTIN(GetBufferSize) {
  SetReal(r_result, -1);
  const VertexBuffer* buffer = Buffers().Find(VertexBufferArgument(p_args, 0));
  if (buffer == nullptr) return script::ReportRuntimeError("Vertex Buffer index is out of range");
  // The size of the block and not the bytes in use, so a new default buffer reports 32768. It is a
  // separate field because the block itself is emptied by freezing.
  SetReal(r_result, buffer->capacity);
}

// Alternative spellings share one function, so an error from vertex_format_add_texcoord or
// vertex_format_add_color carries the name fixed in that function.
constexpr BuiltinRow kFormatRows[] = {
    {"vertex_format_begin", 0, FormatBegin},
    {"vertex_format_delete", 1, FormatDelete},
    {"vertex_format_end", 0, FormatEnd},
    {"vertex_format_add_position", 0, AddPosition},
    {"vertex_format_add_position_3d", 0, AddPosition3d},
    {"vertex_format_add_colour", 0, AddColour},
    {"vertex_format_add_color", 0, AddColour},
    {"vertex_format_add_normal", 0, AddNormal},
    {"vertex_format_add_textcoord", 0, AddTexcoord},
    {"vertex_format_add_texcoord", 0, AddTexcoord},
    {"vertex_format_add_custom", 2, AddCustom},
    {"vertex_format_get_info", 1, FormatGetInfo},
};

// Also searched by CheckingVertexBuiltin, so a row added here can be found by name there too.
constexpr BuiltinRow kBufferRows[] = {
    {"vertex_create_buffer", 0, CreateBuffer},
    {"vertex_create_buffer_ext", 1, CreateBufferExt},
    {"vertex_delete_buffer", 1, DeleteBuffer},
    {"vertex_begin", 2, Begin},
    {"vertex_end", 1, End},
    {"vertex_position", 3, Position},
    {"vertex_position_3d", 4, Position3d},
    {"vertex_colour", 3, Colour},
    {"vertex_color", 3, Colour},
    {"vertex_argb", 2, Argb},
    {"vertex_texcoord", 3, Texcoord},
    {"vertex_normal", 4, Normal},
    {"vertex_float1", 2, Float1},
    {"vertex_float2", 3, Float2},
    {"vertex_float3", 4, Float3},
    {"vertex_float4", 5, Float4},
    {"vertex_ubyte4", 5, Ubyte4},
    {"vertex_submit", 3, Submit},
    {"vertex_submit_ext", 5, SubmitExt},
    {"vertex_freeze", 1, Freeze},
    {"vertex_get_number", 1, GetNumber},
    {"vertex_get_buffer_size", 1, GetBufferSize},
};

}  // namespace

// Compares whole names, case included, against the buffer rows alone; a vertex_format_ name gives
// null just as an unknown one does.
script::BuiltinRoutine CheckingVertexBuiltin(const char* p_name) {
  for (const BuiltinRow& row : kBufferRows)
    if (std::strcmp(row.name, p_name) == 0) return row.function;
  return nullptr;
}

namespace {}  // namespace

// The buffer built-ins' view of a vertex buffer's stored vertices.
bool RendererForBuffers::FindVertexBuffer(int32_t p_index, data::VertexBufferView* out_view) {
  // Tested for null because this can answer false when there is no Graphics object. On false the
  // view is left unwritten.
  Graphics* graphics = Graphics::Get();
  const VertexBuffer* buffer = graphics != nullptr ? graphics->vertex_buffers.Find(p_index) : nullptr;
  if (buffer == nullptr) return false;
  const VertexFormat* format = graphics->vertex_formats.Find(uint32_t(buffer->content_format));
  // Null for a frozen buffer, whose block is empty. Otherwise the pointer leads into the buffer's
  // own block and holds until that block grows, is frozen or is deleted.
  out_view->data = buffer->data.empty() ? nullptr : buffer->data.data();
  out_view->vertex_size = format != nullptr ? int32_t(format->ByteSize()) : 0;
  // Needs vertex_size set just before. With no known format that is 0, and the plain vertex count
  // comes back uncut.
  out_view->vertex_count = buffer->StoredVertices(uint32_t(out_view->vertex_size));
  out_view->frozen = buffer->frozen;
  return true;
}

void RegisterVertexBuiltins() {
  RegisterRows(kFormatRows);
  RegisterRows(kBufferRows);
  RegisterVertexFillBuiltins();
  // A vertex buffer reference names something while its index lies inside the table's slots.
  script::SetHandleCheck(kTagVertexBuffer, [](uint32_t, int32_t p_index) {
    int32_t slots = 0;
    VertexBufferCounts(nullptr, nullptr, &slots);
    // After the first buffer is made the table has 32 slots, so 0 to 31 pass and 32 fails. Whether
    // a slot holds a buffer is left to Find.
    return p_index >= 0 && p_index < slots;
  });
}

}  // namespace graphics
