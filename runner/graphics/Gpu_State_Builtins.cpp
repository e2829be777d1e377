// The GPU state built-ins (gpu_*): one render or sampler state each, read and written through
// the render-state manager, the whole state saved and restored on its stack or through a ds_map,
// the scissor rectangle, the draw depth and sprite culling.
//
// The plain setters and getters are rows of constant tables; each row becomes its own built-in
// through a template over the row's index, so the table is the one place that pairs a name with
// its state, argument kind and messages.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/graphics/Device_State.h"
#include "runner/graphics/Graphics_Builtin_Args.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"

namespace graphics {

namespace {

using script::RValue;

// Graphics must already exist when a built-in runs, since the instance is fetched and dereferenced
// on each call.
RenderStateManager& States() {
  return Graphics::Get()->render_states;
}

// ---- Value codes ------------------------------------------------------------------------------

// Blend equations scripts pass, and the op codes the render state stores.
int32_t EquationToOp(int32_t p_equation) {
  // Equation 1 and unknown numbers both become op 0, so an odd argument selects that op and raises
  // no error. Equation 4, for example, is stored as op 3.
  switch (p_equation) {
    case 2:
      return 4;
    case 3:
      return 1;
    case 4:
      return 3;
    case 5:
      return 2;
    default:
      return 0;
  }
}
// Reverses EquationToOp for equations 1 to 5: op 3 reads back as 4 and op 0 as 1. The two switches
// must change together, or scripts would not read back the equation they set.
int32_t OpToEquation(uint32_t p_op) {
  switch (p_op) {
    case 1:
      return 3;
    case 2:
      return 5;
    case 3:
      return 4;
    case 4:
      return 2;
    default:
      return 1;
  }
}

// ---- Render-state setters and getters ---------------------------------------------------------

enum class Arg {
  // Stored as the converted number, whatever it is.
  Integer,
  // Folded to 0 or 1 before it is stored.
  Bool,
};
enum class Range {
  // No check is made; the number goes to the render state as converted.
  Any,
  Comparison,  // 1..8
  StencilOp,   // 1..8
};

// A row's position in the table is the template argument of SetStateRow, so rows can be added or
// moved without touching any other code.
struct StateSetter {
  const char* name;
  int state;
  Arg arg;
  Range range;
  const char* message;  // on a wrong argument count
};

// Blend and depth-test enable are Integer rows, so a 2 is stored as 2; their getters still answer
// 1 because they test for nonzero.
constexpr StateSetter kSetters[] = {
    {"gpu_set_blendenable", kRsBlendEnable, Arg::Integer, Range::Any,
     "gpu_set_blendenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_ztestenable", kRsDepthTest, Arg::Integer, Range::Any,
     "gpu_set_ztestenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_zfunc", kRsDepthFunc, Arg::Integer, Range::Any,
     "gpu_set_zfunc() - should be passed a single parameter"},
    {"gpu_set_zwriteenable", kRsDepthWrite, Arg::Bool, Range::Any,
     "gpu_set_zwriteenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_cullmode", kRsCullMode, Arg::Integer, Range::Any,
     "gpu_set_cullmode() - should be passed a single parameter"},
    {"gpu_set_alphatestenable", kRsAlphaTest, Arg::Bool, Range::Any,
     "gpu_set_alphatestenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_alphatestref", kRsAlphaRef, Arg::Integer, Range::Any,
     "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"},
    {"gpu_set_stencil_enable", kRsStencilEnable, Arg::Bool, Range::Any,
     "gpu_set_stencil_enable() - should be passed a single parameter"},
    {"gpu_set_stencil_func", kRsStencilFunc, Arg::Integer, Range::Comparison,
     "gpu_set_stencil_func() - should be given a single parameter"},
    {"gpu_set_stencil_ref", kRsStencilRef, Arg::Integer, Range::Any,
     "gpu_set_stencil_ref() - should be given a single parameter"},
    {"gpu_set_stencil_read_mask", kRsStencilReadMask, Arg::Integer, Range::Any,
     "gpu_set_stencil_read_mask() - should be given a single parameter"},
    {"gpu_set_stencil_write_mask", kRsStencilWriteMask, Arg::Integer, Range::Any,
     "gpu_set_stencil_write_mask() - should be given a single parameter"},
    {"gpu_set_stencil_fail", kRsStencilFail, Arg::Integer, Range::StencilOp,
     "gpu_set_stencil_fail() - should be passed a single parameter"},
    {"gpu_set_stencil_depth_fail", kRsStencilDepthFail, Arg::Integer, Range::StencilOp,
     "gpu_set_stencil_depth_fail() - should be passed a single parameter"},
    {"gpu_set_stencil_pass", kRsStencilPass, Arg::Integer, Range::StencilOp,
     "gpu_set_stencil_pass() - should be passed a single parameter"},
};

// Each instantiation has a function address of its own, which is what lets registration bind one
// name to one row. The result stays -1 even when the state has been set.
template <size_t I>
GRAPHICS_BUILTIN(SetStateRow) {
  constexpr const StateSetter& row = kSetters[I];
  SetReal(r_result, -1);
  if (p_argc != 1) return script::ReportRuntimeError("%s", row.message);
  const int32_t value =
      row.arg == Arg::Bool ? (script::ArgumentToBool(p_args, 0) ? 1 : 0) : script::ArgumentToInt32(p_args, 0);
  // Checked before anything is written, so a 0 or a 9 leaves the old comparison in place.
  if (row.range == Range::Comparison && (value < 1 || value > 8))
    return script::ReportRuntimeError("Invalid argument cmp_func - should be one of the cmpfunc_* constants");
  if (row.range == Range::StencilOp && (value < 1 || value > 8))
    return script::ReportRuntimeError(
        "Invalid argument stencil_op - should be one of the stencilop_* constants");
  States().SetRenderState(row.state, uint32_t(value));
}

enum class Read {
  Enabled,  // 1 when the state is not 0
  Value,    // the state as an unsigned number
};

struct StateGetter {
  const char* name;
  int state;
  Read read;
};

// The last four rows have no partner in kSetters, because the blend factors are written together
// by SetBlend.
constexpr StateGetter kGetters[] = {
    {"gpu_get_blendenable", kRsBlendEnable, Read::Enabled},
    {"gpu_get_ztestenable", kRsDepthTest, Read::Enabled},
    {"gpu_get_zfunc", kRsDepthFunc, Read::Value},
    {"gpu_get_zwriteenable", kRsDepthWrite, Read::Enabled},
    {"gpu_get_cullmode", kRsCullMode, Read::Value},
    {"gpu_get_alphatestenable", kRsAlphaTest, Read::Enabled},
    {"gpu_get_alphatestref", kRsAlphaRef, Read::Value},
    {"gpu_get_stencil_enable", kRsStencilEnable, Read::Enabled},
    {"gpu_get_stencil_func", kRsStencilFunc, Read::Value},
    {"gpu_get_stencil_ref", kRsStencilRef, Read::Value},
    {"gpu_get_stencil_read_mask", kRsStencilReadMask, Read::Value},
    {"gpu_get_stencil_write_mask", kRsStencilWriteMask, Read::Value},
    {"gpu_get_stencil_fail", kRsStencilFail, Read::Value},
    {"gpu_get_stencil_depth_fail", kRsStencilDepthFail, Read::Value},
    {"gpu_get_stencil_pass", kRsStencilPass, Read::Value},
    {"gpu_get_blendmode_src", kRsSrcBlend, Read::Value},
    {"gpu_get_blendmode_dest", kRsDestBlend, Read::Value},
    {"gpu_get_blendmode_srcalpha", kRsSrcBlendAlpha, Read::Value},
    {"gpu_get_blendmode_destalpha", kRsDestBlendAlpha, Read::Value},
};

// The getters' shared start: result 0, or false after the "shouldn't take any arguments" error.
bool PlainGetter(RValue& r_result, int p_argc, const char* p_name) {
  // Written before the check, so a call with unwanted arguments still leaves a defined number.
  // Callers return at once on false and replace the 0 on true.
  SetReal(r_result, 0);
  if (p_argc == 0) return true;
  script::ReportRuntimeError("%s() - shouldn't take any arguments", p_name);
  return false;
}

template <size_t I>
GRAPHICS_BUILTIN(GetStateRow) {
  constexpr const StateGetter& row = kGetters[I];
  if (!PlainGetter(r_result, p_argc, row.name)) return;
  const uint32_t value = States().GetRenderState(row.state);
  // Going from unsigned to double keeps all 32 bits: a state of 0xFFFFFFFF reads as 4294967295,
  // not as -1.
  SetReal(r_result, row.read == Read::Enabled ? (value != 0 ? 1 : 0) : double(value));
}

// ---- Sampler properties -----------------------------------------------------------------------

enum class SamplerValue {
  Filter,  // bool: both filters, 1 linear
  Repeat,  // bool: both address modes, 0 repeat, 1 clamp
  Integer,
  // Kept in the state as the bits of a float, so that fractions and signs survive.
  Float,
  Aniso,  // integer 1..16
};

// Each property yields four built-ins. The slots of all three arrays run in the same order, and
// RegisterSamplerRow relies on that order when it pairs names with routines.
struct SamplerProperty {
  const char* names[4];        // all stages, one stage, stage-0 getter, one-stage getter
  const char* plain_names[4];  // the same without the middle underscore, or null
  // The state that getters read; for Filter and Repeat, SetSampler writes a second one beside it.
  int state;
  SamplerValue value;
  double initial;  // a getter's result when it reads nothing
  const char* messages[4];
};

// Empty braces leave all four plain names null, which marks a property with just one spelling.
constexpr SamplerProperty kSampler[] = {
    {{"gpu_set_tex_filter", "gpu_set_tex_filter_ext", "gpu_get_tex_filter", "gpu_get_tex_filter_ext"},
     {"gpu_set_texfilter", "gpu_set_texfilter_ext", "gpu_get_texfilter", "gpu_get_texfilter_ext"},
     kSsMagFilter,
     SamplerValue::Filter,
     0,
     {"gpu_set_texfilter() - should be passed a single parameter",
      "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)",
      "gpu_get_texfilter() - shouldn't take any arguments",
      "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"}},
    {{"gpu_set_tex_repeat", "gpu_set_tex_repeat_ext", "gpu_get_tex_repeat", "gpu_get_tex_repeat_ext"},
     {"gpu_set_texrepeat", "gpu_set_texrepeat_ext", "gpu_get_texrepeat", "gpu_get_texrepeat_ext"},
     kSsAddressU,
     SamplerValue::Repeat,
     0,
     {"gpu_set_texrepeat() - should be passed a single parameter",
      "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)",
      "gpu_get_texrepeat() - shouldn't take any arguments",
      "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"}},
    {{"gpu_set_tex_mip_filter", "gpu_set_tex_mip_filter_ext", "gpu_get_tex_mip_filter",
      "gpu_get_tex_mip_filter_ext"},
     {},
     kSsMipFilter,
     SamplerValue::Integer,
     -1,
     {"gpu_set_texmipfilter() - should be passed a single parameter",
      "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)",
      "gpu_get_texmipfilter() - shouldn't take any arguments",
      "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"}},
    {{"gpu_set_tex_mip_bias", "gpu_set_tex_mip_bias_ext", "gpu_get_tex_mip_bias", "gpu_get_tex_mip_bias_ext"},
     {},
     kSsLodBias,
     SamplerValue::Float,
     -1,
     {"gpu_set_texmipbias() - should be passed a single parameter",
      "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)",
      "gpu_get_texmipbias() - shouldn't take any parameters",
      "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"}},
    {{"gpu_set_tex_min_mip", "gpu_set_tex_min_mip_ext", "gpu_get_tex_min_mip", "gpu_get_tex_min_mip_ext"},
     {},
     kSsMinLod,
     SamplerValue::Float,
     -1,
     {"gpu_set_texminmip() - should be passed a single parameter",
      "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)",
      "gpu_get_texminmip() - shouldn't take any parameters",
      "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"}},
    {{"gpu_set_tex_max_mip", "gpu_set_tex_max_mip_ext", "gpu_get_tex_max_mip", "gpu_get_tex_max_mip_ext"},
     {},
     kSsMaxLod,
     SamplerValue::Float,
     -1,
     {"gpu_set_texmaxmip() - should be passed a single parameter",
      "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)",
      "gpu_get_texmaxmip() - shouldn't take any parameters",
      "gpu_get_texmaxmip_ext() - should take stage index"}},
    {{"gpu_set_tex_max_aniso", "gpu_set_tex_max_aniso_ext", "gpu_get_tex_max_aniso",
      "gpu_get_tex_max_aniso_ext"},
     {},
     kSsMaxAniso,
     SamplerValue::Aniso,
     -1,
     {"gpu_set_texmaxaniso() - should be passed a single parameter",
      "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)",
      "gpu_get_texmaxaniso() - shouldn't take any parameters",
      "gpu_get_texmaxaniso_ext() - should take stage index"}},
    {{"gpu_set_tex_mip_enable", "gpu_set_tex_mip_enable_ext", "gpu_get_tex_mip_enable",
      "gpu_get_tex_mip_enable_ext"},
     {},
     kSsMipEnable,
     SamplerValue::Integer,
     -1,
     {"gpu_set_texmipenable() - should be passed a single parameter",
      "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)",
      "gpu_get_texmipenable() - shouldn't take any parameters",
      "gpu_get_texmipenable_ext() - should take stage index"}},
};

// The state value of a sampler argument; false when it sets nothing (anisotropy out of range).
bool SamplerArgument(const SamplerProperty& p_row, const RValue* p_args, int p_index, uint32_t* out_value) {
  // Writes out_value only when it answers true, so callers must stop on false instead of storing
  // what they passed in.
  switch (p_row.value) {
    case SamplerValue::Filter:
      *out_value = script::ArgumentToBool(p_args, p_index) ? 1 : 0;
      return true;
    // Inverted on purpose of the encoding: a script's true means repeat, which the state holds as
    // 0.
    case SamplerValue::Repeat:
      *out_value = script::ArgumentToBool(p_args, p_index) ? 0 : 1;
      return true;
    // 1.0 goes in as 0x3F800000. A plain cast to an integer would turn a bias of 0.5 into 0.
    case SamplerValue::Float:
      *out_value = FloatBits(script::ArgumentToFloat(p_args, p_index));
      return true;
    case SamplerValue::Integer:
      *out_value = uint32_t(script::ArgumentToInt32(p_args, p_index));
      return true;
    case SamplerValue::Aniso: {
      const int32_t value = script::ArgumentToInt32(p_args, p_index);
      if (value >= 1 && value <= 16) {
        *out_value = uint32_t(value);
        return true;
      }
      // A count such as 0 or 17 is noted on the console and otherwise ignored, without a runtime
      // error.
      platform::DebugConsole().Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
      return false;
    }
  }
  // Reached only by a value outside the enumeration, as each case above returns.
  return false;
}

// The value must already be in the state's own form, as SamplerArgument makes it. The stage is not
// checked here; both callers pass one inside the range.
void SetSampler(const SamplerProperty& p_row, int32_t p_stage, uint32_t p_value) {
  RenderStateManager& states = States();
  states.SetSamplerState(p_stage, p_row.state, p_value);
  // The paired states must be written together, because ReadSampler looks at the magnification
  // filter and the U address mode alone.
  if (p_row.value == SamplerValue::Filter) states.SetSamplerState(p_stage, kSsMinFilter, p_value);
  if (p_row.value == SamplerValue::Repeat) states.SetSamplerState(p_stage, kSsAddressV, p_value);
}

void ReadSampler(RValue& r_result, const SamplerProperty& p_row, int32_t p_stage) {
  // A stage out of range keeps the initial value the caller has already put in the result: 0 for
  // filter and repeat, -1 for the other properties.
  if (p_stage < 0 || p_stage >= kTextureStages) return;
  const uint32_t value = States().GetSamplerState(p_stage, p_row.state);
  switch (p_row.value) {
    case SamplerValue::Filter:
      // Only a stored 1 counts as linear; any other filter number, which a state map can bring in,
      // reads as 0.
      return SetReal(r_result, value == 1 ? 1 : 0);
    case SamplerValue::Repeat:
      // Undoes the inversion made in SamplerArgument, so a stored 0 reads as 1.
      return SetReal(r_result, value == 0 ? 1 : 0);
    case SamplerValue::Float:
      return SetReal(r_result, BitsFloat(value));
    case SamplerValue::Integer:
    case SamplerValue::Aniso:
      return SetReal(r_result, value);
  }
}

// The argument is converted once and then given to every stage, so a refused value changes none of
// them.
template <size_t I>
GRAPHICS_BUILTIN(SamplerSetAll) {
  constexpr const SamplerProperty& row = kSampler[I];
  SetReal(r_result, -1);
  if (p_argc != 1) return script::ReportRuntimeError("%s", row.messages[0]);
  uint32_t value = 0;
  if (!SamplerArgument(row, p_args, 0, &value)) return;
  for (int stage = 0; stage < kTextureStages; ++stage) SetSampler(row, stage, value);
}

// The stage comes first and the value second, hence the argument index 1 for the value.
template <size_t I>
GRAPHICS_BUILTIN(SamplerSetOne) {
  constexpr const SamplerProperty& row = kSampler[I];
  SetReal(r_result, -1);
  if (p_argc != 2) return script::ReportRuntimeError("%s", row.messages[1]);
  uint32_t value = 0;
  if (!SamplerArgument(row, p_args, 1, &value)) return;
  const int32_t stage = script::ArgumentToInt32(p_args, 0);
  // A stage that does not exist is dropped silently. The value has been converted by then, so a
  // bad anisotropy is still noted on the console for such a stage.
  if (stage >= 0 && stage < kTextureStages) SetSampler(row, stage, value);
}

// Answers for stage 0 alone, which speaks for the others only while they have not been set one by
// one.
template <size_t I>
GRAPHICS_BUILTIN(SamplerGetFirst) {
  constexpr const SamplerProperty& row = kSampler[I];
  SetReal(r_result, row.initial);
  if (p_argc != 0) return script::ReportRuntimeError("%s", row.messages[2]);
  ReadSampler(r_result, row, 0);
}

template <size_t I>
GRAPHICS_BUILTIN(SamplerGetOne) {
  constexpr const SamplerProperty& row = kSampler[I];
  // Stands as the answer when the argument count is wrong or the stage does not exist.
  SetReal(r_result, row.initial);
  if (p_argc != 1) return script::ReportRuntimeError("%s", row.messages[3]);
  ReadSampler(r_result, row, script::ArgumentToInt32(p_args, 0));
}

// ---- Blending ---------------------------------------------------------------------------------

struct BlendMode {
  // All three are the codes the render state stores; op uses the numbering that EquationToOp
  // returns.
  uint32_t source, destination, op;
};

// Writes the four factors and the separate-alpha flag but no blend op, so a caller that wants a
// certain op has to set it as well.
void SetBlend(uint32_t p_source, uint32_t p_destination, uint32_t p_source_alpha,
              uint32_t p_destination_alpha, bool p_separate) {
  RenderStateManager& states = States();
  states.SetRenderState(kRsSrcBlend, p_source);
  states.SetRenderState(kRsDestBlend, p_destination);
  states.SetRenderState(kRsSrcBlendAlpha, p_source_alpha);
  states.SetRenderState(kRsDestBlendAlpha, p_destination_alpha);
  states.SetRenderState(kRsSeparateAlpha, p_separate ? 1 : 0);
}

GRAPHICS_BUILTIN(SetBlendMode) {
  SetReal(r_result, -1);
  if (p_argc != 1)
    return script::ReportRuntimeError("gpu_set_blendmode() - should be passed a single parameter");
  // Indexed by the script's mode number. Modes 1 and 5 share the factors 5 and 2 and differ only
  // in the op, 0 against 2.
  constexpr BlendMode kModes[] = {{5, 6, 0}, {5, 2, 0}, {5, 4, 0}, {1, 4, 0}, {2, 2, 3}, {5, 2, 2}};
  const int32_t mode = script::ArgumentToInt32(p_args, 0);
  // A mode outside 0 to 5 falls back to row 0, so the table is never indexed out of bounds.
  const BlendMode& blend = mode >= 0 && mode <= 5 ? kModes[mode] : kModes[0];
  // Alpha gets the colour factors too; GetBlendMode names a mode only when the two pairs agree.
  SetBlend(blend.source, blend.destination, blend.source, blend.destination, false);
  // Written for every mode, op 0 included, so the op of an earlier mode 4 or 5 does not linger.
  States().SetRenderState(kRsBlendOp, blend.op);
  States().SetRenderState(kRsBlendOpAlpha, blend.op);
}

// Integers from p_count arguments, or from one array of at least (p_exact: exactly) p_count.
bool IntegersOf(const RValue* p_args, int p_argc, int p_count, bool p_exact, int32_t* out_values,
                const char* p_count_message, const char* p_array_message) {
  // A single argument is always taken as the array form. Its kind and length are checked before
  // m_elements is indexed, and on failure out_values stays unwritten.
  if (p_argc == 1) {
    const int32_t length = script::ArrayLength(p_args[0]);
    if (!script::IsKind(p_args[0], script::ValueKind::Array) || length < p_count ||
        (p_exact && length != p_count)) {
      script::ReportRuntimeError("%s", p_array_message);
      return false;
    }
    for (int i = 0; i < p_count; ++i) out_values[i] = script::RValueToInt32(p_args[0].pArray->m_elements[i]);
    return true;
  }
  // Separate arguments must match the count exactly, whatever p_exact says; that flag concerns
  // arrays alone.
  if (p_argc != p_count) {
    script::ReportRuntimeError("%s", p_count_message);
    return false;
  }
  for (int i = 0; i < p_count; ++i) out_values[i] = script::ArgumentToInt32(p_args, i);
  return true;
}

// Takes a source and a destination factor, or an array of at least two values whose further
// elements are ignored. The blend op stays as it was, unlike in SetBlendMode.
GRAPHICS_BUILTIN(SetBlendModeExt) {
  SetReal(r_result, -1);
  int32_t v[2];
  if (!IntegersOf(p_args, p_argc, 2, false, v, "gpu_set_blendmode_ext() - should be passed two parameters",
                  "gpu_set_blendmode_ext() - invalid array (must be 2 values)"))
    return;
  SetBlend(uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[0]), uint32_t(v[1]), false);
}

// The order is source, destination, source alpha, destination alpha, and an array must hold
// exactly these four. The factors are stored as given, without a range check.
GRAPHICS_BUILTIN(SetBlendModeExtSepAlpha) {
  SetReal(r_result, -1);
  int32_t v[4];
  if (!IntegersOf(p_args, p_argc, 4, true, v,
                  "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                  "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"))
    return;
  SetBlend(uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[2]), uint32_t(v[3]), true);
}

// Colour and alpha get the same op. The separate-alpha flag is the one SetBlend writes, so this
// call also lowers it after gpu_set_blendmode_ext_sepalpha.
GRAPHICS_BUILTIN(SetBlendEquation) {
  SetReal(r_result, -1);
  if (p_argc != 1)
    return script::ReportRuntimeError("gpu_set_blendequation() - should be passed a single parameter");
  const auto op = uint32_t(EquationToOp(script::ArgumentToInt32(p_args, 0)));
  States().SetRenderState(kRsBlendOp, op);
  States().SetRenderState(kRsBlendOpAlpha, op);
  States().SetRenderState(kRsSeparateAlpha, 0);
}

// The first equation is for colour and the second for alpha: arguments 1 and 3 store the ops 0 and
// 1. Raising the flag leaves the four blend factors as they were.
GRAPHICS_BUILTIN(SetBlendEquationSepAlpha) {
  SetReal(r_result, -1);
  if (p_argc != 2)
    return script::ReportRuntimeError("gpu_set_blendequation() - should be passed two parameters");
  States().SetRenderState(kRsBlendOp, uint32_t(EquationToOp(script::ArgumentToInt32(p_args, 0))));
  States().SetRenderState(kRsBlendOpAlpha, uint32_t(EquationToOp(script::ArgumentToInt32(p_args, 1))));
  States().SetRenderState(kRsSeparateAlpha, 1);
}

// The mode number itself is not stored, so it is worked out again from the factors; -1 means that
// they match no mode known here.
GRAPHICS_BUILTIN(GetBlendMode) {
  SetReal(r_result, -1);
  if (p_argc != 0) return script::ReportRuntimeError("gpu_get_blendmode() - shouldn't take any arguments");
  const RenderStateManager& states = States();
  const uint32_t s = states.GetRenderState(kRsSrcBlend), d = states.GetRenderState(kRsDestBlend);
  // Alpha factors that differ from the colour ones belong to no simple mode, so the -1 stands.
  if (s != states.GetRenderState(kRsSrcBlendAlpha) || d != states.GetRenderState(kRsDestBlendAlpha)) return;
  int32_t mode = -1;
  if (s == 1 && d == 4) mode = 3;
  // The op is not consulted: factors 5 and 4 give mode 2, and 5 and 2 give mode 1 whichever op is
  // set.
  if (s == 5) mode = d == 2 ? 1 : d == 4 ? 2 : d == 6 ? 0 : -1;
  SetReal(r_result, mode);
}

// The two numbers are the stored factor codes in the order SetBlendModeExt takes them, so the
// array can be passed straight back to it.
GRAPHICS_BUILTIN(GetBlendModeExt) {
  if (!PlainGetter(r_result, p_argc, "gpu_get_blendmode_ext")) return;
  SetRealArray(r_result,
               {double(States().GetRenderState(kRsSrcBlend)), double(States().GetRenderState(kRsDestBlend))});
}

GRAPHICS_BUILTIN(GetBlendModeExtSepAlpha) {
  if (!PlainGetter(r_result, p_argc, "gpu_get_blendmode_ext_sepalpha")) return;
  const RenderStateManager& states = States();
  // Same order as the setter's four values, which makes the array a valid argument for
  // gpu_set_blendmode_ext_sepalpha.
  SetRealArray(
      r_result,
      {double(states.GetRenderState(kRsSrcBlend)), double(states.GetRenderState(kRsDestBlend)),
       double(states.GetRenderState(kRsSrcBlendAlpha)), double(states.GetRenderState(kRsDestBlendAlpha))});
}

GRAPHICS_BUILTIN(GetBlendEquation) {
  if (!PlainGetter(r_result, p_argc, "gpu_get_blendequation")) return;
  // Reports the colour op only; the alpha op may differ after gpu_set_blendequation_sepalpha.
  SetReal(r_result, OpToEquation(States().GetRenderState(kRsBlendOp)));
}

GRAPHICS_BUILTIN(GetBlendEquationSepAlpha) {
  if (!PlainGetter(r_result, p_argc, "gpu_get_blendequation_sepalpha")) return;
  SetRealArray(r_result, {double(OpToEquation(States().GetRenderState(kRsBlendOp))),
                          double(OpToEquation(States().GetRenderState(kRsBlendOpAlpha)))});
}

// ---- Colour mask, fog, depth, culling, scissor ------------------------------------------------

GRAPHICS_BUILTIN(SetColourWriteEnable) {
  SetReal(r_result, -1);
  int32_t v[4];
  if (!IntegersOf(p_args, p_argc, 4, true, v,
                  "gpu_set_colourwriteenable() - should be passed four parameters",
                  "gpu_set_colourwriteenable() - invalid array (must be 4 values)"))
    return;
  // One bit per channel, the first value in the lowest bit: 1, 0, 1, 1 gives 1 + 4 + 8 = 13. Any
  // nonzero value counts as on.
  const uint32_t mask =
      (v[3] != 0 ? 8u : 0u) | (v[2] != 0 ? 4u : 0u) | (v[1] != 0 ? 2u : 0u) | (v[0] != 0 ? 1u : 0u);
  States().SetRenderState(kRsColourWrite, mask);
}

GRAPHICS_BUILTIN(GetColourWriteEnable) {
  if (!PlainGetter(r_result, p_argc, "gpu_get_colorwriteenable_r")) return;
  // Takes the mask apart in the same bit order, so 13 comes back as 1, 0, 1, 1.
  const uint32_t mask = States().GetRenderState(kRsColourWrite);
  SetRealArray(r_result,
               {double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1), double((mask >> 3) & 1)});
}

GRAPHICS_BUILTIN(SetFog) {
  SetReal(r_result, -1);
  const char* count_message =
      "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))";
  // Points at the arguments or at the array's elements, so the code below reads both forms alike.
  const RValue* values = p_args;
  if (p_argc == 1) {
    if (!script::IsKind(p_args[0], script::ValueKind::Array) || script::ArrayLength(p_args[0]) != 4)
      return script::ReportRuntimeError("gpu_set_fog() - invalid array (must be 4 values)");
    values = p_args[0].pArray->m_elements;
  } else if (p_argc != 4) {
    return script::ReportRuntimeError("%s", count_message);
  }
  const int32_t enable = script::RValueToInt32(values[0]);
  RenderStateManager& states = States();
  states.SetRenderState(kRsFogEnable, uint32_t(enable));
  // Turning fog off keeps the stored colour and distances, although the call must still bring all
  // four values.
  if (enable == 0) return;
  // The script's top byte is replaced by 0xFF: a colour of 0x0000FF is stored as 0xFF0000FF.
  states.SetRenderState(kRsFogColour, (uint32_t(script::RValueToInt32(values[1])) & 0xFFFFFF) | 0xFF000000u);
  // Both distances are stored as float bits, which GetFog turns back with BitsFloat.
  states.SetRenderState(kRsFogStart, FloatBits(float(script::RValueToReal(values[2]))));
  states.SetRenderState(kRsFogEnd, FloatBits(float(script::RValueToReal(values[3]))));
}

// Gives the values in the order SetFog takes them, so the array can be handed back. The colour
// includes the 0xFF top byte, so 0x0000FF set by a script reads as 4278190335.
GRAPHICS_BUILTIN(GetFog) {
  const RenderStateManager& states = States();
  SetRealArray(
      r_result,
      {states.GetRenderState(kRsFogEnable) != 0 ? 1.0 : 0.0, double(states.GetRenderState(kRsFogColour)),
       BitsFloat(states.GetRenderState(kRsFogStart)), BitsFloat(states.GetRenderState(kRsFogEnd))});
}

GRAPHICS_BUILTIN(SetDepth) {
  SetReal(r_result, -1);
  if (p_argc != 1)
    return script::ReportRuntimeError(
        "gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)");
  // The depth belongs to Graphics and not to the render-state manager, and the state map has no
  // key for it.
  Graphics::Get()->SetCurrentDrawDepth(script::ArgumentToFloat(p_args, 0));
}

GRAPHICS_BUILTIN(GetDepth) {
  if (PlainGetter(r_result, p_argc, "gpu_get_depth")) SetReal(r_result, Graphics::Get()->CurrentDrawDepth());
}

GRAPHICS_BUILTIN(SetSpriteCull) {
  SetReal(r_result, -1);
  if (p_argc != 1)
    return script::ReportRuntimeError("gpu_set_sprite_cull() - should be given a single parameter");
  // The stored flag has the opposite sense, so the argument is negated here and the getter swaps
  // it back.
  Graphics::Get()->surfaces.sprite_cull_off = !script::ArgumentToBool(p_args, 0);
}

GRAPHICS_BUILTIN(GetSpriteCull) {
  if (PlainGetter(r_result, p_argc, "gpu_get_sprite_cull"))
    SetReal(r_result, Graphics::Get()->surfaces.sprite_cull_off ? 0 : 1);
}

GRAPHICS_BUILTIN(SetScissor) {
  Graphics& graphics = *Graphics::Get();
  // What is already queued was meant for the old rectangle, so it is drawn before the rectangle
  // changes. This happens even when the arguments then turn out to be unusable.
  graphics.FlushBatch();
  int32_t rect[4] = {};
  // A struct as the first argument supplies the rectangle by member names; otherwise four separate
  // numbers are expected.
  if (script::VVObjectBase* box =
          p_argc > 0 && script::IsKind(p_args[0], script::ValueKind::Object) ? p_args[0].pObj : nullptr) {
    const char* names[4] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; ++i) {
      const RValue* member = box->FindVariableByName(names[i]);
      // All four members are needed: if one is missing, the call ends without an error and the old
      // rectangle stays.
      if (member == nullptr) return;
      rect[i] = script::RValueToInt32(*member);
    }
  } else {
    // Too few numbers are ignored in the same quiet way; arguments after the fourth are not read.
    if (p_argc < 4) return;
    for (int i = 0; i < 4; ++i) rect[i] = script::ArgumentToInt32(p_args, i);
  }
  graphics.SetScissorRect(rect[0], rect[1], rect[2], rect[3]);
}

