// scr_language: the interface languages. The languages are the localisation files found in the
// folder "localizations" beside the game (a fixed list of eleven in the web build), one record
// each {name, file_name, group_name}; the current one is chosen by its two-letter group code
// (English when no file has the code), its font set at once, and its file loaded asynchronously
// into global.string_map, the map from text key to text that every screen reads.
//
// A language file that is missing, unreadable or not a JSON object leaves the texts in use as they
// are, with one logged line, and the game falls back to English (a damaged English file only keeps
// the texts in use). A file that arrives after another language was chosen is not used at all.
// With no language to choose (no file found, none English), no file is loaded and the text map
// stays empty.

#include "game/Game_Names.h"
#include "runner/script/Script_Exception.h"

namespace game::language {

// The group code of the language the game falls back to.
constexpr const char* kFallbackGroup = "en";

// The record of a localisation file name: the display name is the name up to its first "_" with
// its first character upper-cased, the group the two characters before "_language_file".
Value LanguageRecord(const Value& file_name) {
  const Value stem = f_string_copy(file_name, 1, f_string_pos("_"_s, file_name) - 1);
  const Value name = f_string_upper(f_string_copy(stem, 1, 1)) + f_string_delete(stem, 1, 1);
  const Value group = f_string_copy(file_name, f_string_pos("_language_file"_s, file_name) - 2, 2);
  return tsl::NewStruct({{v_name, name}, {v_file_name, file_name}, {v_group_name, group}});
}

// The index of the English entry (the last of several), or -1.
int32_t FallbackIndex() {
  int32_t fallback = -1;
  const int32_t count = f_array_length(global[v_languages]).Int();
  for (int32_t i = 0; i < count; ++i)
    if (global[v_languages][i][v_group_name] == Value(kFallbackGroup)) fallback = i;
  return fallback;
}

// The text of a loaded language file decoded as a JSON object into a new map, or undefined when
// the text is none or not a JSON object.
Value DecodeLanguageText(const Value& text) {
  if (!f_is_string(text) || text == ""_s) return undefined;
  try {
    if (!f_is_struct(f_json_parse(text))) return undefined;
  } catch (const script::VVTSLException&) {
    return undefined;
  }
  return f_json_decode(text);
}

}  // namespace game::language

// The asset's top level: no language chosen or loading yet, and the fixed list of localisation
// files the web build offers.
TSL_GLOBAL_SCRIPT(scr_language) {
  global[v_is_non_orthodox_language] = false;
  global[v_language_updating] = false;
  global[v_language_loading] = false;
  global[v_languages_fixed] = tsl::NewArray({
      "english_en_language_file.json"_s,
      "portuguese_pt_language_file.json"_s,
      "spanish_es_language_file.json"_s,
      "french_fr_language_file.json"_s,
      "german_de_language_file.json"_s,
      "polish_pl_language_file.json"_s,
      "russian_ru_language_file.json"_s,
      "chinesecn_zh_language_file.json"_s,
      "chinesetw_zh_language_file.json"_s,
      "japanese_ja_language_file.json"_s,
      "korean_ko_language_file.json"_s,
  });
}

