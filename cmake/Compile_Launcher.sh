#!/usr/bin/env bash
# Runs one compile through the compiler cache: Compile_Launcher.sh CCACHE COMPILER ARGS...
#
# When the compile writes a precompiled header (-o X.gch), it also writes X.gch.sum, a checksum
# of what the header is made of: the compiler's version, its arguments with the checkout's path
# taken out, and the header's preprocessed text. The cache is told to hash that file instead of
# the header itself (CCACHE_PCH_EXTSUM), because the compiler writes different bytes each time it
# builds the same header: keyed on those bytes, the objects one checkout compiled would be of no
# use to another checkout, or to this one once its header was rebuilt.
set -uo pipefail

"$@" || exit $?

output=""
arguments=()
shift # the cache
compiler="$1"
shift
while [ $# -gt 0 ]; do
  case "$1" in
    -o) output="$2"; shift 2 ;;
    -MD | -MMD) shift ;;
    -MT | -MF) shift 2 ;;
    -c) shift ;;
    *) arguments+=("$1"); shift ;;
  esac
done
case "$output" in *.gch) ;; *) exit 0 ;; esac

base="${CCACHE_BASEDIR:-}"
sum="$output.sum"
# An old checksum must never outlive the header it was made for: without one, the cache hashes
# the header's bytes, which is slower to share but never wrong.
rm -f "$sum"
{
  "$compiler" --version | head -n 1
  for argument in "${arguments[@]}"; do
    [ -n "$base" ] && argument="${argument//"$base"/}"
    printf '%s\n' "$argument"
  done
  "$compiler" "${arguments[@]}" -E -P -o - | sha256sum
} | sha256sum > "$sum.new" && mv -f "$sum.new" "$sum" || rm -f "$sum.new"
exit 0