GRAPHICS_BUILTIN(GetScissor) {
  const ViewportRecord& rect = Graphics::Get()->scissor_record;
  // The value the result held is released before a new struct takes its place.
  script::RValueFree(&r_result);
  script::RValueInitNewStruct(&r_result);
  script::VVObjectBase* box = r_result.pObj;
  // These names are the ones SetScissor looks up, so a script can keep the struct and pass it back
  // later to restore the rectangle.
  box->SetMemberInt("x", rect.x);
  box->SetMemberInt("y", rect.y);
  box->SetMemberInt("w", rect.width);
  box->SetMemberInt("h", rect.height);
}

// Saves onto the manager's own stack, from which gpu_pop_state takes the state back; neither
// routine looks at its arguments.
GRAPHICS_BUILTIN(PushState) {
  States().PushState();
}
GRAPHICS_BUILTIN(PopState) {
  States().PopState(true);
}

// ---- The whole state through a ds_map ---------------------------------------------------------

struct StateKey {
  const char* key;
  int state;
  // True for a state that holds the bits of a float, so that the map carries the number itself and
  // not its bit pattern.
  bool is_float;
};

// Scripts see these keys in the map and ApplyStateEntry compares against them, so renaming one
// changes which maps are understood.
constexpr StateKey kRenderKeys[] = {
    {"blendenable", kRsBlendEnable, false},
    {"ztestenable", kRsDepthTest, false},
    {"zfunc", kRsDepthFunc, false},
    {"zwriteenable", kRsDepthWrite, false},
    {"fogenable", kRsFogEnable, false},
    {"fogcolor", kRsFogColour, false},
    {"fogstart", kRsFogStart, true},
    {"fogend", kRsFogEnd, true},
    {"cullmode", kRsCullMode, false},
    {"srcblend", kRsSrcBlend, false},
    {"destblend", kRsDestBlend, false},
    {"srcblendalpha", kRsSrcBlendAlpha, false},
    {"destblendalpha", kRsDestBlendAlpha, false},
    {"sepalphaenable", kRsSeparateAlpha, false},
    {"colorwriteenable", kRsColourWrite, false},
    {"alphatestenable", kRsAlphaTest, false},
    {"alphatestref", kRsAlphaRef, false},
    {"alphatestfunc", kRsAlphaFunc, false},
    {"stencilenable", kRsStencilEnable, false},
    {"stencilfunc", kRsStencilFunc, false},
    {"stencilref", kRsStencilRef, false},
    {"stencilreadmask", kRsStencilReadMask, false},
    {"stencilwritemask", kRsStencilWriteMask, false},
    {"stencilfail", kRsStencilFail, false},
    {"stencilzfail", kRsStencilDepthFail, false},
    {"stencilpass", kRsStencilPass, false},
};
static_assert(std::size(kRenderKeys) == 26, "the state map's render keys");

