#pragma once
// The openings of compiled game functions: one line that names the function once and gives its
// body `self`, `other`, `global`, `arguments` (scripts), its named parameters and `tsl_context`:
//
//   TSL_EVENT(o_input, Step, 1) { ... }                     tsl_Object_o_input_Step_1
//   TSL_SCRIPT(time_to_text, time) { ... return text; }     tsl_Script_time_to_text
//   TSL_SCRIPT(anon_40_1_40_tsl_Object_o_input_Create_0, map, family) { ... }
//                                                           tsl_Script_anon@1@tsl_Object_o_input_Create_0
//   TSL_CONSTRUCTOR(biome_slot, depth) { self[v_depth] = depth; }
//   TSL_GLOBAL_SCRIPT(scr_save) { ... }                     tsl_GlobalScript_scr_save
//   TSL_ROOM_CREATION(rm_title) { ... }                     tsl_RoomCC_rm_title
//   TSL_INSTANCE_PRE_CREATE(rm_title, 2) { ... }            tsl_RoomCC_rm_title_2_PreCreate
//
// A name the game data spells with '@' (anonymous functions, struct constructors) is written
// with "_40_" in its place; the name table generator (game/Name_Table_Generate.cmake) reads the
// openings, so no list names them twice.
//
// The body is a function of its own, called by the entry point the runner calls, which opens
// the context (stack-trace frame, collector's context stack, innermost context: all put back on
// every exit, exceptions included), copies the named parameters (missing ones undefined) and
// stores the body's result. A script body's result type is deduced: `return value;` (a facade
// value, a variable, a number, a bool or a text) gives the value, and a body that returns
// nothing (`return;`, or the end) gives undefined. A body that returns a value returns one on
// every path, of one type (`return undefined;` where the script returns nothing). A body whose
// paths give different kinds (`return -1;` beside `return self[v_hp];` or `return false;`) says
// so after its opening, `TSL_SCRIPT(find, list, item) -> Value { ... }`, and each return makes
// its value. Events, global scripts, room creation code and constructors return nothing. A script's entry
// point stands after its body, in the unit the name table generator makes of each game source
// (`TSL_SCRIPT_ENTRY`), since a deduced type is known only there.
//
// Threads: main thread only.

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "game/tsl/Tsl_Context.h"
#include "runner/script/Script.h"

namespace tsl {

// What a script body may return: a value, or something a value is made from.
template <typename Result>
concept ScriptResult = std::is_void_v<Result> || std::is_constructible_v<Value, Result>;

// A compiled function's name as the game data spells it: the spelled name with every "_40_" read
// as '@'.
template <FixedText Spelled>
struct DataName {
  static constexpr auto kText = [] {
    std::array<char, sizeof(Spelled.text)> name{};
    std::size_t out = 0;
    for (std::size_t i = 0; Spelled.text[i] != 0; ++i) {
      const bool at = Spelled.text[i] == '_' && Spelled.text[i + 1] == '4' && Spelled.text[i + 2] == '0' &&
                      Spelled.text[i + 3] == '_';
      name[out++] = at ? '@' : Spelled.text[i];
      if (at) i += 3;
    }
    return name;
  }();
};
#define TSL_DATA_NAME(spelled) (::tsl::DataName<::tsl::FixedText{spelled}>::kText.data())

// Runs a script body with its context, arguments and named parameters, and stores its result.
template <typename Result, typename... Parameters>
RValue& RunScript(Result (*p_body)(Context&, Holder&, Holder&, const Arguments&, Parameters...),
                  const char* p_name, VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                  int p_argc, RValue** p_args) {
  static_assert(ScriptResult<Result>, "a script returns a value, a variable, a number, a bool or a text");
  static_assert((std::is_same_v<Parameters, Value&> && ...), "named parameters are values");
  Context context(p_name, p_self, p_other);
  const Arguments arguments(p_argc, p_args, int(sizeof...(Parameters)));
  return [&]<std::size_t... I>(std::index_sequence<I...>)->RValue& {
    std::array<Value, sizeof...(Parameters)> named{arguments[int(I)]...};
    if constexpr (std::is_void_v<Result>) {
      p_body(context, context.Self(), context.Other(), arguments, named[I]...);
      return Return(r_result, Value());
    } else {
      return Return(r_result,
                    Value(p_body(context, context.Self(), context.Other(), arguments, named[I]...)));
    }
  }
  (std::index_sequence_for<Parameters...>{});
}

// Runs an event's (or room creation code's) body with its context.
inline void RunEvent(void (*p_body)(Context&, Holder&, Holder&), const char* p_name, VVObjectBase* p_self,
                     VVObjectBase* p_other) {
  Context context(p_name, p_self, p_other);
  p_body(context, context.Self(), context.Other());
}

// A struct constructor's first step, before its body: consumes the pending `new` and keeps the
// prototype `new` gave the struct, the constructor's static struct.
void ConstructorStart(VVObjectBase* p_new_struct);

// A method value of a compiled function bound to p_self (unbound when null): `method(self, f)`.
Value Method(script::CompiledFunction p_function, VVObjectBase* p_self);
inline Value Method(script::CompiledFunction p_function, const Holder& p_self) {
  return Method(p_function, p_self.Get());
}
inline Value Method(const Script& p_script, const Holder& p_self) {
  return Method(p_script.Function(), p_self.Get());
}

// The runtime's `new` of compiled code, the routine New calls.
[[nodiscard]] script::BuiltinRoutine NewRoutine();

// `new constructor(args)`: a new struct made by the compiled constructor, through the runtime's
// `new` of compiled code (the constructor as a method value, then the arguments).
template <typename... Args>
Value New(script::CompiledFunction p_constructor, const Args&... p_args) {
  ArgumentBlock<sizeof...(Args) + 1> block(Method(p_constructor, nullptr), p_args...);
  return CallBuiltin(NewRoutine(), nullptr, block.Count(), block.Values(), block.Borrowed());
}
template <typename... Args>
Value New(const Script& p_constructor, const Args&... p_args) {
  return New(p_constructor.Function(), p_args...);
}

}  // namespace tsl

