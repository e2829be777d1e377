#!/usr/bin/env bash
# bench/hold_load's target:
#   tests/Hold_Load_test.sh ROOT
# Checked: a whole or decimal load starts a holder that logs "held H spinners S" each second and
# goes on holding (two lines, still running), and ends with status 0 on TERM; a target that is
# not a load is refused at once with status 2 and a message, and nothing is logged; the plan of
# each second from given other loads (--plan) wants the spinners that keep the mean at the target;
# the measured processes' running threads it leaves out (--running) count every id of the line, a
# busy thread but no sleeping one, and none of a process that has ended.
set -uo pipefail
root="$(cd "${1:?usage: tests/Hold_Load_test.sh ROOT}" && pwd)"
work="$(mktemp -d)"
holders=()
cleanup() {
  [ "${#holders[@]}" -eq 0 ] || kill "${holders[@]}" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
: >"$work/pid"

# Held targets, small so that the spinners take little: all run at once.
held=(1 0.4 0.25)
for i in "${!held[@]}"; do
  "$root/bench/hold_load" "${held[i]}" "$work/pid" "$work/held$i" 2>"$work/err$i" &
  holders[i]=$!
done
for i in "${!held[@]}"; do
  target="${held[i]}"
  for _ in $(seq 150); do  # up to 15 seconds for two lines on a loaded machine
    [ "$(cat "$work/held$i" 2>/dev/null | wc -l)" -ge 2 ] && break
    kill -0 "${holders[i]}" 2>/dev/null || break
    sleep 0.1
  done
  lines="$(cat "$work/held$i" 2>/dev/null)"
  [ "$(wc -l <<<"$lines")" -ge 2 ] || fail "target $target: fewer than two lines: '$lines' ($(cat "$work/err$i"))"
  grep -Evq '^held [0-9]+\.[0-9] spinners [0-9]+$' <<<"$lines" && fail "target $target: a line reads otherwise: '$lines'"
  if kill -0 "${holders[i]}" 2>/dev/null; then
    kill -TERM "${holders[i]}"
    wait "${holders[i]}"
    status=$?
    [ "$status" -eq 0 ] || fail "target $target: TERM ended it with status $status"
  else
    wait "${holders[i]}"
    fail "target $target: the holder ended by itself with status $? ($(cat "$work/err$i"))"
  fi
done
holders=()

# The plan of each second, from the other load's tenths: the target's parse (hundredths rounded)
# and the spinners wanted, a part of a thread carried on so that the seconds' mean is the target.
plans=(
  "2.5 0 0 0 0|25|3 2 3 2"     # half a thread: three and two in turn
  "0.4 0 0 0 0 0|4|0 1 0 1 0"  # less than half: one every other second
  "0.25|3|"
  "2.45|25|"
  "08|80|"
  "3 12 12 12|30|2 2 1"        # 1.2 besides: 3.2 twice, then 2.2 makes up what went over
  "1 30 0|10|0 1"              # the rest three threads over: nothing carried into the next
  "1 14 4|10|0 0"              # less than half a thread over: carried, so the next wants none
)
for row in "${plans[@]}"; do
  IFS='|' read -r args tenths wanted <<<"$row"
  read -ra argv <<<"$args"
  got="$("$root/bench/hold_load" --plan "${argv[@]}" | paste -sd '|')"
  [ "$got" = "$tenths|$wanted" ] || fail "plan '$args': '$got', not '$tenths|$wanted'"
done

# The measured processes' running threads, from the ids in the pid file.
(while :; do :; done) &
busy_a=$!
(while :; do :; done) &
busy_b=$!
sleep 100 &
sleeper=$!
true &
ended=$!
wait "$ended"
holders=("$busy_a" "$busy_b" "$sleeper")  # ended by the clean-up
sleep 0.2                                  # the sleeper reaches its sleep
measured=(
  "|0"
  "$busy_a|1"
  "$busy_a $busy_b|2"
  "$busy_a $sleeper|1"
  "$sleeper|0"
  "$ended $busy_b|1"
)
for row in "${measured[@]}"; do
  IFS='|' read -r ids want <<<"$row"
  echo "$ids" >"$work/pid"
  got="$("$root/bench/hold_load" --running "$work/pid")"
  [ "$got" = "$want" ] || fail "running threads of '$ids': '$got', not '$want'"
done
kill "${holders[@]}" 2>/dev/null
wait "${holders[@]}" 2>/dev/null
holders=()
: >"$work/pid"

# Targets that are no load.
for target in "" abc -1 2. .5 2.5.1 1e3 "2 5" +3; do
  rm -f "$work/refused"
  timeout 10 "$root/bench/hold_load" "$target" "$work/pid" "$work/refused" >/dev/null 2>"$work/err"
  status=$?
  [ "$status" -eq 2 ] || fail "target '$target': status $status, not 2"
  grep -q "^hold_load: the target is a load" "$work/err" || fail "target '$target': message was '$(cat "$work/err")'"
  [ ! -e "$work/refused" ] || fail "target '$target': it logged"
done

[ "$failures" -eq 0 ] && echo "hold_load: all checks passed"
exit $((failures > 0))
