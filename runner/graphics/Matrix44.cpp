/*
 * Does the renderer's matrix arithmetic on plain values, with no state kept between calls. The
 * projection, rotation and view builders start from a zero-filled Matrix44 and write just the
 * elements that differ from zero, and the projections fall back to the identity for arguments that
 * would divide by zero. The view builder rests on the small vector helpers, and inversion on 3 x 3
 * minors. The quad test repeats the row-vector product by hand for four corners, so it has to stay
 * in step with TransformRow.
 */
#include "runner/graphics/Matrix44.h"

#include <cmath>

namespace graphics {

namespace {

void Normalise(float p_v[3]) {
  const float length = std::sqrt(p_v[0] * p_v[0] + p_v[1] * p_v[1] + p_v[2] * p_v[2]);
  // A zero vector stays zero instead of becoming NaN. BuildLookAt meets this when eye and target
  // coincide or p_up is parallel to the view direction.
  if (length == 0.0f) return;
  for (int i = 0; i < 3; ++i) p_v[i] /= length;
}

// out_c must not overlap an input, since each component is written while later ones still read p_a
// and p_b.
void Cross(const float p_a[3], const float p_b[3], float out_c[3]) {
  out_c[0] = p_a[1] * p_b[2] - p_a[2] * p_b[1];
  out_c[1] = p_a[2] * p_b[0] - p_a[0] * p_b[2];
  out_c[2] = p_a[0] * p_b[1] - p_a[1] * p_b[0];
}

float Dot(const float p_a[3], const float p_b[3]) {
  return p_a[0] * p_b[0] + p_a[1] * p_b[1] + p_a[2] * p_b[2];
}

}  // namespace

Matrix44 Matrix44::Identity() {
  Matrix44 identity;
  identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
  return identity;
}

void Multiply(Matrix44* out, const Matrix44& p_a, const Matrix44& p_b) {
  // Gathered in a local because out may be one of the factors, whose elements later sums still
  // read.
  Matrix44 product;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += p_a.m[row * 4 + k] * p_b.m[k * 4 + column];
      product.m[row * 4 + column] = sum;
    }
  }
  *out = product;
}

Matrix44 operator*(const Matrix44& p_a, const Matrix44& p_b) {
  Matrix44 product;
  Multiply(&product, p_a, p_b);
  return product;
}

Matrix44 BuildOrtho(float p_width, float p_height, float p_near, float p_far) {
  if (p_width == 0.0f || p_height == 0.0f || p_near == p_far) return Matrix44::Identity();
  Matrix44 result;
  result.m[0] = 2.0f / p_width;
  result.m[5] = 2.0f / p_height;
  // Near 1 and far 101 give 0.01 here and -0.01 in element 14, so z = 1 lands on depth 0 and z =
  // 101 on depth 1.
  result.m[10] = 1.0f / (p_far - p_near);
  result.m[14] = p_near / (p_near - p_far);
  result.m[15] = 1.0f;
  return result;
}

Matrix44 BuildPerspective(float p_width, float p_height, float p_near, float p_far) {
  if (p_width == 0.0f || p_height == 0.0f || p_near == p_far) return Matrix44::Identity();
  Matrix44 result;
  result.m[0] = 2.0f * p_near / p_width;
  result.m[5] = 2.0f * p_near / p_height;
  result.m[10] = p_far / (p_far - p_near);
  // Copies z into w, and element 15 stays 0. With near 1 and far 101, z = 101 gives (1.01 * 101 -
  // 1.01) / 101 = 1 after the divide by w.
  result.m[11] = 1.0f;
  result.m[14] = -p_near * p_far / (p_far - p_near);
  return result;
}

Matrix44 BuildPerspectiveFov(float p_fov, float p_aspect, float p_near, float p_far) {
  if (p_fov == 0.0f || p_aspect == 0.0f || p_near == p_far) return Matrix44::Identity();
  // A field of view of 90 degrees gives a scale of 1; an aspect of 2 then halves the x scale to
  // 0.5.
  const float y_scale = 1.0f / std::tan(p_fov * 0.5f);
  Matrix44 result;
  result.m[0] = y_scale / p_aspect;
  result.m[5] = y_scale;
  result.m[10] = p_far / (p_far - p_near);
  result.m[11] = 1.0f;
  result.m[14] = -p_near * p_far / (p_far - p_near);
  return result;
}

Matrix44 BuildRotationZ(float p_degrees) {
  const float radians = p_degrees * 0.017453292f;
  Matrix44 result;
  result.m[0] = std::cos(radians);
  // With row vectors this sign takes (1, 0) to (0, -1) at 90 degrees, which is anticlockwise on a
  // screen whose y grows downwards.
  result.m[1] = -std::sin(radians);
  result.m[4] = std::sin(radians);
  result.m[5] = std::cos(radians);
  result.m[10] = 1.0f;
  result.m[15] = 1.0f;
  return result;
}

