# Generates the asset constants and tables of the demo game (game/assets/Asset_Manifest.h) from
# the manifest:
#
#   cmake -DMANIFEST=<Assets.manifest> -DOUTPUT_DIR=<folder> -P Asset_Generate.cmake
#
# writes OUTPUT_DIR/Asset_Names.h (one constant per named asset, and the count of each kind),
# OUTPUT_DIR/Asset_Globals.h (a using-declaration of each constant, for game code) and
# OUTPUT_DIR/Asset_Table.cpp (the tables, placeholders included). The manifest's lines are
# "KIND INDEX NAME [ATTRIBUTE ...]", "count KIND N" and "layer ROOM NAME DEPTH TYPE [ATTRIBUTE ...]"
# (see Assets.manifest). A kind holds the larger of its highest index plus one and its count. The
# build stops, naming the manifest line, for an unknown kind or attribute, an index that is not a
# number or is given twice, a name that is not an identifier, is used twice or ends like a
# placeholder's, a parent that names no object, a layer of no room or with no sprite or tile set
# or particle system of the manifest, and for a manifest without exactly one start room. Outputs
# are rewritten only when their text changes.

cmake_minimum_required(VERSION 3.25)

if(NOT MANIFEST OR NOT OUTPUT_DIR)
  message(FATAL_ERROR "usage: cmake -DMANIFEST=<file> -DOUTPUT_DIR=<folder> -P Asset_Generate.cmake")
endif()

set(kinds object room sprite sound font shader tileset particlesystem)
set(prefix_object "o_")
set(prefix_room "rm_")
set(prefix_sprite "s_")
set(prefix_sound "snd_")
set(prefix_font "fnt_")
set(prefix_shader "sh_")
set(prefix_tileset "ts_")
set(prefix_particlesystem "ps_")
set(title_object "Objects")
set(title_room "Rooms")
set(title_sprite "Sprites")
set(title_sound "Sounds")
set(title_font "Fonts")
set(title_shader "Shaders")
set(title_tileset "Tilesets")
set(title_particlesystem "ParticleSystems")
set(single_object "Object")
set(single_room "Room")
set(single_sprite "Sprite")
set(single_sound "Sound")
set(single_font "Font")
set(single_shader "Shader")
set(single_tileset "Tileset")
set(single_particlesystem "ParticleSystem")
foreach(kind IN LISTS kinds)
  set(last_${kind} -1)
endforeach()
set(start_room "")
set(layer_lines "")