// Each key is followed by a stage number in the map. No key here is the beginning of another,
// which the prefix match in ApplyStateEntry depends on.
constexpr StateKey kSamplerKeys[] = {
    {"magfilter", kSsMagFilter, false}, {"minfilter", kSsMinFilter, false},
    {"mipfilter", kSsMipFilter, false}, {"addressu", kSsAddressU, false},
    {"addressv", kSsAddressV, false},   {"mipmip", kSsMinLod, true},
    {"maxmip", kSsMaxLod, true},        {"mipbias", kSsLodBias, true},
    {"maxaniso", kSsMaxAniso, false},   {"mipenable", kSsMipEnable, false},
};

// The reverse of StateValue. A double holds every 32-bit number exactly, so a mask of 0xFFFFFFFF
// goes into the map unharmed.
double StateNumber(uint32_t p_value, bool p_is_float) {
  return p_is_float ? double(BitsFloat(p_value)) : double(p_value);
}

// The DsMutex for the whole of a state map's build or walk.
class DsLock {
 public:
  // Tied to the object's lifetime so that each return path unlocks; copying is barred because a
  // copy would unlock a second time.
  DsLock() { data::DsMutexLock(); }
  ~DsLock() { data::DsMutexUnlock(); }
  DsLock(const DsLock&) = delete;
  DsLock& operator=(const DsLock&) = delete;
};

