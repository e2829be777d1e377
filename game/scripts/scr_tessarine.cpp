// scr_tessarine: the game's library of small utilities, called from every part of the game.
//
// Here: times and numbers as display text (time_to_text, unix_timestamp,
// number_to_roman_numerals, punctuate_number, skill_punctuate_number, abbreviate_number),
// interpolation, angles and random choices (map_value, inverse_lerp, lerp_dir, angular_offset,
// get_chance, get_weighted_participant, array_get_random_value), deep copies of arrays and
// structs, the filling of a struct's missing members from a struct of defaults, the sort of texts
// by a lookup table, and the pie drawing (draw_pie). None keeps state, except array_lut_sort,
// which holds its table in global.array_lut while it sorts (-1 at all other times). Comparisons
// are the runtime's tolerant ones (numbers within 0.00001 are equal).

#include "game/Game_Names.h"

namespace game::tessarine {

// Sections of a whole turn of draw_pie's rim.
constexpr double kPieSections = 128;

// A field of time_to_text: two digits at least.
Value TwoDigits(const Value& p_field) {
  if (p_field < 10) return "0"_s + f_string(p_field);
  return f_string(p_field);
}

// The text with "," between the groups of three digits of its integer part; a leading "-" and
// the decimal part stay where they are.
Value Punctuate(Value p_text) {
  const Value first = f_string_copy(p_text, 1, 1) == "-"_s ? Value(2) : Value(1);
  const Value point = f_string_pos("."_s, p_text);
  const Value last = point != 0 ? point - 1 : f_string_length(p_text);
  for (Value position = last - 3; position >= first; position -= 3)
    p_text = f_string_insert(","_s, p_text, position + 1);
  return p_text;
}

// The copy of one member as the deep copies make it.
Value CopyOf(const Value& p_value, const Value& p_recursive) {
  if (f_is_array(p_value) && p_recursive) return array_recursive_copy(p_value);
  if (f_is_struct(p_value) && p_recursive) return struct_recursive_copy(p_value);
  return p_value;
}

TSL_SCRIPT_IN(game::tessarine, time_to_text, time) {
  const Value hundredths = f_floor((time % 1000) * 0.1);
  const Value seconds = f_floor((time % 60000) * 0.001);
  const Value minutes = f_floor((time % 3600000) * 1.6666666666666667e-05);
  const Value hours = f_floor((time % 216000000) * 2.7777777777777776e-7);
  return f_string("{0}:{1}:{2}:{3}"_s, TwoDigits(hours), TwoDigits(minutes), TwoDigits(seconds),
                  TwoDigits(hundredths));
}

TSL_SCRIPT_IN(game::tessarine, unix_timestamp) {
  return f_floor(f_date_second_span(25569, f_date_current_datetime()));
}

TSL_SCRIPT_IN(game::tessarine, number_to_roman_numerals, count) {
  Value text = ""_s;
  for (Value tens = f_floor(count / 10); tens >= 1; --tens) {
    text += "X"_s;
    count -= 10;
  }
  if (count == 4 || count == 9) text += "I"_s;
  if (count >= 4 && count <= 8) {
    text += "V"_s;
    count -= 5;
  }
  if (count == 9) text += "X"_s;
  // repeat (count) runs count truncated toward zero times.
  if (count <= 3)
    for (int32_t ones = count.Int(); ones > 0; --ones) text += "I"_s;
  return text;
}

TSL_SCRIPT_IN(game::tessarine, punctuate_number, value) {
  if (f_abs(value) < 1000) return f_string(value);
  return Punctuate(f_string(value));
}

// skill_punctuate_number(value, unused = 0, unused = 0)
TSL_SCRIPT_IN(game::tessarine, skill_punctuate_number, value, unused_1, unused_2) {
  return Punctuate(f_string_format(value, 0, 0));
}

TSL_SCRIPT_IN(game::tessarine, abbreviate_number, value) {
  const Value suffixes = tsl::NewArray({""_s, "K"_s, "M"_s, "B"_s, "T"_s, "Q"_s, "?"_s, ">"_s});
  Value index = 0;
  while (f_abs(value) >= 1000 && index < suffixes.Length() - 1) {
    value *= 0.001;
    ++index;
  }
  Value decimals = 0;
  if (index > 0) decimals = 2 - f_floor(f_log10(f_abs(value) + Value(value == 0 ? 1 : 0)));
  Value text = f_string_format(value, 0, 9);
  const Value point = f_string_pos("."_s, text);
  if (point != 0) {
    if (!decimals) decimals = -1;
    text = f_string_copy(text, 1, point + decimals);
  }
  return text + suffixes[index];
}

TSL_SCRIPT_IN(game::tessarine, map_value, from_low, from_high, to_low, to_high, value) {
  const Value t = (value - from_low) / (from_high - from_low);
  return to_low + (to_high - to_low) * t;
}

TSL_SCRIPT_IN(game::tessarine, inverse_lerp, low, high, value)->Value {
  const Value span = high - low;
  if (span == 0) return 0;
  return (value - low) / span;
}

// The angle after the given fraction of the shortest turn (at most 180 degrees, either way);
// the result is not brought into [0, 360).
TSL_SCRIPT_IN(game::tessarine, lerp_dir, from, to, amount) {
  const Value difference = (to - from) % 360;
  const Value turn = (difference * 2) % 360 - difference;
  return from + turn * amount;
}

// A point relative to an unrotated sprite, turned with the sprite by angle (y points down).
TSL_SCRIPT_IN(game::tessarine, angular_offset, offset_x, offset_y, angle) {
  return tsl::NewArray({offset_x * f_dcos(angle) + offset_y * f_dcos(angle - 90),
                        offset_y * f_dcos(angle) + offset_x * f_dcos(angle + 90)});
}

TSL_SCRIPT_IN(game::tessarine, get_chance, percent) {
  return Value(percent >= f_random(100));
}

// The entry whose share of the summed weights holds one draw; ties go to the earlier entry.
TSL_SCRIPT_IN(game::tessarine, get_weighted_participant, participants)->Value {
  const int32_t count = f_is_array(participants) ? f_array_length(participants).Int() : 0;
  Value total = 0;
  for (int32_t i = 0; i < count; ++i) total += participants[i][v_weight];
  const Value draw = f_random(total);
  Value cumulative = 0;
  for (int32_t i = 0; i < count; ++i) {
    cumulative += participants[i][v_weight];
    if (draw <= cumulative) return participants[i];
  }
  return undefined;
}

TSL_SCRIPT_IN(game::tessarine, array_get_random_value, array) {
  return array[f_irandom(f_array_length(array) - 1)];
}

// array_recursive_copy(array, recursive = true)
TSL_SCRIPT_IN(game::tessarine, array_recursive_copy, source, recursive) {
  if (recursive.IsUndefined()) recursive = true;
  Value result = tsl::NewArray();
  const int32_t count = f_is_array(source) ? f_array_length(source).Int() : 0;
  for (int32_t i = 0; i < count; ++i) result[i] = CopyOf(source[i], recursive);
  return result;
}

// struct_recursive_copy(struct, recursive = true)
TSL_SCRIPT_IN(game::tessarine, struct_recursive_copy, source, recursive) {
  if (recursive.IsUndefined()) recursive = true;
  const Value result = tsl::NewStruct();
  const Value names = f_struct_get_names(source);
  for (int32_t i = 0; i < names.Length(); ++i)
    f_variable_struct_set(result, names[i], CopyOf(f_variable_struct_get(source, names[i]), recursive));
  return result;
}

// struct_copy_missing_variables(source, target): a default that is a struct completes the
// target's member only when that member is a struct too: any other value (a number would name
// an instance) is left as it is, so nothing outside the target can change.
TSL_SCRIPT_IN(game::tessarine, struct_copy_missing_variables, source, target) {
  const Value names = f_struct_get_names(source);
  for (int32_t i = 0; i < names.Length(); ++i) {
    const Value name = names[i];
    const Value value = f_variable_struct_get(source, name);
    const Value present = f_variable_struct_get(target, name);
    if (!present.IsUndefined()) {
      if (f_is_struct(value) && f_is_struct(present)) struct_copy_missing_variables(value, present);
    } else {
      f_variable_struct_set(target, name, value);
    }
  }
}

// The comparator of array_lut_sort: the index of the first table entry found in a, less that of b.
TSL_SCRIPT_IN(game::tessarine, anon_40_1_40_tsl_Script_array_lut_sort, a, b) {
  Value index_a = -1;
  Value index_b = -1;
  const Value table = global[v_array_lut];
  const int32_t count = f_is_array(table) ? f_array_length(table).Int() : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (index_a == -1 && f_string_pos(table[i], a) != 0) index_a = i;
    if (index_b == -1 && f_string_pos(table[i], b) != 0) index_b = i;
    if (index_a != -1 && index_b != -1) break;
  }
  return index_a - index_b;
}