namespace game::language {

// language_scr_load(): the language list from the files found (or the web build's fixed list),
// an empty text map, then the current language chosen and loaded.
TSL_SCRIPT_IN(game::language, language_scr_load) {
  global[v_languages] = tsl::NewArray();
  global[v_languages_found] = tsl::NewArray();
  global[v_string_map] = f_ds_map_create();
  if (global[v_is_browser]) {
    global[v_languages_found] = global[v_languages_fixed];
  } else {
    Value found = f_file_find_first("localizations\\*language_file.json"_s, 0);
    while (found != ""_s) {
      f_array_push(global[v_languages_found], found);
      found = f_file_find_next();
    }
    f_file_find_close();
  }
  const int32_t count = f_array_length(global[v_languages_found]).Int();
  for (int32_t i = 0; i < count; ++i)
    f_array_push(global[v_languages], LanguageRecord(global[v_languages_found][i]));
  get_language_index();
  load_language();
}

// get_language_index(): the first entry of the current group code, else the English entry, else -1.
TSL_SCRIPT_IN(game::language, get_language_index) {
  global[v_language_index] = -1;
  const int32_t count = f_array_length(global[v_languages_found]).Int();
  for (int32_t i = 0; i < count; ++i) {
    if (global[v_languages][i][v_group_name] == global[v_language]) {
      global[v_language_index] = i;
      break;
    }
  }
  if (global[v_language_index] == -1) global[v_language_index] = FallbackIndex();
}

// The entry at language_index, or undefined when the index is out of range.
Value CurrentLanguage() {
  const Value languages = global[v_languages];
  const Value index = global[v_language_index];
  if (!(index >= 0 && index < f_array_length(languages))) return undefined;
  return languages[index];
}

// Whether the file is the current language's: no other was chosen since it was asked for.
bool IsCurrentFile(const Value& file_name) {
  const Value lang = CurrentLanguage();
  return !lang.IsUndefined() && lang[v_file_name] == file_name;
}

// The language file's arrival, with the package as self: a JSON object replaces the text map and
// the settings are saved with the language; anything else keeps the texts in use and falls back
// to English. A file that arrives after another language was chosen is not used, whole or damaged:
// loads finishing in the same frame complete newest first, so the chosen one may already be in.
TSL_SCRIPT_IN(game::language, anon_40_1_40_tsl_Script_load_language) {
  global[v_language_loading] = false;
  if (!IsCurrentFile(self[v_file_name])) {
    f_show_debug_message(
        f_string("Language file {0} arrived after another language was chosen: the chosen one stays"_s,
                 self[v_file_name]));
    save_settings();  // the chosen language's own arrival may have found this load in flight
    return;
  }
  const Value map = DecodeLanguageText(f_buffer_read(self[v_buffer], buffer_text));
  if (map.IsUndefined()) {
    f_show_debug_message(
        f_string("Language file {0} is missing or damaged: falling back to English"_s, self[v_file_name]));
    const int32_t fallback = FallbackIndex();
    if (fallback < 0 || global[v_language_index] == fallback) return;
    global[v_language_index] = fallback;
    load_language();
    return;
  }
  f_ds_map_destroy(global[v_string_map]);
  global[v_string_map] = map;
  save_settings();
}

// load_language(): the entry at language_index becomes the current language; its font is set at
// once and its file is loaded, replacing the text map one or more frames later.
TSL_SCRIPT_IN(game::language, load_language) {
  const Value lang = CurrentLanguage();
  if (lang.IsUndefined()) {
    f_show_debug_message("No language file to load: the game runs without texts"_s);
    return;
  }
  global[v_language_updating] = 2;
  global[v_language_loading] = true;
  global[v_discord_rp_update] = true;
  global[v_language] = lang[v_group_name];
  const Value code = global[v_language];
  global[v_is_non_orthodox_language] = code == "zh"_s || code == "ja"_s || code == "ko"_s || code == "pl"_s;
  load_base_font();
  f_buffer_async_group_begin(""_s);
  f_buffer_async_group_option("showdialog"_s, 0);
  const Value buffer = f_buffer_create(1, buffer_grow, 1);
  f_buffer_load_async(buffer, "localizations\\"_s + lang[v_file_name], 0, -1);
  const Value id = f_buffer_async_group_end();
  const Value package = async_create_package(
      1, id, buffer, tsl::Method(tsl_Script_anon_40_1_40_tsl_Script_load_language, nullptr));
  package[v_file_name] = lang[v_file_name];
}

// load_base_font(): the draw font of the current language: the languages whose scripts the base
// font lacks (Polish, Chinese, Japanese, Korean) each have their own, every other one the base font.
TSL_SCRIPT_IN(game::language, load_base_font) {
  if (global[v_is_non_orthodox_language]) {
    if (global[v_language] == "pl"_s) f_draw_set_font(fnt_pl);
    if (global[v_language] == "zh"_s) f_draw_set_font(fnt_zh);
    if (global[v_language] == "ja"_s) f_draw_set_font(fnt_ja);
    if (global[v_language] == "ko"_s) f_draw_set_font(fnt_ko);
  } else {
    f_draw_set_font(fnt_base);
  }
}

}  // namespace game::language
