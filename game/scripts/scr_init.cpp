// scr_init: which platform and store the game runs on and which services it uses, fixed once at
// start as global flags; and get_version_text, the version and the interface language's code
// that the title and pause menus show.

#include "game/Game_Names.h"
#include "game/tsl/Tsl_Constant.h"

using script::RValue;
using script::VVObjectBase;

namespace {

using tsl::Value;

// The store the game is built for; the store flags are worked out from it.
const tsl::Constant k_build_target{"steam"};
const tsl::Constant k_itch_domain{"itch.io"};
const tsl::Constant k_challenge{"challenge"};
const tsl::Constant k_empty{""};
const tsl::Constant k_version{"v1.0.1.200"};
const tsl::Constant k_version_suffix{" - {0}"};
const tsl::Constant k_chinese{"chinese"};

// The first character of p_text upper-cased, followed by its second.
Value Capitalised(const Value& p_text) { return f_string_upper(f_string_copy(p_text, 1, 1)) + f_string_copy(p_text, 2, 1); }

}  // namespace

// function get_version_text()
RValue& tsl_Script_get_version_text(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                    RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_get_version_text, 0);
  const Value text = k_version;
  Value code = Capitalised(global[v_language]);
  TSL_LINE(3);
  const Value record = Value(global[v_languages]).At(Value(global[v_language_index]).Int());
  const Value name = f_string_lower(tsl::GetAt(record, v_name));
  TSL_LINE(4);
  if (f_string_pos(k_chinese, name) != 0) code += Capitalised(f_string_copy(name, 8, 2));
  TSL_LINE(5);
  return tsl::Return(r_result, text + f_string(k_version_suffix, code));
}

// The asset's top level: the platform and service flags, each from the ones before it.
RValue& tsl_GlobalScript_scr_init(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                  RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_GlobalScript_scr_init, 0);
  global[v_steam] = true;
  global[v_discord] = true;
  global[v_is_platform_pc] = 1;
  global[v_is_itchio] = f_string_pos(k_itch_domain, k_build_target) != 0;
  global[v_is_kpgames] = false;
  global[v_is_browser] = global[v_is_itchio];
  global[v_is_xbox] = 0;
  global[v_is_playstation] = 0;
  global[v_is_nintendo] = 0;
  TSL_LINE(2);
  // TODO(#36): steam_utils_is_steam_running_on_steam_deck() once the store extension's stand-in
  // is in the runner; without the extension the answer is false.
  global[v_is_steam_deck] = false;
  TSL_LINE(3);
  global[v_is_platform_console] = global[v_is_xbox] || global[v_is_playstation] || global[v_is_nintendo];
  global[v_is_platform_mobile] = 0;
  global[v_is_playstation_controller] = global[v_is_playstation];
  global[v_kpgames_current_challenge] = global[v_is_kpgames] ? f_kpc_get_query_param(k_challenge) : Value(k_empty);
  return tsl::Return(r_result, Value());
}