TSL_SCRIPT_IN(game::tessarine, array_lut_sort, array, table) {
  global[v_array_lut] = table;
  f_array_sort(array, tsl::Method(tsl_Script_anon_40_1_40_tsl_Script_array_lut_sort, self));
  global[v_array_lut] = -1;
}

// draw_pie(x, y, fraction, colour, radius, alpha, start_angle): one triangle fan from the start
// angle clockwise on the screen, a vertex every 360/128 degrees up to the last whole section.
TSL_SCRIPT_IN(game::tessarine, draw_pie, x, y, fraction, colour, radius, alpha, start_angle) {
  if (fraction <= 0) return;
  const Value steps = fraction * kPieSections;
  if (steps > 1) {
    f_draw_set_colour(colour);
    f_draw_set_alpha(alpha);
    f_draw_primitive_begin(pr_trianglefan);
    f_draw_vertex(x, y);
    for (Value i = 0; i <= steps; ++i) {
      const Value angle = -i * (360.0 / kPieSections) + start_angle;
      f_draw_vertex(x + f_dcos(angle) * radius, y + -f_dsin(angle) * radius);
    }
    f_draw_primitive_end();
  }
  f_draw_set_alpha(1);
}

}  // namespace game::tessarine

// The asset's top level: no sort is running.
TSL_GLOBAL_SCRIPT(scr_tessarine) {
  global[v_array_lut] = -1;
}