Matrix44 BuildLookAt(const float p_eye[3], const float p_target[3], const float p_up[3]) {
  float z[3] = {p_target[0] - p_eye[0], p_target[1] - p_eye[1], p_target[2] - p_eye[2]};
  Normalise(z);
  float x[3];
  Cross(p_up, z, x);
  Normalise(x);
  float y[3];
  // Needs no Normalise: z and x are already unit length and perpendicular, or one of them is zero.
  Cross(z, x, y);
  Matrix44 result;
  for (int i = 0; i < 3; ++i) {
    result.m[i * 4 + 0] = x[i];
    result.m[i * 4 + 1] = y[i];
    result.m[i * 4 + 2] = z[i];
  }
  // Moves the eye to the origin. An eye at (0, 0, -10) looking at the origin has z = (0, 0, 1), so
  // element 14 is 10 and the target lies at depth 10.
  result.m[12] = -Dot(x, p_eye);
  result.m[13] = -Dot(y, p_eye);
  result.m[14] = -Dot(z, p_eye);
  result.m[15] = 1.0f;
  return result;
}

namespace {

// The determinant of the 3 x 3 minor that leaves out p_row and p_column.
float Minor(const Matrix44& p_matrix, int p_row, int p_column) {
  float values[9];
  int n = 0;
  for (int row = 0; row < 4; ++row) {
    if (row == p_row) continue;
    for (int column = 0; column < 4; ++column) {
      if (column != p_column) values[n++] = p_matrix.m[row * 4 + column];
    }
  }
  return values[0] * (values[4] * values[8] - values[5] * values[7]) -
         values[1] * (values[3] * values[8] - values[5] * values[6]) +
         values[2] * (values[3] * values[7] - values[4] * values[6]);
}

}  // namespace

bool Invert(Matrix44* p_matrix) {
  // All sixteen cofactors are taken before p_matrix is written, which allows the inversion in
  // place and leaves the matrix intact on failure.
  Matrix44 cofactors;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      const float sign = ((row + column) % 2 == 0) ? 1.0f : -1.0f;
      cofactors.m[row * 4 + column] = sign * Minor(*p_matrix, row, column);
    }
  }
  float determinant = 0.0f;
  for (int column = 0; column < 4; ++column) determinant += p_matrix->m[column] * cofactors.m[column];
  if (determinant == 0.0f) return false;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      p_matrix->m[row * 4 + column] =
          cofactors.m[column * 4 + row] / determinant;  // the adjugate is transposed
    }
  }
  return true;
}

// out_result must not overlap p_in, as every column reads all four inputs.
void TransformRow(const Matrix44& p_matrix, const float p_in[4], float out_result[4]) {
  for (int column = 0; column < 4; ++column) {
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) sum += p_in[k] * p_matrix.m[k * 4 + column];
    out_result[column] = sum;
  }
}

// Each corner counts the side planes (x = w, x = -w, y = w, y = -w) it lies past; the clip
// volume is their intersection, so triangles whose corners all lie past one are clipped whole,
// whatever their w. A NaN lies past none. Only x, y and w are computed, in TransformRow's order
// of operations (the same values), the four corners side by side.
bool QuadBeyondClipVolume(const Matrix44& p_matrix, const float p_corners[8], float p_z) {
  constexpr float kClipMargin = 1e-4f;  // relative to the coordinates' size
  constexpr int kCorners = 4;
  const std::array<float, 16>& m = p_matrix.m;
  // Column c of a row (cx, cy, z, 1): ((cx * m[c] + cy * m[4 + c]) + z * m[8 + c]) + m[12 + c].
  const float zx = p_z * m[8], zy = p_z * m[9], zw = p_z * m[11];
  float x[kCorners], y[kCorners], w[kCorners];
  for (int corner = 0; corner < kCorners; ++corner) {
    const float cx = p_corners[2 * corner], cy = p_corners[2 * corner + 1];
    x[corner] = cx * m[0] + cy * m[4] + zx + m[12];
    y[corner] = cx * m[1] + cy * m[5] + zy + m[13];
    w[corner] = cx * m[3] + cy * m[7] + zw + m[15];
  }
  int past[4] = {0, 0, 0, 0};
  for (int corner = 0; corner < kCorners; ++corner) {
    // The margin grows with the coordinates: at x = 1.00005 and w = 1 it is about 0.0002, so the
    // corner does not count as past the plane.
    const float margin_x = kClipMargin * (std::fabs(x[corner]) + std::fabs(w[corner]));
    const float margin_y = kClipMargin * (std::fabs(y[corner]) + std::fabs(w[corner]));
    past[0] += x[corner] > w[corner] + margin_x;
    past[1] += x[corner] < -w[corner] - margin_x;
    past[2] += y[corner] > w[corner] + margin_y;
    past[3] += y[corner] < -w[corner] - margin_y;
  }
  // All four corners must be past the same plane. Two past the left and two past the right may
  // span the view, so that quad is kept.
  return past[0] == kCorners || past[1] == kCorners || past[2] == kCorners || past[3] == kCorners;
}

}  // namespace graphics