// Builds a new map on each call and gives its index to the script. Nothing here destroys the map,
// so it remains after the call.
GRAPHICS_BUILTIN(GetState) {
  SetReal(r_result, -1);
  DsLock lock;
  const int32_t map = data::CreateDsMapFromPairs(0, nullptr, nullptr, nullptr);
  const RenderStateManager& states = States();
  for (const StateKey& key : kRenderKeys)
    (void)data::DsMapAddReal(map, key.key, StateNumber(states.GetRenderState(key.state), key.is_float));
  // The longest key has nine letters and an int prints in at most eleven characters, so 32 bytes
  // hold any name with its terminator.
  char name[32];
  for (const StateKey& key : kSamplerKeys) {
    for (int stage = 0; stage < kTextureStages; ++stage) {
      // Stage 2 of magfilter becomes the key magfilter2, the form ApplyStateEntry takes apart
      // again.
      std::snprintf(name, sizeof(name), "%s%d", key.key, stage);
      (void)data::DsMapAddReal(map, name,
                               StateNumber(states.GetSamplerState(stage, key.state), key.is_float));
    }
  }
  SetReal(r_result, map);
}

// A map value as a state: a float's bits, or the low 32 bits of the number (colours and masks
// above 2^31 come back as they went out; NaN and numbers past 64 bits truncate as any real does).
uint32_t StateValue(const RValue& p_value, bool p_is_float) {
  const double number = script::RValueToReal(p_value);
  // The detour through 64 bits is needed because 4294967295 does not fit an int32_t; a -1 wraps to
  // the same 0xFFFFFFFF.
  return p_is_float ? FloatBits(float(number)) : uint32_t(script::TruncateToInt64(number));
}

