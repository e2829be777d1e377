# Generates, from the game's sources, the name table of the compiled game (game/Name_Table.h), the
# names header every game source includes (game/Game_Names.h) and, for each source, the unit the
# build compiles in its place:
#
#   cmake -DSOURCE_LIST=<file naming one source per line> -DOUTPUT=<C++ file> -DHEADER=<header>
#         [-DUNIT_DIR=<folder> -DSOURCE_ROOT=<folder>] -P Name_Table_Generate.cmake
#
# A compiled function is written with one of the openings of game/tsl/Tsl_Function.h at the start
# of a line: TSL_EVENT(object, Event, n), TSL_SCRIPT(name, parameters...),
# TSL_CONSTRUCTOR(name, parameters...), TSL_GLOBAL_SCRIPT(asset), TSL_ROOM_CREATION(room) or
# TSL_INSTANCE_PRE_CREATE(room, n), or inside a namespace of the source the same openings with
# _IN, the namespace first: TSL_EVENT_IN(namespace, object, Event, n),
# TSL_SCRIPT_IN(namespace, name, parameters...), TSL_CONSTRUCTOR_IN, TSL_GLOBAL_SCRIPT_IN,
# TSL_ROOM_CREATION_IN and TSL_INSTANCE_PRE_CREATE_IN (comments left out). A script's or constructor's name spells each '@' of the game data's name
# as "_40_" (anon_40_1_40_tsl_Object_o_a_Create_0 is tsl_Script_anon@1@tsl_Object_o_a_Create_0).
# A definition written out in full is one too: a line starting with its return type (void, or
# RValue& spelled plain, script:: or tsl::) followed by an identifier that begins with
# tsl_Object_, tsl_Script_, tsl_GlobalScript_ or tsl_RoomCC_, and whose parameter list is
# followed by its body (a declaration, ending in ';', is not one). A comment line
# "// tsl-name: NAME" right above a script's opening or a full definition gives the name the game
# data uses where the identifier cannot spell it; NAME must be of the identifier's kind, and such
# a comment anywhere else is an error.
#
# Names: every identifier v_<name> in the code (comments and literals left out) is the variable
# <name>, every f_<name> the built-in <name>. The header declares each name once, every compiled
# function, and for each script function or constructor whose name is an identifier a callable
# of that name (`save_game_progress()`); the C++ file defines the names as constant records,
# their null-terminated link tables, and the code table. The unit of a source (UNIT_DIR/<the
# source's path below SOURCE_ROOT>) includes the source and then defines the entry point of each
# of its TSL_SCRIPT functions (TSL_SCRIPT_ENTRY), after the body whose result type it needs, and of
# each function opened in a namespace (TSL_EVENT_ENTRY_IN, TSL_SCRIPT_ENTRY_IN, ..., the opening's
# word with _ENTRY_IN).
#
# The build stops, naming the source, for a name of no known kind, an unknown event, a return
# type that does not fit the kind, a name that appears twice, or a character in a name other
# than letters, digits, '_' and '@'. The outputs are rewritten only when their text changes.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_LIST OR NOT OUTPUT OR NOT HEADER)
  message(FATAL_ERROR "usage: cmake -DSOURCE_LIST=<file> -DOUTPUT=<file> -DHEADER=<file> -P Name_Table_Generate.cmake")
endif()

# Event names as they appear in names, and their event types: the runner's table of event types.
set(event_table "${CMAKE_CURRENT_LIST_DIR}/../runner/world/Event_Types.def")
file(STRINGS "${event_table}" event_rows REGEX "^EVENT_TYPE\\(")
set(event_names "")
set(event_types "")
foreach(row IN LISTS event_rows)
  if(NOT row MATCHES "^EVENT_TYPE\\(([A-Za-z]+), *([0-9]+)\\)")
    message(FATAL_ERROR "${event_table}: cannot read the row '${row}'")
  endif()
  list(APPEND event_names "${CMAKE_MATCH_1}")
  list(APPEND event_types "${CMAKE_MATCH_2}")
endforeach()
if(NOT event_names)
  message(FATAL_ERROR "${event_table} holds no event types")
endif()

