// The math group's number built-ins and their typed fast paths.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace builtins {

using script::ArgumentToFloat;
using script::ArgumentToReal;
using script::RValue;

namespace {

// The built-ins that compute in double use this constant; lengthdir_x, lengthdir_y and
// PointDirection take platform::kPi instead.
constexpr double kPi = 3.141592653589793;
// The fractional part below which lengthdir results snap to their integer part.
constexpr float kSnap = 0.0001f;

void Return(RValue& r_result, double p_value) {
  script::RValueSetReal(&r_result, p_value);
}

// Under the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
// NaN and the infinities come back unchanged, before the integer conversion that could not hold
// them.
double Round(double p_x) {
  if (!std::isfinite(p_x)) return p_x;
  double rounded = std::nearbyint(p_x);
  // Outside the signed 64-bit range the conversion gives 0.
  if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) return 0;
  // Passing through an integer drops the sign of a negative zero: -0.3 rounds to -0.0 and leaves
  // here as plain 0.
  return double(int64_t(rounded));
}

// The fraction keeps the sign of its argument: -2.75 gives -0.75, not 0.25.
double Frac(double p_x) {
  return p_x - std::trunc(p_x);
}

void ReturnSqrt(RValue& r_result, double p_x) {
  double epsilon = script::CompareEpsilon();
  // The comparison is negated so that NaN, which fails every comparison, takes the error branch
  // too. After the report r_result is left as the caller passed it.
  if (!(p_x >= -epsilon)) {
    script::ReportRuntimeError(std::isnan(p_x) ? "Cannot apply sqrt to NaN"
                                               : "Cannot apply sqrt to negative number.");
    return;
  }
  // A value from -epsilon up to 0 counts as zero: with an epsilon of 1e-11, -1e-12 gives 0 where
  // std::sqrt alone would give NaN.
  Return(r_result, std::sqrt(std::max(p_x, 0.0)));
}

// asin or acos of an argument inside [-1, 1] give or take the epsilon; false after the report.
bool InverseTrig(double p_x, bool p_sine, double* out_radians) {
  double epsilon = script::CompareEpsilon();
  // Written as a negated range test so that NaN is rejected along with values beyond the
  // tolerance.
  if (!(p_x >= -1 - epsilon && p_x <= 1 + epsilon)) {
    script::ReportRuntimeError(p_sine ? "Error in function arcsin()." : "Error in function arccos().");
    return false;
  }
  // An argument accepted only through the epsilon, such as 1.000000000001, must be pulled back to
  // 1, since asin and acos give NaN outside [-1, 1].
  double clamped = std::clamp(p_x, -1.0, 1.0);
  *out_radians = p_sine ? std::asin(clamped) : std::acos(clamped);
  return true;
}

// Clears the small residue float trigonometry leaves next to a whole number: 5.00005 becomes 5.
// Only the part beyond the truncated value is tested, so 4.99999, with a fraction near 1, stays as
// it is.
float Snapped(float p_value) {
  float whole;
  float fraction = std::modf(p_value, &whole);
  return std::fabs(fraction) < kSnap ? whole : p_value;
}

// The signed turn from p_b to p_a in degrees, from -180 up to but not including 180. For 350 and
// 10: d is 340, 340 + 540 = 880, the remainder by 360 is 160, and minus 180 gives -20. The inner
// fmod keeps d above -360, so the sum is positive and the outer remainder cannot be negative.
float AngleDifference(float p_a, float p_b) {
  float d = p_a - p_b;
  return std::fmod(std::fmod(d, 360.0f) + 540.0f, 360.0f) - 180.0f;
}

// Compares the values as reals but copies the winning RValue itself, so the result is not reduced
// to the real it was compared by. The comparison is strict: the first of equal values wins, a NaN
// in first place stays, and a later NaN is never chosen. No values give 0.
RValue* Extreme(RValue* r_result, int32_t p_count, RValue** p_values, bool p_maximum) {
  if (p_count <= 0) {
    script::RValueSetReal(r_result, 0);
    return r_result;
  }
  script::RValueAssign(r_result, p_values[0]);
  double best = ArgumentToReal(p_values[0], 0);
  for (int32_t i = 1; i < p_count; ++i) {
    double value = ArgumentToReal(p_values[i], 0);
    if (p_maximum ? value > best : value < best) {
      script::RValueAssign(r_result, p_values[i]);
      best = value;
    }
  }
  return r_result;
}

// --- Built-ins -------------------------------------------------------------------------------