// One map entry: a render key, else a sampler key followed by its stage number.
void ApplyStateEntry(const char* p_key, const RValue& p_value) {
  RenderStateManager& states = States();
  // Render keys must match in full and are tried first. A key that fits neither table sets
  // nothing, so a script may keep other entries in the same map.
  for (const StateKey& key : kRenderKeys) {
    if (std::strcmp(p_key, key.key) == 0)
      return states.SetRenderState(key.state, StateValue(p_value, key.is_float));
  }
  for (const StateKey& key : kSamplerKeys) {
    const size_t length = std::strlen(key.key);
    if (std::strncmp(p_key, key.key, length) != 0) continue;
    // The digits after the key are the stage: magfilter3 sets stage 3, and a bare magfilter is
    // read as stage 0.
    const int32_t stage = int32_t(std::strtol(p_key + length, nullptr, 10));
    return states.SetSamplerState(stage, key.state, StateValue(p_value, key.is_float));
  }
}

// Sets just the states the map has keys for and leaves the others as they are, so a script can
// pass a small map of its own making.
GRAPHICS_BUILTIN(SetState) {
  SetReal(r_result, -1);
  if (p_argc != 1)
    return script::ReportRuntimeError("gpu_set_state() - wrong number of arguments - should take ds_map");
  // Taken before the lookup, so that the lock covers both finding the map and walking it.
  DsLock lock;
  data::CDS_Map* map = data::FindDsMapByIndex(script::ArgumentToInt32(p_args, 0));
  if (map == nullptr) return script::ReportRuntimeError("gpu_set_state() - ds_map index is invalid");
  for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(*key)) {
    // State keys are text, so entries with a key of another kind are passed over.
    if (!script::IsKind(*key, script::ValueKind::String) || key->pString == nullptr) continue;
    // The walk yields keys alone, so the value takes a second lookup.
    const data::DsMapEntry* entry = map->Find(*key);
    if (entry != nullptr) ApplyStateEntry(key->pString->Text(), entry->value);
  }
}

