#pragma once
// The name table of the compiled game: every compiled function paired with the name the game
// data gives its code, and the link record built from it.
//
// The table is generated at build time (Name_Table_Generate.cmake) from the definitions in the
// game's sources, so a new source adds its functions without a list to edit. A function's name
// is the one its opening spells (game/tsl/Tsl_Function.h), with "_40_" read as '@':
//
//     TSL_SCRIPT(anon_40_2341_40_tsl_Object_par_jellyfish_Create_0, alpha) {
//
// names tsl_Script_anon@2341@tsl_Object_par_jellyfish_Create_0. A comment "// tsl-name: NAME"
// on the line right above gives a name no identifier can spell.
//
// Names and kinds:
//   tsl_Object_<object>_<Event>_<n>   object event (void (self, other)); Event is one of Create,
//                                     Destroy, Alarm, Step, Collision, Keyboard, Mouse, Other,
//                                     Draw, KeyPress, KeyRelease, CleanUp, Gesture, PreCreate
//   tsl_Script_<function>             script function (RValue& (self, other, result, argc, args)),
//                                     or a constructor when its opening is TSL_CONSTRUCTOR
//   tsl_GlobalScript_<asset>          top level of a script asset (script signature)
//   tsl_RoomCC_<room>                 room creation code (void (self, other))
//   tsl_RoomCC_<room>_<n>_PreCreate   pre-create code of the room's n-th placed instance that has
//                                     one (void (self, other))
//
// Invariants: the entries are sorted by name and names are unique; an entry's position is its
// code index, in the link record's call sites and in the game data's code list alike.
//
// Threads: main thread only.

#include <cstdint>
#include <span>
#include <string_view>

#include "runner/script/Script.h"

namespace game {

enum class CodeKind : uint8_t {
  ObjectEvent,        // an event of an object
  Script,             // a script function, callable by name
  Constructor,        // a script function that `new` runs on a new struct
  GlobalScript,       // a script asset's top level, run once before the first room
  RoomCreation,       // a room's creation code
  InstancePreCreate,  // the pre-create code of a room's placed instance
};

struct CodeEntry {
  const char* name;  // the code's name in the game data and in stack traces
  CodeKind kind;
  const char* owner;      // the object, script function, script asset or room the name gives
  int32_t event_type;     // object events: the event type's number (world::EventKind); -1 otherwise
  int32_t event_subtype;  // object events: the subtype; instance codes: n; -1 otherwise
  script::CompiledFunction function;             // scripts and global scripts
  script::CompiledEventFunction event_function;  // object events, room creation and instance codes
};

// The generated table, in code-index order.
[[nodiscard]] std::span<const CodeEntry> CodeTable();
// The generated link tables of every variable and function name the game's code uses
// (null-terminated, in byte order of the names).
[[nodiscard]] script::LinkName** VariableTable();
[[nodiscard]] script::LinkName** FunctionTable();
// The code index of a name; -1 when no compiled function has it.
[[nodiscard]] int32_t CodeIndexOf(std::string_view p_name);

// The generator of the link record the loader asks for: the code count, one call site per code
// index (with a target through which scripts are called by number), and the game's variable
// and function tables. The call sites and targets are built once and live for the whole run;
// each fill puts the targets back to unbound.
void FillLinkRecord(script::CompiledCodeLinkRecord* r_record);

}  // namespace game
