#pragma once
// The facade compiled game code is written against.
//
// Game functions are hand-written C++ that reads like the script it stands for, while every
// operation goes through the runtime's own entry points: values are `tsl::Value` (an RValue that
// keeps its references itself, with the script's operators); variables and built-ins are names
// (`v_hp`, `f_min`) declared once for the whole game in a header generated from its sources
// (game/Game_Names.h) and resolved to slots and indices by the game data's link; the game's own
// script functions are called by their names like built-ins; each function opens with one line
// that names it (Tsl_Function.h), whose context pushes its stack-trace frame, holds self and
// other for the calls it makes, and puts the frame, the collector's context stack and the
// innermost context back on every exit, exceptions included.
//
// A worked example, the script
//
//     function scr_heal(amount) {
//       hp = min(hp + amount, max_hp);
//       if (hp > 50) ++healthy;
//       global.menu_pos.xpos += 4;
//       if (hp == max_hp) { all_reset(); return hp; }
//       show_debug_message("healed");
//     }
//
// becomes
//
//     TSL_SCRIPT(scr_heal, amount) -> Value {
//       self[v_hp] = f_min(self[v_hp] + amount, self[v_max_hp]);
//       if (self[v_hp] > 50) ++self[v_healthy];
//       global[v_menu_pos][v_xpos] += 4;
//       if (self[v_hp] == self[v_max_hp]) { global[v_all_reset](); return self[v_hp]; }
//       f_show_debug_message("healed"_s);
//       return undefined;
//     }
//
// and is called as `scr_heal(5)` from any other game function (`-> Value` since its returns
// differ in kind; a body whose returns are all alike, or that returns nothing, leaves it out).
// Texts are `_s` literals (Tsl_Constant.h); the script language's constants (`vk_enter`,
// `noone`, `buffer_grow`, ...) are in Tsl_Builtin_Constants.h and the game's assets are named by
// their manifest constants.
// Calls take their arguments in a block on the caller's stack: no call allocates.
//
// Threads: main thread only, like all script code.

#include <initializer_list>
#include <utility>

#include "game/tsl/Tsl_Context.h"
#include "game/tsl/Tsl_Function.h"
#include "game/tsl/Tsl_Names.h"
#include "game/tsl/Tsl_Ref.h"
#include "game/tsl/Tsl_Value.h"
#include "runner/script/Script.h"

namespace tsl {

// --- Creation ------------------------------------------------------------------------------------
// A new empty struct, or a struct literal: `tsl::NewStruct({{v_name, name}, {v_input, input}})`
// sets the members in the order written.
Value NewStruct();
Value NewStruct(std::initializer_list<std::pair<const Variable&, Value>> p_members);
// An array literal: `tsl::NewArray({1, 2, "three"_s})`.
Value NewArray(std::initializer_list<Value> p_elements = {});

// `throw value`.
[[noreturn]] void Throw(const Value& p_value);

}  // namespace tsl

#include "game/tsl/Tsl_Constant.h"
