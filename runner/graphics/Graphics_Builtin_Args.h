#pragma once
// What the graphics built-in files share: the built-in signature, results, the surface argument
// and the registration rows. Each file of built-ins ends with its table and one register
// function, which the graphics group's registration calls.
//
// Threads: main thread only.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "runner/script/Script.h"

namespace graphics {

class Graphics;
struct TPageEntry;

#define GRAPHICS_BUILTIN(name)                                                                     \
  void name(script::RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other, \
            int p_argc, script::RValue* p_args)

inline constexpr uint32_t kTagVertexBuffer = 0x8000002;
inline constexpr uint32_t kTagVertexFormat = 0x8000003;
inline constexpr uint32_t kTagSurface = 0x8000004;

struct BuiltinRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

inline void RegisterRows(std::span<const BuiltinRow> p_rows) {
  for (const BuiltinRow& row : p_rows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

inline void SetReal(script::RValue& r_result, double p_value) {
  script::RValueFree(&r_result);
  script::RValueInitReal(&r_result, p_value);
}

// The result as a new array of the values (as reals).
void SetRealArray(script::RValue& r_result, std::initializer_list<double> p_values);
void SetRealArray(script::RValue& r_result, std::span<const float> p_values);
void SetRealArray(script::RValue& r_result, const std::vector<double>& p_values);

// A pointer-valued texture argument: a texture-page entry, unless it holds a page index (-1, or 0
// up to the page count, as font_get_texture gives a font without a glyph sheet), which is never
// read as an address.
struct TexturePointer {
  int32_t page = -1;            // the entry's page, or the page index held
  TPageEntry* entry = nullptr;  // the entry; null for a page index
  bool is_entry = false;
};
// False for a value that is no pointer.
[[nodiscard]] bool TexturePointerArgument(const script::RValue& p_value, TexturePointer* out_texture);

// The surface id of a surface reference or number; -1 (reported unless p_quiet) for other kinds.
[[nodiscard]] int32_t SurfaceArgument(const script::RValue* p_args, int32_t p_index, bool p_quiet = false);
// True for an argument that is present and not undefined.
[[nodiscard]] inline bool Given(const script::RValue* p_args, int p_argc, int p_index) {
  return p_index < p_argc && !script::IsUndefined(p_args[p_index]);
}
// The BGR colour of an argument (its low 32 bits).
[[nodiscard]] inline uint32_t ColourArg(const script::RValue* p_args, int32_t p_index) {
  return uint32_t(script::ArgumentToInt32(p_args, p_index));
}

// A vertex format (reference or id) and a vertex buffer (reference or index) argument; the
// result as a vertex-buffer reference.
[[nodiscard]] uint32_t VertexFormatArgument(const script::RValue* p_args, int p_index);
[[nodiscard]] int32_t VertexBufferArgument(const script::RValue* p_args, int p_index);
void SetVertexBufferResult(script::RValue& r_result, int32_t p_index);

// The checking form of a vertex built-in the release mode replaces.
[[nodiscard]] script::BuiltinRoutine CheckingVertexBuiltin(const char* p_name);

// The registration of each built-in file.
void RegisterSurfaceBuiltins();
void RegisterDrawBuiltins(void (*p_register_sprite_drawing)());
void RegisterMatrixBuiltins();
void RegisterGpuStateBuiltins();
void RegisterLightBuiltins();
void RegisterWindowBuiltins();
void RegisterVertexBuiltins();
void RegisterVertexFillBuiltins();

}  // namespace graphics