#define MATH_BUILTIN(name) \
  void name(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_argc, RValue* p_args)
// A built-in of numbers and its number form (script::NumberRoutine): the form computes from the
// arguments' reals, and the built-in gives it the reals its arguments convert to.
#define MATH_NUMBERS(name) double name##Numbers([[maybe_unused]] int p_argc, const double* p_x)
// Defines the built-in on top of the number form, so both routes run the same formula. It reads
// exactly count arguments whatever p_argc says, and the number form must be defined before this
// macro is used.
#define MATH_FROM_NUMBERS(name, count)                                      \
  MATH_BUILTIN(name) {                                                      \
    double reals[count];                                                    \
    for (int i = 0; i < (count); ++i) reals[i] = ArgumentToReal(p_args, i); \
    Return(r_result, name##Numbers(count, reals));                          \
  }
// The expression sees its argument as x, already a double. One use defines two functions,
// name##Numbers and name, and the table needs both.
#define MATH_1(name, expression) \
  MATH_NUMBERS(name) {           \
    const double x = p_x[0];     \
    return (expression);         \
  }                              \
  MATH_FROM_NUMBERS(name, 1)
// x is the first script argument and y the second. The order matters to the users below: arctan2
// hands its first argument to atan2 as the vertical part.
#define MATH_2(name, expression) \
  MATH_NUMBERS(name) {           \
    const double x = p_x[0];     \
    const double y = p_x[1];     \
    return (expression);         \
  }                              \
  MATH_FROM_NUMBERS(name, 2)

// The Builtin suffix on some names below keeps them apart from the plain helpers Round, Frac and
// DegToRad, which their expressions call.
MATH_1(Abs, RealAbs(x))
MATH_1(Sign, RealSign(x))
MATH_1(RoundBuiltin, Round(x))
MATH_1(Floor, std::floor(x))
MATH_1(Ceil, std::ceil(x))
MATH_1(FracBuiltin, Frac(x))
MATH_1(Sqr, x* x)
MATH_1(Exp, std::exp(x))
MATH_1(Ln, std::log(x))
MATH_1(Log2, std::log(x) / std::log(2.0))
MATH_1(Log10, std::log10(x))
MATH_1(Sin, std::sin(x))
MATH_1(Cos, std::cos(x))
MATH_1(Tan, std::tan(x))
MATH_1(Arctan, std::atan(x))
MATH_1(Dsin, std::sin(x* kPi / 180))
MATH_1(Dcos, std::cos(x* kPi / 180))
MATH_1(Dtan, std::tan(x* kPi / 180))
MATH_1(Darctan, std::atan(x) * 180 / kPi)
MATH_1(DegToRadBuiltin, DegToRad(x))
MATH_1(RadToDeg, x * 180 / kPi)

MATH_BUILTIN(Sqrt) {
  // This built-in has no number form in the table: a bad argument ends in a report without a
  // result, which a routine that has to return a double cannot express.
  ReturnSqrt(r_result, ArgumentToReal(p_args, 0));
}
// The base comes first: logn(2, 8) is log(8) / log(2), which is 3.
MATH_2(Logn, std::log(y) / std::log(x))
MATH_2(Power, std::pow(x, y))
MATH_2(Arctan2, std::atan2(x, y))
MATH_2(Darctan2, std::atan2(x, y) * 180 / kPi)

MATH_BUILTIN(Arcsin) {
  double radians;
  // Read as a float, computed in double precision.
  if (InverseTrig(double(ArgumentToFloat(p_args, 0)), true, &radians)) Return(r_result, radians);
}
MATH_BUILTIN(Arccos) {
  double radians;
  if (InverseTrig(ArgumentToReal(p_args, 0), false, &radians)) Return(r_result, radians);
}
MATH_BUILTIN(Darcsin) {
  double radians;
  if (InverseTrig(ArgumentToReal(p_args, 0), true, &radians)) Return(r_result, radians * 180 / kPi);
}
MATH_BUILTIN(Darccos) {
  double radians;
  if (InverseTrig(ArgumentToReal(p_args, 0), false, &radians)) Return(r_result, radians * 180 / kPi);
}

// Pointers to the arguments, for the aggregates shared with the fast paths.
std::vector<RValue*> Pointers(int p_argc, RValue* p_args) {
  // A negative count becomes an empty vector; converted to size_t directly it would ask for a huge
  // one.
  std::vector<RValue*> pointers(size_t(std::max(p_argc, 0)));
  for (int i = 0; i < p_argc; ++i) pointers[size_t(i)] = &p_args[i];
  return pointers;
}

MATH_BUILTIN(Max) {
  // The temporary vector lives until the end of the full expression, so its data stays valid
  // throughout the call. The pointers lead into p_args, and no argument is copied.
  MaxValue(&r_result, p_argc, Pointers(p_argc, p_args).data());
}
MATH_BUILTIN(Min) {
  MinValue(&r_result, p_argc, Pointers(p_argc, p_args).data());
}
// Extreme's choice over reals, where the copy it returns is the real chosen.
double ExtremeNumbers(int p_argc, const double* p_x, bool p_maximum) {
  // Empty input, ties and NaN must be treated here as in Extreme, or max and min would answer
  // differently depending on the route taken.
  if (p_argc <= 0) return 0;
  double best = p_x[0];
  for (int i = 1; i < p_argc; ++i)
    if (p_maximum ? p_x[i] > best : p_x[i] < best) best = p_x[i];
  return best;
}
MATH_NUMBERS(Max) {
  return ExtremeNumbers(p_argc, p_x, true);
}
MATH_NUMBERS(Min) {
  return ExtremeNumbers(p_argc, p_x, false);
}

MATH_BUILTIN(Mean) {
  double sum = 0;
  for (int i = 0; i < p_argc; ++i) sum += ArgumentToReal(p_args, i);
  // Without arguments the mean is 0, which also avoids dividing by zero.
  Return(r_result, p_argc > 0 ? sum / p_argc : 0);
}

MATH_BUILTIN(Median) {
  if (p_argc <= 0) {
    Return(r_result, 0);
    return;
  }
  std::vector<double> values(static_cast<size_t>(p_argc));
  for (int i = 0; i < p_argc; ++i) values[size_t(i)] = ArgumentToReal(p_args, i);
  // NaNs order last, so the sort stays a strict ordering.
  std::sort(values.begin(), values.end(),
            [](double p_a, double p_b) { return std::isnan(p_b) ? !std::isnan(p_a) : p_a < p_b; });
  // An even count gives the upper of the two middle values, not their average: 1, 2, 3, 4 has
  // index 4 / 2 = 2 and gives 3.
  Return(r_result, values[size_t(p_argc / 2)]);
}

MATH_NUMBERS(Clamp) {
  return RealClamp(p_x[0], p_x[1], p_x[2]);
}
MATH_FROM_NUMBERS(Clamp, 3)

MATH_NUMBERS(Lerp) {
  // The amount is not limited to 0..1, so lerp(10, 20, 1.5) extrapolates to 25.
  return p_x[0] + (p_x[1] - p_x[0]) * p_x[2];
}
MATH_FROM_NUMBERS(Lerp, 3)

MATH_BUILTIN(PointDistance) {
  // The arguments are x1, y1, x2, y2. Differences and root are taken in float and widened only at
  // the end, so the result has float precision: (1, 2) to (4, 6) gives 3 and 4, hence 5.
  float dx = ArgumentToFloat(p_args, 2) - ArgumentToFloat(p_args, 0);
  float dy = ArgumentToFloat(p_args, 3) - ArgumentToFloat(p_args, 1);
  Return(r_result, double(std::sqrt(dx * dx + dy * dy)));
}

MATH_BUILTIN(PointDistance3d) {
  // Each point takes three arguments in a row, so matching coordinates lie three places apart.
  float dx = ArgumentToFloat(p_args, 3) - ArgumentToFloat(p_args, 0);
  float dy = ArgumentToFloat(p_args, 4) - ArgumentToFloat(p_args, 1);
  float dz = ArgumentToFloat(p_args, 5) - ArgumentToFloat(p_args, 2);
  Return(r_result, double(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

MATH_BUILTIN(PointDirectionBuiltin) {
  Return(r_result, double(PointDirection(ArgumentToFloat(p_args, 0), ArgumentToFloat(p_args, 1),
                                         ArgumentToFloat(p_args, 2), ArgumentToFloat(p_args, 3))));
}

MATH_BUILTIN(LengthdirX) {
  float length = ArgumentToFloat(p_args, 0);
  float direction = ArgumentToFloat(p_args, 1);
  // Without the snap a length of 10 at 90 degrees would give a tiny nonzero number, because the
  // float cosine of a rounded right angle is not exactly 0.
  Return(r_result, double(Snapped(length * std::cos(direction * platform::kPi / 180.0f))));
}

MATH_BUILTIN(LengthdirY) {
  float length = ArgumentToFloat(p_args, 0);
  float direction = ArgumentToFloat(p_args, 1);
  // Negated because y grows downwards while angles turn counter-clockwise: length 10 at 90 degrees
  // gives -10, in agreement with PointDirection.
  Return(r_result, double(Snapped(-(length * std::sin(direction * platform::kPi / 180.0f)))));
}

MATH_BUILTIN(DotProduct) {
  Return(r_result, ArgumentToReal(p_args, 0) * ArgumentToReal(p_args, 2) +
                       ArgumentToReal(p_args, 1) * ArgumentToReal(p_args, 3));
}

MATH_BUILTIN(DotProduct3d) {
  Return(r_result, ArgumentToReal(p_args, 0) * ArgumentToReal(p_args, 3) +
                       ArgumentToReal(p_args, 1) * ArgumentToReal(p_args, 4) +
                       ArgumentToReal(p_args, 2) * ArgumentToReal(p_args, 5));
}

MATH_BUILTIN(DotProductNormalised) {
  float x1 = ArgumentToFloat(p_args, 0), y1 = ArgumentToFloat(p_args, 1);
  float x2 = ArgumentToFloat(p_args, 2), y2 = ArgumentToFloat(p_args, 3);
  float l1 = std::sqrt(x1 * x1 + y1 * y1);
  float l2 = std::sqrt(x2 * x2 + y2 * y2);
  // The cosine of the angle between the vectors: (3, 4) and (4, 3) give 24 / 25 = 0.96. A vector
  // of length zero makes this 0 / 0, which is NaN.
  Return(r_result, double((x1 * x2 + y1 * y2) / (l2 * l1)));
}

MATH_BUILTIN(DotProduct3dNormalised) {
  float x1 = ArgumentToFloat(p_args, 0), y1 = ArgumentToFloat(p_args, 1), z1 = ArgumentToFloat(p_args, 2);
  float x2 = ArgumentToFloat(p_args, 3), y2 = ArgumentToFloat(p_args, 4), z2 = ArgumentToFloat(p_args, 5);
  float l1 = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1);
  float l2 = std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
  Return(r_result, double((x1 * x2 + y1 * y2 + z1 * z2) / (l2 * l1)));
}

MATH_BUILTIN(AngleDifferenceBuiltin) {
  Return(r_result, double(AngleDifference(ArgumentToFloat(p_args, 0), ArgumentToFloat(p_args, 1))));
}

MATH_BUILTIN(MathSetEpsilon) {
  double epsilon = ArgumentToReal(p_args, 0);
  // NaN, negative values and values from 1 up leave the current epsilon in place, without a
  // report.
  if (!(epsilon >= 0 && epsilon < 1)) return;
  // Zero is replaced by 1e-11, so a script cannot switch the tolerance off. The value set here
  // also decides how far sqrt and the inverse sine and cosine accept arguments outside their
  // range.
  script::SetCompareEpsilon(epsilon == 0 ? 1e-11 : epsilon);
}

MATH_BUILTIN(MathGetEpsilon) {
  Return(r_result, script::CompareEpsilon());
}

// A row holds the script name, the argument count, the built-in and, where there is one, its
// number form. A count of -1 marks the built-ins that loop over p_argc. The two spellings of
// normalised share one routine.
constexpr BuiltinRow kMath[] = {
    {"abs", 1, Abs, AbsNumbers},
    {"sign", 1, Sign, SignNumbers},
    {"round", 1, RoundBuiltin, RoundBuiltinNumbers},
    {"floor", 1, Floor, FloorNumbers},
    {"ceil", 1, Ceil, CeilNumbers},
    {"frac", 1, FracBuiltin, FracBuiltinNumbers},
    {"sqrt", 1, Sqrt},
    {"sqr", 1, Sqr, SqrNumbers},
    {"exp", 1, Exp, ExpNumbers},
    {"ln", 1, Ln, LnNumbers},
    {"log2", 1, Log2, Log2Numbers},
    {"log10", 1, Log10, Log10Numbers},
    {"logn", 2, Logn, LognNumbers},
    {"power", 2, Power, PowerNumbers},
    {"sin", 1, Sin, SinNumbers},
    {"cos", 1, Cos, CosNumbers},
    {"tan", 1, Tan, TanNumbers},
    {"arcsin", 1, Arcsin},
    {"arccos", 1, Arccos},
    {"arctan", 1, Arctan, ArctanNumbers},
    {"arctan2", 2, Arctan2, Arctan2Numbers},
    {"dsin", 1, Dsin, DsinNumbers},
    {"dcos", 1, Dcos, DcosNumbers},
    {"dtan", 1, Dtan, DtanNumbers},
    {"darcsin", 1, Darcsin},
    {"darccos", 1, Darccos},
    {"darctan", 1, Darctan, DarctanNumbers},
    {"darctan2", 2, Darctan2, Darctan2Numbers},
    {"degtorad", 1, DegToRadBuiltin, DegToRadBuiltinNumbers},
    {"radtodeg", 1, RadToDeg, RadToDegNumbers},
    {"max", -1, Max, MaxNumbers},
    {"min", -1, Min, MinNumbers},
    {"mean", -1, Mean},
    {"median", -1, Median},
    {"clamp", 3, Clamp, ClampNumbers},
    {"lerp", 3, Lerp, LerpNumbers},
    {"point_distance", 4, PointDistance},
    {"point_distance_3d", 6, PointDistance3d},
    {"point_direction", 4, PointDirectionBuiltin},
    {"lengthdir_x", 2, LengthdirX},
    {"lengthdir_y", 2, LengthdirY},
    {"dot_product", 4, DotProduct},
    {"dot_product_3d", 6, DotProduct3d},
    {"dot_product_normalised", 4, DotProductNormalised},
    {"dot_product_normalized", 4, DotProductNormalised},
    {"dot_product_3d_normalised", 6, DotProduct3dNormalised},
    {"dot_product_3d_normalized", 6, DotProduct3dNormalised},
    {"angle_difference", 1, AngleDifferenceBuiltin},
    {"math_set_epsilon", 1, MathSetEpsilon},
    {"math_get_epsilon", 0, MathGetEpsilon},
};

}  // namespace

std::span<const BuiltinRow> MathBuiltins() {
  return kMath;
}

// --- Fast paths ----------------------------------------------------------------------------------

double RealAbs(double p_x) {
  return std::fabs(p_x);
}
double RealSign(double p_x) {
  // NaN is neither above nor equal to zero, so it gives -1.
  return p_x > 0 ? 1 : p_x == 0 ? 0 : -1;
}
double RealClamp(double p_value, double p_lo, double p_hi) {
  // The upper bound is applied last and wins when the bounds are crossed: 5 between 10 and 3
  // becomes 10, then 3.
  return std::min(std::max(p_value, p_lo), p_hi);
}
double DegToRad(double p_degrees) {
  return p_degrees * kPi / 180;
}

float PointDirection(float p_x1, float p_y1, float p_x2, float p_y2) {
  float dx = p_x2 - p_x1;
  float dy = p_y2 - p_y1;
  // A vertical line is settled without atan2: down the screen is 270, up is 90, and two equal
  // points give 0.
  if (dx == 0) return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
  float a = std::atan2(dy, dx) * 180.0f / platform::kPi;
  // Turns atan2's downward-positive angle into a counter-clockwise one from 0 up to 360. From (0,
  // 0) to (1, -1) a is -45 and gives 45; to (1, 1) a is 45 and gives 315.
  return a <= 0 ? -a : 360.0f - a;
}

RValue* MaxValue(RValue* r_result, int32_t p_count, RValue** p_values) {
  return Extreme(r_result, p_count, p_values, true);
}
RValue* MinValue(RValue* r_result, int32_t p_count, RValue** p_values) {
  return Extreme(r_result, p_count, p_values, false);
}

RValue* ArrayGet(RValue* r_result, RValue* p_value, int32_t p_index, bool p_write) {
  RValue* value = p_value;
  // One level of pointer is followed. Whatever is then not an array gives undefined, without a
  // report.
  if (script::IsKind(*value, script::ValueKind::Ptr) && value->ptr) value = static_cast<RValue*>(value->ptr);
  if (!script::IsKind(*value, script::ValueKind::Array) || !value->pArray) {
    script::RValueSetUndefined(r_result);
    return r_result;
  }
  // The error record is shared, so it is cleared first; a mark left by an earlier access would
  // otherwise be reported as this one's.
  script::LastArrayIndexError().set = false;
  (void)script::ArrayIndexAccess(r_result, value, nullptr, p_index, p_write, false);
  if (script::LastArrayIndexError().set)
    script::ReportRuntimeError("array_get :: Index [%d] out of range [%d]", p_index, value->pArray->m_length);
  return r_result;
}

}  // namespace builtins
