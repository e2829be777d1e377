#pragma once
// 4 x 4 float matrices as the renderer keeps them: sixteen floats in rows, applied to row
// vectors (a point is p * M), translation in elements 12 to 14. Products read left to right:
// Multiply(out, a, b) is "a, then b".

#include <array>

namespace graphics {

struct Matrix44 {
  std::array<float, 16> m{};

  [[nodiscard]] static Matrix44 Identity();
  friend bool operator==(const Matrix44&, const Matrix44&) = default;
};

// out = a x b; out may be a or b.
void Multiply(Matrix44* out, const Matrix44& p_a, const Matrix44& p_b);
[[nodiscard]] Matrix44 operator*(const Matrix44& p_a, const Matrix44& p_b);

// Orthographic projection of a p_width x p_height box onto clip space with depth from near
// (0) to far (1). A negative height turns y over (world y growing downwards on screen). The
// identity for a width or height of 0 or near = far.
[[nodiscard]] Matrix44 BuildOrtho(float p_width, float p_height, float p_near, float p_far);
// Perspective projections (w from z), from the near plane's size or from a vertical field of
// view in radians; the identity for degenerate arguments (a zero size, fov or aspect, near = far).
[[nodiscard]] Matrix44 BuildPerspective(float p_width, float p_height, float p_near, float p_far);
[[nodiscard]] Matrix44 BuildPerspectiveFov(float p_fov, float p_aspect, float p_near, float p_far);
// Rotation about z by an angle in degrees.
[[nodiscard]] Matrix44 BuildRotationZ(float p_degrees);
// Left-handed view matrix looking from p_eye at p_target with p_up as the up direction.
[[nodiscard]] Matrix44 BuildLookAt(const float p_eye[3], const float p_target[3], const float p_up[3]);

// Inverts in place by cofactor expansion. False, with the matrix unchanged, when the
// determinant is exactly 0.
bool Invert(Matrix44* p_matrix);

// A row vector (x, y, z, w) times the matrix.
void TransformRow(const Matrix44& p_matrix, const float p_in[4], float out_result[4]);

// Whether the quad of corners (x, y) pairs at depth p_z, placed by p_matrix as the built-in vertex
// stage places vertices, lies past one side plane of the clip volume at every corner (by a margin
// far above the rounding of either side's arithmetic), so that its triangles cover no pixel.
[[nodiscard]] bool QuadBeyondClipVolume(const Matrix44& p_matrix, const float p_corners[8], float p_z);

}  // namespace graphics
