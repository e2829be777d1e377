// The shader built-ins: switching, uniform setters, texture stages and texel sizes.
//
// Every uniform setter flushes the batch and applies a pending shader change first, so that the
// values land in the shader that draws next.
#include <cmath>
#include <cstring>
#include <vector>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Builtin_Args.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script.h"

namespace graphics {

namespace {

using script::RValue;

// The tag shader references carry: it is passed when an argument is read as a reference, and
// ShaderCurrent builds its result with it.
constexpr uint32_t kShaderTag = 0x1000008;

// Gives the routines below the one signature that kShaderRows stores. The casts to void in their
// bodies only silence warnings about parameters a routine does not use.
#define SHADER_BUILTIN(name) \
  void name(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_argc, RValue* p_args)

// Null while there is no Graphics object, so callers test the result before using it.
ShaderTable* Shaders() {
  Graphics* graphics = Graphics::Get();
  return graphics != nullptr ? &graphics->shaders : nullptr;
}

// The shader argument, range-checked against the table (reported when outside it).
int32_t ShaderArgument(const RValue* p_args, int p_index) {
  // Without a table the count is 0, which puts every index out of range.
  ShaderTable* shaders = Shaders();
  return script::ArgumentToRefIndexInRange(p_args, p_index, kShaderTag,
                                           shaders != nullptr ? shaders->Count() : 0, nullptr, false, false);
}

// Unlike the lookups below, this does not check the index against the table's count; Set receives
// it as read.
SHADER_BUILTIN(ShaderSetBuiltin) {
  static_cast<void>(r_result), static_cast<void>(p_argc);
  const int32_t index = int32_t(script::ArgumentToRef(p_args, 0, kShaderTag, true));
  if (ShaderTable* shaders = Shaders()) shaders->Set(index);
}

SHADER_BUILTIN(ShaderGetName) {
  static_cast<void>(p_argc);
  const int32_t index = ShaderArgument(p_args, 0);
  ShaderTable* shaders = Shaders();
  script::RValueSetStringCopy(&r_result, shaders != nullptr ? shaders->GetName(index) : "<undefined>");
}

SHADER_BUILTIN(ShaderResetBuiltin) {
  static_cast<void>(r_result), static_cast<void>(p_argc), static_cast<void>(p_args);
  if (ShaderTable* shaders = Shaders()) shaders->Reset();
}

// Answers with the pending shader, so a script sees its own shader_set at once, even before the
// change is applied for drawing. The result is the number -1 when none is set, and otherwise a
// reference.
SHADER_BUILTIN(ShaderCurrent) {
  static_cast<void>(p_argc), static_cast<void>(p_args);
  ShaderTable* shaders = Shaders();
  const ShaderRecord* pending = shaders != nullptr ? shaders->Pending() : nullptr;
  if (pending == nullptr)
    script::RValueSetReal(&r_result, -1);
  else
    script::RValueInitRef(&r_result, kShaderTag, pending->index);
}

// The result is the handle that the uniform setters take as their first argument. This is a
// lookup, so it neither flushes the batch nor applies a pending shader; -1 is the answer without a
// table.
SHADER_BUILTIN(ShaderGetUniform) {
  static_cast<void>(p_argc);
  const int32_t index = ShaderArgument(p_args, 0);
  const std::string name = script::ArgumentToString(p_args, 1);
  ShaderTable* shaders = Shaders();
  script::RValueSetReal(&r_result,
                        shaders != nullptr ? shaders->GetUniformIndex(shaders->Get(index), name) : -1);
}

SHADER_BUILTIN(ShaderGetSamplerIndex) {
  static_cast<void>(p_argc);
  const int32_t index = ShaderArgument(p_args, 0);
  const std::string name = script::ArgumentToString(p_args, 1);
  ShaderTable* shaders = Shaders();
  script::RValueSetReal(&r_result,
                        shaders != nullptr ? shaders->GetSamplerIndex(shaders->Get(index), name) : -1);
}

// Gives 1 when the shader exists and its error text is empty. A missing table or record gives 0,
// the same as a failed compile.
SHADER_BUILTIN(ShaderIsCompiled) {
  static_cast<void>(p_argc);
  const int32_t index = ShaderArgument(p_args, 0);
  ShaderTable* shaders = Shaders();
  const ShaderRecord* shader = shaders != nullptr ? shaders->Get(index) : nullptr;
  script::RValueSetReal(&r_result, shader != nullptr && shader->error.empty() ? 1 : 0);
}

SHADER_BUILTIN(ShadersAreSupported) {
  static_cast<void>(p_argc), static_cast<void>(p_args);
  script::RValueSetReal(&r_result, 1);
}

// shader_set_uniform_f and _i: a handle and 0 to 4 values.
template <bool kFloat>
void SetUniformValues(RValue* p_args, int p_argc) {
  ShaderTable* shaders = Shaders();
  if (shaders == nullptr || p_argc < 1) return;
  shaders->PrepareUniformWrite();
  const int32_t handle = script::ArgumentToInt32(p_args, 0);
  // The handle takes one argument and values past the fourth are dropped: a handle with five
  // values has p_argc 6 and sends 4. A handle alone sends 0.
  const int count = std::min(p_argc - 1, 4);
  if constexpr (kFloat) {
    // Always four long and zeroed, so the elements past count hold 0 and not leftover stack
    // contents.
    float values[4] = {};
    for (int i = 0; i < count; ++i) values[i] = float(script::ArgumentToReal(p_args, i + 1));
    shaders->SetUniformF(handle, count, values);
  } else {
    int32_t values[4] = {};
    for (int i = 0; i < count; ++i) values[i] = script::ArgumentToInt32(p_args, i + 1);
    shaders->SetUniformI(handle, count, values);
  }
}

SHADER_BUILTIN(ShaderSetUniformF) {
  static_cast<void>(r_result);
  SetUniformValues<true>(p_args, p_argc);
}
SHADER_BUILTIN(ShaderSetUniformI) {
  static_cast<void>(r_result);
  SetUniformValues<false>(p_args, p_argc);
}

// The array argument's elements converted, with four zeros behind them; false after a report
// when the argument is not an array or is empty.
template <class T>
bool ArrayValues(RValue* p_args, int p_index, int32_t p_least, std::vector<T>* out_values) {
  RValue& array = p_args[p_index];
  // The kind is tested first, because the length below has a meaning only for an array.
  if (!script::IsKind(array, script::ValueKind::Array)) {
    script::ReportRuntimeError("Illegal argument type");
    return false;
  }
  const int32_t length = script::ArrayLength(array);
  // The least length is the caller's choice: 1 for plain values, 16 for matrices, where anything
  // shorter holds no whole matrix.
  if (length < p_least) {
    script::ReportRuntimeError("Illegal array count");
    return false;
  }
  // Three elements make a vector of 7, so callers get the real count back as size() - 4. Passing
  // size() itself would send the padding as values.
  out_values->assign(size_t(length) + 4, T{});
  for (int32_t i = 0; i < length; ++i) {
    const RValue* element = script::ArrayElementAt(&array, i);
    // An element that cannot be reached keeps the zero from assign, so later elements do not shift
    // forward.
    if (element == nullptr) continue;
    if constexpr (std::is_same_v<T, float>)
      (*out_values)[size_t(i)] = float(script::RValueToReal(*element));
    else
      (*out_values)[size_t(i)] = script::RValueToInt32(*element);
  }
  return true;
}

SHADER_BUILTIN(ShaderSetUniformFArray) {
  static_cast<void>(r_result), static_cast<void>(p_argc);
  ShaderTable* shaders = Shaders();
  if (shaders == nullptr) return;
  // Runs before the array is checked, so the batch is flushed and a pending shader applied even
  // when the argument is then rejected.
  shaders->PrepareUniformWrite();
  std::vector<float> values;
  if (!ArrayValues(p_args, 1, 1, &values)) return;
  shaders->SetUniformFArray(script::ArgumentToInt32(p_args, 0), int(values.size() - 4), values.data());
}

// shader_set_uniform_f_buffer(handle, buffer, offset, count): count floats read from the
// buffer at offset, its position left where it was.
SHADER_BUILTIN(ShaderSetUniformFBuffer) {
  static_cast<void>(r_result), static_cast<void>(p_argc);
  ShaderTable* shaders = Shaders();
  if (shaders == nullptr) return;
  shaders->PrepareUniformWrite();
  const int32_t index = script::ArgumentToRefIndexChecked(p_args, 1, data::kTagBuffer, nullptr, false, false);
  const data::IBuffer* buffer = data::FindBufferByIndex(index);
  // The buffer is looked up and tested before offset and count, since the range check needs its
  // size. Each failed check reports and returns with no uniform written.
  if (buffer == nullptr) return script::ReportRuntimeError("Illegal Buffer Index %d", index);
  const int32_t offset = script::ArgumentToInt32(p_args, 2);
  const int32_t count = script::ArgumentToInt32(p_args, 3);
  if (offset < 0) return script::ReportRuntimeError("Illegal Buffer Offset %d", offset);
  constexpr int64_t kFloatBytes = sizeof(float);
  // The sum is done in 64 bits: a count of 1073741824 times 4 is 2^32, which would wrap to 0 in 32
  // bits and pass the test. With offset 8 and count 2 the buffer must hold at least 16 bytes.
  if (count <= 0 || int64_t(offset) + int64_t(count) * kFloatBytes > int64_t(buffer->Size()))
    return script::ReportRuntimeError("Illegal Buffer Count %d. Trying to read outside of the buffer.",
                                      count);
  std::vector<float> values(size_t(count) + 4, 0.0f);
  // Copied bytewise, so the offset need not be a multiple of 4. The extra four zeros match the
  // padding ArrayValues leaves behind its values.
  std::memcpy(values.data(), buffer->Data() + offset, size_t(count) * sizeof(float));
  shaders->SetUniformFArray(script::ArgumentToInt32(p_args, 0), count, values.data());
}

// The integer twin of ShaderSetUniformFArray; elements are converted to int32 on the way, and the
// handle is read after the array has been accepted.
SHADER_BUILTIN(ShaderSetUniformIArray) {
  static_cast<void>(r_result), static_cast<void>(p_argc);
  ShaderTable* shaders = Shaders();
  if (shaders == nullptr) return;
  shaders->PrepareUniformWrite();
  std::vector<int32_t> values;
  if (!ArrayValues(p_args, 1, 1, &values)) return;
  shaders->SetUniformIArray(script::ArgumentToInt32(p_args, 0), int(values.size() - 4), values.data());
}

// The script passes just a handle; the value sent is the current world matrix from the matrix
// table.
SHADER_BUILTIN(ShaderSetUniformMatrix) {
  static_cast<void>(r_result), static_cast<void>(p_argc);
  Graphics* graphics = Graphics::Get();
  if (graphics == nullptr) return;
  graphics->shaders.PrepareUniformWrite();
  const Matrix44& world = graphics->targets.Matrices().matrix[kMatrixWorld];
  graphics->shaders.SetUniformMatrix(script::ArgumentToInt32(p_args, 0), 1, world.m.data());
}

SHADER_BUILTIN(ShaderSetUniformMatrixArray) {
  static_cast<void>(r_result), static_cast<void>(p_argc);
  ShaderTable* shaders = Shaders();
  if (shaders == nullptr) return;
  shaders->PrepareUniformWrite();
  std::vector<float> values;
  if (!ArrayValues(p_args, 1, 16, &values)) return;
  // Integer division drops an incomplete matrix at the end: 40 elements send 2 matrices and the
  // last 8 are ignored.
  shaders->SetUniformMatrix(script::ArgumentToInt32(p_args, 0), int((values.size() - 4) / 16), values.data());
}

// A texture argument: the page of an entry pointer, else the page index.
int32_t TexturePageArgument(const RValue* p_args, int p_index, bool* out_entry) {
  // out_entry tells the caller which form it got. It stays false for a plain number, which is
  // taken as the page index itself.
  TexturePointer pointer;
  *out_entry = false;
  if (!TexturePointerArgument(p_args[p_index], &pointer))
    return int32_t(script::ArgumentToInt64OrPointer(p_args, p_index));
  *out_entry = pointer.is_entry;
  return pointer.page;
}

SHADER_BUILTIN(TextureSetStage) {
  static_cast<void>(r_result), static_cast<void>(p_argc);
  // References are refused before any conversion, so a stage is not changed by an argument of the
  // wrong type.
  if (script::IsKind(p_args[1], script::ValueKind::Ref)) {
    script::ReportRuntimeError(
        "texture_set_stage argument 2 incorrect type (ref) expecting a Number or Pointer");
    return;
  }
  Graphics* graphics = Graphics::Get();
  if (graphics == nullptr) return;
  const int32_t stage = script::ArgumentToInt32(p_args, 0);
  bool entry = false;
  const int32_t page_index = TexturePageArgument(p_args, 1, &entry);
  // Vertices already queued must be drawn with the texture they were queued under, so the flush
  // comes before the stage changes.
  graphics->FlushBatch();
  // Bound on the device as well as recorded for the state stack: a shader's second sampler reads
  // only what the device has bound at its stage.
  TexturePage* page = page_index >= 0 ? graphics->texture_pages.Get(page_index) : nullptr;
  // When no texture is found, the two argument forms differ: a plain index such as -1 empties the
  // stage, while an entry pointer leaves the stage's current texture in place.
  if (page != nullptr && page->texture != nullptr)
    graphics->textures.SetTextureStage(stage, page->texture);
  else if (!entry)
    graphics->textures.SetTextureStage(stage, nullptr);
}

template <bool kWidth>
void TexelSize(RValue& r_result, const RValue* p_args) {
  Graphics* graphics = Graphics::Get();
  bool entry = false;
  const int32_t page_index = TexturePageArgument(p_args, 0, &entry);
  TexturePage* page =
      graphics != nullptr && page_index >= 0 ? graphics->texture_pages.Find(page_index) : nullptr;
  // 1.0 is the answer when there is no renderer, the index is negative, or the page is unknown or
  // not ready, so a script that divides by the result does not divide by zero in those cases.
  double size = 1.0;
  if (page != nullptr && page->Ready()) size = kWidth ? page->texel_width : page->texel_height;
  script::RValueSetReal(&r_result, size);
}

SHADER_BUILTIN(TextureGetTexelWidth) {
  static_cast<void>(p_argc);
  TexelSize<true>(r_result, p_args);
}
SHADER_BUILTIN(TextureGetTexelHeight) {
  static_cast<void>(p_argc);
  TexelSize<false>(r_result, p_args);
}

#undef SHADER_BUILTIN

struct ShaderRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

// The count is -1 for the two routines that read p_argc themselves. The others read arguments by
// fixed position, so their count has to match what the body reads: ShaderSetUniformFBuffer uses
// positions 0 to 3 and is listed with 4.
constexpr ShaderRow kShaderRows[] = {
    {"shader_set", 1, ShaderSetBuiltin},
    {"shader_get_name", 1, ShaderGetName},
    {"shader_reset", 1, ShaderResetBuiltin},
    {"shader_current", 0, ShaderCurrent},
    {"shader_get_uniform", 2, ShaderGetUniform},
    {"shader_get_sampler_index", 2, ShaderGetSamplerIndex},
    {"shader_set_uniform_i", -1, ShaderSetUniformI},
    {"shader_set_uniform_i_array", 2, ShaderSetUniformIArray},
    {"shader_set_uniform_f", -1, ShaderSetUniformF},
    {"shader_set_uniform_f_array", 2, ShaderSetUniformFArray},
    {"shader_set_uniform_f_buffer", 4, ShaderSetUniformFBuffer},
    {"shader_set_uniform_matrix", 1, ShaderSetUniformMatrix},
    {"shader_set_uniform_matrix_array", 2, ShaderSetUniformMatrixArray},
    {"shader_is_compiled", 1, ShaderIsCompiled},
    {"shaders_are_supported", 0, ShadersAreSupported},
    {"texture_set_stage", 2, TextureSetStage},
    {"texture_get_texel_width", 1, TextureGetTexelWidth},
    {"texture_get_texel_height", 1, TextureGetTexelHeight},
};

}  // namespace

void RegisterShaderBuiltins() {
  // Two lookups for the shader asset kind: index to name, null when the shader does not exist, and
  // name to index, -1 without a renderer. Both fetch Graphics when they are called, so
  // registration does not need a renderer to exist yet.
  script::RegisterAssetKind(
      script::AssetKind::Shader,
      [](int32_t p_index) -> const char* {
        const Graphics* graphics = Graphics::Get();
        return graphics && graphics->shaders.Exists(p_index) ? graphics->shaders.GetName(p_index) : nullptr;
      },
      [](const char* p_name) {
        const Graphics* graphics = Graphics::Get();
        return graphics ? graphics->shaders.Find(p_name) : -1;
      });
  for (const ShaderRow& row : kShaderRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace graphics
