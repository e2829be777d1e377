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
  friend Matrix44 operator*(const Matrix44& p_a, const Matrix44& p_b) {
    Matrix44 r;
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column) {
        float sum = 0;
        for (int k = 0; k < 4; ++k) sum += p_a.m[size_t(row * 4 + k)] * p_b.m[size_t(k * 4 + column)];
        r.m[size_t(row * 4 + column)] = sum;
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