// --- The openings ----------------------------------------------------------------------------
// Each named parameter becomes a `Value&` of the body (TSL_PARAMETERS applies TSL_PARAMETER to
// each name; the TSL_FOR_EACH machinery expands a list of up to 64 names).
#define TSL_PARENS ()
#define TSL_EXPAND(...) TSL_EXPAND4(TSL_EXPAND4(TSL_EXPAND4(TSL_EXPAND4(__VA_ARGS__))))
#define TSL_EXPAND4(...) TSL_EXPAND3(TSL_EXPAND3(TSL_EXPAND3(TSL_EXPAND3(__VA_ARGS__))))
#define TSL_EXPAND3(...) TSL_EXPAND2(TSL_EXPAND2(TSL_EXPAND2(TSL_EXPAND2(__VA_ARGS__))))
#define TSL_EXPAND2(...) __VA_ARGS__
#define TSL_FOR_EACH(macro, ...) __VA_OPT__(TSL_EXPAND(TSL_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define TSL_FOR_EACH_STEP(macro, first, ...) \
  macro(first) __VA_OPT__(TSL_FOR_EACH_AGAIN TSL_PARENS(macro, __VA_ARGS__))
#define TSL_FOR_EACH_AGAIN() TSL_FOR_EACH_STEP
#define TSL_PARAMETER(name) , [[maybe_unused]] ::tsl::Value& name
#define TSL_PARAMETERS(...) TSL_FOR_EACH(TSL_PARAMETER, __VA_ARGS__)

#define TSL_EVENT_BODY_PARAMETERS                                                     \
  [[maybe_unused]] ::tsl::Context &tsl_context, [[maybe_unused]] ::tsl::Holder &self, \
      [[maybe_unused]] ::tsl::Holder &other
#define TSL_SCRIPT_BODY_PARAMETERS \
  TSL_EVENT_BODY_PARAMETERS, [[maybe_unused]] const ::tsl::Arguments& arguments

