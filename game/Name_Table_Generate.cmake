# Generates, from the game's sources, the name table of the compiled game (game/Name_Table.h) and
# the names header every game source includes (game/Game_Names.h):
#
#   cmake -DSOURCE_LIST=<file naming one source per line> -DOUTPUT=<C++ file> -DHEADER=<header>
#         -P Name_Table_Generate.cmake
#
# A compiled function is a definition that starts a line with its return type (void, or
# RValue& spelled plain, script:: or tsl::) followed by an identifier that begins with
# tsl_Object_, tsl_Script_, tsl_GlobalScript_ or tsl_RoomCC_, and whose parameter list is
# followed by its body (a declaration, ending in ';', is not one). A comment line
# "// tsl-name: NAME" right above the definition gives the name the game data uses when the
# identifier cannot spell it; NAME must be of the identifier's kind, and such a comment anywhere
# else is an error.
#
# Names: every identifier v_<name> in the code (comments and literals left out) is the variable
# <name>, every f_<name> the function <name>. The header declares each name once, and every
# compiled function; the C++ file defines the names as constant records, their null-terminated
# link tables, and the code table.
#
# The build stops, naming the source, for a name of no known kind, an unknown event, a return
# type that does not fit the kind, a name that appears twice, or a character in a name other
# than letters, digits, '_' and '@'. The output is rewritten only when its text changes.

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
  elseif(p_name MATCHES "^tsl_RoomCC_(.+)$")
    set(kind RoomCreation)
    set(owner "${CMAKE_MATCH_1}")
  elseif(p_name MATCHES "^tsl_Script_(.+)$")
    set(kind Script)
    set(owner "${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "${p_source}: ${p_name} is not an object event, script, global script or room creation code")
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

file(STRINGS "${SOURCE_LIST}" sources)
set(rows "")
set(variable_names "")
set(function_names "")
foreach(source IN LISTS sources)
  file(READ "${source}" text)
  scan_names("${text}")
  list(APPEND variable_names ${source_variables})
  list(APPEND function_names ${source_functions})
  string(REGEX MATCHALL "${definition}" found "\n${text}")
  string(REGEX MATCHALL "// tsl-name:" name_comments "${text}")
  list(LENGTH name_comments name_comment_count)
  set(aliases_used 0)
  foreach(match IN LISTS found)
    string(REGEX MATCH "${definition}" ignored "${match}")
    set(alias "${CMAKE_MATCH_2}")
    set(returns "${CMAKE_MATCH_3}")
    set(identifier "${CMAKE_MATCH_4}")
    set(name "${identifier}")
    if(alias)
      string(STRIP "${alias}" name)
      math(EXPR aliases_used "${aliases_used} + 1")
    endif()
    if(NOT name MATCHES "^[A-Za-z0-9_@]+$")
      message(FATAL_ERROR "${source}: the name '${name}' holds a character other than letters, digits, '_' and '@'")
    endif()
    classify("${name}" "${source}")
    set(name_kind "${kind}")
    classify("${identifier}" "${source}")
    if(NOT kind STREQUAL name_kind)
      message(FATAL_ERROR "${source}: ${identifier} is named ${name}, a name of another kind")
    endif()
    classify("${name}" "${source}")
    if(kind STREQUAL "ObjectEvent" OR kind STREQUAL "RoomCreation")
      set(wanted "void")
    else()
      set(wanted "RValue&")
    endif()
    string(REGEX REPLACE "^(script::|tsl::)" "" returned "${returns}")
    string(REPLACE " " "" returned "${returned}")
    if(NOT returned STREQUAL wanted)
      message(FATAL_ERROR "${source}: ${name} returns ${returns}; its kind returns ${wanted}")
    endif()
    # The name first, ended by a blank, which sorts before every character a name may hold: a
    # name comes before the longer names it begins.
    list(APPEND rows "${name} |${name}|${identifier}|${kind}|${owner}|${type}|${subtype}|${source}")
  endforeach()
  if(NOT aliases_used EQUAL name_comment_count)
    message(FATAL_ERROR "${source}: a '// tsl-name:' comment does not stand on the line right above a definition")
  endif()
endforeach()

# Code-index order: by name, byte for byte.
list(SORT rows COMPARE STRING CASE SENSITIVE)

set(declarations "")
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
  if(kind STREQUAL "ObjectEvent" OR kind STREQUAL "RoomCreation")
    string(APPEND declarations "void ${identifier}(script::VVObjectBase* p_self, script::VVObjectBase* p_other);\n")
    set(pointers "nullptr, ${identifier}")
  else()
    string(APPEND declarations
           "script::RValue& ${identifier}(script::VVObjectBase* p_self, script::VVObjectBase* p_other, script::RValue& r_result, int p_argc, script::RValue** p_args);\n")
    set(pointers "${identifier}, nullptr")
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
// Every variable (v_<name>) and function (f_<name>) name the game's code uses, declared once, and
// every compiled function of the game. The names are defined in the generated name table, whose
// link tables hand them to the game data's link.

#include \"game/tsl/Tsl.h\"

${name_declarations}
${declarations}")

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