# --- Reading -------------------------------------------------------------------------------------
file(STRINGS "${MANIFEST}" lines)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*$" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  set(where "${MANIFEST}: '${line}'")
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(LENGTH fields field_count)
  list(GET fields 0 first)
  if(first STREQUAL "count")
    # count KIND N: the kind holds at least N assets (indices the code names without a name).
    if(NOT field_count EQUAL 3)
      message(FATAL_ERROR "${where}: a count line is count KIND N")
    endif()
    list(GET fields 1 kind)
    list(GET fields 2 least)
    if(NOT kind IN_LIST kinds OR NOT least MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${where}: a count line is count KIND N, KIND one of ${kinds}")
    endif()
    math(EXPR least_last "${least} - 1")
    if(least_last GREATER last_${kind})
      set(last_${kind} "${least_last}")
    endif()
    continue()
  endif()
  if(first STREQUAL "layer")
    # layer ROOM NAME DEPTH TYPE [ATTRIBUTE ...]: a layer of the room, in the room's layer order.
    if(field_count LESS 5)
      message(FATAL_ERROR "${where}: a layer line is layer ROOM NAME DEPTH TYPE [ATTRIBUTE ...]")
    endif()
    list(POP_FRONT fields first layer_room layer_name layer_depth layer_type)
    if(NOT layer_name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$" OR NOT layer_depth MATCHES "^-?[0-9]+$")
      message(FATAL_ERROR "${where}: the layer needs an identifier for its name and a number for its depth")
    endif()
    if(NOT layer_type MATCHES "^(instances|background|tilemap|particles)$")
      message(FATAL_ERROR "${where}: '${layer_type}' is not a layer type (instances, background, tilemap, particles)")
    endif()
    set(layer_sprite "")
    set(layer_colour "FFFFFF")
    set(layer_flags "")
    foreach(attribute IN LISTS fields)
      if(layer_type STREQUAL "background" AND attribute MATCHES "^sprite=(.+)$")
        set(layer_sprite "${CMAKE_MATCH_1}")
      elseif(layer_type STREQUAL "tilemap" AND attribute MATCHES "^tileset=(.+)$")
        set(layer_sprite "${CMAKE_MATCH_1}")
      elseif(layer_type STREQUAL "particles" AND attribute MATCHES "^system=(.+)$")
        set(layer_sprite "${CMAKE_MATCH_1}")
      elseif(layer_type STREQUAL "background" AND attribute MATCHES "^colour=([0-9A-Fa-f]+)$")
        set(layer_colour "${CMAKE_MATCH_1}")
      elseif(layer_type STREQUAL "background" AND attribute MATCHES "^(htiled|vtiled|stretch)$")
        list(APPEND layer_flags "${attribute}")
      else()
        message(FATAL_ERROR "${where}: '${attribute}' is not an attribute of layers of type ${layer_type}")
      endif()
    endforeach()
    if(layer_type STREQUAL "tilemap" AND layer_sprite STREQUAL "")
      message(FATAL_ERROR "${where}: a tilemap layer needs tileset=NAME")
    endif()
    if(layer_type STREQUAL "particles" AND layer_sprite STREQUAL "")
      message(FATAL_ERROR "${where}: a particles layer needs system=NAME")
    endif()
    list(LENGTH layer_lines layer_count)
    set(layer_where_${layer_count} "${where}")
    set(layer_fields_${layer_count} "${layer_room}|${layer_name}|${layer_depth}|${layer_type}|${layer_sprite}|${layer_colour}|${layer_flags}")
    list(APPEND layer_lines "${layer_count}")
    continue()
  endif()
  if(field_count LESS 3)
    message(FATAL_ERROR "${where}: a line is KIND INDEX NAME [ATTRIBUTE ...]")
  endif()
  list(POP_FRONT fields kind index name)
  if(NOT kind IN_LIST kinds)
    message(FATAL_ERROR "${where}: '${kind}' is none of the kinds ${kinds}")
  endif()
  if(NOT index MATCHES "^(0|[1-9][0-9]*)$")
    message(FATAL_ERROR "${where}: the index '${index}' is not a number")
  endif()
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "${where}: the name '${name}' is not an identifier")
  endif()
  if(name MATCHES "placeholder_[0-9]+$")
    message(FATAL_ERROR "${where}: names ending in placeholder_<number> are kept for the gaps")
  endif()
  if(DEFINED kind_of_${name})
    message(FATAL_ERROR "${where}: the name ${name} is given twice")
  endif()
  if(DEFINED name_${kind}_${index})
    message(FATAL_ERROR "${where}: ${kind} ${index} is already ${name_${kind}_${index}}")
  endif()
  set(name_${kind}_${index} "${name}")
  set(kind_of_${name} "${kind}")
  set(index_of_${name} "${index}")
  if(index GREATER last_${kind})
    set(last_${kind} "${index}")
  endif()
  set(persistent_${name} false)
  set(solid_${name} false)
  set(visible_${name} true)
  set(parent_name_${name} "")
  foreach(attribute IN LISTS fields)
    if(kind STREQUAL "object" AND attribute MATCHES "^parent=(.+)$")
      set(parent_name_${name} "${CMAKE_MATCH_1}")
    elseif(kind STREQUAL "object" AND attribute STREQUAL "persistent")
      set(persistent_${name} true)
    elseif(kind STREQUAL "object" AND attribute STREQUAL "solid")
      set(solid_${name} true)
    elseif(kind STREQUAL "object" AND attribute STREQUAL "invisible")
      set(visible_${name} false)
    elseif(kind STREQUAL "room" AND attribute STREQUAL "start")
      if(NOT start_room STREQUAL "")
        message(FATAL_ERROR "${where}: a second start room")
      endif()
      set(start_room "${index}")
    else()
      message(FATAL_ERROR "${where}: '${attribute}' is not an attribute of a ${kind}")
    endif()
  endforeach()
endforeach()
if(start_room STREQUAL "")
  message(FATAL_ERROR "${MANIFEST}: no room is marked 'start'")
endif()

# --- Writing -------------------------------------------------------------------------------------
set(constants "")
set(using_lines "")
set(tables "")
set(accessors "")
foreach(kind IN LISTS kinds)
  math(EXPR count "${last_${kind}} + 1")
  string(APPEND constants "\n// ${title_${kind}}\n")
  set(rows "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE 0 ${last})
      set(placeholder false)
      if(DEFINED name_${kind}_${index})
        set(name "${name_${kind}_${index}}")
        string(APPEND constants "inline constexpr int32_t ${name} = ${index};\n")
        string(APPEND using_lines "using game::assets::${name};\n")
      else()
        set(placeholder true)
        set(name "${prefix_${kind}}placeholder_${index}")
      endif()
      if(NOT kind STREQUAL "object")
        string(APPEND rows "    {\"${name}\", ${placeholder}},\n")
        continue()
      endif()
      set(parent -1)
      if(placeholder)
        string(APPEND rows "    {\"${name}\", -1, false, false, true, true},\n")
        continue()
      endif()
      if(NOT parent_name_${name} STREQUAL "")
        set(parent_name "${parent_name_${name}}")
        if(NOT DEFINED kind_of_${parent_name} OR NOT kind_of_${parent_name} STREQUAL "object")
          message(FATAL_ERROR "${MANIFEST}: the parent ${parent_name} of ${name} is no object of the manifest")
        endif()
        set(parent "${index_of_${parent_name}}")
      endif()
      string(APPEND rows
             "    {\"${name}\", ${parent}, ${persistent_${name}}, ${solid_${name}}, ${visible_${name}}, false},\n")
    endforeach()
  endif()
  set(type Asset)
  if(kind STREQUAL "object")
    set(type ObjectAsset)
  endif()
  string(APPEND constants "inline constexpr int32_t k${single_${kind}}Count = ${count};\n")
  string(APPEND tables "constexpr std::array<${type}, ${count}> k${title_${kind}}{{\n${rows}}};\n")
  string(APPEND accessors "std::span<const ${type}> ${title_${kind}}() { return k${title_${kind}}; }\n")
endforeach()

# Room layers, in manifest order; their ids count from 1.
set(layer_rows "")
set(layer_id 0)
foreach(line IN LISTS layer_lines)
  string(REPLACE "|" ";" parts "${layer_fields_${line}}")
  list(GET parts 0 room)
  list(GET parts 1 name)
  list(GET parts 2 depth)
  list(GET parts 3 type)
  list(GET parts 4 sprite)
  list(GET parts 5 colour)
  list(SUBLIST parts 6 -1 flags)
  if(NOT DEFINED kind_of_${room} OR NOT kind_of_${room} STREQUAL "room")
    message(FATAL_ERROR "${layer_where_${line}}: ${room} is no room of the manifest")
  endif()
  set(asset_index -1)
  if(NOT sprite STREQUAL "")
    set(asset_kind sprite)
    if(type STREQUAL "tilemap")
      set(asset_kind tileset)
    elseif(type STREQUAL "particles")
      set(asset_kind particlesystem)
    endif()
    if(NOT DEFINED kind_of_${sprite} OR NOT kind_of_${sprite} STREQUAL asset_kind)
      message(FATAL_ERROR "${layer_where_${line}}: ${sprite} is no ${asset_kind} of the manifest")
    endif()
    set(asset_index "${index_of_${sprite}}")
  endif()
  math(EXPR layer_id "${layer_id} + 1")
  set(type_name Instances)
  if(type STREQUAL "background")
    set(type_name Background)
  elseif(type STREQUAL "tilemap")
    set(type_name Tilemap)
  elseif(type STREQUAL "particles")
    set(type_name Particles)
  endif()
  set(flag_values "")
  foreach(flag IN ITEMS htiled vtiled stretch)
    if(flag IN_LIST flags)
      string(APPEND flag_values ", true")
    else()
      string(APPEND flag_values ", false")
    endif()
  endforeach()
  string(APPEND layer_rows "    {${index_of_${room}}, \"${name}\", ${layer_id}, ${depth}, RoomLayerType::k${type_name}, "
                           "${asset_index}, 0x${colour}u${flag_values}},\n")
endforeach()
list(LENGTH layer_lines layer_count)
string(APPEND tables "constexpr std::array<RoomLayerAsset, ${layer_count}> kRoomLayers{{\n${layer_rows}}};\n")
string(APPEND accessors "std::span<const RoomLayerAsset> RoomLayers() { return kRoomLayers; }\n")

set(header "#pragma once
// Generated from Assets.manifest by game/assets/Asset_Generate.cmake; edits here are lost.
// The index of every named asset of the demo game, by kind.

#include <cstdint>

namespace game::assets {
${constants}
}  // namespace game::assets
")

set(source "// Generated from Assets.manifest by game/assets/Asset_Generate.cmake; edits here are lost.

#include <array>

#include \"game/assets/Asset_Manifest.h\"

namespace game::assets {

namespace {

${tables}
}  // namespace

${accessors}
int32_t StartRoom() { return ${start_room}; }

}  // namespace game::assets
")

set(globals "#pragma once
// Generated from Assets.manifest by game/assets/Asset_Generate.cmake; edits here are lost.
// The named assets as game code spells them, without their namespace (the game's names header
// includes this one).

#include \"game/assets/Asset_Names.h\"

${using_lines}")

foreach(output IN ITEMS "Asset_Names.h|header" "Asset_Globals.h|globals" "Asset_Table.cpp|source")
  string(REPLACE "|" ";" parts "${output}")
  list(GET parts 0 file_name)
  list(GET parts 1 variable)
  file(WRITE "${OUTPUT_DIR}/${file_name}.new" "${${variable}}")
  file(COPY_FILE "${OUTPUT_DIR}/${file_name}.new" "${OUTPUT_DIR}/${file_name}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT_DIR}/${file_name}.new")
endforeach()
