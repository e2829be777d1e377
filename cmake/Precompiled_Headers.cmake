# Precompiled headers (RUNNER_PCH): the standard library headers that most sources include,
# compiled once per build tree and reused by every C++ target; the programs that link GoogleTest
# reuse a second one that adds GoogleTest's header. About nine tenths of the lines the compiler
# parses for a source come from system headers.
#
# A precompiled header is used only by compiles whose macros agree with it on every name it
# tests. SDL2's flags define _REENTRANT, which the C library's headers test, so it is defined for
# every target (it changes nothing in glibc's headers with _GNU_SOURCE set, as g++ sets it); the
# GoogleTest target brings GTEST_HAS_PTHREAD, so its users take the tests' header. With -Werror a
# header the compiler refuses (-Winvalid-pch) fails the build instead of going slow unnoticed.
#
# The headers reach every source of a target without an #include of their own: a missing one
# shows only in a build with -DRUNNER_PCH=OFF.

set(runner_pch_headers
  <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <iterator> <limits> <map> <memory> <optional> <span> <string> <string_view>
  <unordered_map> <utility> <vector>)

# The targets p_folder and its subfolders define, into p_out.
function(runner_collect_targets out folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    runner_collect_targets(more ${subfolder})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives p_host the headers and every other compiled C++ target of the tree a reuse of p_host's
# (or of p_test_host's when it links GoogleTest). Modules are left out: they are compiled as
# position-independent code, which the shared header is not. The targets optimised in the
# sanitizer build (runner_optimise_in_debug) share one header for each level, compiled by the
# first of them: a header each cost one compile of about 5 processor-seconds for each target.
function(runner_precompile_headers host test_host)
  target_precompile_headers(${host} PRIVATE ${runner_pch_headers})
  if(TARGET ${test_host})
    target_precompile_headers(${test_host} PRIVATE ${runner_pch_headers} <gtest/gtest.h>)
  endif()
  runner_collect_targets(targets ${PROJECT_SOURCE_DIR})
  get_property(optimised GLOBAL PROPERTY RUNNER_OPTIMISED_TARGETS)
  get_property(light GLOBAL PROPERTY RUNNER_LIGHT_OPTIMISED_TARGETS)
  # A header compiled at another optimisation level defines other macros (__OPTIMIZE__), which
  # the C library's headers test: the optimised targets of each level reuse their level's.
  foreach(level IN ITEMS optimised light)
    set(level_targets ${${level}})
    if(level_targets)
      list(POP_FRONT level_targets level_host)
      target_precompile_headers(${level_host} PRIVATE ${runner_pch_headers})
      foreach(target IN LISTS level_targets)
        target_precompile_headers(${target} REUSE_FROM ${level_host})
      endforeach()
    endif()
  endforeach()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(target STREQUAL host OR target STREQUAL test_host OR target IN_LIST optimised OR
       target IN_LIST light OR NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(TARGET ${test_host} AND ("GTest::gtest" IN_LIST libraries OR "GTest::gmock" IN_LIST libraries))
      target_precompile_headers(${target} REUSE_FROM ${test_host})
    else()
      target_precompile_headers(${target} REUSE_FROM ${host})
    endif()
  endforeach()
endfunction()