// ---- Registration -----------------------------------------------------------------------------

template <size_t... I>
void RegisterSetters(std::index_sequence<I...>) {
  (script::RegisterBuiltinFunction(kSetters[I].name, SetStateRow<I>, 1), ...);
}

// Expands to one registration per row. Each getter is registered with 0 arguments, in line with
// the check in PlainGetter.
template <size_t... I>
void RegisterGetters(std::index_sequence<I...>) {
  (script::RegisterBuiltinFunction(kGetters[I].name, GetStateRow<I>, 0), ...);
}

template <size_t I>
void RegisterSamplerRow() {
  const SamplerProperty& row = kSampler[I];
  // Same order as the name arrays: set all stages, set one stage, get stage 0, get one stage.
  const script::BuiltinRoutine routines[4] = {SamplerSetAll<I>, SamplerSetOne<I>, SamplerGetFirst<I>,
                                              SamplerGetOne<I>};
  // Arguments in that same order: value; stage and value; none; stage.
  const int32_t counts[4] = {1, 2, 0, 1};
  for (int i = 0; i < 4; ++i) {
    // Both spellings lead to the same routine, so they share its state and its messages.
    if (row.plain_names[i] != nullptr)
      script::RegisterBuiltinFunction(row.plain_names[i], routines[i], counts[i]);
    script::RegisterBuiltinFunction(row.names[i], routines[i], counts[i]);
  }
}

