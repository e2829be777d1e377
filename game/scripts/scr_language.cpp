// scr_language: the interface languages. So far the module's first values and the choice of the
// draw font that goes with the current language; the language list and the loading of the
// localisation files join it with the menus.

#include "game/Game_Names.h"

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

// load_base_font(): the draw font of the current language: the languages whose scripts the base
// font lacks (Polish, Chinese, Japanese, Korean) each have their own, every other one the base font.
TSL_SCRIPT(load_base_font) {
  if (global[v_is_non_orthodox_language]) {
    if (global[v_language] == "pl"_s) f_draw_set_font(fnt_pl);
    if (global[v_language] == "zh"_s) f_draw_set_font(fnt_zh);
    if (global[v_language] == "ja"_s) f_draw_set_font(fnt_ja);
    if (global[v_language] == "ko"_s) f_draw_set_font(fnt_ko);
  } else {
    f_draw_set_font(fnt_base);
  }
}
