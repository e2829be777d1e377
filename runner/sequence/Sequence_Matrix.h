#pragma once
// 4 x 4 float matrices in the row-vector convention: a point is a row vector multiplied on the
// left, the translation sits in the fourth row, and a x b applies a first.
//
// Threads: any (plain values).

#include <array>
#include <cmath>
#include <cstddef>

namespace sequence {

struct Matrix44 {
  std::array<float, 16> m{};  // row-major

  [[nodiscard]] static Matrix44 Identity() {
    Matrix44 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
    return r;
  }
  [[nodiscard]] static Matrix44 Translation(float p_x, float p_y) {
    Matrix44 r = Identity();
    r.m[12] = p_x;
    r.m[13] = p_y;
    return r;
  }
  [[nodiscard]] static Matrix44 Scale(float p_x, float p_y) {
    Matrix44 r = Identity();
    r.m[0] = p_x;
    r.m[5] = p_y;
    return r;
  }
  // About z, by an angle in degrees: m00 = cos, m01 = -sin, m10 = sin, m11 = cos.
  [[nodiscard]] static Matrix44 RotationZ(float p_degrees) {
    constexpr float kRadiansPerDegree = 0.017453292f;
    const float radians = p_degrees * kRadiansPerDegree;
    Matrix44 r = Identity();
    r.m[0] = std::cos(radians);
    r.m[1] = -std::sin(radians);
    r.m[4] = std::sin(radians);
    r.m[5] = std::cos(radians);
    return r;
  }
  // Row by row: each row of the product is the rows of p_b weighted by that row of p_a, summed in
  // k order (the same sums as element by element, in a form the compiler can vectorise).
  friend Matrix44 operator*(const Matrix44& p_a, const Matrix44& p_b) {
    Matrix44 r;
    for (size_t row = 0; row < 4; ++row) {
      float sum[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < 4; ++k) {
        const float weight = p_a.m[row * 4 + k];
        for (size_t column = 0; column < 4; ++column) sum[column] += weight * p_b.m[k * 4 + column];
      }
      for (size_t column = 0; column < 4; ++column) r.m[row * 4 + column] = sum[column];
    }
    return r;
  }
  bool operator==(const Matrix44&) const = default;
};

// p_matrix x T(-origin) x S(scale) x Rz(angle) x T(x, y).
inline void BuildLocalMatrix(Matrix44* r_matrix, float p_x, float p_y, float p_xscale, float p_yscale,
                             float p_angle, float p_xorigin, float p_yorigin) {
  *r_matrix = *r_matrix * Matrix44::Translation(-p_xorigin, -p_yorigin) *
              Matrix44::Scale(p_xscale, p_yscale) * Matrix44::RotationZ(p_angle) *
              Matrix44::Translation(p_x, p_y);
}

}  // namespace sequence