// An object event: tsl_Object_<object>_<event>_<number>.
#define TSL_EVENT(object, event, number)                                                \
  static void tsl_body_Object_##object##_##event##_##number(TSL_EVENT_BODY_PARAMETERS); \
  void tsl_Object_##object##_##event##_##number(::script::VVObjectBase* p_self,         \
                                                ::script::VVObjectBase* p_other) {      \
    ::tsl::RunEvent(tsl_body_Object_##object##_##event##_##number,                      \
                    "tsl_Object_" #object "_" #event "_" #number, p_self, p_other);     \
  }                                                                                     \
  static void tsl_body_Object_##object##_##event##_##number(TSL_EVENT_BODY_PARAMETERS)

// A room's creation code: tsl_RoomCC_<room>.
#define TSL_ROOM_CREATION(room)                                                             \
  static void tsl_body_RoomCC_##room(TSL_EVENT_BODY_PARAMETERS);                            \
  void tsl_RoomCC_##room(::script::VVObjectBase* p_self, ::script::VVObjectBase* p_other) { \
    ::tsl::RunEvent(tsl_body_RoomCC_##room, "tsl_RoomCC_" #room, p_self, p_other);          \
  }                                                                                         \
  static void tsl_body_RoomCC_##room(TSL_EVENT_BODY_PARAMETERS)

// The pre-create code of a room's n-th placed instance that has one: tsl_RoomCC_<room>_<n>_PreCreate.
#define TSL_INSTANCE_PRE_CREATE(room, number)                                           \
  static void tsl_body_RoomCC_##room##_##number##_PreCreate(TSL_EVENT_BODY_PARAMETERS); \
  void tsl_RoomCC_##room##_##number##_PreCreate(::script::VVObjectBase* p_self,         \
                                                ::script::VVObjectBase* p_other) {      \
    ::tsl::RunEvent(tsl_body_RoomCC_##room##_##number##_PreCreate,                      \
                    "tsl_RoomCC_" #room "_" #number "_PreCreate", p_self, p_other);     \
  }                                                                                     \
  static void tsl_body_RoomCC_##room##_##number##_PreCreate(TSL_EVENT_BODY_PARAMETERS)

// The top level of a script asset: tsl_GlobalScript_<asset>.
#define TSL_GLOBAL_SCRIPT(asset)                                                                          \
  static void tsl_body_GlobalScript_##asset(TSL_SCRIPT_BODY_PARAMETERS);                                  \
  ::script::RValue& tsl_GlobalScript_##asset(::script::VVObjectBase* p_self,                              \
                                             ::script::VVObjectBase* p_other, ::script::RValue& r_result, \
                                             int p_argc, ::script::RValue** p_args) {                     \
    return ::tsl::RunScript(tsl_body_GlobalScript_##asset, "tsl_GlobalScript_" #asset, p_self, p_other,   \
                            r_result, p_argc, p_args);                                                    \
  }                                                                                                       \
  static void tsl_body_GlobalScript_##asset(TSL_SCRIPT_BODY_PARAMETERS)

// A struct constructor, run by `tsl::New`: tsl_Script_<name>, self the new struct.
#define TSL_CONSTRUCTOR(name, ...)                                                                         \
  static void tsl_body_Script_##name(TSL_SCRIPT_BODY_PARAMETERS TSL_PARAMETERS(__VA_ARGS__));              \
  ::script::RValue& tsl_Script_##name(::script::VVObjectBase* p_self, ::script::VVObjectBase* p_other,     \
                                      ::script::RValue& r_result, int p_argc, ::script::RValue** p_args) { \
    ::tsl::ConstructorStart(p_self);                                                                       \
    return ::tsl::RunScript(tsl_body_Script_##name, TSL_DATA_NAME("tsl_Script_" #name), p_self, p_other,   \
                            r_result, p_argc, p_args);                                                     \
  }                                                                                                        \
  static void tsl_body_Script_##name(TSL_SCRIPT_BODY_PARAMETERS TSL_PARAMETERS(__VA_ARGS__))

// A script function, anonymous function or method: tsl_Script_<name>. Its entry point is
// TSL_SCRIPT_ENTRY(name, "the game data's name"), which the generated unit places after the
// source.
#define TSL_SCRIPT(name, ...) \
  static auto tsl_body_Script_##name(TSL_SCRIPT_BODY_PARAMETERS TSL_PARAMETERS(__VA_ARGS__))

