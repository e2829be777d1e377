// The matrix built-ins: building, combining and applying matrices, the renderer's view,
// projection and world matrices, and the script-side matrix stack.
//
// Scripts see a matrix as an array of 16 reals in the renderer's element order (rows, applied
// to row vectors). Results are made from the single-precision values, so they carry float
// precision.
#include <cmath>

#include "runner/graphics/Graphics_Builtin_Args.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"

namespace graphics {

namespace {

using script::RValue;

// Radians per degree, for the built-ins that take angles in degrees.
constexpr float kDegrees = 0.017453292f;
constexpr int32_t kTextureLogLevel = 4;  // the message log's level of texture lines

// The script-side stack, held by the graphics owner (entry 0 the identity in a new owner).
MatrixStack& Stack() {
  return GraphicsSystem::State().matrix_stack;
}

// The two failures are kept apart because most callers report a different message for each.
enum class MatrixRead {
  Ok,
  NotArray,
  WrongLength,
};

// The argument as a matrix: an array of exactly 16 elements, each converted to a float.
MatrixRead ReadMatrix(const RValue& p_value, Matrix44* out_matrix) {
  if (!script::IsKind(p_value, script::ValueKind::Array)) return MatrixRead::NotArray;
  if (script::ArrayLength(p_value) != 16) return MatrixRead::WrongLength;
  // The length test above keeps these direct element reads in range. out_matrix is written only
  // once both tests have passed.
  for (int i = 0; i < 16; ++i)
    out_matrix->m[size_t(i)] = float(script::RValueToReal(p_value.pArray->m_elements[i]));
  return MatrixRead::Ok;
}

void SetMatrixResult(RValue& r_result, const Matrix44& p_matrix) {
  SetRealArray(r_result, p_matrix.m);
}

float MatrixF(const RValue* p_args, int p_index) {
  return script::ArgumentToFloat(p_args, p_index);
}

GRAPHICS_BUILTIN(MatrixGet) {
  const int32_t kind = script::ArgumentToInt32(p_args, 0);
  // The range test serves all three kinds only while the projection constant lies between the view
  // and world ones.
  if (kind < kMatrixView || kind > kMatrixWorld) return script::ReportRuntimeError("Illegal matrix type");
  SetMatrixResult(r_result, Graphics::Get()->targets.GetMatrix(kind));
}

// Both arguments are checked before any renderer state changes, so a refused call leaves the
// matrices as they were. Setting the view or the projection also recomputes the view area from the
// pair.
GRAPHICS_BUILTIN(MatrixSet) {
  const int32_t kind = script::ArgumentToInt32(p_args, 0);
  if (kind < kMatrixView || kind > kMatrixWorld) return script::ReportRuntimeError("Illegal matrix type");
  Matrix44 matrix;
  const MatrixRead read = ReadMatrix(p_args[1], &matrix);
  if (read == MatrixRead::NotArray)
    return script::ReportRuntimeError("Illegal argument type, expecting matrix");
  if (read == MatrixRead::WrongLength) return script::ReportRuntimeError("Illegal matrix");
  Graphics& graphics = *Graphics::Get();
  RenderTargets& targets = graphics.targets;
  // A world matrix is just stored, because the view area is worked out from view and projection
  // alone.
  if (kind == kMatrixWorld) return targets.SetMatrix(kMatrixWorld, matrix);
  if (kind == kMatrixProjection) {
    // The other matrix of the pair is read back from the targets, so a script can replace one at a
    // time.
    const Matrix44 view = targets.GetMatrix(kMatrixView);
    targets.SetMatrix(kMatrixProjection, matrix);
    return graphics.SetViewFromMatrices(view, matrix, nullptr, nullptr);
  }
  // The view area is computed with the projection's second column negated, as cameras hand
  // their projections to the renderer.
  Matrix44 flip = Matrix44::Identity();
  flip.m[5] = -1.0f;
  // Multiplying by flip on the right negates elements 1, 5, 9 and 13. The product is a local copy,
  // and the stored projection keeps its sign.
  const Matrix44 projection = targets.GetMatrix(kMatrixProjection) * flip;
  targets.SetMatrix(kMatrixView, matrix);
  graphics.SetViewFromMatrices(matrix, projection, nullptr, nullptr);
}

GRAPHICS_BUILTIN(MatrixBuildIdentity) {
  SetMatrixResult(r_result, Matrix44::Identity());
}

// Arguments are position (0 to 2), angles in degrees (3 to 5) and scales (6 to 8). A point is
// turned about y, then x, then z, scaled, and last translated.
GRAPHICS_BUILTIN(MatrixBuild) {
  if (p_argc != 9) return script::ReportRuntimeError("Illegal argument count or type");
  // The angles are negated so that a turn about z agrees with BuildRotationZ.
  const float a = -MatrixF(p_args, 3) * kDegrees, b = -MatrixF(p_args, 4) * kDegrees,
              c = -MatrixF(p_args, 5) * kDegrees;
  const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
              cc = std::cos(c);
  const float xs = MatrixF(p_args, 6), ys = MatrixF(p_args, 7), zs = MatrixF(p_args, 8);
  Matrix44 m;
  // Each scale multiplies a column, so it acts along the fixed axes after the rotation. With a z
  // angle of 90 and scales (2, 1, 1), (0, 1, 0) turns to (1, 0, 0) and is then stretched to (2, 0,
  // 0), while (1, 0, 0) becomes (0, -1, 0) unstretched.
  m.m = {(cc * cb - sa * sc * sb) * xs,
         (sc * cb + sa * cc * sb) * ys,
         -sb * ca * zs,
         0,
         -sc * ca * xs,
         cc * ca * ys,
         sa * zs,
         0,
         (sa * sc * cb + cc * sb) * xs,
         (-sa * cc * cb + sc * sb) * ys,
         cb * ca * zs,
         0,
         MatrixF(p_args, 0),
         MatrixF(p_args, 1),
         MatrixF(p_args, 2),
         1};
  SetMatrixResult(r_result, m);
}

GRAPHICS_BUILTIN(MatrixBuildLookAt) {
  const float eye[3] = {MatrixF(p_args, 0), MatrixF(p_args, 1), MatrixF(p_args, 2)};
  const float target[3] = {MatrixF(p_args, 3), MatrixF(p_args, 4), MatrixF(p_args, 5)};
  const float up[3] = {MatrixF(p_args, 6), MatrixF(p_args, 7), MatrixF(p_args, 8)};
  SetMatrixResult(r_result, BuildLookAt(eye, target, up));
}

// A zero width or height raises no error here, unlike in the perspective built-ins: the script
// receives the identity.
GRAPHICS_BUILTIN(MatrixBuildOrtho) {
  SetMatrixResult(r_result,
                  BuildOrtho(MatrixF(p_args, 0), MatrixF(p_args, 1), MatrixF(p_args, 2), MatrixF(p_args, 3)));
}

GRAPHICS_BUILTIN(MatrixBuildPerspective) {
  // Only the size is refused. Equal near and far planes pass this test and give the identity from
  // BuildPerspective.
  if (MatrixF(p_args, 0) == 0 || MatrixF(p_args, 1) == 0)
    return script::ReportRuntimeError(
        "matrix_build_projection_perspective() - can't have width or height of zero");
  SetMatrixResult(r_result, BuildPerspective(MatrixF(p_args, 0), MatrixF(p_args, 1), MatrixF(p_args, 2),
                                             MatrixF(p_args, 3)));
}

GRAPHICS_BUILTIN(MatrixBuildPerspectiveFov) {
  if (MatrixF(p_args, 0) == 0 || MatrixF(p_args, 1) == 0)
    return script::ReportRuntimeError(
        "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
  // Just the field of view is an angle and needs converting; the aspect is a plain ratio.
  SetMatrixResult(r_result, BuildPerspectiveFov(MatrixF(p_args, 0) * kDegrees, MatrixF(p_args, 1),
                                                MatrixF(p_args, 2), MatrixF(p_args, 3)));
}

GRAPHICS_BUILTIN(MatrixMultiply) {
  if (p_argc != 2) return script::ReportRuntimeError("Illegal argument count expected 2 got %d", p_argc);
  Matrix44 a, b;
  const MatrixRead read_a = ReadMatrix(p_args[0], &a);
  const MatrixRead read_b = ReadMatrix(p_args[1], &b);
  // Both arguments are read first, so a non-array in either place is reported ahead of a wrong
  // length in the other.
  if (read_a == MatrixRead::NotArray || read_b == MatrixRead::NotArray)
    return script::ReportRuntimeError("Illegal argument type expected array");
  if (read_a != MatrixRead::Ok || read_b != MatrixRead::Ok)
    return script::ReportRuntimeError("Illegal matrix expected array with 16 elements");
  // Applies a first, then b; swapping the arguments generally changes the result.
  SetMatrixResult(r_result, a * b);
}

GRAPHICS_BUILTIN(MatrixTransformVertex) {
  Matrix44 m;
  const MatrixRead read = ReadMatrix(p_args[0], &m);
  if (read == MatrixRead::NotArray) return script::ReportRuntimeError("Illegal argument type");
  if (read == MatrixRead::WrongLength || p_argc < 4)
    return script::ReportRuntimeError("Illegal matrix expected array with 16 elements");
  const float x = MatrixF(p_args, 1), y = MatrixF(p_args, 2), z = MatrixF(p_args, 3);
  // A w of 1 applies the translation in full, and an explicit 0 leaves it out, as suits a
  // direction. With a translation of (10, 0, 0), the point (1, 2, 3) gives (11, 2, 3), and the
  // same values with w = 0 give (1, 2, 3, 0).
  const float w = p_argc > 4 ? MatrixF(p_args, 4) : 1.0f;
  const float out[4] = {m.m[0] * x + m.m[4] * y + m.m[8] * z + m.m[12] * w,
                        m.m[1] * x + m.m[5] * y + m.m[9] * z + m.m[13] * w,
                        m.m[2] * x + m.m[6] * y + m.m[10] * z + m.m[14] * w,
                        m.m[3] * x + m.m[7] * y + m.m[11] * z + m.m[15] * w};
  // The result has a fourth element only when the script passed w itself.
  SetRealArray(r_result, std::span<const float>(out, p_argc > 4 ? 4 : 3));
}

GRAPHICS_BUILTIN(MatrixInverse) {
  if (p_argc != 1)
    return script::ReportRuntimeError("matrix_inverse: Illegal argument count expected 1 got %d", p_argc);
  Matrix44 m;
  const MatrixRead read = ReadMatrix(p_args[0], &m);
  if (read == MatrixRead::NotArray)
    return script::ReportRuntimeError("matrix_inverse: Illegal argument type expected array");
  if (read == MatrixRead::WrongLength)
    return script::ReportRuntimeError("matrix_inverse: Illegal matrix expected array with 16 elements");
  // A singular matrix is not an error: the script gets undefined and can test for it.
  if (!Invert(&m)) return script::RValueSetUndefined(&r_result);
  SetMatrixResult(r_result, m);
}

GRAPHICS_BUILTIN(MatrixStackPush) {
  MatrixStack& stack = Stack();
  // kMatrixStackTop is the highest usable index, not a count. Testing before the increment leaves
  // a full stack unchanged.
  if (stack.top >= kMatrixStackTop) return script::ReportRuntimeError("matrix_stack_push() - stack is full");
  // The depth is raised before the argument is looked at.
  ++stack.top;
  if (p_argc == 0) {
    // Without an argument the current top is duplicated, so a later pop returns to the same
    // matrix.
    stack.entries[stack.top] = stack.entries[stack.top - 1];
    return;
  }
  Matrix44 m;
  const MatrixRead read = ReadMatrix(p_args[0], &m);
  if (read == MatrixRead::NotArray)
    return script::ReportRuntimeError("matrix_stack_push() - argument must be matrix");
  if (read == MatrixRead::WrongLength)
    return script::ReportRuntimeError("matrix_stack_push() - matrix not valid");
  // Entries hold the combined transform, with the new matrix applied before those beneath it.
  // Pushing a scale of 2 over a translation of 5 in x takes x = 1 to 2 and then to 7.
  stack.entries[stack.top] = m * stack.entries[stack.top - 1];
}

GRAPHICS_BUILTIN(MatrixStackPop) {
  MatrixStack& stack = Stack();
  // Popping at depth 0 raises no error. It keeps the depth at 0 and resets the bottom entry to the
  // identity, dropping a matrix that matrix_stack_set put there.
  if (--stack.top < 0) {
    stack.top = 0;
    stack.entries[0] = Matrix44::Identity();
  }
}

GRAPHICS_BUILTIN(MatrixStackSet) {
  // The count is tested first, so p_args[0] is looked at only when it was passed.
  if (p_argc != 1 || !script::IsKind(p_args[0], script::ValueKind::Array))
    return script::ReportRuntimeError("matrix_stack_set() - expects matrix");
  Matrix44 m;
  if (ReadMatrix(p_args[0], &m) != MatrixRead::Ok)
    return script::ReportRuntimeError("matrix_stack_set() - Illegal matrix");
  // Replaces the top outright, without multiplying by the entry below as a push does.
  Stack().entries[Stack().top] = m;
}

GRAPHICS_BUILTIN(MatrixStackClear) {
  Stack().top = 0;
  // Entries above the bottom keep their old contents; lowering the depth is what takes them out of
  // use.
  Stack().entries[0] = Matrix44::Identity();
}

GRAPHICS_BUILTIN(MatrixStackTop) {
  SetMatrixResult(r_result, Stack().entries[Stack().top]);
}
GRAPHICS_BUILTIN(MatrixStackIsEmpty) {
  // Empty means depth 0, even if matrix_stack_set has replaced the identity in the bottom entry.
  SetReal(r_result, Stack().top == 0 ? 1 : 0);
}

GRAPHICS_BUILTIN(DrawFlush) {
  // Without a graphics owner there is nothing to flush, and the script still gets 0.
  if (Graphics* graphics = Graphics::Get()) graphics->FlushBatch();
  SetReal(r_result, 0);
}

GRAPHICS_BUILTIN(DrawTextureFlush) {
  if (Graphics* graphics = Graphics::Get()) {
    // Pending drawing is flushed before the eviction, so the batch does not wait on textures that
    // are being evicted.
    graphics->FlushBatch();
    graphics->textures.EvictAllTextures(false);
  }
  platform::DebugMessageLogAdd(kTextureLogLevel, "Flushed all textures");
  SetReal(r_result, 0);
}

// Functions with an optional argument, such as the w of MatrixTransformVertex or the matrix of
// MatrixStackPush, look at p_argc themselves and do not rely on the number given in their row.
constexpr BuiltinRow kMatrixRows[] = {
    {"matrix_get", 1, MatrixGet},
    {"matrix_set", 2, MatrixSet},
    {"matrix_build_identity", 0, MatrixBuildIdentity},
    {"matrix_build", 9, MatrixBuild},
    {"matrix_build_lookat", 9, MatrixBuildLookAt},
    {"matrix_build_projection_ortho", 4, MatrixBuildOrtho},
    {"matrix_build_projection_perspective", 4, MatrixBuildPerspective},
    {"matrix_build_projection_perspective_fov", 4, MatrixBuildPerspectiveFov},
    {"matrix_multiply", 2, MatrixMultiply},
    {"matrix_transform_vertex", 4, MatrixTransformVertex},
    {"matrix_inverse", 1, MatrixInverse},
    {"draw_texture_flush", 0, DrawTextureFlush},
    {"draw_flush", 0, DrawFlush},
};

constexpr BuiltinRow kStackRows[] = {
    {"matrix_stack_push", 0, MatrixStackPush}, {"matrix_stack_pop", 0, MatrixStackPop},
    {"matrix_stack_set", 1, MatrixStackSet},   {"matrix_stack_clear", 0, MatrixStackClear},
    {"matrix_stack_top", 0, MatrixStackTop},   {"matrix_stack_is_empty", 0, MatrixStackIsEmpty},
};

}  // namespace

void RegisterMatrixBuiltins() {
  RegisterRows(kMatrixRows);
  // Only this colour setup needs a graphics owner; both tables are registered without one.
  if (Graphics* graphics = Graphics::Get()) graphics->draw.SetColourWord(0xFFFFFFFF);
  RegisterRows(kStackRows);
}

// Registers the matrix, GPU state and light built-ins in one call. It already includes
// RegisterMatrixBuiltins, and calling that again would set the draw colour again too.
void Register3DBuiltins() {
  RegisterMatrixBuiltins();
  RegisterGpuStateBuiltins();
  RegisterLightBuiltins();
}

}  // namespace graphics
