#!/usr/bin/env bash
# scripts/build's arguments, with a stand-in cmake that notes each call:
#   tests/Build_Script_test.sh ROOT
# Checked: options and repeated --target reach CMake's configure and build; a bare word (a second
# target name after one --target, say) is refused before CMake runs, since CMake would read it as
# the source folder and reconfigure the tree from it. And scripts/bench-short, with stand-ins for
# scripts/build and ctest: CTEST_PARALLEL_LEVEL, when set, is the ctest's number of jobs, otherwise
# the number of cores.
set -uo pipefail
root="$(cd "${1:?usage: tests/Build_Script_test.sh ROOT}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/checkout/scripts" "$work/bin"
cp "$root/scripts/build" "$work/checkout/scripts/build"
printf '#!/usr/bin/env bash\necho "cmake $*" >> "%s/calls.log"\n' "$work" > "$work/bin/cmake"
chmod +x "$work/bin/cmake"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
run_build() {  # p_arguments...: runs the copied script; sets status and calls
  rm -f "$work/calls.log"
  PATH="$work/bin:$PATH" "$work/checkout/scripts/build" "$@" > "$work/out.txt" 2>&1
  status=$?
  calls="$(cat "$work/calls.log" 2>/dev/null)"
}

run_build debug -DX=1 --target a --target b
[ "$status" -eq 0 ] || fail "options and targets: exit $status"
grep -qx 'cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DX=1' <<< "$calls" ||
  fail "options and targets: configure was: $calls"
grep -qx 'cmake --build build/debug --target a b' <<< "$calls" || fail "options and targets: build was: $calls"

run_build debug --target a b
[ "$status" -eq 2 ] || fail "a bare word: exit $status, expected 2"
[ -z "$calls" ] || fail "a bare word: cmake ran: $calls"
grep -q "'b' is neither an option nor a target" "$work/out.txt" || fail "a bare word: said $(cat "$work/out.txt")"

run_build release --configure-only
[ "$status" -eq 0 ] && [ "$(wc -l <<< "$calls")" -eq 1 ] || fail "configure only: exit $status, calls: $calls"

cp "$root/scripts/bench-short" "$work/checkout/scripts/bench-short"
printf '#!/usr/bin/env bash\nmkdir -p build/release\n' > "$work/checkout/scripts/build"
printf '#!/usr/bin/env bash\necho "ctest $*" >> "%s/calls.log"\n' "$work" > "$work/bin/ctest"
chmod +x "$work/checkout/scripts/build" "$work/bin/ctest"
run_bench_short() {  # p_level (empty: unset) p_arguments...: runs the copied script; sets status and calls
  local level="$1"
  shift
  rm -f "$work/calls.log"
  if [ -n "$level" ]; then
    CTEST_PARALLEL_LEVEL="$level" PATH="$work/bin:$PATH" "$work/checkout/scripts/bench-short" "$@" > "$work/out.txt" 2>&1
  else
    (unset CTEST_PARALLEL_LEVEL; PATH="$work/bin:$PATH" "$work/checkout/scripts/bench-short" "$@") > "$work/out.txt" 2>&1
  fi
  status=$?
  calls="$(cat "$work/calls.log" 2>/dev/null)"
}
cores="$(nproc)"
for level in 3 ""; do
  run_bench_short "$level" -R one
  expected="ctest --output-on-failure -j ${level:-$cores} -L ^bench\$ -R one"
  [ "$status" -eq 0 ] && [ "$calls" = "$expected" ] ||
    fail "bench-short with CTEST_PARALLEL_LEVEL '${level}': exit $status, ctest was: $calls"
done

[ "$failures" -eq 0 ] && echo "build script: all checks passed"
exit $((failures > 0))