set(return_type "(void|RValue ?&|script::RValue ?&|tsl::RValue ?&)")
set(definition "\n(// tsl-name: ([^\n]*)\n)?${return_type} +(tsl_[A-Za-z0-9_]+) *\\(([^;{}]*)\\) *(noexcept *)?{")
set(opening_word "(TSL_EVENT_IN|TSL_EVENT|TSL_SCRIPT_IN|TSL_SCRIPT|TSL_CONSTRUCTOR_IN|TSL_CONSTRUCTOR|TSL_GLOBAL_SCRIPT_IN|TSL_GLOBAL_SCRIPT|TSL_ROOM_CREATION_IN|TSL_ROOM_CREATION|TSL_INSTANCE_PRE_CREATE_IN|TSL_INSTANCE_PRE_CREATE)")
set(opening "\n(// tsl-name: ([^\n]*)\n)?[ \t]*${opening_word} *\\(([^()]*)\\)")

# Splits a name into its kind and what it names; stops the build for a name of no known kind.
function(classify p_name p_source)
  set(type -1)
  set(subtype -1)
  if(p_name MATCHES "^tsl_Object_(.+)_([A-Za-z]+)_([0-9]+)$")
    set(kind ObjectEvent)
    set(owner "${CMAKE_MATCH_1}")
    list(FIND event_names "${CMAKE_MATCH_2}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${p_source}: ${p_name} names the event '${CMAKE_MATCH_2}', which is none of: ${event_names}")
    endif()
    list(GET event_types ${at} type)
    set(subtype "${CMAKE_MATCH_3}")
  elseif(p_name MATCHES "^tsl_GlobalScript_(.+)$")
    set(kind GlobalScript)
    set(owner "${CMAKE_MATCH_1}")
  elseif(p_name MATCHES "^tsl_RoomCC_(.+)_([0-9]+)_PreCreate$")
    set(kind InstancePreCreate)
    set(owner "${CMAKE_MATCH_1}")
    set(subtype "${CMAKE_MATCH_2}")
  elseif(p_name MATCHES "^tsl_RoomCC_(.+)$")
    set(kind RoomCreation)
    set(owner "${CMAKE_MATCH_1}")
  elseif(p_name MATCHES "^tsl_Script_(.+)$")
    set(kind Script)
    set(owner "${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "${p_source}: ${p_name} is not an object event, script, global script, room creation code or instance pre-create code")
  endif()
  set(kind "${kind}" PARENT_SCOPE)
  set(owner "${owner}" PARENT_SCOPE)
  set(type "${type}" PARENT_SCOPE)
  set(subtype "${subtype}" PARENT_SCOPE)
endfunction()

# The v_ and f_ names of a source's code, its comments and literals left out.
function(scan_names p_text)
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " code "${p_text}")
  string(REGEX REPLACE "//[^\n]*" "" code "${code}")
  string(REGEX REPLACE "'([^'\\\n]|\\\\.)*'" "0" code "${code}")
  string(REGEX REPLACE "\"([^\"\\\n]|\\\\.)*\"" "0" code "${code}")
  # Identifiers only, one space before each, so that the matches hold nothing a list would read.
  string(REGEX REPLACE "[^A-Za-z0-9_]+" " " code " ${code}")
  string(REGEX MATCHALL " [vf]_[A-Za-z0-9_]+" found "${code}")
  set(variables "")
  set(functions "")
  foreach(match IN LISTS found)
    string(REGEX MATCH "([vf])_([A-Za-z0-9_]+)$" ignored "${match}")
    if(CMAKE_MATCH_1 STREQUAL "v")
      list(APPEND variables "${CMAKE_MATCH_2}")
    else()
      list(APPEND functions "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(source_variables "${variables}" PARENT_SCOPE)
  set(source_functions "${functions}" PARENT_SCOPE)
endfunction()

# Checks a compiled function's name against its identifier and kind, and adds its row: the name
# first, ended by a blank, which sorts before every character a name may hold, so that a name
# comes before the longer names it begins.
function(add_row p_name p_identifier p_returns p_kind_override p_source)
  if(NOT p_name MATCHES "^[A-Za-z0-9_@]+$")
    message(FATAL_ERROR "${p_source}: the name '${p_name}' holds a character other than letters, digits, '_' and '@'")
  endif()
  classify("${p_name}" "${p_source}")
  set(name_kind "${kind}")
  classify("${p_identifier}" "${p_source}")
  if(NOT kind STREQUAL name_kind)
    message(FATAL_ERROR "${p_source}: ${p_identifier} is named ${p_name}, a name of another kind")
  endif()
  classify("${p_name}" "${p_source}")
  if(kind STREQUAL "ObjectEvent" OR kind STREQUAL "RoomCreation" OR kind STREQUAL "InstancePreCreate")
    set(wanted "void")
  else()
    set(wanted "RValue&")
  endif()
  string(REGEX REPLACE "^(script::|tsl::)" "" returned "${p_returns}")
  string(REPLACE " " "" returned "${returned}")
  if(NOT returned STREQUAL wanted)
    message(FATAL_ERROR "${p_source}: ${p_name} returns ${p_returns}; its kind returns ${wanted}")
  endif()
  if(p_kind_override)
    set(kind "${p_kind_override}")
  endif()
  set(rows ${rows} "${p_name} |${p_name}|${p_identifier}|${kind}|${owner}|${type}|${subtype}|${p_source}" PARENT_SCOPE)
endfunction()

# The compiled function an opening makes: its identifier, its return type, a kind that differs
# from what its name says (constructors), and whether the source's unit defines its entry point
# (TSL_SCRIPT, and every opening in a namespace).
function(read_opening p_word p_arguments p_source)
  string(REPLACE "," ";" arguments "${p_arguments}")
  set(words "")
  foreach(argument IN LISTS arguments)
    string(STRIP "${argument}" argument)
    list(APPEND words "${argument}")
  endforeach()
  # An opening in a namespace of the source names the namespace first; the rest is the plain
  # opening's.
  set(space "")
  set(entry FALSE)
  if(p_word MATCHES "^(TSL_[A-Z_]+)_IN$")
    set(p_word "${CMAKE_MATCH_1}")
    set(entry TRUE)
    list(LENGTH words count)
    list(GET words 0 space)
    if(p_word STREQUAL "TSL_EVENT" AND NOT count EQUAL 4)
      message(FATAL_ERROR "${p_source}: TSL_EVENT_IN(${p_arguments}) does not name a namespace, an object, an event and a number")
    endif()
    if(count LESS 2 OR NOT space MATCHES "^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*$")
      message(FATAL_ERROR "${p_source}: ${p_word}_IN(${p_arguments}) does not name a namespace first")
    endif()
    list(REMOVE_AT words 0)
  endif()
  list(LENGTH words count)
  list(GET words 0 first)
  set(returns "RValue&")
  set(kind_override "")
  if(p_word STREQUAL "TSL_EVENT")
    if(NOT count EQUAL 3)
      message(FATAL_ERROR "${p_source}: TSL_EVENT(${p_arguments}) does not name an object, an event and a number")
    endif()
    list(GET words 1 event)
    list(GET words 2 number)
    set(identifier "tsl_Object_${first}_${event}_${number}")
    set(returns "void")
  elseif(p_word STREQUAL "TSL_ROOM_CREATION")
    set(identifier "tsl_RoomCC_${first}")
    set(returns "void")
  elseif(p_word STREQUAL "TSL_INSTANCE_PRE_CREATE")
    if(NOT count EQUAL 2)
      message(FATAL_ERROR "${p_source}: TSL_INSTANCE_PRE_CREATE(${p_arguments}) does not name a room and a number")
    endif()
    list(GET words 1 number)
    set(identifier "tsl_RoomCC_${first}_${number}_PreCreate")
    set(returns "void")
  elseif(p_word STREQUAL "TSL_GLOBAL_SCRIPT")
    set(identifier "tsl_GlobalScript_${first}")
  else()
    set(identifier "tsl_Script_${first}")
    if(p_word STREQUAL "TSL_CONSTRUCTOR")
      set(kind_override "Constructor")
    else()
      set(entry TRUE)
    endif()
  endif()
  if(NOT identifier MATCHES "^[A-Za-z0-9_]+$")
    message(FATAL_ERROR "${p_source}: ${p_word}(${p_arguments}) does not open a function with an identifier")
  endif()
  set(identifier "${identifier}" PARENT_SCOPE)
  set(returns "${returns}" PARENT_SCOPE)
  set(kind_override "${kind_override}" PARENT_SCOPE)
  set(entry ${entry} PARENT_SCOPE)
  set(space "${space}" PARENT_SCOPE)
  set(word "${p_word}" PARENT_SCOPE)
  set(words "${words}" PARENT_SCOPE)
endfunction()

file(STRINGS "${SOURCE_LIST}" sources)
if(UNIT_DIR AND NOT SOURCE_ROOT)
  message(FATAL_ERROR "UNIT_DIR needs SOURCE_ROOT, the folder the units' includes start from")
endif()
set(unit_paths "")
set(rows "")
set(variable_names "")
set(function_names "")
foreach(source IN LISTS sources)
  file(READ "${source}" text)
  scan_names("${text}")
  list(APPEND variable_names ${source_variables})
  list(APPEND function_names ${source_functions})
  string(REGEX MATCHALL "// tsl-name:" name_comments "${text}")
  list(LENGTH name_comments name_comment_count)
  set(aliases_used 0)
  set(entries "")
  # Definitions written out in full.
  string(REGEX MATCHALL "${definition}" found "\n${text}")
  foreach(match IN LISTS found)
    string(REGEX MATCH "${definition}" ignored "${match}")
    set(name "${CMAKE_MATCH_4}")
    if(CMAKE_MATCH_2)
      string(STRIP "${CMAKE_MATCH_2}" name)
      math(EXPR aliases_used "${aliases_used} + 1")
    endif()
    add_row("${name}" "${CMAKE_MATCH_4}" "${CMAKE_MATCH_3}" "" "${source}")
  endforeach()
  # Openings, block comments left out (a line comment cannot stand before an opening's word).
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " code "${text}")
  string(REGEX MATCHALL "${opening}" found "\n${code}")
  foreach(match IN LISTS found)
    string(REGEX MATCH "${opening}" ignored "${match}")
    set(alias "${CMAKE_MATCH_2}")
    read_opening("${CMAKE_MATCH_3}" "${CMAKE_MATCH_4}" "${source}")
    string(REPLACE "_40_" "@" name "${identifier}")
    if(alias)
      string(STRIP "${alias}" name)
      math(EXPR aliases_used "${aliases_used} + 1")
    endif()
    add_row("${name}" "${identifier}" "${returns}" "${kind_override}" "${source}")
    # Scripts and constructors pass their spelled name and the game data's; the other kinds pass
    # the words of their opening.
    string(REGEX REPLACE "^tsl_Script_" "" spelled "${identifier}")
    string(REPLACE ";" ", " opening_words "${words}")
    if(entry AND NOT space)
      string(APPEND entries "TSL_SCRIPT_ENTRY(${spelled}, \"${name}\")\n")
    elseif(entry AND (word STREQUAL "TSL_SCRIPT" OR word STREQUAL "TSL_CONSTRUCTOR"))
      string(APPEND entries "${word}_ENTRY_IN(${space}, ${spelled}, \"${name}\")\n")
    elseif(entry)
      string(APPEND entries "${word}_ENTRY_IN(${space}, ${opening_words})\n")
    endif()
  endforeach()
  if(NOT aliases_used EQUAL name_comment_count)
    message(FATAL_ERROR "${source}: a '// tsl-name:' comment does not stand on the line right above a definition")
  endif()
  # The unit the build compiles for the source: the source, then its scripts' entry points.
  if(UNIT_DIR)
    file(RELATIVE_PATH relative "${SOURCE_ROOT}" "${source}")
    list(LENGTH unit_paths unit_number)
    list(APPEND unit_paths "${UNIT_DIR}/${relative}")
    set(unit_text_${unit_number} "// Generated from ${relative} by game/Name_Table_Generate.cmake; edits here are lost.

#include \"${relative}\"

${entries}")
  endif()
endforeach()

# Code-index order: by name, byte for byte.
list(SORT rows COMPARE STRING CASE SENSITIVE)

set(declarations "")
set(callables "")
set(entries "")
set(previous_name "")
set(previous_source "")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 1 name)
  list(GET fields 2 identifier)
  list(GET fields 3 kind)
  list(GET fields 4 owner)
  list(GET fields 5 type)
  list(GET fields 6 subtype)
  list(GET fields 7 source)
  if(name STREQUAL previous_name)
    message(FATAL_ERROR "${source}: ${name} is defined twice (also in ${previous_source})")
  endif()
  set(previous_name "${name}")
  set(previous_source "${source}")
  if(kind STREQUAL "ObjectEvent" OR kind STREQUAL "RoomCreation" OR kind STREQUAL "InstancePreCreate")
    string(APPEND declarations "void ${identifier}(script::VVObjectBase* p_self, script::VVObjectBase* p_other);\n")
    set(pointers "nullptr, ${identifier}")
  else()
    string(APPEND declarations
           "script::RValue& ${identifier}(script::VVObjectBase* p_self, script::VVObjectBase* p_other, script::RValue& r_result, int p_argc, script::RValue** p_args);\n")
    set(pointers "${identifier}, nullptr")
  endif()
  # A script function or constructor whose name is an identifier is called by that name.
  if((kind STREQUAL "Script" OR kind STREQUAL "Constructor") AND owner MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    string(APPEND callables "inline constexpr tsl::Script ${owner}{${identifier}};\n")
  endif()
  string(APPEND entries "    {\"${name}\", CodeKind::${kind}, \"${owner}\", ${type}, ${subtype}, ${pointers}},\n")
endforeach()
list(LENGTH rows count)

# The names, each once, in byte order.
list(REMOVE_DUPLICATES variable_names)
list(SORT variable_names COMPARE STRING CASE SENSITIVE)
list(REMOVE_DUPLICATES function_names)
list(SORT function_names COMPARE STRING CASE SENSITIVE)
set(name_declarations "")
set(name_definitions "")
set(variable_rows "")
set(function_rows "")
foreach(name IN LISTS variable_names)
  string(APPEND name_declarations "extern tsl::Variable v_${name};\n")
  string(APPEND name_definitions "constinit tsl::Variable v_${name}{\"${name}\"};\n")
  string(APPEND variable_rows "    v_${name}.Link(),\n")
endforeach()
foreach(name IN LISTS function_names)
  string(APPEND name_declarations "extern tsl::Function f_${name};\n")
  string(APPEND name_definitions "constinit tsl::Function f_${name}{\"${name}\"};\n")
  string(APPEND function_rows "    f_${name}.Link(),\n")
endforeach()

set(header_content "#pragma once
// Generated from the game's sources by game/Name_Table_Generate.cmake; edits here are lost.
//
// The vocabulary of the game's code: the facade (values, `global`, `undefined`), the script
// language's constants, the game's enumerations and asset names; every variable (v_<name>) and
// built-in (f_<name>) name the code uses, declared once; every compiled function of the game,
// and each script function by its name. The names are defined in the generated name table,
// whose link tables hand them to the game data's link.

#include \"game/Game_Enums.h\"
#include \"game/assets/Asset_Globals.h\"
#include \"game/tsl/Tsl.h\"
#include \"game/tsl/Tsl_Builtin_Constants.h\"

using tsl::global;
using tsl::undefined;
using tsl::Value;

${name_declarations}
${declarations}
${callables}")

set(content "// Generated from the game's sources by game/Name_Table_Generate.cmake; edits here are lost.

#include <array>

#include \"game/Game_Names.h\"
#include \"game/Name_Table.h\"

${name_definitions}
namespace game {

namespace {

constinit script::LinkName* g_variable_table[] = {
${variable_rows}    nullptr};
constinit script::LinkName* g_function_table[] = {
${function_rows}    nullptr};

constexpr std::array<CodeEntry, ${count}> kEntries{{
${entries}}};

}  // namespace

std::span<const CodeEntry> CodeTable() { return kEntries; }
script::LinkName** VariableTable() { return g_variable_table; }
script::LinkName** FunctionTable() { return g_function_table; }

}  // namespace game
")

file(WRITE "${HEADER}.new" "${header_content}")
file(COPY_FILE "${HEADER}.new" "${HEADER}" ONLY_IF_DIFFERENT)
file(REMOVE "${HEADER}.new")
file(WRITE "${OUTPUT}.new" "${content}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
set(unit_number 0)
foreach(unit_path IN LISTS unit_paths)
  file(WRITE "${unit_path}.new" "${unit_text_${unit_number}}")
  file(COPY_FILE "${unit_path}.new" "${unit_path}" ONLY_IF_DIFFERENT)
  file(REMOVE "${unit_path}.new")
  math(EXPR unit_number "${unit_number} + 1")
endforeach()