#define TSL_SCRIPT_ENTRY(name, data_name)                                                                  \
  ::script::RValue& tsl_Script_##name(::script::VVObjectBase* p_self, ::script::VVObjectBase* p_other,     \
                                      ::script::RValue& r_result, int p_argc, ::script::RValue** p_args) { \
    return ::tsl::RunScript(tsl_body_Script_##name, data_name, p_self, p_other, r_result, p_argc, p_args); \
  }

// The openings of a source whose code stands in a namespace of its own (game::<file>), written
// inside it, so that the bodies see the namespace's names as written: each opening makes the body
// alone, and the generated unit defines its entry point after the source, at the place the name
// table declares it (TSL_EVENT_ENTRY_IN, TSL_SCRIPT_ENTRY_IN, ...). `space` names the namespace:
//
//   TSL_EVENT_IN(game::camera, o_camera, Step, 0) { ... }
//   TSL_SCRIPT_IN(game::music, music_progress, progress_index) { ... }
//   TSL_CONSTRUCTOR_IN(game::music, music_holder, music_index) { ... }
//   TSL_GLOBAL_SCRIPT_IN(game::music, scr_music) { ... }
//   TSL_ROOM_CREATION_IN(game::main_island, rm_main_island) { ... }
//   TSL_INSTANCE_PRE_CREATE_IN(game::main_island, rm_main_island, 0) { ... }
#define TSL_EVENT_IN(space, object, event, number) \
  static void tsl_body_Object_##object##_##event##_##number(TSL_EVENT_BODY_PARAMETERS)
#define TSL_SCRIPT_IN(space, name, ...) \
  static auto tsl_body_Script_##name(TSL_SCRIPT_BODY_PARAMETERS TSL_PARAMETERS(__VA_ARGS__))

#define TSL_CONSTRUCTOR_IN(space, name, ...) \
  static void tsl_body_Script_##name(TSL_SCRIPT_BODY_PARAMETERS TSL_PARAMETERS(__VA_ARGS__))
#define TSL_GLOBAL_SCRIPT_IN(space, asset) \
  static void tsl_body_GlobalScript_##asset(TSL_SCRIPT_BODY_PARAMETERS)
#define TSL_ROOM_CREATION_IN(space, room) static void tsl_body_RoomCC_##room(TSL_EVENT_BODY_PARAMETERS)
#define TSL_INSTANCE_PRE_CREATE_IN(space, room, number) \
  static void tsl_body_RoomCC_##room##_##number##_PreCreate(TSL_EVENT_BODY_PARAMETERS)

#define TSL_EVENT_ENTRY_IN(space, object, event, number)                            \
  void tsl_Object_##object##_##event##_##number(::script::VVObjectBase* p_self,     \
                                                ::script::VVObjectBase* p_other) {  \
    ::tsl::RunEvent(space::tsl_body_Object_##object##_##event##_##number,           \
                    "tsl_Object_" #object "_" #event "_" #number, p_self, p_other); \
  }
#define TSL_SCRIPT_ENTRY_IN(space, name, data_name)                                                        \
  ::script::RValue& tsl_Script_##name(::script::VVObjectBase* p_self, ::script::VVObjectBase* p_other,     \
                                      ::script::RValue& r_result, int p_argc, ::script::RValue** p_args) { \
    return ::tsl::RunScript(space::tsl_body_Script_##name, data_name, p_self, p_other, r_result, p_argc,   \
                            p_args);                                                                       \
  }
#define TSL_CONSTRUCTOR_ENTRY_IN(space, name, data_name)                                                   \
  ::script::RValue& tsl_Script_##name(::script::VVObjectBase* p_self, ::script::VVObjectBase* p_other,     \
                                      ::script::RValue& r_result, int p_argc, ::script::RValue** p_args) { \
    ::tsl::ConstructorStart(p_self);                                                                       \
    return ::tsl::RunScript(space::tsl_body_Script_##name, data_name, p_self, p_other, r_result, p_argc,   \
                            p_args);                                                                       \
  }
#define TSL_GLOBAL_SCRIPT_ENTRY_IN(space, asset)                                                          \
  ::script::RValue& tsl_GlobalScript_##asset(::script::VVObjectBase* p_self,                              \
                                             ::script::VVObjectBase* p_other, ::script::RValue& r_result, \
                                             int p_argc, ::script::RValue** p_args) {                     \
    return ::tsl::RunScript(space::tsl_body_GlobalScript_##asset, "tsl_GlobalScript_" #asset, p_self,     \
                            p_other, r_result, p_argc, p_args);                                           \
  }
#define TSL_ROOM_CREATION_ENTRY_IN(space, room)                                             \
  void tsl_RoomCC_##room(::script::VVObjectBase* p_self, ::script::VVObjectBase* p_other) { \
    ::tsl::RunEvent(space::tsl_body_RoomCC_##room, "tsl_RoomCC_" #room, p_self, p_other);   \
  }
#define TSL_INSTANCE_PRE_CREATE_ENTRY_IN(space, room, number)                       \
  void tsl_RoomCC_##room##_##number##_PreCreate(::script::VVObjectBase* p_self,     \
                                                ::script::VVObjectBase* p_other) {  \
    ::tsl::RunEvent(space::tsl_body_RoomCC_##room##_##number##_PreCreate,           \
                    "tsl_RoomCC_" #room "_" #number "_PreCreate", p_self, p_other); \
  }