template <size_t... I>
void RegisterSampler(std::index_sequence<I...>) {
  (RegisterSamplerRow<I>(), ...);
}

// Built-ins that accept an array or a struct in place of separate values carry -1 here and check
// their arguments themselves. The color and colour spellings share one routine.
constexpr BuiltinRow kRows[] = {
    {"gpu_set_blendmode", 1, SetBlendMode},
    {"gpu_set_blendmode_ext", -1, SetBlendModeExt},
    {"gpu_set_blendmode_ext_sepalpha", -1, SetBlendModeExtSepAlpha},
    {"gpu_set_blendequation", 1, SetBlendEquation},
    {"gpu_set_blendequation_sepalpha", 2, SetBlendEquationSepAlpha},
    {"gpu_set_colorwriteenable", -1, SetColourWriteEnable},
    {"gpu_set_colourwriteenable", -1, SetColourWriteEnable},
    {"gpu_set_fog", -1, SetFog},
    {"gpu_set_depth", 1, SetDepth},
    {"gpu_set_sprite_cull", 1, SetSpriteCull},
    {"gpu_set_scissor", -1, SetScissor},
    {"gpu_push_state", 0, PushState},
    {"gpu_pop_state", 0, PopState},
    {"gpu_set_state", 1, SetState},
    {"gpu_get_blendmode", 0, GetBlendMode},
    {"gpu_get_blendmode_ext", 0, GetBlendModeExt},
    {"gpu_get_blendmode_ext_sepalpha", 0, GetBlendModeExtSepAlpha},
    {"gpu_get_blendequation", 0, GetBlendEquation},
    {"gpu_get_blendequation_sepalpha", 0, GetBlendEquationSepAlpha},
    {"gpu_get_colorwriteenable", 0, GetColourWriteEnable},
    {"gpu_get_colourwriteenable", 0, GetColourWriteEnable},
    {"gpu_get_fog", 0, GetFog},
    {"gpu_get_depth", 0, GetDepth},
    {"gpu_get_sprite_cull", 0, GetSpriteCull},
    {"gpu_get_scissor", 0, GetScissor},
    {"gpu_get_state", 0, GetState},
};

}  // namespace

// The index sequences take their length from the tables, so a new row is registered without a
// change here.
void RegisterGpuStateBuiltins() {
  RegisterSetters(std::make_index_sequence<std::size(kSetters)>());
  RegisterGetters(std::make_index_sequence<std::size(kGetters)>());
  RegisterSampler(std::make_index_sequence<std::size(kSampler)>());
  RegisterRows(kRows);
}

}  // namespace graphics
