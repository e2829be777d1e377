// scr_tessarine: the game's library of small utilities, called from every part of the game.
//
// Here: times and numbers as display text (time_to_text, unix_timestamp,
// number_to_roman_numerals, punctuate_number, skill_punctuate_number, abbreviate_number), deep
// copies of arrays and structs, the filling of a struct's missing members from a struct of
// defaults, and the sort of texts by a lookup table. None keeps state, except array_lut_sort,
// which holds its table in global.array_lut while it sorts (-1 at all other times).

#include "game/Game_Names.h"
#include "game/tsl/Tsl_Constant.h"

using script::RValue;
using script::VVObjectBase;

namespace {

using tsl::Value;

const tsl::Constant k_time_format{"{0}:{1}:{2}:{3}"};
const tsl::Constant k_zero{"0"};
const tsl::Constant k_point{"."};
const tsl::Constant k_minus{"-"};
const tsl::Constant k_comma{","};
const tsl::Constant k_i{"I"};
const tsl::Constant k_v{"V"};
const tsl::Constant k_x{"X"};
const tsl::Constant k_empty{""};
const tsl::Constant k_k{"K"};
const tsl::Constant k_m{"M"};
const tsl::Constant k_b{"B"};
const tsl::Constant k_t{"T"};
const tsl::Constant k_q{"Q"};
const tsl::Constant k_question{"?"};
const tsl::Constant k_more{">"};

// A field of time_to_text: two digits at least.
Value TwoDigits(const Value& p_field) {
  if (p_field < 10) return Value(k_zero) + f_string(p_field);
  return f_string(p_field);
}

// The text with "," between the groups of three digits of its integer part; a leading "-" and
// the decimal part stay where they are.
Value Punctuate(Value p_text) {
  const Value first = f_string_copy(p_text, 1, 1) == k_minus ? Value(2) : Value(1);
  const Value point = f_string_pos(k_point, p_text);
  const Value last = point != 0 ? point - 1 : f_string_length(p_text);
  for (Value position = last - 3; position >= first; position -= 3)
    p_text = f_string_insert(k_comma, p_text, position + 1);
  return p_text;
}

// The copy of one member as the deep copies make it.
Value CopyOf(const Value& p_value, const Value& p_recursive) {
  if (f_is_array(p_value) && p_recursive) return tsl::Call(tsl_Script_array_recursive_copy, p_value);
  if (f_is_struct(p_value) && p_recursive) return tsl::Call(tsl_Script_struct_recursive_copy, p_value);
  return p_value;
}

// The recursive flag: left out or undefined counts as true.
Value RecursiveFlag(const Value& p_flag) { return p_flag.IsUndefined() ? Value(true) : p_flag; }

}  // namespace

// function time_to_text(time)
RValue& tsl_Script_time_to_text(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_time_to_text, 1);
  const Value time = arguments[0];
  TSL_LINE(2);
  const Value hundredths = f_floor((time % 1000) * 0.1);
  const Value seconds = f_floor((time % 60000) * 0.001);
  const Value minutes = f_floor((time % 3600000) * 1.6666666666666667e-05);
  const Value hours = f_floor((time % 216000000) * 2.7777777777777776e-7);
  TSL_LINE(3);
  return tsl::Return(r_result, f_string(k_time_format, TwoDigits(hours), TwoDigits(minutes), TwoDigits(seconds),
                                        TwoDigits(hundredths)));
}

// function unix_timestamp()
RValue& tsl_Script_unix_timestamp(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                  RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_unix_timestamp, 0);
  return tsl::Return(r_result, f_floor(f_date_second_span(25569, f_date_current_datetime())));
}

// function number_to_roman_numerals(count)
RValue& tsl_Script_number_to_roman_numerals(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                            int p_argc, RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_number_to_roman_numerals, 1);
  Value count = arguments[0];
  Value text = k_empty;
  TSL_LINE(2);
  for (Value tens = f_floor(count / 10); tens >= 1; --tens) {
    text += k_x;
    count -= 10;
  }
  TSL_LINE(3);
  if (count == 4 || count == 9) text += k_i;
  if (count >= 4 && count <= 8) {
    text += k_v;
    count -= 5;
  }
  if (count == 9) text += k_x;
  TSL_LINE(4);
  // repeat (count) runs count truncated toward zero times.
  if (count <= 3)
    for (int32_t ones = count.Int(); ones > 0; --ones) text += k_i;
  return tsl::Return(r_result, text);
}

// function punctuate_number(value)
RValue& tsl_Script_punctuate_number(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                    RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_punctuate_number, 1);
  const Value value = arguments[0];
  if (f_abs(value) < 1000) return tsl::Return(r_result, f_string(value));
  TSL_LINE(2);
  return tsl::Return(r_result, Punctuate(f_string(value)));
}

