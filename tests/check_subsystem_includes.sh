#!/usr/bin/env bash
# Fails when a file includes another subsystem's private header. A subsystem of the runner is a
# folder runner/<sub>/; its public header is runner/<sub>/<Sub>.h (the folder's name with a
# capital first letter). Files under runner/<sub>/ and the tests of tests/<sub>/ may include any
# header of <sub>; everything else (other subsystems, game/, tools/, bench/, other tests) may
# include only the public header.
#   check_subsystem_includes.sh ROOT        checks the tree under ROOT
#   check_subsystem_includes.sh --self-test checks that a private include is caught and the
#                                           allowed forms are not
set -euo pipefail

pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]*runner/[^/>"]+/[^>"]+[>"]'

# Reads grep's "file:line:text" lines and prints the ones that break the rule.
violations() {
  awk '
    {
      split($0, parts, ":")
      file = parts[1]
      text = substr($0, length(parts[1]) + length(parts[2]) + 3)
      if (!match(text, /runner\/[^\/>"]+\/[^>"]+/)) next
      target = substr(text, RSTART, RLENGTH)
      split(target, t, "/")
      sub_name = t[2]
      own = ""
      n = split(file, f, "/")
      if ((f[1] == "runner" || f[1] == "tests") && n > 2) own = f[2]
      if (sub_name == own) next
      public = toupper(substr(sub_name, 1, 1)) substr(sub_name, 2) ".h"
      if (target == "runner/" sub_name "/" public) next
      print
    }'
}

check() {
  local root="$1"
  local found
  found=$(cd "$root" && grep -rEn --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.inl' \
            "$pattern" runner game tools tests bench 2>/dev/null | violations || true)
  if [ -n "$found" ]; then
    echo "private headers of another subsystem included (include runner/<sub>/<Sub>.h instead):"
    echo "$found"
    return 1
  fi
  echo "subsystem includes: clean"
}

if [ "${1:-}" = "--self-test" ]; then
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' EXIT
  mkdir -p "$tree/runner/world" "$tree/runner/script" "$tree/tests/world" "$tree/game" "$tree/bench"
  printf '#include "runner/world/Room_Main.h"\n#include "runner/script/Script.h"\n' > "$tree/runner/world/Room_Main.cpp"
  printf '#include "runner/world/Room_Main.h"\n#include <runner/host/Host.h>\n' > "$tree/tests/world/Room_test.cpp"
  printf '#include "runner/world/World.h"\n' > "$tree/game/Object.cpp"
  check "$tree" > /dev/null || { echo "self-test: a clean tree was refused"; exit 1; }
  printf '  #  include "runner/script/Value.h"\n' > "$tree/runner/world/Stray.h"
  printf '#include <runner/host/Game_Load.h>\n' > "$tree/tests/world/Load_test.cpp"
  printf '#include "runner/world/Room_Main.h"\n' > "$tree/bench/Room_bench.cpp"
  printf '#include "runner/world/world.h"\n' > "$tree/game/Case.cpp"
  if output=$(check "$tree"); then
    echo "self-test: a private include was not caught"
    exit 1
  fi
  for stray in runner/world/Stray.h tests/world/Load_test.cpp bench/Room_bench.cpp game/Case.cpp; do
    grep -q "^$stray:" <<< "$output" || { echo "self-test: $stray was not named"; exit 1; }
  done
  if grep -q -e "Room_Main.cpp" -e "Room_test.cpp" -e "Object.cpp" <<< "$output"; then
    echo "self-test: an allowed include was refused"
    exit 1
  fi
  echo "self-test: passed"
  exit 0
fi

check "${1:?usage: check_subsystem_includes.sh ROOT | --self-test}"
