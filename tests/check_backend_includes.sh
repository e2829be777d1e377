#!/usr/bin/env bash
# Fails when a source outside the backend folders includes SDL, GL, EGL or the GL loader:
# only runner/gal/gl/ and runner/platform/sdl/ may, the tests that drive a backend directly,
# named for it (tests/<folder>/Sdl_*_test.cpp, tests/<folder>/Gl_*_test.cpp), and the benchmark
# programs that draw with GL themselves as the runner's baseline (bench/<folder>/Gl_*_Main.cpp).
#   check_backend_includes.sh ROOT        checks the tree under ROOT
#   check_backend_includes.sh --self-test checks that a stray include is caught and a backend
#                                         include is not
set -euo pipefail

pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL[^>"]*|SDL2/[^>"]*|epoxy/[^>"]*|GL/[^>"]*|GLES[^>"]*|EGL/[^>"]*|KHR/[^>"]*)[>"]'
allowed='^(runner/gal/gl/|runner/platform/sdl/|tests/[^/]+/(Sdl|Gl)_[^/]*_test\.cpp:|bench/[^/]+/Gl_[^/]*_Main\.cpp:)'

check() {
  local root="$1"
  local found
  found=$(cd "$root" && grep -rEn --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
            "$pattern" runner game tools tests bench 2>/dev/null | grep -Ev "$allowed" || true)
  if [ -n "$found" ]; then
    echo "SDL or GL headers included outside the backend folders:"
    echo "$found"
    return 1
  fi
  echo "backend includes: clean"
}

if [ "${1:-}" = "--self-test" ]; then
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' EXIT
  mkdir -p "$tree/runner/gal/gl" "$tree/runner/graphics"
  printf '#include <epoxy/gl.h>\n' > "$tree/runner/gal/gl/Backend.cpp"
  printf '#include "runner/graphics/Graphics.h"\n' > "$tree/runner/graphics/Clean.cpp"
  mkdir -p "$tree/tests/app"
  printf '#include <SDL.h>\n' > "$tree/tests/app/Sdl_Events_test.cpp"
  mkdir -p "$tree/bench/bunny"
  printf '#include <epoxy/gl.h>\n' > "$tree/bench/bunny/Gl_Limit_Main.cpp"
  check "$tree" > /dev/null || { echo "self-test: a clean tree was refused"; exit 1; }
  printf '  #  include <SDL.h>\n' > "$tree/runner/graphics/Stray.h"
  printf '#include <GL/gl.h>\n' > "$tree/tests/app/Window_test.cpp"
  printf '#include <SDL.h>\n' > "$tree/bench/bunny/Bunny_Window.cpp"
  if output=$(check "$tree"); then
    echo "self-test: a stray include was not caught"
    exit 1
  fi
  grep -q "runner/graphics/Stray.h" <<< "$output" || { echo "self-test: the stray header was not named"; exit 1; }
  grep -q "tests/app/Window_test.cpp" <<< "$output" || { echo "self-test: the stray test was not named"; exit 1; }
  grep -q "bench/bunny/Bunny_Window.cpp" <<< "$output" || { echo "self-test: the stray benchmark was not named"; exit 1; }
  echo "self-test: passed"
  exit 0
fi

check "${1:?usage: check_backend_includes.sh ROOT | --self-test}"