// function skill_punctuate_number(value, unused = 0, unused = 0)
RValue& tsl_Script_skill_punctuate_number(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                          RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_skill_punctuate_number, 3);
  return tsl::Return(r_result, Punctuate(f_string_format(arguments[0], 0, 0)));
}

// function abbreviate_number(value)
RValue& tsl_Script_abbreviate_number(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                     RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_abbreviate_number, 1);
  Value value = arguments[0];
  const Value suffixes = tsl::NewArray({k_empty, k_k, k_m, k_b, k_t, k_q, k_question, k_more});
  TSL_LINE(2);
  Value index = 0;
  while (f_abs(value) >= 1000 && index < suffixes.Length() - 1) {
    value *= 0.001;
    ++index;
  }
  TSL_LINE(3);
  Value decimals = 0;
  if (index > 0) decimals = 2 - f_floor(f_log10(f_abs(value) + Value(value == 0 ? 1 : 0)));
  TSL_LINE(4);
  Value text = f_string_format(value, 0, 9);
  const Value point = f_string_pos(k_point, text);
  if (point != 0) {
    if (!decimals) decimals = -1;
    text = f_string_copy(text, 1, point + decimals);
  }
  return tsl::Return(r_result, text + suffixes.At(index.Int()));
}

// function array_recursive_copy(array, recursive = true)
RValue& tsl_Script_array_recursive_copy(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                        RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_array_recursive_copy, 2);
  const Value source = arguments[0];
  const Value recursive = RecursiveFlag(arguments[1]);
  Value result = tsl::NewArray();
  TSL_LINE(2);
  const int32_t count = f_is_array(source) ? f_array_length(source).Int() : 0;
  for (int32_t i = 0; i < count; ++i) result.Set(i, CopyOf(source.At(i), recursive));
  return tsl::Return(r_result, result);
}

// function struct_recursive_copy(struct, recursive = true)
RValue& tsl_Script_struct_recursive_copy(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                         RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_struct_recursive_copy, 2);
  const Value source = arguments[0];
  const Value recursive = RecursiveFlag(arguments[1]);
  Value result = tsl::NewStruct();
  TSL_LINE(2);
  const Value names = f_struct_get_names(source);
  for (int32_t i = 0; i < names.Length(); ++i) {
    const Value name = names.At(i);
    f_variable_struct_set(result, name, CopyOf(f_variable_struct_get(source, name), recursive));
  }
  return tsl::Return(r_result, result);
}

// function struct_copy_missing_variables(source, target)
// A default that is a struct completes the target's member only when that member is a struct
// too: any other value (a number would name an instance) is left as it is, so nothing outside
// the target can change.
RValue& tsl_Script_struct_copy_missing_variables(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                                 int p_argc, RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_struct_copy_missing_variables, 2);
  const Value source = arguments[0];
  const Value target = arguments[1];
  TSL_LINE(2);
  const Value names = f_struct_get_names(source);
  for (int32_t i = 0; i < names.Length(); ++i) {
    const Value name = names.At(i);
    const Value value = f_variable_struct_get(source, name);
    const Value present = f_variable_struct_get(target, name);
    if (!present.IsUndefined()) {
      if (f_is_struct(value) && f_is_struct(present))
        tsl::Call(tsl_Script_struct_copy_missing_variables, value, present);
    } else {
      f_variable_struct_set(target, name, value);
    }
  }
  return tsl::Return(r_result, Value());
}

// The comparator of array_lut_sort: the index of the first table entry found in a, less that of b.
// tsl-name: tsl_Script_anon@1@tsl_Script_array_lut_sort
RValue& tsl_Script_anon_1_array_lut_sort(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                         RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_anon_1_array_lut_sort, 2);
  const Value a = arguments[0];
  const Value b = arguments[1];
  Value index_a = -1;
  Value index_b = -1;
  TSL_LINE(2);
  const Value table = global[v_array_lut];
  const int32_t count = f_is_array(table) ? f_array_length(table).Int() : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (index_a == -1 && f_string_pos(table.At(i), a) != 0) index_a = i;
    if (index_b == -1 && f_string_pos(table.At(i), b) != 0) index_b = i;
    if (index_a != -1 && index_b != -1) break;
  }
  return tsl::Return(r_result, index_a - index_b);
}

// function array_lut_sort(array, table)
RValue& tsl_Script_array_lut_sort(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                  RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_array_lut_sort, 2);
  global[v_array_lut] = arguments[1];
  TSL_LINE(2);
  f_array_sort(arguments[0], tsl::Method(tsl_Script_anon_1_array_lut_sort, self.Get()));
  TSL_LINE(3);
  global[v_array_lut] = -1;
  return tsl::Return(r_result, Value());
}

// The asset's top level: no sort is running.
RValue& tsl_GlobalScript_scr_tessarine(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                       RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_GlobalScript_scr_tessarine, 0);
  global[v_array_lut] = -1;
  return tsl::Return(r_result, Value());
}
